// The tagged command: its parameter table, the text syntax of items in both
// directions, framing, the raw forms and every parse status.
#include <gtest/gtest.h>

#include <random>

#include "devcomm/HTag.h"
#include "devcomm/HTagDataTable.h"
#include "devcomm/HPointerList.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/ByteText.h"

namespace {

// A window command of the shape of the image ship command: two ranged numbers,
// one text, a payload string.
struct WindowCommand : HTAG {
    // The parameter table is given the addresses of these fields, so parsing and SetParameter
    // change them directly, and a test may also write them without any range check.
    int L = 0;
    int R = 0;
    HSTRING TEXT{20, true};
    HSTRING Data{200, true};
    int LRow, RRow, TEXTRow;

    explicit WindowCommand(const char* name = "IMGSHP") : HTAG(nullptr, nullptr, nullptr, false)
    {
        Name.Copy(name);
        // Bytes after the GS end up in Data. Without a payload string or a data table,
        // ParseCommand gives 10.
        Payload = &Data;
        // These rows follow the seven standard ones, so L, R and TEXT are rows 7, 8 and 9. L and R
        // are always sent; TEXT is written only once it was set or when CR is 1.
        LRow = AddNumericParameter("L", &L, 0, 0, 4095, true);
        RRow = AddNumericParameter("R", &R, 0, 0, 4095, true);
        TEXTRow = AddStringParameter("TEXT", &TEXT, "", false);
    }
};

// A command with a raw form: P may go down to 0.
struct RawCommand : WindowCommand {
    RawCommand() { MutableParameter(PRow)->Minimum = 0; }
    // This text takes the place of the frame, the name and the parameters when P is 0 or 1.
    bool FormatRawHeader(HSTRING* out) override { return out->Append("RAW:"); }
};

int Parse(HTAG& command, const std::string& bytes, bool frameRequired = false)
{
    HSTRING data = Text(bytes);
    return command.ParseCommand(&data, frameRequired);
}

TEST(Tag, StandardRowsComeFirstInTheirOrder)
{
    HTAG command(nullptr, nullptr, nullptr, true);
    const char* names[] = {"P", "REQP", "CR", "RSPREQ", "PRSPREQ", "DEVADDR", "DEVNAME"};
    // The order matters beyond the listing: P has to be row 0, because validation and parsing
    // report a bad row as its negated number and a bad P therefore as 0.
    ASSERT_EQ(command.ParameterCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(command.Parameter(i)->Name, names[i]);
    EXPECT_EQ(command.P, 2);
    EXPECT_EQ(command.REQP, -1);
    EXPECT_EQ(command.RSPREQ, 1);  // the constructor's flag
    EXPECT_TRUE(command.Parameter(command.PRow)->AlwaysSent);
    EXPECT_EQ(command.Parameter(command.DEVNAMERow)->ParameterKind, HTAG_PARAMETER::String);

    HTAG plain(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(plain.RSPREQ, 0);
}

TEST(Tag, RegisteringRules)
{
    WindowCommand command;
    int value = 0;
    EXPECT_EQ(command.AddNumericParameter("BAD", &value, 0, 5, 4, false), -1);
    int rows = command.ParameterCount();
    // Names match in any case, so this is the existing L. The call returns its row and drops the
    // new default and range; 77 does not reach L or the unused value.
    EXPECT_EQ(command.AddNumericParameter("l", &value, 77, 0, 9, false), command.LRow);
    EXPECT_EQ(command.ParameterCount(), rows);
    EXPECT_EQ(command.L, 0);

    // A ranged default outside its range is clamped into the value, while
    // the stored default stays as given.
    int clamped = 0;
    int row = command.AddNumericParameter("Q", &clamped, 50, 0, 9, false);
    EXPECT_EQ(clamped, 9);
    EXPECT_EQ(command.Parameter(row)->NumericDefault, 50);
    // Reset writes the stored default back without clamping it, so 50 lands in a field whose range
    // ends at 9 and validation then reports that row.
    command.ResetParameters();
    EXPECT_EQ(clamped, 50);
    EXPECT_EQ(command.ValidateAllParameters(), -row);
}

TEST(Tag, SetParameterStatuses)
{
    WindowCommand command;
    EXPECT_EQ(command.SetParameter("r", 640), 1);
    EXPECT_EQ(command.R, 640);
    EXPECT_TRUE(command.Parameter(command.RRow)->WasSet);
    EXPECT_EQ(command.SetParameter("NOPE", 1), 3);
    EXPECT_EQ(command.SetParameter("TEXT", 1), 14);
    // 4096 is one above the maximum. A refused value leaves the field as it was, so R is still 640
    // afterwards.
    EXPECT_EQ(command.SetParameter("R", 4096), 13);
    EXPECT_EQ(command.R, 640);
}

TEST(Tag, ValidationReportsTheFirstRowOutOfRange)
{
    WindowCommand command;
    // A direct write passes by the range check of SetParameter, which leaves ValidateAllParameters
    // to find it.
    command.R = 5000;
    EXPECT_EQ(command.ValidateAllParameters(), -command.RRow);
    command.R = 0;
    command.P = 9;
    // Zero is a failure here, the negated number of row 0. Only 1 means that every row is in
    // range, so the result cannot be tested as a plain true or false.
    EXPECT_EQ(command.ValidateAllParameters(), 0);
    command.P = 2;
    EXPECT_EQ(command.ValidateAllParameters(), 1);
}

TEST(Tag, SerialisesOnlyWhatIsAlwaysSentOrWasSet)
{
    WindowCommand command;
    HSTRING out(10, true);
    ASSERT_TRUE(command.SerializeCommand(&out, nullptr, 0, false));
    // Each item is its value followed by its name, with nothing between items: 2P, 0L, 0R. The GS
    // closes the parameters even when no payload follows.
    EXPECT_EQ(Bytes(out), "IMGSHP2P0L0R" + GS);

    // The default of REQP is already -1. It is written all the same, because being set counts and
    // not being different from the default. Its place in the text comes from the table order.
    command.SetParameter("REQP", -1);
    command.SetParameter("R", 640);
    ASSERT_TRUE(command.SerializeCommand(&out, nullptr, 0, false));
    EXPECT_EQ(Bytes(out), "IMGSHP2P-1REQP0L640R" + GS);

    // CR 1 writes every row except P, set or not.
    WindowCommand all;
    all.SetParameter("CR", 1);
    ASSERT_TRUE(all.SerializeCommand(&out, reinterpret_cast<const unsigned char*>("xy"), 2, false));
    // Empty strings are written as a pair of quotes, so their items still have a value in front of
    // the name.
    EXPECT_EQ(Bytes(out), "IMGSHP2P-1REQP1CR0RSPREQ0PRSPREQ\"\"DEVADDR\"\"DEVNAME0L0R\"\"TEXT" + GS + "xy");
}

TEST(Tag, FramedHeaderCarriesTheCountOfEverythingAfterTheCr)
{
    WindowCommand command;
    command.P = 3;
    command.L = 10;
    HSTRING header(4, true), body(4, true);
    const unsigned char payload[] = {1, 2, 3};
    ASSERT_TRUE(command.FormatCommand(&header, &body, payload, 3, true));

    std::string h = Bytes(header);
    // Seven bytes of frame come first: two lead bytes, a four-byte count and the CR. The other
    // eight are the name and the announcement, "IMGSHP3P".
    ASSERT_EQ(h.size(), 7u + 8u);
    EXPECT_EQ(h.substr(0, 2), "\x16\xFE");
    EXPECT_EQ(h[6], '\r');
    EXPECT_EQ(h.substr(7), "IMGSHP3P");
    uint32_t count = 0;
    header.ReadLongAt(2, 4, &count);
    // The count starts after the CR and runs to the end of the payload. The body is 5 bytes of
    // items, the GS and 3 payload bytes, so the count is 8 + 9 = 17, although header and body are
    // separate strings.
    EXPECT_EQ(count, 8u + body.Length);
    EXPECT_EQ(Bytes(body), "10L0R" + GS + "\x01\x02\x03");

    HSTRING whole(4, true);
    ASSERT_TRUE(command.SerializeCommand(&whole, payload, 3, true));
    EXPECT_EQ(Bytes(whole), h + Bytes(body));

    // Unframed: the same text without the first seven bytes.
    ASSERT_TRUE(command.FormatCommand(&header, &body, payload, 3, false));
    EXPECT_EQ(Bytes(header), "IMGSHP3P");
}

TEST(Tag, WithoutAnnouncementTheHeaderIsTheName)
{
    WindowCommand command;
    // As the calibration command does: P is no longer always sent.
    struct Quiet : WindowCommand {
        // The announcement in the header depends on this flag, so clearing it leaves the bare
        // name, and P does not turn up among the later items either.
        Quiet() { MutableParameter(PRow)->AlwaysSent = false; }
    } quiet;
    HSTRING out(4, true);
    ASSERT_TRUE(quiet.SerializeCommand(&out, nullptr, 0, false));
    EXPECT_EQ(Bytes(out), "IMGSHP0L0R" + GS);
}

TEST(Tag, StringValuesAreEscapedAndComeBackUnchanged)
{
    // The literals are split because a hex escape takes in every hex digit after it: written in
    // one piece, the c would become part of \x1D.
    const std::string value = std::string("a\"b") + "\x1D" + "c\\d" + "\x01\x7F\xFF" + "e";
    WindowCommand command;
    command.TEXT.Copy(value.data(), static_cast<unsigned>(value.size()));
    command.CR = 1;  // TEXT is not always sent
    HSTRING out(4, true);
    ASSERT_TRUE(command.SerializeCommand(&out, nullptr, 0, false));
    std::string text = Bytes(out);
    // A backslash is doubled; the quote, control bytes and bytes from 7F up become a backslash and
    // two upper-case hex digits. The GS in the value has to be escaped like this, since a bare one
    // marks the end of the parameters.
    std::string item = "\"a\\22b\\1Dc\\\\d\\01\\7F\\FFe\"TEXT";
    EXPECT_NE(text.find(item), std::string::npos) << text;

    WindowCommand back;
    EXPECT_EQ(Parse(back, text), 1);
    EXPECT_EQ(Bytes(back.TEXT), value);
}

struct ParseCase {
    const char* what;
    std::string bytes;
    bool frameRequired;
    int status;
};

// GoogleTest finds this function by its argument type and prints the label in its messages instead
// of the raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class TagParseStatus : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TagParseStatus, Gives)
{
    const ParseCase& c = GetParam();
    WindowCommand command;
    // The values -100 to -102 cannot be mistaken for real results, since the table has only ten
    // rows. An expected 0 needs no resolving, as P is always row 0.
    int expected = c.status;
    // Negative cases name rows; resolve them against the command's table.
    if (expected == -100) expected = -command.LRow;
    if (expected == -101) expected = -command.TEXTRow;
    if (expected == -102) expected = -command.RRow;
    EXPECT_EQ(Parse(command, c.bytes, c.frameRequired), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, TagParseStatus,
    ::testing::Values(ParseCase{"every item taken", "IMGSHP2P10L20R" + GS, false, 1},
                      ParseCase{"unknown name, parsing goes on", "10L20X5R" + GS, false, 3},
                      ParseCase{"P out of range is row 0", "9P10L" + GS, false, 0},
                      ParseCase{"quoted value for a number", "\"abc\"L" + GS, false, -100},
                      ParseCase{"number for a string", "5TEXT" + GS, false, -101},
                      ParseCase{"number above the range", "5000R" + GS, false, -102},
                      ParseCase{"number below the range", "-5L" + GS, false, -100},
                      ParseCase{"empty name", "10L20" + GS, false, 4}, ParseCase{"no value", "L" + GS, false, 5},
                      ParseCase{"a sign without digits", "-L" + GS, false, 4},
                      ParseCase{"no value and unknown name stops too", "+X10L" + GS, false, 5},
                      ParseCase{"open quote", "\"abc" + GS, false, 8}, ParseCase{"no GS", "10L", false, 6},
                      ParseCase{"framed without GS", Framed("IMGSHP2P10L"), false, 6},
                      ParseCase{"frame required", "IMGSHP2P" + GS, true, 25},
                      ParseCase{"framed with frame required", Framed("IMGSHP2P7L" + GS + "x"), true, 1},
                      ParseCase{"empty parameter part", GS, false, 1}),
    [](const ::testing::TestParamInfo<ParseCase>& caseInfo) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "open quote" becomes
        // "open_quote". Labels must still differ from each other after this. The cast is needed
        // because isalnum is undefined for negative char values.
        for (const char* p = caseInfo.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(Tag, AcceptedStatusesKeepParsing)
{
    WindowCommand command;
    // The unknown X gives the final status 3, but the items after it and the payload are still
    // taken.
    EXPECT_EQ(Parse(command, "10L20X5R" + GS + "pay"), 3);
    EXPECT_EQ(command.L, 10);
    EXPECT_EQ(command.R, 5);
    EXPECT_EQ(Bytes(command.Data), "pay");

    // A rejected value keeps the old one but is marked as given.
    WindowCommand rejected;
    rejected.L = 7;
    // The status names the rejected row even though R after it parses well, so a negative result
    // does not mean that the command was left untouched.
    EXPECT_EQ(Parse(rejected, "\"abc\"L3R" + GS), -rejected.LRow);
    EXPECT_EQ(rejected.L, 7);
    EXPECT_EQ(rejected.R, 3);
    EXPECT_TRUE(rejected.Parameter(rejected.LRow)->WasSet);

    // Row 0 rejected stops at once.
    WindowCommand stopped;
    // Unlike a bad L, a bad P ends the parse before any later item or the payload is read.
    EXPECT_EQ(Parse(stopped, "9P10L" + GS), 0);
    EXPECT_EQ(stopped.L, 0);
    EXPECT_EQ(stopped.Data.Length, 0u);
}

TEST(Tag, NameIsSkippedInAnyCaseFramedOrNot)
{
    WindowCommand command;
    EXPECT_EQ(Parse(command, Framed("imgshp3P12L" + GS + "abc"), true), 1);
    EXPECT_EQ(command.P, 3);
    EXPECT_EQ(command.L, 12);
    EXPECT_EQ(Bytes(command.Data), "abc");

    // A name cut short is no name: its bytes are read as an item.
    WindowCommand shortName;
    // The leftover letters form a name with no value in front, which is status 5, the same as for
    // a lone "L".
    EXPECT_EQ(Parse(shortName, "IMG" + GS), 5);
}

TEST(Tag, ParametersOfATextStopAtTheCountGiven)
{
    WindowCommand command;
    HSTRING text = Text("10L20R");
    // Three bytes cover just "10L". The end of the count closes the list here and no GS is needed,
    // whereas ParseCommand gives 6 for the same text.
    unsigned count = 3;
    EXPECT_EQ(command.ParseParameters(&text, &count), 1);
    EXPECT_EQ(command.L, 10);
    EXPECT_EQ(command.R, 0);
}

TEST(Tag, NeitherPayloadNorTableGives10)
{
    HTAG plain(nullptr, nullptr, nullptr, false);
    plain.Name.Copy("TRGEVT");
    EXPECT_EQ(Parse(plain, "TRGEVT" + GS), 10);
    HSTRING out(4, true);
    EXPECT_FALSE(plain.SerializeWithPayload(&out, true));
}

TEST(Tag, RepliesEndInAStatusByte)
{
    WindowCommand command;
    HSTRING reply = Text("junk IMGSHP7L9R\x06.");
    unsigned length = 0;
    EXPECT_EQ(command.ParseResponse(&reply, &length), 1);
    // The length runs from the start of the name through the byte after the status: 10 + 2 = 12.
    // The five bytes of "junk " before it are not counted.
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(command.L, 7);
    EXPECT_EQ(command.R, 9);

    // A 15 or 05 byte in place of the 06 means refusal, with or without a byte behind it. The
    // items in front of it are then not applied, so L stays 0.
    for (const char* refused : {"IMGSHP7L\x15.", "IMGSHP7L\x05!", "IMGSHP7L\x15"}) {
        WindowCommand other;
        HSTRING r = Text(refused);
        EXPECT_EQ(other.ParseResponse(&r, &length), 2);
        EXPECT_EQ(other.L, 0);
    }
    WindowCommand absent;
    HSTRING none = Text("7L\x06.");
    // Without the name nothing is read, yet the result is still 1. A caller cannot take 1 as a
    // sign that parameters were found.
    EXPECT_EQ(absent.ParseResponse(&none, &length), 1);
    EXPECT_EQ(absent.L, 0);
}

TEST(Tag, RawFormsOfTheClassesThatHaveThem)
{
    // The pieces are joined at run time because b and c are hex digits and would otherwise be
    // drawn into the escapes before them.
    const std::string payload = std::string("a\x1B") + "b\x04" + "c";
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    RawCommand command;
    HSTRING out(4, true);

    command.P = 0;
    ASSERT_TRUE(command.SerializeCommand(&out, bytes, 5, true));
    // With P 0 the payload follows the prefix unchanged, and no frame is written although one was
    // asked for.
    EXPECT_EQ(Bytes(out), "RAW:" + payload);

    command.P = 1;
    ASSERT_TRUE(command.SerializeCommand(&out, bytes, 5, true));
    // With P 1 each 1B and 04 in the payload gets a 1B in front, and a bare 04 marks the end. The
    // five payload bytes become seven, plus the closing 04.
    EXPECT_EQ(Bytes(out), std::string("RAW:a\x1B\x1B") + "b\x1B\x04" + "c\x04");

    // A class without a raw form cannot be written below P 2.
    WindowCommand plain;
    plain.P = 1;
    EXPECT_FALSE(plain.SerializeCommand(&out, bytes, 5, true));
}

TEST(Tag, StuffedPayloadsUnstuffOnParse)
{
    // The fixed seed gives the same payloads on every run, so a failing round number can be
    // repeated. Lengths go from 0 to 63, and about half the bytes are ones that need stuffing.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string payload(random() % 64, '\0');
        for (char& c : payload) {
            unsigned pick = random() % 4;
            c = pick == 0 ? '\x1B' : pick == 1 ? '\x04' : static_cast<char>(random());
        }
        std::string stuffed;
        for (char c : payload) {
            // The stuffing is done by hand here, so the parser is checked against the rule itself
            // and not against SerializeCommand.
            if (c == '\x1B' || c == '\x04') stuffed += '\x1B';
            stuffed += c;
        }
        RawCommand command;
        ASSERT_EQ(Parse(command, Framed("IMGSHP1P" + GS + stuffed + "\x04")), 1);
        EXPECT_EQ(Bytes(command.Data), payload) << "round " << round;
    }
}

TEST(Tag, CheckFrame)
{
    unsigned count = 0;
    HSTRING good = Text(Framed("ABCDEF"));
    EXPECT_TRUE(HTAG::CheckFrame(&good, &count));
    EXPECT_EQ(count, 6u);
    // One frame is a byte short, one has a wrong second byte and one has LF where the CR belongs.
    // The explicit sizes keep the zero bytes of the count in the strings.
    for (std::string bad : {std::string("\x16\xFE\x06\0\0\0", 6), std::string("\x16\xFD\x06\0\0\0\r", 7),
                            std::string("\x16\xFE\x06\0\0\0\n", 7)}) {
        HSTRING b = Text(bad);
        EXPECT_FALSE(HTAG::CheckFrame(&b, &count));
        // A failed check overwrites the count with all ones, so the value from an earlier good
        // frame does not survive.
        EXPECT_EQ(count, 0xFFFFFFFFu);
    }
}

TEST(Tag, TablePayloadSerialisesIntoItselfAndParsesBack)
{
    struct TableCommand : HTAG {
        HPOINTER_LIST Values{2};
        HTAG_DATA_TABLE Table{40, true, 2};
        TableCommand() : HTAG(nullptr, nullptr, nullptr, false)
        {
            Name.Copy("VRFCAL");
            Values.AddEmpty(2, 20);
            Table.AddColumn("DESC", &Values, false);
            // Payload stays unset; the table takes its place both when writing and when parsing
            // the bytes after the GS.
            DataTable = &Table;
        }
    } command;
    command.Values.Get(1)->Copy("two words");
    command.Table.MarkSet(0, 1);
    HSTRING out(4, true);
    ASSERT_TRUE(command.SerializeWithPayload(&out, false));
    // The lone separator stands for the empty row 0, which moves the item to row 1.
    EXPECT_EQ(Bytes(out), "VRFCAL2P" + GS + RS + "DESC 9 two words");

    TableCommand back;
    EXPECT_EQ(Parse(back, Bytes(out)), 1);
    EXPECT_EQ(Bytes(*back.Values.Get(1)), "two words");
    EXPECT_TRUE(back.Table.WasSet(0, 1));
    EXPECT_FALSE(back.Table.WasSet(0, 0));

    // A table that does not parse is a failed command.
    TableCommand broken;
    // The status of the table comes back as the status of the whole command: 99 bytes are
    // announced and five are there.
    EXPECT_EQ(Parse(broken, "VRFCAL" + GS + "DESC 99 short"), wire::status::TablePastEnd);
}

}  // namespace
