// Send, prefix and suffix, and the edit-buffer formatting instructions.
#include "KorvoAsm.h"
#include "Recorder.h"

#include <gtest/gtest.h>

using namespace korvo_asm;
using korvo_test::Recorder;
using Strings = std::vector<std::string>;

namespace {

// Host data of the byte string a sending instruction leaves behind.
Asm& HostSent(Asm& a) { return a.host().b({OP_WIDE, W_FROM_STR}); }

// With '-' dropped and '/' turned into '.', the message 12-3/4 goes out as one send per character.
// The byte string that the instruction leaves behind becomes the sixth send, 123.4.
TEST(Formatting, SuppressionAndReplacementSendFiveRecords)
{
    Asm a;
    a.b({OP_SUPPRESS_CHARS, 0x01, '-'});
    a.b({OP_REPLACE_CHARS, 0x01, '/', '.'});
    HostSent(a).b({OP_SEND_TO_END, 0});
    Recorder r;
    r.Run(Image(a), u"12-3/4");
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.Texts(), (Strings{"1", "2", "3", ".", "4", "123.4"}));
    // Covers only the five character sends; the sixth comes from the host statement.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.sends[i].sourceId, "9]Z9");
        EXPECT_EQ(r.sends[i].controlFlags, 0);
        EXPECT_EQ(r.sends[i].delay, 0);
    }
}

TEST(Formatting, SendCharacterNTimes)
{
    // The count byte holds two decimal digits, so 0x12 means 12 and not 18. A count of 0 is valid:
    // it sends nothing and reports nothing.
    for (auto [bcd, count] : {std::pair<uint8_t, size_t>{0x99, 99}, {0x00, 0}, {0x12, 12}}) {
        Asm a;
        a.b({OP_SEND_CHAR_TIMES, '*', bcd});
        Recorder r;
        r.Run(Image(a));
        EXPECT_EQ(r.Joined(), std::string(count, '*'));
        EXPECT_TRUE(r.reports.empty());
    }
    // Not a BCD count: reported as out of range, nothing sent.
    Asm bad;
    bad.b({OP_SEND_CHAR_TIMES, '*', 0x1A});
    Recorder r;
    r.Run(Image(bad));
    EXPECT_TRUE(r.sends.empty());
    // The reported 120 is 100 more than 1 * 10 + 10, the digits of 0x1A, just as the table in
    // CountedSendsAndTheirEdges expects 200 for 0xA0. The IP is the offset just past the
    // three-byte instruction.
    EXPECT_EQ(r.reports, Strings{"count: SendXXCharNNTimes: Character count 120 out of range: "
                                 "IP = 00000003"});
}

// The cursor counts from 0. After two steps it is on C; the failed search for z leaves it at 2,
// the search for D gives 3, and going back to the nearest character other than D gives 2 again.
TEST(Formatting, MoveCursorToAbsentCharacterLeavesTheCursor)
{
    Asm a;
    a.b({OP_CURSOR_AHEAD, 0x02});
    a.b({OP_CURSOR_AHEAD_TO, 'z'});
    a.hostNumber().b({OP_GET_CURSOR});
    a.hostNumber().b({OP_CURSOR_AHEAD_TO, 'D'});
    a.hostNumber().b({OP_CURSOR_BACK_TO_NON, 'D'});
    Recorder r;
    r.Run(Image(a), u"ABCDE");
    EXPECT_EQ(r.Texts(), (Strings{"2", "3", "2"}));
    EXPECT_EQ(r.reports, Strings{"search: MoveCursorAheadToCharXX: Failed to find character in "
                                 "input: IP = 00000004"});
}

// The same failing comparison stands once as an If condition and once as a statement, and only the
// statement is reported. The offsets tell them apart: the If takes 5 bytes and each comparison 2,
// so the first ends at 7 and the second at 9.
TEST(Formatting, ReportsOnlyAtTheOutermostLevel)
{
    Asm a;
    a.b({OP_IF}).at16("F").at16("E").b({OP_COMPARE_CHAR, 'x'}).mark("F").mark("E");
    a.b({OP_COMPARE_CHAR, 'x'});
    Recorder r;
    r.Run(Image(a), u"A");
    EXPECT_EQ(r.reports, Strings{"check: CompareCharXXToCharAtCursor failed: IP = 00000009"});
}

TEST(Formatting, CountedSendsAndTheirEdges)
{
    // One row of the table: code run on message must give exactly these sends and reports, and an
    // empty log.
    struct Case {
        const char* name;
        Bytes code;
        std::u16string message;
        Strings sends;
        Strings reports;
    };
    // The rows fix where a failure shows. A send that asks for too much sends nothing at all, not
    // a shortened text. Moving the cursor outside the text by a valid count is silent, and the
    // next instruction that needs a character reports it, as in NumericPastEnd. A count with a
    // digit above 9 is reported at once.
    const Case cases[] = {
        {"AllButLastTwo", {OP_SEND_ALL_BUT_LAST, 0x02}, u"ABCDE", {"A", "B", "C"}, {}},
        {"AllButLastTooMany",
         {OP_SEND_ALL_BUT_LAST, 0x06},
         u"ABCDE",
         {},
         {"short: SendAllButTheLastNNChars: Not enough characters to copy: IP = 00000002"}},
        {"AllButLastOutOfRange",
         {OP_SEND_ALL_BUT_LAST, 0xA0},
         u"ABCDE",
         {},
         {"count: SendAllButTheLastNNChars: Character count 200 out of range: IP = 00000002"}},
        {"ThreeWithTrailer", {OP_SEND_N, 0x03, '\r'}, u"ABCDE", {"A", "B", "C", "\r"}, {}},
        {"SixOfFive",
         {OP_SEND_N, 0x06, 0},
         u"ABCDE",
         {},
         {"short: SendNNCharsFromCursorWithCharXXAtEnd: Not enough characters to copy: IP = "
          "00000003"}},
        {"ToChar", {OP_SEND_TO_CHAR, 'C', ';'}, u"ABCDE", {"A", "B", ";"}, {}},
        {"ToAbsentChar",
         {OP_SEND_TO_CHAR, 'Z', ';'},
         u"ABCDE",
         {},
         {"search: SendFromCursorToCharSSWithCharXXAtEnd: Failed to find character in input: "
          "IP = 00000003"}},
        {"BackFromStart", {OP_CURSOR_BACK, 0x01, OP_SEND_TO_END, 0}, u"AB", {}, {}},
        {"AheadOutOfRange",
         {OP_CURSOR_AHEAD, 0xF0},
         u"AB",
         {},
         {"short: MoveCursorAheadNN: Cursor increment out of range: IP = 00000002"}},
        {"Numeric",
         {OP_IS_NUMERIC, OP_IS_NON_NUMERIC},
         u"7",
         {},
         {"check: CheckToSeeThatCharAtCursorIsNonNumeric failed: IP = 00000002"}},
        {"NumericPastEnd",
         {OP_CURSOR_TO_END, OP_CURSOR_AHEAD, 0x05, OP_IS_NUMERIC},
         u"7",
         {},
         {"check: CheckToSeeThatCharAtCursorIsNumeric failed: IP = 00000004"}},
        {"FormatDelay",
         {OP_FORMAT_DELAY, 0x12, 0x34, OP_FORMAT_DELAY, 0xA0, 0x00},
         u"",
         {},
         {"delay: DataFormatDelay: Delay too large: IP = 00000006"}},
        {"SendPastEndAfterMoves",
         {OP_CURSOR_AHEAD, 0x09, OP_SEND_N, 0x01, 0},
         u"AB",
         {},
         {"short: SendNNCharsFromCursorWithCharXXAtEnd: Not enough characters to copy: IP = "
          "00000005"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.Run(Image(c.code), c.message);
        // The first log entry is read only when there is one, so the failure message can be built
        // in either case.
        EXPECT_TRUE(r.log.empty()) << c.name << ": " << (r.log.empty() ? "" : r.log[0]);
        EXPECT_EQ(r.Texts(), c.sends) << c.name;
        EXPECT_EQ(r.reports, c.reports) << c.name;
    }
    // The table does not look at calls, so the accepted delay is checked here. The digits 1234
    // arrive as 6170, which is 1234 * 5.
    Recorder r;
    r.Run(Image(Bytes{OP_FORMAT_DELAY, 0x12, 0x34}));
    EXPECT_EQ(r.calls, Strings{"FormatDelay 6170"});
}

// These errors go to the log and not to reports. In the second program the message names the whole
// declared count, 3, although one character is present.
TEST(Formatting, TooManyListEntriesIsAnError)
{
    Recorder r;
    r.Run(Image(Bytes{OP_REPLACE_CHARS, 0x16}));
    EXPECT_EQ(r.log, Strings{"ReplaceTheNNCharsXX1ToXXNN: Too many replacement characters: IP = "
                             "00000001"});
    Recorder s;
    s.Run(Image(Bytes{OP_SUPPRESS_CHARS, 0x03, 'a'}));
    EXPECT_EQ(s.log, Strings{"Missing 3 argument(s) on last instruction: IP = 00000002"});
}

// Send ----------------------------------------------------------------------------------

Asm& Send(Asm& a, std::string_view text, std::initializer_list<uint8_t> prefix, std::initializer_list<uint8_t> suffix,
          int32_t flags)
{
    // The operands must follow in this order: text, prefix, suffix, source id, flags. Returning
    // the Asm lets a caller append the delay operand that flag 4 calls for.
    a.b({OP_COMM, COMM_SEND}).w(text).b(prefix).b(suffix).b({OP_GET_SOURCE_ID}).i32(flags);
    return a;
}

TEST(Send, PrefixAndSuffixConditions)
{
    Asm a;
    // Prefix and suffix share one opcode; the byte after it says which is meant and when it
    // applies.
    const uint8_t pre = OP_AFFIX, suf = OP_AFFIX;
    // Empty text: a prefix for the no-data case is sent, one for the data case left out.
    a.b({OP_COMM, COMM_SEND}).w("").b({pre, AFX_PREFIX_IF_NO_DATA}).w("<none>");
    a.b({suf, AFX_SUFFIX_IF_DATA}).w("!").b({OP_GET_SOURCE_ID}).i32(0);
    a.b({OP_COMM, COMM_SEND}).w("").b({pre, AFX_PREFIX_IF_DATA}).w("<data>");
    a.b({OP_NO_SUFFIX, OP_GET_SOURCE_ID}).i32(0);
    a.b({OP_COMM, COMM_SEND}).w("x").b({pre, AFX_PREFIX_IF_DATA}).w("<");
    a.b({suf, AFX_SUFFIX_ALWAYS}).w(">").b({OP_GET_SOURCE_ID}).i32(0);
    // Defaults are taken as defined.
    a.b({OP_DEFAULT_AFFIX, DEF_PREFIX_ALWAYS}).w("[");
    a.b({OP_DEFAULT_AFFIX, DEF_SUFFIX_IF_NO_DATA}).w("]");
    // The same pair of defaults with and without text: y gets the prefix only, and the empty text
    // gets both, which makes [].
    Send(a, "y", {OP_AFFIX, AFX_DEFAULT_PREFIX}, {OP_AFFIX, AFX_DEFAULT_SUFFIX}, 0);
    Send(a, "", {OP_AFFIX, AFX_DEFAULT_PREFIX}, {OP_AFFIX, AFX_DEFAULT_SUFFIX}, 0);
    Recorder r;
    r.Run(Image(a), u"", u"SRC");
    EXPECT_TRUE(r.log.empty());
    // The second entry is empty because leaving out the prefix does not suppress the send itself.
    EXPECT_EQ(r.Texts(), (Strings{"<none>", "", "<x>", "[y", "[]"}));
    EXPECT_EQ(r.sends[0].sourceId, "SRC");
}

TEST(Send, DelayAndEditBufferControlFlags)
{
    Asm a;
    Send(a, "d", {OP_NO_PREFIX}, {OP_NO_SUFFIX}, 4).i32(1500);
    // The two numbers after the id act together: 1 with 6 arrives as edit flags 7, and 8 with 7
    // arrives as 6, so only the lowest bit differs from the second number.
    a.b({OP_COMM, COMM_SEND_EX}).w("e").b({OP_NO_PREFIX, OP_NO_SUFFIX}).w("id").i32(1).i32(6);
    a.b({OP_COMM, COMM_SEND_EX}).w("f").b({OP_NO_PREFIX, OP_NO_SUFFIX}).w("id").i32(8).i32(7);
    // The inner send goes out while the host value is being worked out, so g is the fourth record
    // and its result, TRUE, the fifth.
    a.hostBool().b({OP_COMM, COMM_SEND}).w("g").b({OP_NO_PREFIX, OP_NO_SUFFIX}).w("id").i32(0);
    Recorder r;
    r.Run(Image(a), u"", u"", 0x20);
    // A fatal check, because the lines below index up to the fifth send.
    ASSERT_EQ(r.sends.size(), 5u);
    EXPECT_EQ(r.sends[0].delay, 1500);
    EXPECT_EQ(r.sends[0].controlFlags, 4);
    EXPECT_EQ(r.sends[0].editFlags, 0x20);
    EXPECT_EQ(r.sends[1].editFlags, 7);
    EXPECT_EQ(r.sends[2].editFlags, 6);
    EXPECT_EQ(r.sends[4].text, "TRUE");
}

}  // namespace
