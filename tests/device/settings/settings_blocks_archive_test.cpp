// The archive forms of prefix, suffix and data-format entries, alone and inside
// the device object's archive, against bytes laid out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/object/Device.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"
#include "framework/CArchive.h"
#include "tests/device/ArchiveBytes.h"
#include "tests/device/DeviceTestSeam.h"

namespace {

using archivebytes::Load;
using archivebytes::Str;
using archivebytes::Store;
using archivebytes::U32;

// The flag goes first as a four-byte number and the symbology goes last, after the text and its
// delimiters. In a data-format entry the symbology comes second, so the two layouts cannot share
// code for their strings.
const std::string kPrefixBytes = U32(1) + Str("JK[ CR]") + Str("[") + Str("]") + Str("All Symbologies");
// The kind is stored twice, as the text "A2" and as a single byte 2, and both must agree with what
// SetKind(2) sets.
const std::string kFormatBytes = Str("Wedge") + Str("Code 39") + Str("9999") + Str("A2") + std::string(1, '\x02') +
                                 Str("{F1}[ CR]") + Str("[") + Str("]");

// Builds the entry that kPrefixBytes describes. Every call makes a new one, because the device
// lists own what is pushed into them; a change here needs the same change in the bytes and in
// ExpectPrefix.
std::unique_ptr<CPreSufEntry> Prefix()
{
    auto entry = std::make_unique<CPreSufEntry>();
    entry->m_bPrefix = 1;
    entry->SetSymbology("All Symbologies");
    entry->SetText("JK[ CR]", "[", "]");
    return entry;
}

std::unique_ptr<CFormatKeyEntry> Format()
{
    auto entry = std::make_unique<CFormatKeyEntry>();
    entry->SetTerminal("Wedge");
    entry->SetSymbology("Code 39");
    entry->SetFourCharacterField("9999");
    entry->SetKind(2);
    entry->SetFormat("{F1}[ CR]", "[", "]");
    return entry;
}

// The class is checked before the cast, and a null pointer fails the same check. ASSERT_TRUE
// leaves this helper but not the test that called it, so the caller goes on.
void ExpectPrefix(const CObject* object)
{
    ASSERT_TRUE(object && object->IsKindOf(ORV_RUNTIME_CLASS(CPreSufEntry)));
    const auto& entry = *static_cast<const CPreSufEntry*>(object);
    EXPECT_EQ(entry.m_bPrefix, 1);
    EXPECT_EQ(entry.m_Text, CString("JK[ CR]"));
    EXPECT_EQ(entry.m_OpeningDelimiter, CString("["));
    EXPECT_EQ(entry.m_ClosingDelimiter, CString("]"));
    EXPECT_EQ(entry.m_Symbology, CString("All Symbologies"));
}

void ExpectFormat(const CObject* object)
{
    ASSERT_TRUE(object && object->IsKindOf(ORV_RUNTIME_CLASS(CFormatKeyEntry)));
    const auto& entry = *static_cast<const CFormatKeyEntry*>(object);
    EXPECT_EQ(entry.m_Terminal, CString("Wedge"));
    EXPECT_EQ(entry.m_Symbology, CString("Code 39"));
    EXPECT_EQ(entry.m_FourCharacterField, CString("9999"));
    EXPECT_EQ(entry.m_KindText, CString("A2"));
    EXPECT_EQ(entry.m_Kind, 2);
    EXPECT_EQ(entry.m_Format, CString("{F1}[ CR]"));
    EXPECT_EQ(entry.m_OpeningDelimiter, CString("["));
    EXPECT_EQ(entry.m_ClosingDelimiter, CString("]"));
}

}  // namespace

// CreateObject hands over an object that the caller must delete, hence the unique_ptr. The
// defaults differ: a data-format entry starts with "All Symbologies", a prefix entry with no
// symbology at all.
TEST(SettingsEntryClasses, AreCreatedByNameWithSchemaZero)
{
    for (const char* name : {"CPreSufEntry", "CFormatKeyEntry"}) {
        const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
        ASSERT_NE(runtimeClass, nullptr) << name;
        EXPECT_EQ(runtimeClass->m_wSchema, 0u) << name;
        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetRuntimeClass(), runtimeClass);
    }
    const CPreSufEntry prefix;
    EXPECT_EQ(prefix.m_bPrefix, 0);
    EXPECT_TRUE(prefix.m_Symbology.IsEmpty() && prefix.m_Text.IsEmpty() && prefix.m_OpeningDelimiter.IsEmpty());
    const CFormatKeyEntry format;
    EXPECT_EQ(format.m_Symbology, CString("All Symbologies"));
    EXPECT_TRUE(format.m_Terminal.IsEmpty() && format.m_Format.IsEmpty() && format.m_ClosingDelimiter.IsEmpty());
}

TEST(SettingsEntryArchive, PrefixEntryIsLaidOutByteForByte)
{
    EXPECT_EQ(Store(*Prefix()), kPrefixBytes);
    CPreSufEntry loaded;
    EXPECT_TRUE(Load(loaded, kPrefixBytes));
    ExpectPrefix(&loaded);
}

TEST(SettingsEntryArchive, DataFormatEntryIsLaidOutByteForByte)
{
    EXPECT_EQ(Store(*Format()), kFormatBytes);
    CFormatKeyEntry loaded;
    EXPECT_TRUE(Load(loaded, kFormatBytes));
    ExpectFormat(&loaded);

    // A kind without a text of its own travels as it is.
    CFormatKeyEntry odd;
    // The text comes out empty while the byte 7 is kept, so the number survives storing even when
    // it has no name.
    odd.SetKind(7);
    const std::string oddBytes =
        Str("") + Str("All Symbologies") + Str("") + Str("") + std::string(1, '\x07') + Str("") + Str("") + Str("");
    EXPECT_EQ(Store(odd), oddBytes);
}

// An entry that runs out of bytes must keep its old fields, even when just the last byte is
// missing and every earlier field could be read.
TEST(SettingsEntryArchive, CutEntriesThrowAndChangeNothing)
{
    for (const std::string* bytes : {&kPrefixBytes, &kFormatBytes}) {
        // The 32 bytes of the prefix entry are cut at 0, 3, 16 and 31: before anything, inside the
        // flag, exactly between the closing delimiter and the symbology, and inside the last
        // string.
        for (size_t cut : {size_t{0}, size_t{3}, bytes->size() / 2, bytes->size() - 1}) {
            std::unique_ptr<CObject> entry(bytes == &kPrefixBytes ? static_cast<CObject*>(new CPreSufEntry)
                                                                  : static_cast<CObject*>(new CFormatKeyEntry));
            const std::string before = Store(*entry);
            try {
                Load(*entry, bytes->substr(0, cut));
                ADD_FAILURE() << "no exception at " << cut;
            } catch (CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            }
            EXPECT_EQ(Store(*entry), before) << cut;
        }
    }
}

// The lists of all nine tables are stored whatever the table count is: the device has one table
// here, yet the entry in table 8 is written and comes back.
TEST(SettingsEntryArchive, TravelInsideTheDeviceArchive)
{
    Exposed<CDevice> device;
    device.m_PreSufLists[0].push_back(Prefix());
    device.m_PreSufLists[0].push_back(Prefix());
    device.m_PreSufAux.push_back(Prefix());
    device.m_DataFormatLists[8].push_back(Format());
    device.m_DataFormatAux.push_back(Format());

    std::string expected = U32(32) + U32(0) + U32(0) + U32(1) + Str("0D") + U32(0);
    expected += U32(0);                                // settings
    expected += U32(2) + kPrefixBytes + kPrefixBytes;  // table 0
    for (int i = 1; i < 9; ++i)
        expected += U32(0);
    expected += U32(1) + kPrefixBytes;  // auxiliary port
    for (int i = 0; i < 8; ++i)
        expected += U32(0);
    expected += U32(1) + kFormatBytes;              // table 8
    expected += U32(1) + kFormatBytes;              // auxiliary port
    expected += U32(0) + U32(0) + U32(0) + U32(0);  // symbology and terminal lists
    const std::string stored = Store(device);
    // The identity fields follow the expected part and are not compared. For the same reason the
    // second device is loaded from stored, since expected stops before the archive ends.
    ASSERT_GT(stored.size(), expected.size());
    EXPECT_EQ(stored.substr(0, expected.size()), expected);

    Exposed<CDevice> loaded;
    EXPECT_TRUE(Load(loaded, stored));
    ASSERT_EQ(loaded.m_PreSufLists[0].size(), 2u);
    ExpectPrefix(loaded.m_PreSufLists[0][1].get());
    ASSERT_EQ(loaded.m_PreSufAux.size(), 1u);
    ExpectPrefix(loaded.m_PreSufAux[0].get());
    ASSERT_EQ(loaded.m_DataFormatLists[8].size(), 1u);
    ExpectFormat(loaded.m_DataFormatLists[8][0].get());
    ASSERT_EQ(loaded.m_DataFormatAux.size(), 1u);
    ExpectFormat(loaded.m_DataFormatAux[0].get());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(loaded.m_DataFormatLists[i].empty());
}
