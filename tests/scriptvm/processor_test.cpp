// The run model, operands, control flow, values, variables, strings and the
// device operations, on hand-assembled images.
#include "KorvoAsm.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace korvo_asm;
using korvo_test::Recorder;
using Strings = std::vector<std::string>;

namespace {

// Runs a hand-assembled program to its end and returns the texts it sent to the host, in order.
// Any logged error or warning fails the calling test, so a test that expects a log line must drive
// a Recorder itself.
Strings RunAndSends(const Asm& a, uint32_t dataSize = 0, std::vector<Initializer> inits = {},
                    std::u16string_view message = u"")
{
    Recorder r;
    r.Run(Image(a, dataSize, inits), message);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(r.log.empty()) << r.log.front();
    return r.Texts();
}

// Run model -----------------------------------------------------------------------

TEST(RunModel, EmptyOrBadImageRunsNothingAndReportsNothing)
{
    Asm a;
    a.host("x").exit();
    Bytes good = Image(a);
    Bytes longer = good;
    longer.push_back(0);  // the CRC covers every byte given
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes badMagic = good;
    badMagic[6] = 'X';
    // Covers a well-formed image with no code, one byte too many, one too few, one altered byte
    // and no bytes at all. Rejection has to be silent, so both the sends and the log are checked
    // for each.
    for (const Bytes& image : {Image(Bytes{}), longer, shorter, badMagic, Bytes{}}) {
        Recorder r;
        r.Run(image);
        EXPECT_TRUE(r.sends.empty());
        EXPECT_TRUE(r.log.empty());
    }
    // The unmodified image has to run. Without this check the loop above would also pass if
    // nothing ran at all.
    Recorder r;
    r.Run(good);
    EXPECT_EQ(r.Texts(), Strings{"x"});
}

TEST(RunModel, InitializerOutsideTheDataSpaceMakesTheImageBad)
{
    Asm a;
    a.host("ran").exit();
    // Each initializer carries two bytes into a 10-byte space. At 9 the second byte lands at 10,
    // the first address outside; at 10 both are outside; 0xFFFFFFFE + 2 wraps to 0 in 32 bits, so
    // a bounds check on a plain 32-bit sum would let it through.
    for (uint32_t location : {9u, 10u, 0xFFFFFFFEu}) {
        Recorder r;
        r.Run(Image(a, 10, {{location, {1, 2}}}));
        EXPECT_TRUE(r.sends.empty()) << location;
        EXPECT_TRUE(r.log.empty());
    }
    Recorder r;
    // 8 + 2 = 10 ends exactly at the edge of the space, which is allowed.
    r.Run(Image(a, 10, {{8, {1, 2}}}));
    EXPECT_EQ(r.Texts(), Strings{"ran"});
}

TEST(RunModel, ErrorsEndTheRunWithTheirTexts)
{
    struct Case {
        const char* name;
        Bytes code;
        std::string text;
    };
    // The IP in each text shows how far decoding had come. An illegal opcode is reported at its
    // own offset, while operand errors are reported where reading stopped. The missing count is
    // the size of the whole operand, not the shortfall: a 3-character wide literal reports 6 even
    // though 2 of its bytes are present. UnknownArith reports IP 4 because both operands are read
    // before the sub-instruction is rejected.
    const Case cases[] = {
        {"Illegal", {OP_NOP, 1}, "Illegal instruction encountered: IP = 00000001"},
        {"IllegalAfterUnusedSubtable", {OP_NOP, 255}, "Illegal instruction encountered: IP = 00000001"},
        {"TruncatedLiteral",
         {OP_SET_HOST, OP_WIDE_LITERAL, 3, 'a', 0},
         "Missing 6 argument(s) on last instruction: IP = 00000003"},
        {"TruncatedInt32",
         {OP_SET_INT, 0, 0, 0, 0, OP_INT32, 1, 2},
         "Missing 4 argument(s) on last instruction: IP = 00000006"},
        {"MissingOperand",
         {OP_SET_HOST},
         "End of program encountered while looking for get wide string parameter: instruction "
         "set host: IP = 00000001"},
        {"WrongOperandType",
         {OP_SET_HOST, OP_BOOL_CONST, 0},
         "Illegal get wide string parameter:  parameter #0:  instruction set host: IP = 00000001"},
        {"DataBeyondSpace",
         {OP_SET_INT, 8, 0, 0, 0, OP_ZERO},
         "Data variable location is beyond end of data space: instruction set number:  IP = "
         "00000005  Address = 00000008"},
        {"SubOpMissing",
         {OP_ARITH},
         "End of program encountered while looking for sub-instruction "
         "parameter: instruction numeric operation: IP = 00000001"},
        {"CodeBeyondSpace",
         {OP_GOTO, OP_ZERO, OP_ZERO, OP_ZERO, OP_ZERO, 99, 0, 0, 0},
         "Code location is beyond end of code space: instruction go to:  IP = 00000009"},
        {"UnknownArith",
         {OP_ARITH, 9, OP_ZERO, OP_ZERO},
         "Unrecognized number operation sub-instruction: IP = 00000004"},
        {"DivisionByZero", {OP_ARITH, ARITH_DIV, OP_INT8, 5, OP_ZERO}, "Division by zero: IP = 00000005"},
        {"DisplaySub19", {OP_DISPLAY, 19}, "Unrecognized display control operation sub-instruction: IP = 00000002"},
        {"EmptyCharToInt",
         {OP_CHAR_TO_INT, OP_EMPTY_STRING},
         "String expression must contain at least one character for conversion: IP = 00000002"},
    };
    for (const Case& c : cases) {
        const Bytes& code = c.code;
        Recorder r;
        // Eight bytes of data space make address 8, used by DataBeyondSpace, the first one
        // outside.
        r.Run(Image(code, 8));
        // Exactly one line means the first error ended the run and set off no further reports.
        // ASSERT is needed because log[0] is read next.
        ASSERT_EQ(r.log.size(), 1u) << c.name;
        EXPECT_EQ(r.log[0], c.text) << c.name;
        EXPECT_TRUE(r.sends.empty()) << c.name;
    }
}

TEST(RunModel, LastInstructionCutShort)
{
    Recorder r;
    // OP_IF is followed by two 16-bit offsets, four bytes, and just one byte is there. IP 2 is
    // where those offsets start.
    r.Run(Image(Bytes{OP_NOP, OP_IF, 9}));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "Missing 4 argument(s) on last instruction: IP = 00000002");
}

TEST(RunModel, ProgramEndingInExitEndsNormally)
{
    Asm a;
    // In the main program an exit ends the whole run, so the second send is not reached and
    // nothing is logged.
    a.host("a").exit().host("b");
    EXPECT_EQ(RunAndSends(a), Strings{"a"});
}

TEST(RunModel, NestingBeyondTheCapIsAnErrorNotACrash)
{
    Asm deep;
    // hostNumber leaves its operand open, and each negate takes the next instruction as its
    // operand, so the loop builds one expression 5000 levels deep.
    deep.hostNumber();
    for (unsigned i = 0; i < 5000; ++i)
        deep.b({OP_UNARY, UN_NEGATE});
    deep.b({OP_ZERO});
    Recorder r;
    r.Run(Image(deep));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_NE(r.log[0].find("Instructions nested too deeply: IP = "), std::string::npos);

    // Ordinary nesting must stay below the cap. An even number of negations, 200, gives back 7
    // with its sign unchanged.
    Asm fine;
    fine.hostNumber();
    for (unsigned i = 0; i < 200; ++i)
        fine.b({OP_UNARY, UN_NEGATE});
    fine.i32(7);
    EXPECT_EQ(RunAndSends(fine), Strings{"7"});
}

TEST(RunModel, RoutineCallingItselfHitsTheCap)
{
    Asm a;
    // R lies at offset 0, so the main program is itself the routine it calls. Each call nests
    // inside the one before, and the exit after it is not reached.
    a.mark("R").b({OP_EXECUTE, OP_GET_EDIT_BUFFER}).at32("R").exit();
    Recorder r;
    r.Run(Image(a));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_NE(r.log[0].find("Instructions nested too deeply"), std::string::npos);
}

// A recorder whose idle calls come every interval instructions and stop the run
// at the stopAt-th call.
struct StoppingRecorder : Recorder {
    // stopAt counts from 1. The recorder stops a run once its count of idle calls exceeds
    // instructionLimit, hence the limit one below stopAt.
    StoppingRecorder(unsigned interval, uint64_t stopAt)
    {
        SetIdleInterval(interval);
        instructionLimit = stopAt - 1;
    }
};

TEST(RunModel, IdleComesOnItsIntervalAndCanStopTheRun)
{
    // Ten sends of two instructions each (the literal, then the send): stopped at
    // the first idle call, a run has made half the interval's sends.
    Asm sends;
    for (int i = 0; i < 10; ++i)
        sends.host("x");
    for (const unsigned interval : {1u, 2u, 3u, 4u, 7u, 19u, 20u, 21u, 1024u}) {
        StoppingRecorder r(interval, 1);
        r.Run(Image(sends));
        // The ten sends are 20 instructions. Interval 3 stops after the first send and the second
        // literal, 3 / 2 = 1; interval 20 stops after the tenth send. From 21 on no idle call
        // comes before the program ends, so the cap of 21 gives 21 / 2 = 10 for those.
        EXPECT_EQ(r.sends.size(), std::min(interval, 21u) / 2) << interval;
    }

    // Endless passes of seven instructions (i = i + 1, then i sent) with the
    // default interval: the third idle call comes after instruction 3072, inside
    // the 439th pass before its send.
    Asm endless;
    // The loop end E is also the end of the code, so the idle call is the sole way out of this
    // run.
    endless.b({OP_FOREVER}).at16("E");
    endless.setInt(0).b({OP_ARITH, ARITH_ADD}).getInt(0).b({OP_INT8, 1});
    endless.hostNumber().getInt(0);
    endless.mark("E");
    StoppingRecorder r(HSCRIPT_PROCESSOR::kDefaultIdleInterval, 3);
    r.Run(Image(endless, 4));
    EXPECT_EQ(r.instructions, 3u);
    // 3 * 1024 = 3072 instructions are 438 full passes of 7 and 6 more, and the integer division
    // drops the unfinished pass. The counter is raised before it is sent, so the last text equals
    // the number of sends.
    ASSERT_EQ(r.sends.size(), 3u * HSCRIPT_PROCESSOR::kDefaultIdleInterval / 7);
    EXPECT_EQ(r.sends.back().text, std::to_string(r.sends.size()));
}

TEST(RunModel, MessageBufferCutsLongTexts)
{
    // An instruction name far longer than the 160-byte buffer cannot come from
    // the tables; the wide-variable error with its longest name comes close.
    Recorder r;
    Asm a;
    a.b({OP_WIDE_VAR, WV_SET_ARRAY_RANGE}).u32(0).i32(0).b({OP_RANGE}).i32(0).i32(0).b({OP_WIDE_VAR, WV_REGISTER});
    r.Run(Image(a, 4));
    ASSERT_EQ(r.log.size(), 1u);
    // 159 characters and the terminating null fill the 160 bytes.
    EXPECT_LE(r.log[0].size(), 159u);
}

// Numbers and logic --------------------------------------------------------------------

TEST(Values, ArithmeticTable)
{
    struct Case {
        uint8_t sub;
        int32_t a, b, result;
    };
    // Results are those of 32-bit two's complement arithmetic: INT_MAX + 1 wraps to INT_MIN and
    // 65536 * 65536 = 2^32 leaves 0. Division truncates toward zero, so -7 / 2 is -3 and not -4.
    // INT_MIN / -1 is undefined in C++ and traps on some processors, so the interpreter has to
    // handle that pair itself.
    const Case cases[] = {
        {ARITH_SUB, 5, 7, -2},
        {ARITH_ADD, INT_MAX, 1, INT_MIN},
        {ARITH_MUL, 65536, 65536, 0},
        {ARITH_DIV, -7, 2, -3},
        {ARITH_DIV, INT_MIN, -1, INT_MIN},
        {ARITH_AND, 12, 10, 8},
        {ARITH_OR, 12, 10, 14},
        {ARITH_XOR, 12, 10, 6},
    };
    for (const Case& c : cases) {
        Asm a;
        a.hostNumber().b({OP_ARITH, c.sub}).i32(c.a).i32(c.b);
        EXPECT_EQ(RunAndSends(a), Strings{std::to_string(c.result)}) << int(c.sub);
    }
    Asm u;
    // INT_MIN has no positive counterpart in 32 bits, so its negation is INT_MIN again.
    u.hostNumber().b({OP_UNARY, UN_NEGATE}).i32(INT_MIN);
    u.hostNumber().b({OP_UNARY, UN_COMPLEMENT}).i32(0);
    EXPECT_EQ(RunAndSends(u), (Strings{std::to_string(INT_MIN), "-1"}));
}

TEST(Values, ComparisonsLogicAndConversions)
{
    Asm a;
    a.hostBool().b({OP_COMPARE, CMP_LE}).i32(3).i32(3);
    a.hostBool().b({OP_COMPARE, CMP_GT}).i32(-1).i32(0);
    a.hostBool().b({OP_LOGIC, LOGIC_OR}).f().t();
    a.hostBool().b({OP_NOT, NOT_BOOL}).t();
    // Number and bool conversions yield byte strings, which W_FROM_STR widens for the host send.
    a.host().b({OP_WIDE, W_FROM_STR, OP_INT_TO_STR}).i32(-42);
    a.host().b({OP_WIDE, W_FROM_STR, OP_BOOL_TO_STR}).t();
    // Parsing skips the leading spaces and stops at the x instead of failing.
    a.hostNumber().b({OP_STR_TO_INT}).s("  -17x").b({OP_NOP});
    // The same conversion, now followed by a store of integer register 0. The register holds how
    // many characters were consumed, not the value: two spaces and "-17" make the 5 that is sent
    // next.
    a.hostNumber().b({OP_STR_TO_INT}).s("  -17x").setInt(0).b({OP_INT_REGISTER, 0});
    a.hostNumber().getInt(0);
    a.hostNumber().b({OP_CHAR_TO_INT}).s("A");
    a.hostNumber().b({OP_WIDE, W_CHAR_TO_INT}).w(u"\u20AC");
    a.hostNumber().b({OP_WIDE, W_LENGTH}).w("abc");
    // The number is cut to 16 bits: 0x10041 becomes 0x0041, the letter A.
    a.host().b({OP_WIDE, W_INT_TO_CHAR}).i32(0x10041);
    EXPECT_EQ(RunAndSends(a, 4),
              (Strings{"TRUE", "FALSE", "TRUE", "FALSE", "-42", "TRUE", "-17", "-17", "5", "65", "8364", "3", "A"}));
}

TEST(Values, JustifyCutsAndPads)
{
    struct Case {
        char side;
        uint8_t fill;
        uint16_t total;
        const char* text;
        const char* result;
    };
    // R keeps the last characters and pads on the left; L keeps the first and pads on the right. A
    // fill of 0 turns off padding but not cutting: "abcd" to 2 gives "cd", while "ab" to 9 stays
    // "ab". An unknown side such as X leaves the text as it is.
    const Case cases[] = {
        {'R', '0', 6, "123", "000123"}, {'L', '.', 5, "ab", "ab..."}, {'R', 0, 2, "abcd", "cd"},
        {'L', 0, 2, "abcd", "ab"},      {'X', '*', 9, "ab", "ab"},    {'R', 0, 9, "ab", "ab"},
    };
    for (const Case& c : cases) {
        // The same instruction is given a wide literal and a byte literal; both must send the same
        // text.
        Asm wide, bytes;
        wide.host().b({OP_JUSTIFY, uint8_t(c.side), c.fill}).u16(c.total).w(c.text);
        bytes.host().b({OP_JUSTIFY, uint8_t(c.side), c.fill}).u16(c.total).s(c.text);
        EXPECT_EQ(RunAndSends(wide), Strings{c.result}) << c.text;
        EXPECT_EQ(RunAndSends(bytes), Strings{c.result}) << c.text;
    }
}

// Ranges, strings and variables ---------------------------------------------------------

TEST(Strings, ConcatenationStopsAtTheLongestString)
{
    // A Forever that doubles the edit buffer: an error after a few passes, not
    // an allocation that grows without end.
    Asm doubling;
    // The buffer starts as "ab" and each pass sends its new length, 4 up to 32768, which is 2^2 to
    // 2^15 and so 14 sends. The fifteenth doubling would make 65536 characters, so the error ends
    // the run before that pass sends.
    doubling.b({OP_FOREVER}).at16("E");
    doubling.b({OP_SET_EDIT_BUFFER, OP_CONCAT, CAT_WIDE, OP_GET_EDIT_BUFFER, OP_GET_EDIT_BUFFER});
    doubling.hostNumber().b({OP_WIDE, W_LENGTH, OP_GET_EDIT_BUFFER});
    doubling.mark("E");
    Recorder r;
    r.Run(Image(doubling), u"ab");
    EXPECT_EQ(r.log, Strings{"String too long for concatenation (65535 characters at most): "
                             "IP = 00000008"});
    ASSERT_EQ(r.sends.size(), 14u);  // 4, 8, ... 32768
    EXPECT_EQ(r.sends.back().text, "32768");

    // Exactly the longest string is made; one character more is the error.
    for (const bool wide : {true, false}) {
        // With one character appended, 65534 gives 65535, the largest length a 16-bit count can
        // hold, and 65535 gives 65536, one too many.
        for (const uint16_t first : {65534, 65535}) {
            Asm a;
            a.hostNumber().b({wide ? uint8_t(OP_WIDE) : uint8_t(OP_STR_LENGTH)});
            if (wide) a.b({W_LENGTH});
            a.b({OP_CONCAT, uint8_t(wide ? CAT_WIDE : CAT_STR)});
            a.b({uint8_t(wide ? OP_WIDE_LITERAL_LONG : OP_STR_LITERAL_LONG)}).u16(first);
            // The long literal is written by hand as a 16-bit count and then its characters, two
            // bytes each for the wide form and one for the byte form.
            for (unsigned i = 0; i < first; ++i)
                wide ? a.u16('a') : a.b({'a'});
            wide ? a.w("b") : a.s("b");
            Recorder c;
            c.Run(Image(a));
            if (first == 65534) {
                EXPECT_TRUE(c.log.empty()) << wide;
                EXPECT_EQ(c.Texts(), Strings{"65535"}) << wide;
            } else {
                ASSERT_EQ(c.log.size(), 1u) << wide;
                // rfind with position 0 looks for a match at the very start only, which makes it a
                // prefix test. It leaves out the IP, which differs between the wide and byte
                // programs.
                EXPECT_EQ(c.log[0].rfind("String too long for concatenation", 0), 0u);
                EXPECT_TRUE(c.sends.empty());
            }
        }
    }
}

TEST(Strings, RangesOnTheEditBuffer)
{
    struct Case {
        int32_t start, end;
        const char* text;
        bool found;
    };
    // Positions count from 0 and negative ones from the end, so in "ABCDE" -3 to -1 is "CDE". A
    // start after the end reads backward: 4 to 2 gives "EDC". A bound outside the text, such as 9
    // or -6, is not clipped; the whole range counts as not found and yields an empty string.
    const Case cases[] = {
        {-3, -1, "CDE", true}, {4, 2, "EDC", true}, {2, 9, "", false},
        {0, 0, "A", true},     {-6, 0, "", false},  {-1, -5, "EDCBA", true},
    };
    for (const Case& c : cases) {
        Asm a;
        a.host().b({OP_EDIT_RANGE, OP_RANGE}).i32(c.start).i32(c.end);
        // The same range read as a condition tells whether it was found, which an empty text alone
        // would not show.
        a.hostBool().b({OP_EDIT_RANGE, OP_RANGE}).i32(c.start).i32(c.end);
        EXPECT_EQ(RunAndSends(a, 0, {}, u"ABCDE"), (Strings{c.text, c.found ? "TRUE" : "FALSE"}))
            << c.start << "," << c.end;
    }
}

TEST(Strings, FindForwardBackwardWildcardAndDefaultCase)
{
    // Flag 1 turns on wildcards, 2 makes the search case-sensitive, 4 uses the program's current
    // default for case, and 8 searches forward; without 8 it goes backward. The number sent is the
    // zero-based position of the match, or -1.
    auto find = [](Asm& a, uint8_t flags, std::string_view needle, std::string_view text, int32_t at) {
        a.hostNumber().b({OP_FIND, flags}).w(needle).w(text).i32(at).b({OP_NOP});
    };
    Asm a;
    find(a, 2, "C", "ABCABC", 3);            // backward within the first 4: 2
    find(a, 2 | 8, "C", "ABCABC", 3);        // forward from 3: 5
    find(a, 2 | 8, "c", "ABCABC", 0);        // case-sensitive: absent
    find(a, 8, "c", "ABCABC", 0);            // insensitive: 2
    find(a, 1 | 2 | 8, "B?A", "ABCABC", 0);  // wildcard: 1
    find(a, 4 | 8, "c", "ABCABC", 0);        // the default (sensitive at start): absent
    a.b({OP_COMPARE_DEFAULT, CDEF_INSENSITIVE});
    find(a, 4 | 8, "c", "ABCABC", 0);  // now insensitive: 2
    find(a, 2 | 8, "C", "ABC", 9);     // start past the end: absent
    EXPECT_EQ(RunAndSends(a), (Strings{"2", "5", "-1", "2", "1", "-1", "2", "-1"}));
}

TEST(Strings, DefaultCaseSensitivityResetsEveryRun)
{
    Asm a;
    // One recorder runs the image twice. The third result is FALSE only if the second run starts
    // case-sensitive again, although the first run ended with the insensitive default.
    a.hostBool().b({OP_STR_COMPARE, SC_WIDE_DEFAULT, CMP_EQ}).w("a").w("A");
    a.b({OP_COMPARE_DEFAULT, CDEF_INSENSITIVE});
    a.hostBool().b({OP_STR_COMPARE, SC_WIDE_DEFAULT, CMP_EQ}).w("a").w("A");
    Recorder r;
    const Bytes image = Image(a);
    r.Run(image);
    r.Run(image);
    EXPECT_EQ(r.Texts(), (Strings{"FALSE", "TRUE", "FALSE", "TRUE"}));
}

TEST(Strings, ComparisonsTable)
{
    struct Case {
        uint8_t sub, relation;
        const char *a, *b;
        bool result;
    };
    // A prefix sorts before the longer string, so "ab" < "abc". The first differing character
    // decides before length does, so "b" > "abc".
    const Case cases[] = {
        {SC_STR_SENSITIVE, CMP_LT, "ab", "abc", true},    {SC_STR_SENSITIVE, CMP_GT, "b", "abc", true},
        {SC_STR_INSENSITIVE, CMP_EQ, "ABC", "abc", true}, {SC_WIDE_SENSITIVE, CMP_NE, "ABC", "abc", true},
        {SC_WIDE_SENSITIVE, CMP_GE, "abc", "abc", true},  {SC_WIDE_INSENSITIVE, CMP_LE, "abd", "ABC", false},
    };
    for (const Case& c : cases) {
        Asm a;
        // This relies on the byte-string kinds being numbered below SC_WIDE_SENSITIVE. The
        // literals must match the kind, as the operands are read as that type.
        const bool wide = c.sub >= SC_WIDE_SENSITIVE;
        a.hostBool().b({OP_STR_COMPARE, c.sub, c.relation});
        wide ? a.w(c.a).w(c.b) : a.s(c.a).s(c.b);
        EXPECT_EQ(RunAndSends(a), Strings{c.result ? "TRUE" : "FALSE"}) << c.a << " " << c.b;
    }
    Asm w;
    // The pattern is the first operand, and no relation byte follows these kinds. Here # matches
    // the digit 2 and * takes the remaining "ab".
    w.hostBool().b({OP_STR_COMPARE, SC_WILD_WIDE_SENSITIVE}).w("1#*").w("12ab");
    w.hostBool().b({OP_STR_COMPARE, SC_WILD_STR_INSENSITIVE}).s("A?").s("ab");
    w.hostBool().b({OP_STR_COMPARE, SC_WILD_STR_SENSITIVE}).s("A?").s("ab");
    EXPECT_EQ(RunAndSends(w), (Strings{"TRUE", "TRUE", "FALSE"}));

    Recorder r;
    Asm bad;
    // Relation 6 is refused at IP 3, right after the sub-instruction bytes and before either
    // string is read, unlike an unknown arithmetic operation.
    bad.b({OP_STR_COMPARE, SC_WIDE_DEFAULT, 6}).w("a").w("b");
    r.Run(Image(bad));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "Unrecognized case sensitive wide string comparison operation "
                        "sub-instruction: IP = 00000003");
}

TEST(Variables, WideStringTooSmallKeepsTheFirstCharactersAndWarns)
{
    Asm a;
    a.b({OP_WIDE_VAR, WV_SET}).u32(0).w("123456789012");
    a.host().b({OP_WIDE_VAR, WV_GET}).u32(0);
    a.host("after");
    Recorder r;
    // The capacity of 10 counts characters, though the warning calls them bytes: ten of the twelve
    // are kept. This is a warning and not an error, so the run goes on to both sends.
    r.Run(Image(a, 24, {WideVariable(0, 10)}));
    EXPECT_EQ(r.log, Strings{"Wide string variable (10 max bytes) too small for assignment (12 "
                             "bytes): IP = 00000020"});
    EXPECT_EQ(r.Texts(), (Strings{"1234567890", "after"}));
}

TEST(Variables, RangeStoresOverwriteAndReadBack)
{
    Asm a;
    a.b({OP_WIDE_VAR, WV_SET}).u32(0).w("abcdef");
    // A range from 4 down to 1 is filled backward: X goes to position 4 and Y to 3. The source
    // then runs out, so positions 2 and 1 keep their characters and "abcdef" becomes "abcYXf".
    a.b({OP_WIDE_VAR, WV_SET_RANGE}).u32(0).b({OP_RANGE}).i32(4).i32(1).w("XY");
    a.host().b({OP_WIDE_VAR, WV_GET}).u32(0);
    a.host().b({OP_WIDE_VAR, WV_RANGE}).u32(0).b({OP_RANGE}).i32(-2).i32(-1);
    // A byte-string variable of capacity 4 after the wide one.
    a.b({OP_SET_STR}).u32(24).s("hello");
    a.host().b({OP_WIDE, W_FROM_STR, OP_GET_STR}).u32(24);
    Recorder r;
    // The byte-string variable starts at 24, right behind the ten wide characters and their
    // header. Its initializer sets a capacity of 4 in the low byte first, which is why "hello" is
    // cut to "hell".
    r.Run(Image(a, 32, {WideVariable(0, 10), {24, {4, 0}}}));
    EXPECT_EQ(r.Texts(), (Strings{"abcYXf", "Xf", "hell"}));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].rfind("String variable (4 max bytes) too small for assignment (5 bytes)", 0), 0u);
}

TEST(Variables, AccessesOutsideTheDataSpaceAreErrors)
{
    struct Case {
        const char* name;
        Asm code;
        std::string text;
    };
    std::vector<Case> cases;
    {
        Asm a;
        // The offset is added to the base in bytes: 4 + 4 = 8, the first address outside. IP 0x0F
        // lies past all three operands, so the value has been read before the address is refused.
        a.b({OP_SET_INT_ARRAY}).u32(4).i32(4).i32(1);
        cases.push_back({"IntElementPastEnd", a,
                         "Data variable location is beyond end of data space: instruction set "
                         "number array:  IP = 0000000F  Address = 00000008"});
    }
    {
        Asm a;
        // 4 - 8 = -4, which appears as the unsigned address FFFFFFFC and must fail the same upper
        // bound.
        a.hostNumber().b({OP_GET_INT_ARRAY}).u32(4).i32(-8);
        cases.push_back({"NegativeOffset", a,
                         "Data variable location is beyond end of data space: instruction get "
                         "number array:  IP = 0000000D  Address = FFFFFFFC"});
    }
    {
        Asm a;  // capacity 0xFFFF claims far more than the space holds
        a.b({OP_WIDE_VAR, WV_SET}).u32(0).w("x");
        cases.push_back({"WideCapacityPastEnd", a,
                         "Wide string variable (65535 max bytes) is outside data space: IP = "
                         "0000000A"});
    }
    {
        Asm a;
        // The variable would begin at 6, and the two bytes left of the space cannot hold its
        // header.
        a.host().b({OP_WIDE_VAR, WV_GET_ARRAY}).u32(0).i32(6);
        cases.push_back({"WideHeaderPastEnd", a,
                         "Wide string variable location is beyond end of data space: IP = "
                         "0000000C"});
    }
    {
        Asm a;  // length field 0xFFFF
        a.b({OP_SET_STR}).u32(4).s("ab");
        cases.push_back({"ByteStoreCapacityPastEnd", a,
                         "String variable (2 bytes) extends past end of data space: IP = "
                         "00000009"});
    }
    for (Case& c : cases) {
        Recorder r;
        // All cases share one 8-byte space. The variable at 0 claims 65535 characters. The one at
        // 4 claims 65535 bytes, and its header already reaches the end of the space, so storing
        // even two bytes goes outside.
        r.Run(Image(c.code, 8, {{0, {0xFF, 0xFF, 0xFF, 0xFF}}, {4, {0xFF, 0xFF, 0, 0}}}));
        ASSERT_EQ(r.log.size(), 1u) << c.name;
        EXPECT_EQ(r.log[0], c.text) << c.name;
    }
}

// Control flow ---------------------------------------------------------------------------

TEST(ControlFlow, IfThenElse)
{
    for (bool condition : {true, false}) {
        Asm a;
        // The two offsets come before the condition: first the start of the else part, then the
        // end of the whole If. A finished then part must continue at E, or both texts would be
        // sent.
        a.b({OP_IF}).at16("F").at16("E");
        condition ? a.t() : a.f();
        a.host("then").mark("F").host("else").mark("E").host("after");
        EXPECT_EQ(RunAndSends(a), condition ? (Strings{"then", "after"}) : (Strings{"else", "after"}));
    }
}

TEST(ControlFlow, BadBlockOffsets)
{
    struct Case {
        const char* name;
        Bytes code;
        std::string text;
    };
    // Offsets take two bytes each and follow the opcode, low byte first. The If and DoWhile
    // reports give IP 5 and the While reports IP 3, the place just past the offsets.
    const Case cases[] = {
        {"IfEndBeforeFalse",
         {OP_IF, 9, 0, 8, 0, OP_BOOL_CONST, 0, OP_NOP, OP_NOP},
         "If false offset beyond end of If: IP = 00000005"},
        {"IfFalseTooLow",
         {OP_IF, 2, 0, 8, 0, OP_BOOL_CONST, 0, OP_NOP, OP_NOP},
         "If false offset pointer too low: IP = 00000005"},
        {"IfPastCode",
         {OP_IF, 7, 0, 200, 0, OP_BOOL_CONST, 0, OP_NOP},
         "If extends beyond end of format code: IP = 00000005"},
        {"IfNotBool", {OP_IF, 6, 0, 6, 0, OP_ZERO, OP_NOP}, "Illegal If conditional instruction: IP = 00000005"},
        {"WhileEndInside",
         {OP_WHILE, 2, 0, OP_BOOL_CONST, 1},
         "Offset to next instruction beyond While is inside the While: IP = 00000003"},
        {"WhilePastCode",
         {OP_WHILE, 99, 0, OP_BOOL_CONST, 1},
         "While extends beyond end of format code: IP = 00000003"},
        {"DoWhileCondLow",
         {OP_DO_WHILE, 1, 0, 9, 0, OP_NOP, OP_BOOL_CONST, 1, OP_NOP},
         "DoWhile conditional offset pointer too low: IP = 00000005"},
        {"DoWhileNotBool",
         {OP_DO_WHILE, 5, 0, 6, 0, OP_ZERO},
         "Illegal DoWhile conditional instruction: IP = 00000005"},
        {"ForeverPastCode", {OP_FOREVER, 99, 0, OP_NOP}, "Forever extends beyond end of format code: IP = 00000003"},
        {"ExecutePastCode",
         {OP_EXECUTE, OP_EMPTY_WIDE, 99, 0, 0, 0},
         "Subroutine location is beyond end of format code: IP = 00000006"},
        {"ExecuteNotString",
         {OP_EXECUTE, OP_ZERO, 0, 0, 0, 0},
         "Illegal ExecuteSubroutine command subsequent instruction: IP = 00000001"},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.Run(Image(c.code));
        ASSERT_EQ(r.log.size(), 1u) << c.name;
        EXPECT_EQ(r.log[0], c.text) << c.name;
    }
}

TEST(ControlFlow, WhileCountsAndDoWhileRunsOnce)
{
    // The condition is evaluated again before each pass, so i = 3 ends the loop with nothing sent
    // for it.
    Asm a;  // i = 0; While (i < 3) { host(i); i = i + 1 }
    a.setInt(0).i32(0);
    a.b({OP_WHILE}).at16("E").b({OP_COMPARE, CMP_LT}).getInt(0).i32(3);
    a.hostNumber().getInt(0);
    a.setInt(0).b({OP_ARITH, ARITH_ADD}).getInt(0).i32(1);
    a.mark("E");
    // C marks the condition, which stands behind the body, and D the end. The body has run once by
    // the time the false condition is read.
    a.b({OP_DO_WHILE}).at16("C").at16("D").host("body").mark("C").f().mark("D");
    EXPECT_EQ(RunAndSends(a, 4), (Strings{"0", "1", "2", "body"}));
}

TEST(ControlFlow, ExitInsideIfInsideForeverLeavesTheForever)
{
    Asm a;
    a.b({OP_FOREVER}).at16("E");
    a.host("loop");
    // F and G mark the same place, so the If has an empty else part. The exit must pass through
    // the If and end the enclosing loop, but not the program: "after" is still sent.
    a.b({OP_IF}).at16("F").at16("G").t().exit().mark("F").mark("G");
    a.host("not reached");
    a.mark("E").host("after");
    EXPECT_EQ(RunAndSends(a), (Strings{"loop", "after"}));
}

TEST(ControlFlow, ExitStandingInTheForeverBody)
{
    Asm a;
    a.b({OP_FOREVER}).at16("E").host("once").exit().host("never").mark("E").host("after");
    EXPECT_EQ(RunAndSends(a), (Strings{"once", "after"}));
}

TEST(ControlFlow, GoToFromInsideAWhileToAMainLabel)
{
    Asm a;
    a.b({OP_WHILE}).at16("E").t();
    a.host("in loop");
    // OP_GOTO reads four operands, zeros here, and then the 32-bit code location. L lies beyond
    // the end of the While, so the jump has to abandon the loop and carry on in the main program
    // without returning to it.
    a.b({OP_GOTO, OP_ZERO, OP_ZERO, OP_ZERO, OP_ZERO}).at32("L");
    a.host("not reached");
    a.mark("E").host("skipped").mark("L").host("label");
    EXPECT_EQ(RunAndSends(a), (Strings{"in loop", "label"}));
}

TEST(ControlFlow, FailingConditionInsideWhileEndsTheRun)
{
    Asm a;
    // The left side of the comparison is 1 / 0. If the failure merely counted as a false
    // condition, the loop would be skipped and "after" sent; the absence of sends shows that the
    // whole run ended.
    a.b({OP_WHILE}).at16("E").b({OP_COMPARE, CMP_EQ, OP_ARITH, ARITH_DIV}).i32(1).i32(0).i32(0);
    a.host("body").mark("E").host("after");
    Recorder r;
    r.Run(Image(a));
    EXPECT_TRUE(r.sends.empty());
    EXPECT_EQ(r.log.size(), 1u);
}

TEST(ControlFlow, ExecuteRunsARoutineWithItsOwnEditBuffer)
{
    Asm a;
    // The routine's edit buffer is the string operand. On return the caller sees its own buffer
    // again, hence "outer" after "inner".
    a.b({OP_EXECUTE}).w("inner").at32("R");
    a.host().b({OP_GET_EDIT_BUFFER});
    // Keeps the main program from running on into the routine, whose own exit merely returns to
    // the caller.
    a.exit();
    a.mark("R").host().b({OP_GET_EDIT_BUFFER}).exit().host("after exit");
    EXPECT_EQ(RunAndSends(a, 0, {}, u"outer"), (Strings{"inner", "outer"}));
}

TEST(ControlFlow, TerminateStopsAfterTheCurrentInstruction)
{
    Asm a;
    a.host("a").b({OP_SIGNAL, SIG_TERMINATE}).host("b");
    EXPECT_EQ(RunAndSends(a), Strings{"a"});
}

TEST(ControlFlow, EmptyForeverStillLetsTheHostStop)
{
    Asm a;
    // E directly follows the offset, so the loop has no body and no instruction inside it could
    // trigger an idle call. The loop itself has to give the host its chance to stop, or this test
    // would hang.
    a.b({OP_FOREVER}).at16("E").mark("E");
    Recorder r;
    r.instructionLimit = 1000;
    r.Run(Image(a));
    EXPECT_GT(r.instructions, 1000u);
}

// TestRoutine -------------------------------------------------------------------------------

TEST(TestRoutine, EightParametersStopTheRun)
{
    Asm a;
    // The operands are the routine number and then the parameter count. IP 0x0B is 1 + 5 + 5,
    // right after the count, so eight is refused before any parameter is read, and the host's
    // routine is not called.
    a.b({OP_TEST_ROUTINE}).i32(1).i32(8);
    for (int i = 0; i < 8; ++i)
        a.i32(i);
    a.host("after");
    Recorder r;
    r.Run(Image(a));
    EXPECT_EQ(r.log, Strings{"Too many parameters in TestRoutine: IP = 0000000B"});
    EXPECT_TRUE(r.sends.empty());
    EXPECT_EQ(r.calls, Strings{});
}

TEST(TestRoutine, ParametersInAndResultsOut)
{
    Asm a;
    // The count of 4 covers two inputs and two stores. The store instructions stand in the
    // parameter list themselves: each reads a register that the routine fills through its p entry,
    // and each is carried out after the routine has succeeded.
    a.b({OP_TEST_ROUTINE}).i32(3).i32(4);
    a.i32(41).w("in");
    a.setInt(0).b({OP_INT_REGISTER, 0});
    a.b({OP_WIDE_VAR, WV_SET}).u32(4).b({OP_WIDE_VAR, WV_REGISTER, 0});
    a.hostNumber().getInt(0);
    a.host().b({OP_WIDE_VAR, WV_GET}).u32(4);
    Recorder r;
    r.testRoutine = [](int routine, int count, void* const* p) {
        EXPECT_EQ(routine, 3);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(*static_cast<int32_t*>(p[0]), 41);
        auto* in = static_cast<HWSTRING*>(p[1]);
        EXPECT_EQ(korvo_test::Narrow(in->Buffer, in->Length), "in");
        *static_cast<int32_t*>(p[2]) = 42;
        static_cast<HWSTRING*>(p[3])->Copy(u"out");
        return true;
    };
    // The number takes bytes 0 to 3. The wide variable follows at 4 with room for 8 characters and
    // ends at 24.
    r.Run(Image(a, 24, {WideVariable(4, 8)}));
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.Texts(), (Strings{"42", "out"}));

    // A routine that fails leaves the stores unwritten.
    Recorder no;
    no.testRoutine = [](int, int, void* const*) { return false; };
    no.Run(Image(a, 24, {WideVariable(4, 8)}));
    // These are the initial contents of the data space, a zero number and an empty string.
    EXPECT_EQ(no.Texts(), (Strings{"0", ""}));
}

TEST(TestRoutine, IllegalParameter)
{
    Asm a;
    // OP_EXIT is neither a value nor a store, so it cannot stand as a parameter. IP 0x0B is its
    // own offset.
    a.b({OP_TEST_ROUTINE}).i32(0).i32(1).b({OP_EXIT});
    Recorder r;
    r.Run(Image(a));
    EXPECT_EQ(r.log, Strings{"Illegal TestRoutine parameter:  parameter #0:  IP = 0000000B"});
}

// Device operations ------------------------------------------------------------------------

TEST(Device, WaitAboveTheLimitWarnsAndWaits64000)
{
    Asm a;
    // The first wait is cut to 64000 with a warning and the run goes on. The wait of 0 makes no
    // delay call, which is why just two are recorded.
    a.b({OP_TIMER, TIMER_WAIT}).i32(100000).b({OP_TIMER, TIMER_WAIT}).i32(0);
    a.b({OP_TIMER, TIMER_WAIT}).i32(5).host("after");
    Recorder r;
    r.Run(Image(a));
    EXPECT_EQ(r.log, Strings{"DelayMilliseconds: Delay too large: IP = 00000007"});
    EXPECT_EQ(r.calls, (Strings{"Delay 64000", "Delay 5"}));
    EXPECT_EQ(r.Texts(), Strings{"after"});
}

TEST(Device, DefaultsRunAnything)
{
    // Overrides nothing, so the base class's own device handlers have to cope with each
    // instruction below. The main check is that Run returns, even from the wait for a host
    // command.
    struct Plain : HSCRIPT_PROCESSOR {};
    Asm a;
    a.b({OP_DISPLAY, DSP_ERASE, OP_DISPLAY, DSP_SET_FONT}).i32(2);
    a.b({OP_INPUT, IN_GET_KEY}).i32(0).i32(0);
    a.b({OP_SPECIAL, SPC_DISPLAY_MENU}).i32(0).i32(0).w("T").i32(-1).i32(-1).i32(2).i32(1);
    a.w("item").w("").i32(-1).i32(-1).i32(1).i32(-1).i32(-1).i32(0);
    a.b({OP_HOST_WAIT, HOST_WAIT_COMMAND}).i32(0).i32(1).w("R");
    a.b({OP_OS_CONFIG, OS_MENU_COMMAND}).w("cmd");
    a.b({OP_COMM, COMM_SEND}).w("x").b({OP_NO_PREFIX, OP_NO_SUFFIX, OP_GET_SOURCE_ID}).i32(0);
    Plain p;
    const Bytes image = Image(a);
    p.Run(image.data(), unsigned(image.size()), u"", 0, u"", 0, 0);
    EXPECT_FALSE(p.IsRunning());
}

TEST(Device, MenuResultAndDefaultSelection)
{
    Asm a;
    a.hostNumber().b({OP_SPECIAL, SPC_DISPLAY_MENU}).i32(1).i32(2).w("Title").i32(-1).i32(-1);
    // These two are the scroll mode and the item count. Each item then gives its text, hotkey, two
    // numbers and a default flag, and the last three values are the maximum display lines, the
    // timeout and the options.
    a.i32(3).i32(2);
    a.w("one").w("1").i32(-1).i32(-1).i32(0);
    a.w("two").w("").i32(-1).i32(-1).i32(1);
    a.i32(4).i32(500).i32(2);
    a.host().b({OP_GET_EDIT_BUFFER});
    Recorder r;
    r.displayMenu = [](HDISPLAY_MENU* m, char* result, int* length) {
        EXPECT_EQ(m->startX, 1);
        EXPECT_EQ(m->scrollMode, 3);
        EXPECT_EQ(korvo_test::Narrow(m->title, size_t(m->titleLength)), "Title");
        EXPECT_EQ(m->itemCount, 2);
        EXPECT_EQ(korvo_test::Narrow(m->items[1].text, 3), "two");
        EXPECT_EQ(m->items[1].isDefault, 1);
        EXPECT_EQ(m->items[0].hotkeyLength, 1);
        EXPECT_EQ(m->items[1].hotkeyLength, 0);
        EXPECT_EQ(m->maximumDisplayLines, 4);
        EXPECT_EQ(m->timeout, 500);
        EXPECT_EQ(m->options, 2);
        // The chosen text goes back through result and length, and the return value is what the
        // script sends as a number. The edit buffer must stay as it was, which the second send
        // shows.
        std::strcpy(result, "two");
        *length = 3;
        return 1;
    };
    r.Run(Image(a), u"edit");
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.Texts(), (Strings{"1", "edit"}));
}

TEST(Device, MenuCountFromTheScriptSizesNothing)
{
    Asm a;  // claims two billion items, carries one
    // Items must be read one at a time. The error then comes when the second item's text is
    // missing, without storage for the claimed number being set aside first.
    a.b({OP_SPECIAL, SPC_DISPLAY_MENU}).i32(0).i32(0).w("T").i32(-1).i32(-1).i32(2).i32(2000000000);
    a.w("item").w("").i32(-1).i32(-1).i32(0);
    Recorder r;
    r.Run(Image(a));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].rfind("End of program encountered while looking for get wide string "
                             "parameter: instruction display menu",
                             0),
              0u);
}

TEST(Device, MenuCommandReplyIsCutToTheCapacity)
{
    Asm a;
    a.hostBool().b({OP_OS_CONFIG, OS_MENU_COMMAND}).w("REVINF");
    a.host().b({OP_EMPTY_WIDE});
    Recorder r;
    int capacity = 0;
    // The buffer serves both ways: on entry it holds the command and its length, and the reply
    // overwrites it, up to room bytes.
    r.menuCommand = [&](char* buffer, int* length, int room) {
        EXPECT_EQ(std::string(buffer, size_t(*length)), "REVINF");
        capacity = room;
        std::memset(buffer, 'r', size_t(room));
        *length = room + 50;  // more than it may
        return true;
    };
    Asm b;
    b.host().b({OP_OS_CONFIG, OS_MENU_COMMAND}).w("REVINF");
    r.Run(Image(b));
    ASSERT_EQ(r.sends.size(), 1u);
    EXPECT_GE(capacity, int(KORVO_RESULT_ROOM));
    // The claimed length is 50 more than the room, yet the text sent is exactly capacity
    // characters long.
    EXPECT_EQ(r.sends[0].text, std::string(size_t(capacity), 'r'));
}

TEST(Device, InputNumberStoresValueAndDataSourceAndQuitKeysUseTheLowByte)
{
    Asm a;
    // After the first value, 7, come the number of quit keys, 2, and the keys themselves. The
    // recorded call shows where the others go: 1, 0 and 99 lead, then the 7 from the front, then
    // 100.
    a.hostBool().b({OP_INPUT, IN_NUMBER}).i32(7).i32(2).i32(0x141).i32(3);
    a.i32(1).i32(0).i32(99).i32(100);
    a.setInt(0).b({OP_INT_REGISTER, 0});
    a.b({OP_WIDE_VAR, WV_SET}).u32(4).b({OP_WIDE_VAR, WV_REGISTER, 0});
    a.hostNumber().getInt(0);
    a.host().b({OP_WIDE_VAR, WV_GET}).u32(4);
    Recorder r;
    r.inputNumber = [](int* value, char16_t* source, const uint8_t* keys) {
        // Quit keys arrive as a bitmap with one bit per key. 0x141 is cut to 0x41 = 65, which is
        // bit 1 of byte 8, and key 3 is bit 3 of byte 0.
        EXPECT_EQ(keys[0x41 / 8], 1 << (0x41 % 8));
        EXPECT_EQ(keys[0], 1 << 3);
        *value = 55;
        // Two characters are written and no terminator, and the stored source must still read
        // "KB".
        source[0] = u'K';
        source[1] = u'B';
        return 0;
    };
    r.Run(Image(a, 24, {WideVariable(4, 8)}));
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.calls, Strings{"InputNumber 1 0 99 7 100"});
    EXPECT_EQ(r.Texts(), (Strings{"TRUE", "55", "KB"}));

    // A negative status suppresses the stores.
    Recorder quit;
    // A value is set even though the status is negative, so the 0 sent afterwards shows that the
    // store was skipped and not that there was nothing to store.
    quit.inputNumber = [](int* value, char16_t*, const uint8_t*) {
        *value = 55;
        return -1;
    };
    quit.Run(Image(a, 24, {WideVariable(4, 8)}));
    EXPECT_EQ(quit.Texts(), (Strings{"FALSE", "0", ""}));
}

TEST(Device, WaitForCommandWithoutOverridesReturnsAtOnce)
{
    Asm a;
    a.host().b({OP_HOST_WAIT, HOST_WAIT_COMMAND}).i32(0).i32(2).w("A").w("B");
    struct Plain : Recorder {
        // Puts the base class's state function back in place of the Recorder's. With it the wait
        // ends at once and yields an empty string.
        int HostCommandState() override { return HSCRIPT_PROCESSOR::HostCommandState(); }
    } r;
    r.Run(Image(a));
    EXPECT_EQ(r.Texts(), Strings{""});
}

TEST(Device, CommandWaitsPollUntilTheStateChangesOrTheHostStops)
{
    Asm a;
    a.host().b({OP_HOST_WAIT, HOST_WAIT_MULTIPLE}).i32(0).i32(1).w("Routine");
    Recorder r;
    int polls = 0;
    // State 1 keeps the wait polling and state 2 ends it. The awaited names must already be in
    // place at the first poll, and the text the wait yields is whatever LastCommand holds when it
    // ends.
    r.hostCommandState = [&] {
        EXPECT_EQ(r.AwaitedCommands(), std::vector<std::u16string>{u"Routine"});
        if (++polls < 3) return 1;
        r.LastCommand().Copy(u"Routine");
        return 2;
    };
    r.Run(Image(a));
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(r.Texts(), Strings{"Routine"});

    Recorder stuck;
    stuck.instructionLimit = 50;
    // The state never leaves 1, so the limit of 50 is what ends the wait. The send around it must
    // then be dropped and not go out with an empty text.
    stuck.hostCommandState = [] { return 1; };
    stuck.Run(Image(a));
    EXPECT_TRUE(stuck.sends.empty());  // stopped inside the wait
}

}  // namespace
