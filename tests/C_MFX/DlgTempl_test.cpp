#include "C_MFX/DlgTempl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "framework/CArchive.h"
#include "framework/CFile.h"

namespace {

std::vector<BYTE> Built(CDlgTempl& templ)
{
    const BYTE* at = reinterpret_cast<const BYTE*>(templ.CreateTemplate());
    EXPECT_NE(at, nullptr);
    if (!at) return {};
    return std::vector<BYTE>(at, at + templ.GetTemplateSize());
}

WORD WordAt(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<WORD>(bytes.at(at) | bytes.at(at + 1) << 8);
}
DWORD DwordAt(const std::vector<BYTE>& bytes, size_t at)
{
    return WordAt(bytes, at) | DWORD{WordAt(bytes, at + 2)} << 16;
}

std::string TempPath(const char* name)
{
    return (std::filesystem::path(::testing::TempDir()) / ("orv_dlgtempl_" + std::to_string(getpid()) + "_" + name))
        .string();
}

void Store(CDlgTempl& templ, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    templ.Serialize(archive);
    archive.Close();
    file.Close();
}

void Load(CDlgTempl& templ, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    templ.Serialize(archive);
}

}  // namespace

TEST(DlgTempl, EmptyTemplateIsTheHeaderAndThreeZeroWords)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 1, 2, 229, 60);
    const std::vector<BYTE> bytes = Built(templ);
    const std::vector<BYTE> expected = {0x80, 0x00, 0xC0, 0x80,  // style
                                        0,    0,    0,    0,     // extended style
                                        0,    0,                 // no items
                                        1,    0,    2,    0,    229, 0, 60,
                                        0,    0,    0,    0,    0,   0, 0};  // menu, class, caption
    EXPECT_EQ(bytes, expected);
}

TEST(DlgTempl, StaticItemWithEmptyTitleTakes28Bytes)
{
    CDlgTempl templ;
    ASSERT_TRUE(templ.AddItem(35, 17, 182, 10, 2017, WS_CHILD | WS_VISIBLE, kStaticAtom, ""));
    const std::vector<BYTE> bytes = Built(templ);
    ASSERT_EQ(bytes.size(), 24u + 28u);
    EXPECT_EQ(WordAt(bytes, 8), 1);  // item count
    const std::vector<BYTE> item(bytes.begin() + 24, bytes.end());
    const std::vector<BYTE> expected = {0x00, 0x00, 0x00, 0x50, 0,   0, 0,  0,              // style, extended style
                                        35,   0,    17,   0,    182, 0, 10, 0, 0xE1, 0x07,  // id 2017
                                        0xFF, 0xFF, 0x82, 0x00,                             // class atom
                                        0,    0,                                            // empty title
                                        0,    0,                                            // no creation data
                                        0,    0};                                           // padding to 4
    EXPECT_EQ(item, expected);
}

TEST(DlgTempl, NamedClassTitleAndCreationDataAreLaidOutAndAligned)
{
    CDlgTempl templ;
    const BYTE data[3] = {7, 8, 9};
    ASSERT_TRUE(templ.AddItem(1, 2, 3, 4, 10, WS_CHILD, kButtonAtom, "AB"));          // 18+4+6+2 = 30 -> 32
    ASSERT_TRUE(templ.AddItem(23, 64, 184, 15, 2015, WS_CHILD, kProgressClassName));  // 18+36+2+2 = 58 -> 60
    ASSERT_TRUE(templ.AddItem(5, 6, 7, 8, 12, WS_CHILD, kEditAtom, "x", 3, data));    // 18+4+4+2+3 = 31 -> 32
    const std::vector<BYTE> bytes = Built(templ);
    EXPECT_EQ(WordAt(bytes, 8), 3);
    ASSERT_EQ(bytes.size(), 24u + 32u + 60u + 32u);

    // The progress bar's class is its name in UTF-16 with the terminator: 36 bytes.
    const size_t second = 24 + 32;
    std::u16string name;
    for (size_t at = second + 18; WordAt(bytes, at) != 0; at += 2)
        name += static_cast<char16_t>(WordAt(bytes, at));
    EXPECT_EQ(name, u"msctls_progress32");
    EXPECT_EQ(WordAt(bytes, second + 18 + 34), 0);
    EXPECT_EQ(WordAt(bytes, second + 16), 2015);

    const size_t third = second + 60;
    EXPECT_EQ(third % 4, 0u);
    EXPECT_EQ(WordAt(bytes, third + 16), 12);
    EXPECT_EQ(WordAt(bytes, third + 18), 0xFFFF);
    EXPECT_EQ(WordAt(bytes, third + 20), kEditAtom);
    EXPECT_EQ(WordAt(bytes, third + 22), u'x');
    EXPECT_EQ(WordAt(bytes, third + 26), 3);  // creation data size
    EXPECT_EQ(bytes[third + 28], 7);
    EXPECT_EQ(bytes[third + 30], 9);
}

TEST(DlgTempl, FontFollowsTheCaptionWhenTheStyleAsksForIt)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 152, 54);
    templ.SetCaption(u"Hi");
    templ.SetFont(8, u"MS Sans Serif");
    ASSERT_TRUE(templ.AddItem(7, 11, 138, 13, 2011, WS_CHILD, kStaticAtom, "Message 1"));
    const std::vector<BYTE> bytes = Built(templ);
    // 18 + menu 2 + class 2 + caption 6 + point size 2 + face 28 = 58 -> 60
    EXPECT_EQ(WordAt(bytes, 22), u'H');
    EXPECT_EQ(WordAt(bytes, 28), 8);
    EXPECT_EQ(WordAt(bytes, 30), u'M');
    EXPECT_EQ(WordAt(bytes, 30 + 26), 0);
    EXPECT_EQ(DwordAt(bytes, 60), WS_CHILD);
    EXPECT_EQ(WordAt(bytes, 60 + 16), 2011);

    // The same header without DS_SETFONT carries no font.
    CDlgTempl plain;
    plain.SetHeader(WS_POPUP, 0, 0, 0, 10, 10);
    plain.SetFont(8, u"MS Sans Serif");
    EXPECT_EQ(plain.GetTemplateSize(), 24u);
}

TEST(DlgTempl, CaptionSetTwiceKeepsTheSecond)
{
    CDlgTempl templ;
    templ.SetCaption(u"First caption");
    templ.SetCaption(u"Two");
    const std::vector<BYTE> bytes = Built(templ);
    // 18 + menu 2 + class 2 + caption (2 + 2 x 3) = 30, padded to 32.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(WordAt(bytes, 22), u'T');
    EXPECT_EQ(WordAt(bytes, 26), u'o');
    EXPECT_EQ(WordAt(bytes, 28), 0);
}

TEST(DlgTempl, OnlyPredefinedAtomsMakeItems)
{
    CDlgTempl templ;
    EXPECT_FALSE(templ.AddItem(0, 0, 1, 1, 1, WS_CHILD, static_cast<WORD>(0x86)));
    EXPECT_FALSE(templ.AddItem(0, 0, 1, 1, 1, WS_CHILD, static_cast<WORD>(0x7F)));
    EXPECT_TRUE(templ.AddItem(0, 0, 1, 1, 1, WS_CHILD, kComboBoxAtom));
    EXPECT_EQ(templ.GetItemCount(), 1);
    EXPECT_EQ(WordAt(Built(templ), 8), 1);
}

TEST(DlgTempl, SecondCreateWithoutFreeGivesNull)
{
    CDlgTempl templ;
    EXPECT_NE(templ.CreateTemplate(), nullptr);
    EXPECT_EQ(templ.CreateTemplate(), nullptr);
    templ.FreeTemplate();
    EXPECT_NE(templ.CreateTemplate(), nullptr);
}

TEST(DlgTempl, ArchiveRoundTripBuildsTheSameBytes)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 3, 4, 187, 31);
    templ.SetCaption(u"Progress");
    templ.SetFont(8, u"MS Sans Serif");
    const BYTE data[2] = {0xAB, 0xCD};
    ASSERT_TRUE(templ.AddItem(27, 8, 132, 16, 2001, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButtonAtom));
    ASSERT_TRUE(templ.AddItem(23, 25, 184, 15, 2015, WS_CHILD | WS_VISIBLE, kProgressClassName, "t", 2, data));
    ASSERT_TRUE(templ.AddItem(26, 7, 134, 18, 202, WS_CHILD | WS_VISIBLE | WS_BORDER, kStaticAtom));
    const std::vector<BYTE> original = Built(templ);

    const std::string path = TempPath("roundtrip");
    Store(templ, path);
    CDlgTempl loaded;
    Load(loaded, path);
    EXPECT_EQ(loaded.GetItemCount(), 3);
    EXPECT_EQ(Built(loaded), original);

    // Cut short anywhere, the load fails and leaves an empty template behind.
    const auto size = std::filesystem::file_size(path);
    for (auto cut : {size - 1, size / 2, uintmax_t{10}}) {
        std::filesystem::resize_file(path, cut);
        CDlgTempl truncated;
        EXPECT_THROW(Load(truncated, path), CArchiveException) << cut;
        EXPECT_EQ(truncated.GetItemCount(), 0);
        EXPECT_EQ(truncated.GetTemplateSize(), 24u);
    }
    std::filesystem::remove(path);
}
