// The settings blocks: the data-format command catalogue, the terminal list,
// the block values of prefixes, suffixes and data formats read into display
// form, and the commands that write them back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/data/DataFileReader.h"
#include "device/object/Device.h"
#include "device/settings/BlockCommands.h"
#include "device/settings/FormatCommandCatalog.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"
#include "device/settings/TerminalList.h"
#include "tests/device/DeviceTestSeam.h"

namespace {

// Copies the array into standard strings, so that a whole list can be compared with a braced list
// in one EXPECT_EQ and printed when the two differ.
std::vector<std::string> Names(const CStringArray& array)
{
    std::vector<std::string> names;
    for (const CString& text : array)
        names.emplace_back(static_cast<const char*>(text));
    return names;
}

}  // namespace

// --- The command catalogue ---------------------------------------------------

TEST(FormatCommandCatalog, HoldsTheTwentyTwoCommandsInSlotOrder)
{
    const CFormatCommandCatalog catalog;
    // The position in this array is the expected slot: the F codes fill 0 to 11 and the E codes 12
    // to 21. Other tests here fetch commands by bare slot number, so a command inserted in the
    // middle shifts what they read.
    const char* const codes[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "FB", "FC",
                                 "FE", "E4", "E5", "E6", "E7", "E9", "EA", "EB", "EC", "ED", "EF"};
    ASSERT_EQ(catalog.GetCount(), 22);
    for (int slot = 0; slot < 22; ++slot) {
        const CFormatCommand* command = catalog.GetCommand(slot);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->m_Code, CString(codes[slot]));
        // Five characters are the two of the code and the three of " - ", so each title has to
        // begin with its own code.
        EXPECT_EQ(command->m_Title.Left(5), CString(codes[slot]) + " - ") << slot;
        EXPECT_FALSE(command->m_HelpText.IsEmpty()) << slot;
    }
    // The first slot past the end and the one before the start both give null. FindCode answers -1
    // for an unknown code, so that answer passed on to GetCommand gives null too.
    EXPECT_EQ(catalog.GetCommand(22), nullptr);
    EXPECT_EQ(catalog.GetCommand(-1), nullptr);
}

TEST(FormatCommandCatalog, KeepsTheTextsAsTheProgramShowsThem)
{
    const CFormatCommandCatalog catalog;
    const CFormatCommand& f3 = *catalog.GetCommand(2);
    // The apostrophe is the single byte 0x92, its place in Windows-1252, and not the ASCII
    // character; an editor that converts the text to UTF-8 would break the match.
    EXPECT_EQ(f3.m_Title, CString("F3 - Send data up to, but don\x92"
                                  "t include, a search character.  Follow with an additional character."));
    EXPECT_EQ(f3.m_FirstFieldLabel, CString("Character to Search For"));
    EXPECT_EQ(f3.m_SecondFieldLabel, CString("Character to Send"));
    const CFormatCommand& f6 = *catalog.GetCommand(5);
    EXPECT_EQ(f6.m_Title, CString("F6 - Move cursor back from 1 to to 99 characters"));
    EXPECT_TRUE(f6.m_SecondFieldLabel.IsEmpty());
    EXPECT_EQ(catalog.GetCommand(13)->m_HelpText, CString("Terminate character replacement."));
    // The comparison is exact, so the blank after the full stop is part of the expected text.
    EXPECT_EQ(catalog.GetCommand(17)->m_HelpText, CString("Move the cursor to the end of the data string. "));
    EXPECT_EQ(catalog.GetCommand(21)->m_HelpText,
              CString("Click in the Delay Length text box and enter the number of 5 ms steps you want in the "
                      "delay, up to 9999."));
    // Only the opening is compared: 104 characters of sentence and the two line breaks after it
    // make 106. What follows in the help text is left open.
    EXPECT_EQ(catalog.GetCommand(1)->m_HelpText.Left(106),
              CString("Send up to 99 characters followed by an additional character, starting from the current "
                      "cursor position.\n\n"));
    EXPECT_EQ(catalog.GetCommand(6)->m_FirstFieldLabel, CString(""));
    // Find gives -1 when the text is absent, so any result from 0 up means that the quoted example
    // occurs somewhere in the help text.
    EXPECT_GE(catalog.GetCommand(14)->m_HelpText.Find("\"1234AA5678\""), 0);
}

TEST(FormatCommandCatalog, LooksCodesUpWithoutCaseOrBraces)
{
    const CFormatCommandCatalog catalog;
    struct Case {
        const char* code;
        int slot;
    };
    // The slot comes back for either case, with or without braces: "{ef}" is 21, the last slot.
    // Codes that fall in the gaps of the catalogue, such as F0 and E8, and texts that are too
    // short give -1.
    for (const Case& c : {Case{"{ef}", 21}, Case{"f1", 0}, Case{"{FB}", 9}, Case{"E4", 12}, Case{"F0", -1},
                          Case{"E8", -1}, Case{"", -1}, Case{"F", -1}})
        EXPECT_EQ(catalog.FindCode(c.code), c.slot) << c.code;

    // A command has up to two parameters. The counts tell how many items each one holds, and the
    // numeric flags whether the items are decimal digit pairs or characters given as hexadecimal
    // pairs.
    struct Fields {
        const char* code;
        int first, second, firstNumeric, secondNumeric;
    };
    // For FB and E4 the first count is an upper limit, 15 and 30, because their data carries its
    // own count. EF has two numeric items, which makes four digits. F2 takes a number and then a
    // character, F4 the same in reverse order. An unknown code gives zeros throughout instead of
    // failing.
    for (const Fields& f :
         {Fields{"FB", 15, 0, 0, 0}, Fields{"E4", 30, 0, 0, 0}, Fields{"EF", 2, 0, 1, 0}, Fields{"F2", 1, 1, 1, 0},
          Fields{"F4", 1, 1, 0, 1}, Fields{"F8", 1, 0, 0, 1}, Fields{"{f7}", 0, 0, 0, 0}, Fields{"ZZ", 0, 0, 0, 0}}) {
        EXPECT_EQ(catalog.GetFirstCount(f.code), f.first) << f.code;
        EXPECT_EQ(catalog.GetSecondCount(f.code), f.second) << f.code;
        EXPECT_EQ(catalog.IsFirstNumeric(f.code), f.firstNumeric) << f.code;
        EXPECT_EQ(catalog.IsSecondNumeric(f.code), f.secondNumeric) << f.code;
    }
}

// --- The terminal list ------------------------------------------------------

TEST(TerminalList, NumbersTheGroupsByPosition)
{
    struct Case {
        const char* groups;
        std::vector<std::string> names;
    };
    // Empty parts keep their place, since the number of a terminal is its position: in "IBM PC
    // AT||Wedge|" Wedge must stay 002, and the closing bar adds a fourth, empty name. An empty
    // text still gives one empty name, numbered 000.
    for (const Case& c :
         {Case{"A|B|C", {"A", "B", "C"}}, Case{"IBM PC AT||Wedge|", {"IBM PC AT", "", "Wedge", ""}}, Case{"", {""}}}) {
        CStringArray names, numbers;
        // An entry from before must be gone after the call, which shows that the parser replaces
        // the list and does not append to it.
        names.Add("stale");
        ParseTerminalGroups(c.groups, names, numbers);
        EXPECT_EQ(Names(names), c.names) << c.groups;
        ASSERT_EQ(numbers.GetSize(), names.GetSize());
        for (int i = 0; i < numbers.GetSize(); ++i) {
            CString expected;
            expected.Format("%03d", i);
            EXPECT_EQ(numbers[i], expected);
        }
    }
}

// The lists are filled directly with three names, so that the lookups are tested without a
// settings table.
TEST(TerminalList, TurnsNumbersIntoNamesAndBack)
{
    Exposed<CDevice> device;
    ParseTerminalGroups("PC|Mac|Wedge", device.m_TerminalNames, device.m_TerminalNumbers);
    struct Case {
        const char* id;
        const char* name;
    };
    // Ids of up to three digits match as if filled with zeros on the left: "2" and "002" both give
    // Wedge, and an empty id counts as 000. "0002" has a digit too many and finds nothing,
    // although its value is 2; "3" is one past the end.
    for (const Case& c : {Case{"2", "Wedge"}, Case{"002", "Wedge"}, Case{"01", "Mac"}, Case{"000", "PC"}, Case{"3", ""},
                          Case{"0002", ""}, Case{"", "PC"}})
        EXPECT_EQ(device.TerminalNameFromId(c.id), CString(c.name)) << c.id;
    EXPECT_EQ(device.TerminalIdFromName("mac"), CString("001"));
    EXPECT_EQ(device.TerminalIdFromName("WEDGE"), CString("002"));
    // An unknown name gives an empty id and not "000", which would stand for the first terminal.
    EXPECT_EQ(device.TerminalIdFromName("Unknown"), CString(""));
}

TEST(TerminalList, ComesFromTheFirstTermidRowOfTheSettingsTable)
{
    // The process id in the name keeps test runs that go on at the same time from overwriting each
    // other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orv-terminals-" + std::to_string(getpid()) + ".dat")).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // out and closed before the table loads it. The first matching row is spelled in lower case
    // and a second one follows, which tests both the match without case and that the first row
    // wins.
    std::ofstream(path) << "232BAD,0|1|2\n"
                           "termid,PC|Mac|Wedge\n"
                           "TERMID,Other|List\n";
    CDataFileReader table;
    CStringArray columns;
    columns.Add("Command");
    columns.Add("Group List");
    ASSERT_TRUE(table.SetUp(path.c_str(), columns, ","));
    ASSERT_EQ(table.Load(), CDataFileReader::loadOk);
    // The file can go as soon as Load has returned, before the assertions that could end the test
    // early.
    std::filesystem::remove(path);

    Exposed<CDevice> device;
    device.ReadTerminalGroups(&table);
    EXPECT_EQ(Names(device.m_TerminalNames), (std::vector<std::string>{"PC", "Mac", "Wedge"}));
    EXPECT_EQ(Names(device.m_TerminalNumbers), (std::vector<std::string>{"000", "001", "002"}));

    // A table without the row leaves the list as it was.
    const std::string other = path + ".2";
    std::ofstream(other) << "232BAD,0|1|2\n";
    CDataFileReader noTerminals;
    ASSERT_TRUE(noTerminals.SetUp(other.c_str(), columns, ","));
    ASSERT_EQ(noTerminals.Load(), CDataFileReader::loadOk);
    std::filesystem::remove(other);
    // The same device is used again on purpose: its three names from the first table have to
    // survive a table that offers none.
    device.ReadTerminalGroups(&noTerminals);
    EXPECT_EQ(device.m_TerminalNames.GetSize(), 3);
}

// --- Display form and hexadecimal pairs ---------------------------------------

TEST(BlockText, ShowsOneHexadecimalByteInDisplayForm)
{
    struct Case {
        const char* hex;
        const char* text;
    };
    // Control characters show a name filled to three places, hence the blank in "[ CR]". The
    // opening marks 5b and 7b are shown as numbers because they begin a bracketed name or a
    // command in display text, while the closing marks stay as they are. An empty text reads as
    // byte 0, and of "141" only the low byte 0x41 remains.
    for (const Case& c :
         {Case{"41", "A"}, Case{"0D", "[ CR]"}, Case{"0d", "[ CR]"}, Case{"1b", "[ESC]"}, Case{"e9", "[0xe9]"},
          Case{"7F", "[0x7f]"}, Case{"20", " "}, Case{"", "[NUL]"}, Case{"5b", "[0x5b]"}, Case{"7B", "[0x7b]"},
          Case{"5D", "]"}, Case{"7d", "}"}, Case{"141", "A"}})
        EXPECT_EQ(HexByteToText(c.hex), CString(c.text)) << c.hex;
}

// This is the way back from display form: a bracketed name or number becomes one pair, every other
// character its own pair. "[XYZ]" is no known name, so its five characters are converted one by
// one, and a lone "[" is simply 5b.
TEST(BlockText, WritesTheBytesOfADisplayTextAsLowerCasePairs)
{
    struct Case {
        const char* text;
        const char* hex;
    };
    for (const Case& c : {Case{"JK", "4a4b"}, Case{"[ CR]", "0d"}, Case{"[0xe9]", "e9"}, Case{"[0xFF]", "ff"},
                          Case{"a[ CR][ LF]b", "610d0a62"}, Case{"[0x5b][0x7b]", "5b7b"}, Case{"", ""},
                          Case{"[XYZ]", "5b58595a5d"}, Case{"[", "5b"}})
        EXPECT_EQ(TextToHex(c.text), CString(c.hex)) << c.text;

    // No room limit cuts a long text short.
    const CString longText(';', 600);
    // Each of the 600 semicolons becomes the pair 3b, which gives 1200 digits; the last four are
    // checked to see that the end is intact.
    const CString hex = TextToHex(longText);
    ASSERT_EQ(hex.GetLength(), 1200);
    EXPECT_EQ(hex.Right(4), CString("3b3b"));
}

// --- Prefixes and suffixes ------------------------------------------------------

TEST(PrefixSuffixBlock, SplitsTheDeviceValueIntoEntries)
{
    struct Case {
        const char* value;
        std::vector<std::pair<std::string, std::string>> entries;  // code, text
    };
    // An entry is a two-character code and then hexadecimal pairs up to "|": "994A4B|" is code 99
    // with 4A and 4B, shown as JK. The last entry may lack its end mark, and a code alone has an
    // empty text. Blanks around the whole value are dropped. A value too short to hold a code,
    // such as "9|", succeeds with no entries.
    const Case cases[] = {
        {"994A4B|", {{"99", "JK"}}},
        {"6241|99", {{"62", "A"}, {"99", ""}}},
        {"9", {}},
        {"9|", {}},
        {"", {}},
        {"   ", {}},
        {"99", {{"99", ""}}},
        {" 990D0A| ", {{"99", "[ CR][ LF]"}}},
        {"6a5b7be9|", {{"6a", "[0x5b][0x7b][0xe9]"}}},
    };
    for (const Case& c : cases) {
        std::vector<PreSufBlockItem> items;
        CString error;
        ASSERT_TRUE(SplitPrefixSuffixBlock(c.value, items, &error)) << c.value << ": " << error;
        // The sizes have to agree before the loop, which indexes the expected entries by the
        // positions of the found ones.
        ASSERT_EQ(items.size(), c.entries.size()) << c.value;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].m_SymbologyCode, CString(c.entries[i].first.c_str())) << c.value;
            EXPECT_EQ(items[i].m_Text, CString(c.entries[i].second.c_str())) << c.value;
        }
    }
}

// One bad entry spoils the whole value, also when good ones stand before it: in "994A|6|" the
// first entry is complete, yet nothing is delivered. The other values have an odd digit, a
// character that is not hexadecimal, an empty entry or a blank inside.
TEST(PrefixSuffixBlock, RefusesMalformedValuesWhole)
{
    for (const char* value :
         {"994|", "994A4|", "99ZZ|", "9G41|", "994A|6|", "994A||", "6241|9|99", "62 41|", "|99|", "99-1|"}) {
        // The list starts with one item, so a size of 1 afterwards proves both that nothing was
        // added and that the caller's items were not cleared.
        std::vector<PreSufBlockItem> items(1);
        CString error;
        EXPECT_FALSE(SplitPrefixSuffixBlock(value, items, &error)) << value;
        EXPECT_EQ(items.size(), 1u) << value;  // nothing half-appended
        EXPECT_FALSE(error.IsEmpty()) << value;
    }
}

TEST(PrefixSuffixEntry, GivesBackTheBytesOfItsText)
{
    CPreSufEntry entry;
    // The second and third arguments are the marks that enclose a character name within the text.
    // With them the five characters "[ CR]" count as one byte, 0x0D.
    entry.SetText("[ CR]", "[", "]");
    BYTE out[CPreSufEntry::kMaxBytes];
    ASSERT_EQ(entry.GetBytes(out), 1);
    EXPECT_EQ(out[0], 0x0D);

    entry.SetText("A[0xe9][ESC]", "[", "]");
    ASSERT_EQ(entry.GetBytes(out), 3);
    // The length is given because the buffer is raw bytes without a closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "A\xe9\x1b");
}

TEST(PrefixSuffixEntry, NeverWritesPastItsRoom)
{
    // Room for exactly 200 bytes, and a guard behind it.
    BYTE out[CPreSufEntry::kMaxBytes + 16];
    // The fill value 0xAA occurs in none of the texts, so any byte written outside the expected
    // range shows up.
    std::memset(out, 0xAA, sizeof out);
    CPreSufEntry entry;
    entry.SetText(CString('x', 200), "[", "]");
    // A text of exactly 200 bytes still fits. The byte after it keeps its 0xAA, so no terminating
    // zero is added either.
    EXPECT_EQ(entry.GetBytes(out), 200);
    EXPECT_EQ(out[199], 'x');
    EXPECT_EQ(out[200], 0xAA);

    std::memset(out, 0xAA, sizeof out);
    // The limit counts bytes and not characters of display text: 150, one for the bracketed name
    // and 50 make 201, one more than fits.
    entry.SetText(CString('x', 150) + CString("[ CR]", 5) + CString('y', 50), "[", "]");
    EXPECT_EQ(entry.GetBytes(out), -1);
    EXPECT_EQ(out[0], 0xAA);  // nothing written

    // PrefixSuffixCommand has to pass on the failure of the entry and leave the caller's text
    // alone, so that no shortened command can be sent.
    CString command = "unchanged";
    EXPECT_FALSE(PrefixSuffixCommand(entry, "PREBK2", "99", command));
    EXPECT_EQ(command, CString("unchanged"));
}

// --- Data formats ---------------------------------------------------------------

TEST(DataFormatCommands, ShowInDisplayForm)
{
    struct Case {
        const char* commands;
        const char* text;
        const char* left;
    };
    // Each command takes its parameters from the hexadecimal text: F1 takes the pair 0D, F5 the
    // two digits 03, FE the pair 41. FB first reads a two-digit count, 02, which is not shown, and
    // then that many pairs, 20 and 2C. Numbers stay digits, characters go through the display
    // form.
    const Case cases[] = {
        {"F10DF503FE41|", "{F1}[ CR]{F5}03{FE}A", ""},
        {"FB02202CE5|", "{FB} ,{E5}", ""},
        {"EF0020|", "{EF}0020", ""},
        {"F2053B|", "{F2}05;", ""},
        {"F42A05|", "{F4}*05", ""},
        {"e4026162|rest", "{E4}ab", "rest"},
        {"f1410d|", "{F1}A{0D}", ""},  // not a command: braces, no parameters
        {"F1|", "{F1}[NUL]", ""},      // a character cut off by the end mark
        {"F5|", "{F5}", ""},           // a number cut off by the end mark
        {"FB|", "{FB}", ""},
        {"FB0541|", "{FB}A", ""},  // fewer items than counted
        {"F7F0EAEC|", "{F7}{F0}{EA}{EC}", ""},
        {"F8417B|", "{F8}A{7B}", ""},
        {"|", "", ""},
    };
    for (const Case& c : cases) {
        // The text is input and output at once: the call consumes one format with its "|" and
        // leaves the rest, as in "e4026162|rest", so that a caller can go on with the next.
        CString commands = c.commands, text, error;
        ASSERT_TRUE(FormatCommandsToDisplay(commands, text, &error)) << c.commands << ": " << error;
        EXPECT_EQ(text, CString(c.text)) << c.commands;
        EXPECT_EQ(commands, CString(c.left)) << c.commands;
    }
}

// An end mark is only recognised where a pair may begin. In "F1410|" the F1 takes 41 and the next
// pair would be "0|", so the call fails. What was converted up to that point stays in the output,
// and the input is emptied, so a caller that loops over it comes to an end.
TEST(DataFormatCommands, StopAtTheEndOfATextWithoutEndMark)
{
    struct Case {
        const char* commands;
        const char* converted;
    };
    // Each of these ran on past its end before: an odd length lets the end mark
    // be read as half a command.
    for (const Case& c : {Case{"", ""}, Case{"F141", "{F1}A"}, Case{"F1410|", "{F1}A"}, Case{"F|", ""},
                          Case{"F10|", "{F1}"}, Case{"FB03414|", "{FB}A"}, Case{"FBX1|", "{FB}"}, Case{"FB0|", "{FB}"},
                          Case{"ZZ|", ""}, Case{"F1G1|", "{F1}"}}) {
        CString commands = c.commands, text, error;
        EXPECT_FALSE(FormatCommandsToDisplay(commands, text, &error)) << c.commands;
        EXPECT_EQ(text, CString(c.converted)) << c.commands;
        EXPECT_TRUE(commands.IsEmpty()) << c.commands;
        EXPECT_FALSE(error.IsEmpty()) << c.commands;
    }
}

TEST(DataFormatBlock, SplitsTheDeviceValueIntoEntries)
{
    std::vector<DataFormatBlockItem> items;
    CString error;
    // An entry begins with ten fixed characters: one for the kind, three for the terminal, two for
    // the symbology and the four-character field. The second one divides into 2, 005, 62, 9999 and
    // the commands F141. The last entry needs no end mark, and the outer blanks are dropped.
    ASSERT_TRUE(SplitDataFormatBlock(" 0000999999F10D|2005629999F141|700162ABCDe5 ", items, &error)) << error;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_Kind, 0);
    EXPECT_EQ(items[0].m_TerminalId, CString("000"));
    EXPECT_EQ(items[0].m_SymbologyCode, CString("99"));
    EXPECT_EQ(items[0].m_FourCharacterField, CString("9999"));
    EXPECT_EQ(items[0].m_Format, CString("{F1}[ CR]"));
    EXPECT_EQ(items[1].m_Kind, 2);
    EXPECT_EQ(items[1].m_TerminalId, CString("005"));
    EXPECT_EQ(items[1].m_SymbologyCode, CString("62"));
    EXPECT_EQ(items[1].m_Format, CString("{F1}A"));
    EXPECT_EQ(items[2].m_Kind, 7);
    EXPECT_EQ(items[2].m_FourCharacterField, CString("ABCD"));
    EXPECT_EQ(items[2].m_Format, CString("{E5}"));

    struct Count {
        const char* value;
        size_t entries;
    };
    // Ten characters are the least an entry can have: nine give no entry but no error either, ten
    // give an entry with an empty format. The kind is not checked to be a digit, so "X000999999|"
    // is accepted.
    for (const Count& c : {Count{"000099999|", 0}, Count{"0000999999", 1}, Count{"0000999999|", 1}, Count{"", 0},
                           Count{"X000999999|", 1}}) {
        std::vector<DataFormatBlockItem> found;
        ASSERT_TRUE(SplitDataFormatBlock(c.value, found, &error)) << c.value << ": " << error;
        ASSERT_EQ(found.size(), c.entries) << c.value;
        if (c.entries) {
            EXPECT_TRUE(found[0].m_Format.IsEmpty()) << c.value;
        }
    }
}

// The faults lie in different places: half a command, a symbology that is not hexadecimal, a
// second entry shorter than its fixed part, an unknown code and a broken count. Each leaves the
// caller's list with the one item it came with.
TEST(DataFormatBlock, RefusesMalformedValuesWhole)
{
    for (const char* value : {"0000999999F1410|", "00009G9999F1|", "0000999999F10D|12|", "0000999999F1|000099|",
                              "0000999999F10DF|", "0000999999ZZ|", "0000999999FB0|"}) {
        std::vector<DataFormatBlockItem> items(1);
        CString error;
        EXPECT_FALSE(SplitDataFormatBlock(value, items, &error)) << value;
        EXPECT_EQ(items.size(), 1u) << value;
        EXPECT_FALSE(error.IsEmpty()) << value;
    }
}

TEST(DataFormatEntry, NamesItsKind)
{
    // A new entry already has a symbology text but no text for its kind until SetKind is called.
    CFormatKeyEntry entry;
    EXPECT_EQ(entry.m_Symbology, CString("All Symbologies"));
    EXPECT_TRUE(entry.m_KindText.IsEmpty());
    const char* const texts[] = {"Pri", "A1", "A2", "A3"};
    // Only the kinds 0 to 3 have a text of their own.
    for (BYTE kind = 0; kind < 4; ++kind) {
        entry.SetKind(kind);
        EXPECT_EQ(entry.m_KindText, CString(texts[kind]));
    }
    entry.SetKind(7);  // keeps the text it had
    BYTE kind = 0;
    entry.GetKind(&kind);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(entry.m_KindText, CString("A3"));

    // With no earlier text to keep, the same kind 7 leaves the text empty. The text therefore
    // depends on the calls before it and cannot stand in for the kind itself.
    CFormatKeyEntry fresh;
    fresh.SetKind(7);
    EXPECT_TRUE(fresh.m_KindText.IsEmpty());
}

TEST(DataFormatWriting, TurnsDisplayTextIntoDeviceCommands)
{
    struct Case {
        const char* text;
        const char* commands;
    };
    // Text after a token belongs to it up to the next "{", which is why the second brace in
    // "{F1}}" is data and becomes 7d. The count for FB and E4 is worked out here: " ," is two
    // characters, so FB gets 02 before 202c. Numeric parameters are copied as digits; for EF they
    // are filled to four, 20 becoming 0020, but a longer number is not cut.
    const Case cases[] = {
        {"{F1}A", "F141"},
        {"{F2}05;", "F2053b"},
        {"{F4}*05", "F42a05"},
        {"{F5}03", "F503"},
        {"{FB} ,", "FB02202c"},
        {"{E4}ab", "E4026162"},
        {"{EF}20", "EF0020"},
        {"{EF}12345", "EF12345"},
        {"{E5}", "E5"},
        {"{F1}[ CR]", "F10d"},
        {"{F1}[0xe9]", "F1e9"},
        {"{FB}[ CR]x", "FB020d78"},  // a bracketed name counts as one character
        {"{FB}[ CR", "FB015b204352"},
        {"{FB}", "FB00"},
        {"{F3}:[ HT]", "F33a09"},
        {"{F1}[ CR]{F5}03{FE}A", "F10dF503FE41"},
        {"lost{F7}", "F7"},  // text before the first "{" is not converted
        {"no braces", ""},
        {"{0D}77", "0D77"},  // unknown token: its text unchanged
        {"{F8}A", "F841"},   // one count 1, first not numeric
        {"{E9}05", "E905"},  // one count 1, first numeric
        {"{F1}}", "F17d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTextToCommands(c.text), CString(c.commands)) << c.text;
}

// A command is the tag, the fixed fields, the converted text and a closing full stop. The tag is
// the caller's choice, and so are the symbology and terminal codes, which are arguments and not
// read from the entry.
TEST(BlockCommandsForWriting, CarryTheEntryInTheDeviceForm)
{
    CPreSufEntry prefix;
    prefix.m_bPrefix = 1;
    prefix.SetText("JK", "[", "]");
    CString command;
    ASSERT_TRUE(PrefixSuffixCommand(prefix, "PREBK2", "99", command));
    // This divides into PREBK2, the code 99, the bytes 4a and 4b for JK, and the full stop.
    EXPECT_EQ(command, CString("PREBK2994a4b."));
    prefix.SetText("[ CR]", "[", "]");
    ASSERT_TRUE(PrefixSuffixCommand(prefix, "AXSBK2", "62", command));
    EXPECT_EQ(command, CString("AXSBK2620d."));

    CFormatKeyEntry format;
    format.SetKind(2);
    format.SetFourCharacterField("9999");
    format.SetFormat("{F1}[ CR]", "[", "]");
    // After the tag come kind 2, terminal 005, symbology 99, the field 9999 and the commands, in
    // the order in which SplitDataFormatBlock reads them.
    EXPECT_EQ(DataFormatCommand(format, "DFMBK3", "005", "99"), CString("DFMBK3200599"
                                                                        "9999"
                                                                        "F10d."));
    // A short field is filled with zeros on the left, 12 becoming 0012, because the fields have no
    // separators and are told apart by position alone.
    format.SetFourCharacterField("12");
    format.SetKind(0);
    EXPECT_EQ(DataFormatCommand(format, "AXDBK3", "000", "62"), CString("AXDBK30000620012F10d."));
    // A longer field is not cut, and empty terminal and symbology codes are not replaced by
    // defaults, so lengths are the caller's duty.
    format.SetFourCharacterField("123456");
    EXPECT_EQ(DataFormatCommand(format, "DFMBK3", "", ""), CString("DFMBK30123456F10d."));
}

// --- Round trip ---------------------------------------------------------------------

namespace {

// Gives random bytes as hexadecimal pairs, all values from 00 to ff included, so control
// characters and opening brackets also go through the display form. A count of 0 gives an empty
// text.
CString Hex(std::mt19937& random, int bytes, bool upper)
{
    CString hex;
    for (int i = 0; i < bytes; ++i) {
        CString pair;
        pair.Format(upper ? "%02X" : "%02x", static_cast<unsigned>(random() & 0xFF));
        hex += pair;
    }
    return hex;
}

// Gives exactly the asked number of digits, leading zeros included, as the fixed-width fields
// need.
CString Digits(std::mt19937& random, int count)
{
    CString digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + random() % 10);
    return digits;
}

// The parameter is a copy, so MakeLower does not touch the caller's text.
CString Lower(CString text) { return text.MakeLower(); }

}  // namespace

// A block value as a device sends it, read into entries and written back, gives
// the tag, the value and "." again (hexadecimal digits in one case).
TEST(BlockRoundTrip, DeviceValueToEntriesToCommands)
{
    // The seed is fixed, so a failing round comes back when the same build runs again.
    std::mt19937 random(20261216);
    const CFormatCommandCatalog catalog;
    for (int round = 0; round < 500; ++round) {
        const bool upper = random() % 2;

        // One pair for the symbology and 0 to 11 bytes of text, far below the 200 that an entry
        // can give back.
        const CString prefixEntry = Hex(random, 1, upper) + Hex(random, static_cast<int>(random() % 12), upper);
        std::vector<PreSufBlockItem> preSuf;
        ASSERT_TRUE(SplitPrefixSuffixBlock(prefixEntry + "|", preSuf));
        ASSERT_EQ(preSuf.size(), 1u);
        CPreSufEntry entry;
        entry.SetText(preSuf[0].m_Text, "[", "]");
        CString command;
        ASSERT_TRUE(PrefixSuffixCommand(entry, "SUFBK2", preSuf[0].m_SymbologyCode, command));
        // The writer makes lower-case pairs whatever came in, so both sides are lowered before
        // they are compared.
        EXPECT_EQ(Lower(command), Lower("SUFBK2" + prefixEntry + ".")) << prefixEntry;

        // A format of catalogue commands with every parameter present.
        CString commands;
        const int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i) {
            const CFormatCommand& c = *catalog.GetCommand(static_cast<int>(random() % catalog.GetCount()));
            commands += upper ? c.m_Code : Lower(c.m_Code);
            // These two carry a two-digit count before their data, from 00 up to the limit in the
            // catalogue. The count has to match the pairs that follow: the writer counts the
            // characters anew, so any other count would not come back the same.
            if (c.m_Code == "FB" || c.m_Code == "E4") {
                const int count = static_cast<int>(random() % (c.m_nFirstCount + 1));
                CString n;
                n.Format("%02d", count);
                commands += n + Hex(random, count, upper);
                continue;
            }
            // The other commands have fixed parameters, the first before the second, and a count
            // of 0 adds nothing. A numeric item is two digits wide, so EF with its two items gets
            // four.
            for (int p = 0; p < 2; ++p) {
                const int items = p == 0 ? c.m_nFirstCount : c.m_nSecondCount;
                const bool numeric = (p == 0 ? c.m_bFirstNumeric : c.m_bSecondNumeric) != 0;
                commands += numeric ? Digits(random, 2 * items) : Hex(random, items, upper);
            }
        }
        // The fixed part is built at full width, kind 0 to 3, three digits of terminal, one
        // symbology pair and four digits, because shorter fields would come back filled with
        // zeros. There is no "|", so the end of the value closes the entry.
        const CString value = static_cast<char>('0' + random() % 4) + Digits(random, 3) + Hex(random, 1, upper) +
                              Digits(random, 4) + commands;
        std::vector<DataFormatBlockItem> formats;
        CString error;
        ASSERT_TRUE(SplitDataFormatBlock(value, formats, &error)) << value << ": " << error;
        ASSERT_EQ(formats.size(), 1u);
        CFormatKeyEntry format;
        format.SetKind(formats[0].m_Kind);
        format.SetFourCharacterField(formats[0].m_FourCharacterField);
        format.SetFormat(formats[0].m_Format, "[", "]");
        // The terminal and symbology codes go straight from the split item into the command, while
        // kind, field and format pass through the entry.
        EXPECT_EQ(Lower(DataFormatCommand(format, "DFMBK3", formats[0].m_TerminalId, formats[0].m_SymbologyCode)),
                  Lower("DFMBK3" + value + "."))
            << value << " shown as " << formats[0].m_Format;
    }
}
