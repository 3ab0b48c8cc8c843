// The device object's prefix, suffix and data-format lists: read from the block
// settings of its settings list, named through its symbology and terminal
// lists, and written back as block commands.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/object/Device.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"
#include "device/settings/TerminalList.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/support/StringItems.h"

namespace {

// A device that knows "Code 39" and the terminals PC, Mac and Wedge.
class BlocksDevice : public Exposed<CDevice> {
public:
    // Fills by hand the lists through which the block readers turn codes into names. A terminal's
    // number is its place in the text, counted from 0: PC is 0, Mac 1, Wedge 2 and Serial 5, which
    // block values write as 000, 001, 002 and 005.
    BlocksDevice()
    {
        const char* const symbologies[][2] = {{"All Symbologies", "99"}, {"No Read", "9C"}, {"Code 39", "62"}};
        for (const auto& row : symbologies) {
            m_SymbologyNames.Add(row[0]);
            m_SymbologyCodes.Add(row[1]);
        }
        ParseTerminalGroups("PC|Mac|Wedge|Aux|Other|Serial", m_TerminalNames, m_TerminalNumbers);
    }

    // A setting with one value per table.
    void AddSetting(const char* tag, std::vector<const char*> values)
    {
        auto setting = std::make_unique<CDeviceSetting>();
        setting->m_Tag = tag;
        // Tables without a value given keep an empty string. At most kSettingsTables values may be
        // passed, since the loop below writes by index.
        setting->m_CurrentValues.SetSize(kSettingsTables);
        for (size_t t = 0; t < values.size(); ++t)
            setting->m_CurrentValues[static_cast<int>(t)] = values[t];
        m_Settings.push_back(std::move(setting));
    }
};

// The lists hold base-class pointers and the cast does not check the class, so this is for prefix
// and suffix lists alone. A missing index throws from at() and fails the test.
const CPreSufEntry& PreSuf(const CDevice::EntryList& list, size_t i)
{
    return *static_cast<const CPreSufEntry*>(list.at(i).get());
}

const CFormatKeyEntry& Format(const CDevice::EntryList& list, size_t i)
{
    return *static_cast<const CFormatKeyEntry*>(list.at(i).get());
}

}  // namespace

// An entry is a two-digit symbology code, the text as hex pairs and a bar: "994A4B|" is code 99
// and the bytes 4A 4B, "JK". The last bar may be missing, so the "99" after "6241|" is an entry
// with an empty text. Tags are matched without regard to case, as "sufbk2" shows.
TEST(DevicePrefixSuffix, ComeFromTheBlockSettingsOfEachTable)
{
    BlocksDevice device;
    device.m_nTableCount = 3;
    device.AddSetting("232BAD", {"5", "5", "5"});
    device.AddSetting("PREBK2", {"994A4B|", "", ""});
    device.AddSetting("sufbk2", {"6241|99", "9", "99"});
    device.AddSetting("AXPBK2", {"6241|", "994A|", "994B|"});
    ASSERT_TRUE(device.ReadPrefixSuffix());

    const auto& table0 = device.m_PreSufLists[0];
    ASSERT_EQ(table0.size(), 3u);  // prefixes and suffixes in reply order
    EXPECT_EQ(PreSuf(table0, 0).m_bPrefix, 1);
    EXPECT_EQ(PreSuf(table0, 0).m_Symbology, CString("All Symbologies"));
    EXPECT_EQ(PreSuf(table0, 0).m_Text, CString("JK"));
    EXPECT_EQ(PreSuf(table0, 0).m_OpeningDelimiter, CString("["));
    EXPECT_EQ(PreSuf(table0, 0).m_ClosingDelimiter, CString("]"));
    EXPECT_EQ(PreSuf(table0, 1).m_bPrefix, 0);
    EXPECT_EQ(PreSuf(table0, 1).m_Symbology, CString("Code 39"));
    EXPECT_EQ(PreSuf(table0, 1).m_Text, CString("A"));
    EXPECT_EQ(PreSuf(table0, 2).m_Symbology, CString("All Symbologies"));
    EXPECT_TRUE(PreSuf(table0, 2).m_Text.IsEmpty());

    EXPECT_TRUE(device.m_PreSufLists[1].empty());   // "" and "9" hold no entry
    ASSERT_EQ(device.m_PreSufLists[2].size(), 1u);  // "99": one entry with an empty text
    EXPECT_EQ(PreSuf(device.m_PreSufLists[2], 0).m_bPrefix, 0);
    for (int t = 3; t < CDevice::kSettingsTables; ++t)
        EXPECT_TRUE(device.m_PreSufLists[t].empty());

    // The auxiliary port's block is read from table 0 only.
    ASSERT_EQ(device.m_PreSufAux.size(), 1u);
    EXPECT_EQ(PreSuf(device.m_PreSufAux, 0).m_bPrefix, 1);
    EXPECT_EQ(PreSuf(device.m_PreSufAux, 0).m_Text, CString("A"));
}

// Reading goes on after a bad value and reports it at the end. "994A4|" and "996|" each leave a
// half hex pair and add nothing, while the good values of the other table are still taken. A FALSE
// result therefore does not mean that the lists are empty.
TEST(DevicePrefixSuffix, AMalformedValueIsReportedAndAddsNothing)
{
    BlocksDevice device;
    device.m_nTableCount = 2;
    device.AddSetting("PREBK2", {"994A4B|", "994A4|"});
    device.AddSetting("SUFBK2", {"996|", "6241|"});
    EXPECT_FALSE(device.ReadPrefixSuffix());
    ASSERT_EQ(device.m_PreSufLists[0].size(), 1u);
    EXPECT_EQ(PreSuf(device.m_PreSufLists[0], 0).m_Text, CString("JK"));
    ASSERT_EQ(device.m_PreSufLists[1].size(), 1u);
    EXPECT_EQ(PreSuf(device.m_PreSufLists[1], 0).m_Text, CString("A"));

    // Tables run from 0 to 8, so 9 and -1 are refused before any list is touched. For an auxiliary
    // tag the number is ignored, and the entry is added even with 9.
    EXPECT_FALSE(device.ParsePrefixSuffixBlock("9941|", 9, "PREBK2"));  // no such table
    EXPECT_FALSE(device.ParsePrefixSuffixBlock("9941|", -1, "SUFBK2"));
    EXPECT_TRUE(device.ParsePrefixSuffixBlock("9941|", 9, "AXSBK2"));  // the auxiliary list has no table
    EXPECT_EQ(device.m_PreSufAux.size(), 1u);

    // A new reading starts from empty lists.
    device.m_Settings.clear();
    EXPECT_TRUE(device.ReadPrefixSuffix());
    EXPECT_TRUE(device.m_PreSufLists[0].empty());
    EXPECT_TRUE(device.m_PreSufAux.empty());
}

// "2005629999F2053B|" reads as kind 2, terminal 005, symbology 62, the four characters 9999, then
// the commands. F2 is followed by the number 05 and the character 3B, which gives "{F2}05;". An
// entry may also end after its ten leading digits, as "3002779999" does.
TEST(DeviceDataFormats, ComeFromTheBlockSettingsOfEachTable)
{
    BlocksDevice device;
    device.m_nTableCount = 2;
    device.AddSetting("DFMBK3", {"0000999999F10D|", "2005629999F2053B|3002779999"});
    device.AddSetting("axdbk3", {"1001999999FB02202CE5", "0000999999F1|"});
    ASSERT_TRUE(device.ReadDataFormat());

    ASSERT_EQ(device.m_DataFormatLists[0].size(), 1u);
    const CFormatKeyEntry& first = Format(device.m_DataFormatLists[0], 0);
    EXPECT_EQ(first.m_Kind, 0);
    EXPECT_EQ(first.m_KindText, CString("Pri"));
    EXPECT_EQ(first.m_Terminal, CString("PC"));
    EXPECT_EQ(first.m_Symbology, CString("All Symbologies"));
    EXPECT_EQ(first.m_FourCharacterField, CString("9999"));
    EXPECT_EQ(first.m_Format, CString("{F1}[ CR]"));
    EXPECT_EQ(first.m_OpeningDelimiter, CString("["));
    EXPECT_EQ(first.m_ClosingDelimiter, CString("]"));

    ASSERT_EQ(device.m_DataFormatLists[1].size(), 2u);
    const CFormatKeyEntry& second = Format(device.m_DataFormatLists[1], 0);
    EXPECT_EQ(second.m_KindText, CString("A2"));
    EXPECT_EQ(second.m_Terminal, CString("Serial"));
    EXPECT_EQ(second.m_Symbology, CString("Code 39"));
    EXPECT_EQ(second.m_Format, CString("{F2}05;"));
    // Terminal and symbology numbers the lists lack give empty names.
    const CFormatKeyEntry& third = Format(device.m_DataFormatLists[1], 1);
    EXPECT_EQ(third.m_KindText, CString("A3"));
    EXPECT_EQ(third.m_Terminal, CString("Wedge"));
    EXPECT_TRUE(third.m_Symbology.IsEmpty());
    EXPECT_TRUE(third.m_Format.IsEmpty());

    ASSERT_EQ(device.m_DataFormatAux.size(), 1u);  // table 0 only
    EXPECT_EQ(Format(device.m_DataFormatAux, 0).m_Terminal, CString("Mac"));
    // The value is FB, the count 02, two characters 20 2C and then E5. The count is left out of
    // the text, as the characters themselves show how many there are.
    EXPECT_EQ(Format(device.m_DataFormatAux, 0).m_Format, CString("{FB} ,{E5}"));

    device.m_TerminalNames.RemoveAll();
    device.m_TerminalNumbers.RemoveAll();
    // With no terminal names the entry is still read and just its terminal stays empty. Table 3 is
    // accepted although the device has two tables; the limit is the nine lists.
    EXPECT_TRUE(device.ParseDataFormatBlock("0000999999F1|", 3, "DFMBK3"));
    EXPECT_TRUE(Format(device.m_DataFormatLists[3], 0).m_Terminal.IsEmpty());
    EXPECT_FALSE(device.ParseDataFormatBlock("0000999999F1|", 9, "DFMBK3"));
}

// A data-format value is taken whole or not at all: the first entry here is good, but the odd
// digit at the end of the second keeps both out. The auxiliary value is read all the same.
TEST(DeviceDataFormats, AMalformedValueIsReportedAndAddsNothing)
{
    BlocksDevice device;
    device.AddSetting("DFMBK3", {"0000999999F10D|0000999999F1410"});
    device.AddSetting("AXDBK3", {"0000999999F10D|"});
    EXPECT_FALSE(device.ReadDataFormat());
    EXPECT_TRUE(device.m_DataFormatLists[0].empty());
    EXPECT_EQ(device.m_DataFormatAux.size(), 1u);

    // The text is taken from the front of the argument, which is left holding what follows the
    // bar, so calling again reads the next entry: "F5|E5|" leaves "E5|". After an odd digit the
    // rest is dropped, bar included, and nothing is left to read.
    CString commands = "F141", left = "F1410|x";
    EXPECT_EQ(device.FormatCommandsToText(commands), CString("{F1}A"));  // no end mark: it ends
    EXPECT_TRUE(commands.IsEmpty());
    EXPECT_EQ(device.FormatCommandsToText(left), CString("{F1}A"));
    EXPECT_TRUE(left.IsEmpty());
    CString next = "F5|E5|";
    EXPECT_EQ(device.FormatCommandsToText(next), CString("{F5}"));
    EXPECT_EQ(next, CString("E5|"));
}

// The commands are appended behind what the array holds. Each is the tag, the value with its data
// bytes in lower-case hex, and a full stop in place of the bar. The command codes keep their
// capitals, so F10D becomes "F10d".
TEST(DeviceBlockCommands, WithoutBlockSupportOrAuxiliaryEntriesOnlyTheEntries)
{
    BlocksDevice device;
    device.AddSetting("PREBK2", {"994A4B|"});
    device.AddSetting("SUFBK2", {"620D|"});
    device.AddSetting("DFMBK3", {"2005999999F10D|"});
    ASSERT_TRUE(device.ReadPrefixSuffix());
    ASSERT_TRUE(device.ReadDataFormat());
    device.m_bPreSufBlocks = 0;

    CStringArray commands;
    commands.Add("before");
    ASSERT_TRUE(device.BuildPrefixSuffixCommands(&commands));
    device.BuildDataFormatCommands(&commands);
    EXPECT_EQ(Items(commands), (std::vector<std::string>{"before", "PREBK2994a4b.", "SUFBK2620d.",
                                                         "DFMBK3200599"
                                                         "9999F10d."}));
}

// With the blocks flag set, PRECA2 and SUFCA2 go ahead of the entries, and the auxiliary commands
// appear because there are auxiliary entries. Table 1 is current, so PREBK2 sends 42, not 41, and
// the enable settings send their second values in settings order, after the entries.
TEST(DeviceBlockCommands, FollowTheFlagsTheCurrentTableAndTheEnableSettings)
{
    BlocksDevice device;
    device.m_nTableCount = 2;
    device.m_nCurrentTable = 1;
    device.m_bPreSufBlocks = 1;
    device.AddSetting("PRE_EN", {"0", "1"});
    device.AddSetting("PREBK2", {"9941|", "9942|"});
    device.AddSetting("AIMIDX", {"0", "2"});
    device.AddSetting("AXSBK2", {"6243|"});
    device.AddSetting("SUF_EN", {"1", "0"});
    device.AddSetting("pre_en", {"9", "9"});  // the enable tags compare exactly
    device.AddSetting("DFMRQD", {"0", "1"});
    device.AddSetting("DFMBK3", {"0000999999F1|", "1002629999F5031001|"});
    device.AddSetting("DFM_EN", {"1", "2"});
    device.AddSetting("AXDBK3", {"0001990012F7", ""});
    ASSERT_TRUE(device.ReadPrefixSuffix());
    ASSERT_TRUE(device.ReadDataFormat());
    // A name the lists lack gives an empty code or number.
    auto* aux = static_cast<CFormatKeyEntry*>(device.m_DataFormatAux.at(0).get());
    // The entry was read as terminal 001, symbology 99 and the characters 0012. With a name that
    // has no code the two digits simply fall out, and "0001" is followed directly by "0012F7" in
    // the expected command.
    aux->SetSymbology("Unknown");

    CStringArray prefixes;
    ASSERT_TRUE(device.BuildPrefixSuffixCommands(&prefixes));
    EXPECT_EQ(Items(prefixes), (std::vector<std::string>{"PRECA2.", "SUFCA2.", "PREBK29942.", "AXPCA2.", "AXSCA2.",
                                                         "AXSBK26243.", "PRE_EN1.", "AIMIDX2.", "SUF_EN0."}));
    CStringArray formats;
    device.BuildDataFormatCommands(&formats);
    EXPECT_EQ(Items(formats), (std::vector<std::string>{"DFMCA3.",
                                                        "DFMBK3100262"
                                                        "9999F5031001.",
                                                        "AXDCA3.", "AXDBK300010012F7.", "DFMRQD1.", "DFM_EN2."}));
}

// The entry is read from a valid value first and then given a text one byte over the limit. The
// build has to fail before it adds anything, so that a caller never sends half of the list.
TEST(DeviceBlockCommands, APrefixTooLongForACommandBuildsNothing)
{
    BlocksDevice device;
    device.AddSetting("PREBK2", {"9941|"});
    ASSERT_TRUE(device.ReadPrefixSuffix());
    auto* entry = static_cast<CPreSufEntry*>(device.m_PreSufLists[0].at(0).get());
    entry->SetText(CString('x', CPreSufEntry::kMaxBytes + 1), "[", "]");
    CStringArray commands;
    EXPECT_FALSE(device.BuildPrefixSuffixCommands(&commands));
    EXPECT_EQ(commands.GetSize(), 0);
}

// Block values as the device reports them, read into the device's lists and
// written back, give one command per entry: the tag, the entry's value, ".".
TEST(DeviceBlockRoundTrip, BlockValuesToListsToCommands)
{
    // The seed is fixed, so a round that fails does so again when the same build is run once more.
    std::mt19937 random(1612);
    // Gives that many random bytes as hex pairs, each in upper or lower case. The bytes include 5B
    // and 5D, the codes of the delimiters [ and ], so the text form must be able to carry those
    // and still turn back into the same bytes.
    auto hex = [&](int bytes) {
        CString text;
        for (int i = 0; i < bytes; ++i) {
            CString pair;
            pair.Format(random() % 2 ? "%02X" : "%02x", static_cast<unsigned>(random() & 0xFF));
            text += pair;
        }
        return text;
    };
    // "9c" stands beside "9C" because codes are looked up without regard to case. Written back,
    // the spelling may differ from what was read, which is why both sides are put in lower case
    // before they are compared.
    const char* const codes[] = {"99", "9C", "62", "9c"};
    for (int round = 0; round < 100; ++round) {
        BlocksDevice device;
        std::vector<CString> prefixes, formats;
        CString prefixValue, formatValue;
        for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
            prefixes.push_back(CString(codes[random() % 4]) + hex(static_cast<int>(random() % 8)));
            prefixValue += prefixes.back() + "|";
            CString entry;
            // Kind 0 to 3, terminal 000 to 005, a known symbology and four digits, for example 2,
            // 5, 62 and 42 as "2005620042". Just names that the lists have are used, since an
            // unknown one would not be written back.
            entry.Format("%u%03u%s%04u", static_cast<unsigned>(random() % 4), static_cast<unsigned>(random() % 6),
                         codes[random() % 4], static_cast<unsigned>(random() % 10000));
            // The commands differ in what follows them: one byte after F1, two after F3, and after
            // FB a count that must equal the bytes it announces, here 03 for hex(3). A wrong count
            // would make the reader take the next command for data.
            entry += "F1" + hex(1) + "F3" + hex(2) + "FB03" + hex(3) + "EF0123" + "F2" + "42" + hex(1);
            formats.push_back(entry);
            // Entries in the middle need their bar. The last one has it at random, because the end
            // of the value closes an entry too.
            formatValue += entry + (i + 1 < n || random() % 2 ? "|" : "");
        }
        device.AddSetting("SUFBK2", {prefixValue});
        device.AddSetting("DFMBK3", {formatValue});
        ASSERT_TRUE(device.ReadPrefixSuffix()) << prefixValue;
        ASSERT_TRUE(device.ReadDataFormat()) << formatValue;

        CStringArray commands;
        ASSERT_TRUE(device.BuildPrefixSuffixCommands(&commands));
        device.BuildDataFormatCommands(&commands);
        std::vector<std::string> expected;
        // The suffix commands come before the data-format ones because they are built first. The
        // list is complete, so a command beyond one per entry would also fail the comparison.
        for (const CString& p : prefixes)
            expected.push_back(static_cast<const char*>(("sufbk2" + p + ".").MakeLower()));
        for (const CString& f : formats)
            expected.push_back(static_cast<const char*>(("dfmbk3" + f + ".").MakeLower()));
        std::vector<std::string> got;
        // The loop takes a copy of each command, as MakeLower changes the string it is called on.
        for (CString command : commands)
            got.emplace_back(static_cast<const char*>(command.MakeLower()));
        EXPECT_EQ(got, expected);
    }
}
