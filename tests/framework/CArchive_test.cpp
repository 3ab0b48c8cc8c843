/*
 * Pins down the byte format that CArchive writes and how it reads back, by comparing real files
 * with literal bytes. Most tests store through the fixture into its temporary file, check the raw
 * content, then reopen the same path with a loading archive. Damaged input is written by hand, so
 * that the reader is tested apart from the writer. An archive works on a CFile that the caller
 * opened first. When storing, the archive has to be closed before that file, or bytes it still
 * holds would miss the file.
 */
#include "framework/CArchive.h"
#include "framework/CFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Reads past the framework classes, so a fault in CFile cannot hide itself. A file that cannot be
// opened gives an empty result, which then fails the comparison.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ArchiveFile : public ::testing::Test {
protected:
    // Runs the body on a storing archive over a freshly truncated m_path and returns what landed
    // on disk. The file stays in place afterwards, so a test can load from it.
    template <class F>
    Bytes Store(F&& body)
    {
        CFile file;
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function returning Bytes.
        EXPECT_TRUE(file.Open(m_path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        body(ar);
        ar.Close();
        file.Close();
        return FileBytes(m_path);
    }

    TempDir m_dir;
    // Must stay declared after m_dir, since members are initialised in declaration order and this
    // one calls it.
    std::string m_path = m_dir.File("archive.bin");
};

TEST_F(ArchiveFile, NumbersAreLittleEndianAtTheirWidth)
{
    const Bytes bytes = Store([](CArchive& ar) {
        ar << BYTE(0xA1) << 'z' << WORD(0x1234) << int16_t(-2) << DWORD(0xDEADBEEF) << int32_t(-1) << true << false
           << 1.5f << -2.0;
    });
    // A bool takes four bytes: 01 00 00 00 and 00 00 00 00. Then 1.5f, 0x3FC00000, follows as 00
    // 00 C0 3F, and -2.0 as seven zero bytes and C0. With the integers before them that makes 34
    // bytes.
    const Bytes expected = {0xA1, 'z',  0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0xFF, 0xFF,
                            0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0,    0xC0};
    EXPECT_EQ(bytes, expected);

    CFile file;
    ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    BYTE b;
    char c;
    WORD w;
    int16_t s;
    DWORD d;
    int32_t i;
    bool t, f;
    float fl;
    double db;
    ar >> b >> c >> w >> s >> d >> i >> t >> f >> fl >> db;
    EXPECT_EQ(b, 0xA1);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(db, -2.0);
    // The reads above used up all 34 bytes, so even one more byte has to throw.
    EXPECT_THROW(ar >> b, CArchiveException);
}

TEST_F(ArchiveFile, StringLengthPrefixAtEachWidth)
{
    struct Case {
        int length;
        Bytes prefix;
    };
    // Up to 254 the length is one byte. FF announces a 16-bit length, and FF FF FF a 32-bit one.
    // 0xFFFE already needs the long form, because FF FE FF is the marker for 16-bit characters,
    // which loading refuses as badFormat.
    const Case cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0x1234, {0xFF, 0x34, 0x12}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        CString text;
        for (int i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        // The byte behind the text shows on loading that the reader took exactly the string and
        // nothing after it.
        const Bytes bytes = Store([&](CArchive& ar) { ar << text << BYTE(0x5A); });

        Bytes expected = c.prefix;
        expected.insert(expected.end(), static_cast<const char*>(text), static_cast<const char*>(text) + c.length);
        expected.push_back(0x5A);
        EXPECT_EQ(bytes, expected) << "length " << c.length;

        CFile file;
        ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        CString back;
        BYTE after = 0;
        ar >> back >> after;
        EXPECT_TRUE(back == text) << "length " << c.length;
        EXPECT_EQ(after, 0x5A);
    }
}

TEST_F(ArchiveFile, StringsKeepZeroAndHighBytes)
{
    // The explicit length is needed because the text holds a zero byte. The plain literal stored
    // next to it gets the same kind of length prefix.
    const CString text("a\0\xff\x80z", 5);
    const Bytes bytes = Store([&](CArchive& ar) { ar << text << "plain"; });
    EXPECT_EQ(bytes, (Bytes{5, 'a', 0, 0xFF, 0x80, 'z', 5, 'p', 'l', 'a', 'i', 'n'}));
}

TEST_F(ArchiveFile, DamagedDataThrowsInsteadOfReadingOn)
{
    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    // The limit lies between the two 32-bit lengths: 0x7FFFFFFF is a possible length that merely
    // runs out of data, whereas 0x80000000 no longer fits a signed int and is a format error.
    const Case cases[] = {
        {"string shorter than its length", {0x05, 'a', 'b'}, CArchiveException::endOfFile},
        {"length prefix cut short", {0xFF, 0x10}, CArchiveException::endOfFile},
        {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, CArchiveException::endOfFile},
        {"length beyond any string", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}, CArchiveException::badFormat},
        {"16-bit character marker", {0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, CArchiveException::badFormat},
        {"empty file", {}, CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        WriteBytes(m_path, c.bytes);
        CFile file;
        ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        CString value("unchanged");
        try {
            ar >> value;
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        // A failed load must leave the target as it was, with no partly read text in it.
        EXPECT_TRUE(value == "unchanged") << c.what;
    }
}

TEST_F(ArchiveFile, FlushHandsTheFileOverAtTheArchivePosition)
{
    // Storing: what went through the archive is in the file before direct writes.
    Store([](CArchive& ar) {
        ar << DWORD(7);
        // Without this the four bytes of the number could still sit in the archive and reach the
        // file after the raw ones.
        ar.Flush();
        const BYTE raw[] = {'R', 'A', 'W'};
        ar.GetFile()->Write(raw, 3);
        ar << BYTE('!');
    });
    EXPECT_EQ(FileBytes(m_path), (Bytes{7, 0, 0, 0, 'R', 'A', 'W', '!'}));

    // Loading: the archive has read ahead; after Flush the file stands just past
    // the last value taken.
    CFile file;
    ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    DWORD first = 0;
    ar >> first;
    EXPECT_EQ(first, 7u);
    // The file holds 07 00 00 00 R A W !, so it must now stand at offset 4, however far the
    // archive had read ahead. After the direct read it stands at 7, and the archive goes on from
    // there.
    ar.Flush();
    char raw[3];
    ASSERT_EQ(file.Read(raw, 3), 3u);
    EXPECT_EQ(std::string(raw, 3), "RAW");
    BYTE last = 0;
    ar >> last;
    EXPECT_EQ(last, '!');
}

TEST_F(ArchiveFile, LargeRawBlocksAndManyValues)
{
    // The multiplier 7 is odd, so the pattern runs through all 256 byte values before it repeats,
    // and a shifted or lost piece shows up.
    Bytes block(100000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 7);
    Store([&](CArchive& ar) {
        for (DWORD i = 0; i < 3000; ++i)
            ar << i;
        // Write adds no length prefix: the file is 12000 + 100000 + 2 bytes long.
        ar.Write(block.data(), static_cast<UINT>(block.size()));
        ar << WORD(0xBEEF);
    });
    CFile file;
    ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 3000u * 4 + block.size() + 2);
    CArchive ar(&file, CArchive::load);
    for (DWORD i = 0; i < 3000; ++i) {
        DWORD v;
        ar >> v;
        ASSERT_EQ(v, i);
    }
    Bytes back(block.size());
    EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), block.size());
    EXPECT_EQ(back, block);
    WORD tail;
    ar >> tail;
    EXPECT_EQ(tail, 0xBEEF);
    BYTE none[4];
    // At the end of the data a raw Read answers with a count of 0, where the >> operator throws.
    EXPECT_EQ(ar.Read(none, 4), 0u);
}

TEST_F(ArchiveFile, WrongDirectionAndClosedArchivesThrow)
{
    CFile file;
    // Open for both directions, so the refusals below come from the mode of each archive and not
    // from the file.
    ASSERT_TRUE(file.Open(m_path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    CArchive loading(&file, CArchive::load);
    try {
        loading << BYTE(1);
        ADD_FAILURE() << "store into a loading archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CArchive storing(&file, CArchive::store);
    BYTE b;
    EXPECT_THROW(storing >> b, CArchiveException);
    storing.Close();
    try {
        storing << BYTE(1);
        ADD_FAILURE() << "store after Close";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::closed);
    }
}

TEST_F(ArchiveFile, WriteErrorsReachTheCaller)
{
    // A full device: the bytes cannot all be written and Close says so.
    CFile file;
    // Every write to this device fails for lack of space. Systems without it skip the test.
    if (!file.Open("/dev/full", CFile::modeWrite)) GTEST_SKIP() << "no /dev/full";
    CArchive ar(&file, CArchive::store);
    // Stands outside the try block on purpose: these five bytes are only buffered, so the error
    // must first appear in Close. It arrives as the file's own CFileException, not as a
    // CArchiveException.
    ar << CString("lost");
    try {
        ar.Close();
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
}

}  // namespace
