// The script library through its exported functions only: sessions, compile
// then run with recording callbacks, and the library's dynamic symbol table.
#include "KorvoAsm.h"
#include "scriptvm/VLTL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using Strings = std::vector<std::string>;

namespace {

// Widens char by char without decoding, so the test texts are kept to ASCII.
std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Keeps only the low byte of each character, which is enough for the ASCII texts used here.
std::string Narrow(const char16_t* text, int length)
{
    std::string out;
    for (int i = 0; i < length; ++i)
        out.push_back(char(text[i]));
    return out;
}

struct Sent {
    std::string text, sourceId;
    int flags, delay;
};

// What the callbacks saw during the current test.
struct Seen {
    std::vector<Sent> sends;
    Strings log;
    Strings outputs;
    std::vector<int> delays;
    int erases = 0;
    // What RecordSend answers to the library: true becomes 1, false becomes 0.
    bool sendResult = true;
};
// Global because the callbacks are plain functions without a context argument. RunImage replaces
// it before each run; tests that open a session themselves must reset it.
Seen g_seen;

int RecordSend(const char16_t* text, int length, const char16_t* sourceId, int flags, int delay)
{
    // Copies both texts at once. The source id comes without a length and is read up to its
    // terminating zero.
    g_seen.sends.push_back(
        {Narrow(text, length), Narrow(sourceId, int(std::char_traits<char16_t>::length(sourceId))), flags, delay});
    return g_seen.sendResult ? 1 : 0;
}
void RecordLog(const char16_t* message)
{
    g_seen.log.push_back(Narrow(message, int(std::char_traits<char16_t>::length(message))));
}
int RecordDelay(int ms)
{
    g_seen.delays.push_back(ms);
    return 0;
}
void RecordErase() { ++g_seen.erases; }
// The three leading numbers are ignored; the tests look only at the text.
int RecordOutput(int, int, int, const char16_t* text, int length)
{
    g_seen.outputs.push_back(Narrow(text, length));
    return 1;
}

// The result of one compilation: image is filled when ok is true, error when it is false.
struct Compiled {
    bool ok = false;
    std::vector<char> image;
    std::string error;
};

// Opens and closes its own compiler session, so settings made in an earlier session play no part.
// It returns a value, and gtest's ASSERT macros work only in void functions, hence the EXPECT
// checks.
Compiled Compile(std::string_view source)
{
    Compiled out;
    EXPECT_NE(VLT_OpenKorvoCompilerSession(), nullptr);
    const std::u16string text = Widen(source);
    out.ok = VLT_KorvoCompile(text.c_str()) == 1;
    // Starts at a value that is no valid size, so a size call that writes nothing is noticed.
    int size = -1;
    if (out.ok) {
        EXPECT_EQ(VLT_GetSizeOfCompiledCode(&size), 1);
        // The reported size leaves out the terminating zero that the library writes, so the buffer
        // has one byte more. That byte is checked and then removed, since it is not part of the
        // image.
        out.image.resize(size_t(size) + 1);
        EXPECT_EQ(VLT_GetCompiledCode(out.image.data()), 1);
        EXPECT_EQ(out.image.back(), 0);
        out.image.pop_back();
    } else {
        EXPECT_EQ(VLT_GetSizeOfKorvoCompileErrorMessage(&size), 1);
        // Filled with a character other than zero, so leftover buffer content cannot pass for a
        // terminator.
        std::u16string message(size_t(size) + 1, u'?');
        EXPECT_EQ(VLT_GetKorvoCompileErrorMessage(message.data()), 1);
        out.error = Narrow(message.data(), size);
    }
    VLT_CloseKorvoCompilerSession();
    return out;
}

// Runs one image in a processor session of its own. The session must be open before the callbacks
// are set, because without one the setters return 0 and register nothing.
void RunImage(const std::vector<char>& image, std::string_view message = "", std::string_view sourceId = "")
{
    // Cleared first, so a test that runs several images sees only the effects of the last one.
    g_seen = Seen{};
    ASSERT_NE(VLT_OpenKorvoProcessorSession(), nullptr);
    VLT_KorvoProcessorSendToHostCallback(RecordSend);
    VLT_KorvoProcessorLogErrorCallback(RecordLog);
    VLT_KorvoProcessorDelayCallback(RecordDelay);
    VLT_KorvoProcessorEraseDisplayCallback(RecordErase);
    VLT_KorvoProcessorOutputStringCallback(RecordOutput);
    const std::u16string m = Widen(message), s = Widen(sourceId);
    VLT_ProcessKorvoProgram(image.data(), int(image.size()), m.data(), int(m.size()), s.data(), int(s.size()));
    VLT_CloseKorvoProcessorSession();
}

// Must stay void because of the ASSERT; a compile error shows up as the failure message.
void RunSource(std::string_view source, std::string_view message = "")
{
    const Compiled c = Compile(source);
    ASSERT_TRUE(c.ok) << c.error;
    RunImage(c.image, message);
}

TEST(Library, ExportsExactlyTheVltFunctions)
{
    // Asks nm for the dynamic symbols that the library defines itself, leaving out those it
    // imports.
    const std::string command = std::string("nm -D --defined-only ") + VLTL_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[400];
        // Only lines with address, type and name count. Each width is one less than its array,
        // which leaves room for the terminator.
        if (sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
    }
    // A failing nm is caught here, before its incomplete output is compared.
    ASSERT_EQ(pclose(pipe), 0);
    // The sets must be equal, so a new export has to be added here, and a helper that becomes
    // visible by accident fails the test.
    const std::set<std::string> expected = {
        "VLT_OpenKorvoCompilerSession",
        "VLT_CloseKorvoCompilerSession",
        "VLT_TurnOffScriptCompression",
        "VLT_TurnOnScriptCompression",
        "VLT_GetKorvoVersion",
        "VLT_KorvoCompile",
        "VLT_GetSizeOfCompiledCode",
        "VLT_GetCompiledCode",
        "VLT_GetSizeOfKorvoListing",
        "VLT_GetKorvoListing",
        "VLT_GetSizeOfKorvoCompileErrorMessage",
        "VLT_GetKorvoCompileErrorMessage",
        "VLT_OpenKorvoProcessorSession",
        "VLT_CloseKorvoProcessorSession",
        "VLT_ProcessKorvoProgram",
        "VLT_KorvoProcessorDelayCallback",
        "VLT_KorvoProcessorEraseDisplayCallback",
        "VLT_KorvoProcessorEraseLineCallback",
        "VLT_KorvoProcessorLogErrorCallback",
        "VLT_KorvoProcessorOutputStringCallback",
        "VLT_KorvoProcessorSendToHostCallback",
        "VLT_KorvoProcessorIdleCallback",
    };
    EXPECT_EQ(names, expected);
}

// The two closes at the start make sure that no earlier test left a session open, and they show
// that closing without one is allowed.
TEST(Library, FunctionsWithoutASessionReturnZero)
{
    VLT_CloseKorvoCompilerSession();
    VLT_CloseKorvoProcessorSession();
    // An arbitrary value that must still be there at the end: the size functions leave their
    // argument alone when they fail.
    int size = 7;
    char16_t buffer[8] = {};
    char bytes[8] = {};
    EXPECT_EQ(VLT_TurnOnScriptCompression(), nullptr);
    EXPECT_EQ(VLT_TurnOffScriptCompression(), nullptr);
    EXPECT_EQ(VLT_GetKorvoVersion(buffer), 0);
    EXPECT_EQ(VLT_KorvoCompile(u"Program End"), 0);
    EXPECT_EQ(VLT_GetSizeOfCompiledCode(&size), 0);
    EXPECT_EQ(VLT_GetCompiledCode(bytes), 0);
    EXPECT_EQ(VLT_GetSizeOfKorvoListing(&size), 0);
    EXPECT_EQ(VLT_GetKorvoListing(buffer), 0);
    EXPECT_EQ(VLT_GetSizeOfKorvoCompileErrorMessage(&size), 0);
    EXPECT_EQ(VLT_GetKorvoCompileErrorMessage(buffer), 0);
    EXPECT_EQ(VLT_KorvoProcessorSendToHostCallback(RecordSend), 0);
    EXPECT_EQ(VLT_KorvoProcessorLogErrorCallback(RecordLog), 0);
    EXPECT_EQ(VLT_KorvoProcessorDelayCallback(RecordDelay), 0);
    EXPECT_EQ(VLT_KorvoProcessorEraseDisplayCallback(RecordErase), 0);
    EXPECT_EQ(VLT_KorvoProcessorEraseLineCallback(nullptr), 0);
    EXPECT_EQ(VLT_KorvoProcessorOutputStringCallback(nullptr), 0);
    EXPECT_EQ(VLT_KorvoProcessorIdleCallback(nullptr), 0);
    VLT_ProcessKorvoProgram("x", 1, u"", 0, u"", 0);
    EXPECT_EQ(size, 7);
}

TEST(Library, SessionsOpenOnceAndCloseTwiceHarmlessly)
{
    void* compiler = VLT_OpenKorvoCompilerSession();
    // A second open returns the session that is already there, and the compression switch returns
    // the same pointer.
    EXPECT_EQ(VLT_OpenKorvoCompilerSession(), compiler);
    EXPECT_EQ(VLT_TurnOnScriptCompression(), compiler);
    char16_t version[8] = {};
    EXPECT_EQ(VLT_GetKorvoVersion(version), 1);
    EXPECT_EQ(std::u16string(version), u"1.14");
    VLT_CloseKorvoCompilerSession();
    VLT_CloseKorvoCompilerSession();
    void* processor = VLT_OpenKorvoProcessorSession();
    EXPECT_EQ(VLT_OpenKorvoProcessorSession(), processor);
    VLT_CloseKorvoProcessorSession();
    VLT_CloseKorvoProcessorSession();
}

// A failed compilation resets the listing but leaves the image size as it was, so the last good
// program can still be fetched.
TEST(Library, FailedCompilationKeepsThePreviousImage)
{
    VLT_OpenKorvoCompilerSession();
    ASSERT_EQ(VLT_KorvoCompile(u"Int x\r\nProgram\r\nx = 1\r\nEnd\r\n"), 1);
    int good = 0, listing = 0;
    VLT_GetSizeOfCompiledCode(&good);
    VLT_GetSizeOfKorvoListing(&listing);
    EXPECT_GT(good, 0);
    EXPECT_GT(listing, 0);
    // The unknown command stands on the second line, which the message must name.
    ASSERT_EQ(VLT_KorvoCompile(u"Program\r\n  Beeep(1)\r\nEnd\r\n"), 0);
    int after = 0, error = 0;
    VLT_GetSizeOfCompiledCode(&after);
    VLT_GetSizeOfKorvoListing(&listing);
    VLT_GetSizeOfKorvoCompileErrorMessage(&error);
    EXPECT_EQ(after, good);
    EXPECT_EQ(listing, 0);
    std::u16string text(size_t(error) + 1, u'?');
    VLT_GetKorvoCompileErrorMessage(text.data());
    EXPECT_EQ(Narrow(text.data(), error), "Line 2:  Unrecognized command encountered\r\n");
    // The buffer was filled with '?', so a zero here was written by the library, just past the
    // reported size.
    EXPECT_EQ(text[size_t(error)], 0);
    VLT_CloseKorvoCompilerSession();
}

TEST(Library, CompressedImagesRunLikePlainOnes)
{
    const std::string source = "String s * 10\r\nProgram\r\ns = \"123456789012\"\r\nEnd\r\n";
    VLT_OpenKorvoCompilerSession();
    // The switch needs an open session and must come before the compile call, which is why this
    // test does not go through Compile.
    VLT_TurnOnScriptCompression();
    const std::u16string text = Widen(source);
    ASSERT_EQ(VLT_KorvoCompile(text.c_str()), 1);
    int size = 0;
    VLT_GetSizeOfCompiledCode(&size);
    std::vector<char> image(size_t(size) + 1);
    VLT_GetCompiledCode(image.data());
    image.pop_back();
    VLT_CloseKorvoCompilerSession();
    // The marker shows that the image really is compressed; without this check the run below could
    // pass on a plain image.
    EXPECT_EQ(std::string(image.data() + 10, 8), "LEMPZIV ");
    RunImage(image);
    // Twelve characters into a string of ten leave one warning, which proves that the program ran.
    EXPECT_EQ(g_seen.log.size(), 1u);
}

// Compiled programs whose only outward effects are the log texts.
TEST(Library, StringTooSmallWarnsAndTheRunGoesOn)
{
    RunSource("String s * 10, t * 2\r\nProgram\r\ns = \"123456789012\"\r\nt = s\r\nEnd\r\n");
    ASSERT_EQ(g_seen.log.size(), 2u);
    // rfind with position 0 tests how the entry begins, so the instruction offset at its end stays
    // out of the comparison.
    EXPECT_EQ(g_seen.log[0].rfind("Wide string variable (10 max bytes) too small for assignment "
                                  "(12 bytes): IP = ",
                                  0),
              0u);
    // The second assignment sees the ten characters that were kept.
    EXPECT_EQ(g_seen.log[1].rfind("Wide string variable (2 max bytes) too small for assignment "
                                  "(10 bytes): IP = ",
                                  0),
              0u);
}

TEST(Library, ArithmeticAndConditionsDecideWhatRuns)
{
    // Each true condition assigns a too-long text and so leaves one warning.
    RunSource("Int a, b\r\nString w * 1\r\nProgram\r\n"
              "a = 5\r\nb = 7\r\n"
              "If (a - b = -2) (w = \"sub\")\r\n"
              "If (a * b = 35) (w = \"mul\")\r\n"
              "If (b / a = 1) (w = \"div\")\r\n"
              "If (a - b = 2) (w = \"wrong\")\r\n"
              "While (a < 8) { a = a + 1\r\n w = \"loop\" }\r\n"
              "End\r\n");
    // sub, mul, div, and three rounds of the loop.
    EXPECT_EQ(g_seen.log.size(), 6u);
}

TEST(Library, DivisionByZeroEndsTheRun)
{
    RunSource("Int a, b\r\nString w * 1\r\nProgram\r\nb = 0\r\na = 5 / b\r\nw = \"after\"\r\nEnd\r\n");
    // The last assignment would also warn, since its text is longer than one character. A single
    // entry therefore shows that nothing ran after the division.
    ASSERT_EQ(g_seen.log.size(), 1u);
    EXPECT_EQ(g_seen.log[0].rfind("Division by zero: IP = ", 0), 0u);
}

TEST(Library, CorruptedImageRunsNothingAndReportsNothing)
{
    const Compiled c = Compile("String w * 1\r\nProgram\r\nw = \"xy\"\r\nEnd\r\n");
    ASSERT_TRUE(c.ok);
    std::vector<char> bad = c.image;
    // XOR with a nonzero value changes the byte whatever it was, and the size stays the same.
    bad[bad.size() / 2] ^= 0x55;
    RunImage(bad);
    EXPECT_TRUE(g_seen.log.empty());
    // The intact image does leave a warning, so the empty log before it means that the damaged one
    // was not run.
    RunImage(c.image);
    EXPECT_EQ(g_seen.log.size(), 1u);
    RunImage(std::vector<char>{});
    EXPECT_TRUE(g_seen.log.empty());
}

// Compiled programs that show their results through OutputString.
TEST(Library, RangesFindAndArithmeticEndToEnd)
{
    // Positions count from 0 and negative ones from the end, so (-3, -1) gives CDE. A start after
    // the end reads backward, so (4, 2) gives EDC, and an end beyond the text gives an empty
    // string. The backward search from 3 finds the C at 2, where a forward one would find the C at
    // 5.
    RunSource("Int a, b, x\r\nString s * 10, t * 10\r\nProgram\r\n"
              "s = \"ABCDE\"\r\n"
              "OutputString(s(-3, -1))\r\nOutputString(s(4, 2))\r\nOutputString(s(2, 9))\r\n"
              "a = 5\r\nb = 7\r\nIf (a - b = -2) (OutputString(\"minus two\"))\r\n"
              "x = Find(\"C\", \"ABCABC\", 3, CaseSensitive, Backward)\r\n"
              "If (x = 2) (OutputString(\"found at 2\"))\r\n"
              "t = \"123456789012\"\r\nOutputString(t)\r\n"
              "End\r\n");
    EXPECT_EQ(g_seen.outputs, (Strings{"CDE", "EDC", "", "minus two", "found at 2", "1234567890"}));
    ASSERT_EQ(g_seen.log.size(), 1u);
    EXPECT_EQ(g_seen.log[0].rfind("Wide string variable (10 max bytes) too small", 0), 0u);
}

TEST(Library, DefaultCaseSensitivityIsSensitiveAtEveryStart)
{
    const Compiled c = Compile("String s * 2\r\nProgram\r\ns = \"a\"\r\n"
                               "If (s = \"A\") (OutputString(\"equal\")) Else (OutputString(\"differ\"))\r\n"
                               "StringComparisonsAreCaseInsensitiveByDefault\r\n"
                               "If (s = \"A\") (OutputString(\"equal\")) Else (OutputString(\"differ\"))\r\n"
                               "End\r\n");
    ASSERT_TRUE(c.ok) << c.error;
    // The same image runs twice in separate sessions. The program switches the default halfway
    // through, and the second run must start out case sensitive again.
    for (int run = 0; run < 2; ++run) {
        RunImage(c.image);
        EXPECT_EQ(g_seen.outputs, (Strings{"differ", "equal"})) << run;
    }
}

TEST(Library, ControlFlowEndToEnd)
{
    // Exit at i = 3 leaves two loop outputs, GoTo jumps over the skipped line, and the Do loop
    // then counts i from 3 down to 0.
    RunSource("Int i\r\nProgram\r\n"
              "i = 0\r\n"
              "Forever ( i = i + 1\r\n If (i = 3) (Exit)\r\n OutputString(\"loop\") )\r\n"
              "OutputString(\"after forever\")\r\n"
              "While (TRUE) ( OutputString(\"while\")\r\n GoTo Out )\r\n"
              "OutputString(\"skipped\")\r\n"
              "Out: OutputString(\"label\")\r\n"
              "Do ( i = i - 1 ) While (i > 0)\r\n"
              "If (i = 0) (OutputString(\"counted down\"))\r\n"
              "End\r\n");
    EXPECT_EQ(g_seen.outputs, (Strings{"loop", "loop", "after forever", "while", "label", "counted down"}));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(g_seen.log.empty()) << g_seen.log.front();
}

int g_idleCalls = 0;
int g_idleStopAt = 0;
// Returns 1 to go on and 0 to stop. With a stop value of 3 the first two calls return 1 and the
// third returns 0.
int CountIdle()
{
    ++g_idleCalls;
    return g_idleCalls < g_idleStopAt ? 1 : 0;
}

// A program that never ends by itself ends when the host's idle callback says
// so, in each kind of loop, and the session runs the next program in full.
TEST(Library, TheIdleCallbackEndsARunThatNeverEnds)
{
    // One program for each way to loop: Forever, While, Do and GoTo.
    const char* endless[] = {
        "Int i\r\nProgram\r\nForever ( i = i + 1 )\r\nEnd\r\n",
        "Program\r\nWhile (TRUE) ( )\r\nEnd\r\n",
        "Int i\r\nProgram\r\nDo ( i = i + 1 ) While (TRUE)\r\nEnd\r\n",
        "Program\r\nTop: OutputString(\"\")\r\nGoTo Top\r\nEnd\r\n",
    };
    for (const char* source : endless) {
        SCOPED_TRACE(source);
        const Compiled c = Compile(source);
        ASSERT_TRUE(c.ok) << c.error;
        // The session is opened by hand because it has to outlast two programs and needs the idle
        // callback, which RunImage does not set. The counters are therefore reset here as well.
        g_seen = Seen{};
        g_idleCalls = 0;
        g_idleStopAt = 3;
        ASSERT_NE(VLT_OpenKorvoProcessorSession(), nullptr);
        EXPECT_EQ(VLT_KorvoProcessorIdleCallback(CountIdle), 1);
        VLT_KorvoProcessorOutputStringCallback(RecordOutput);
        VLT_ProcessKorvoProgram(c.image.data(), int(c.image.size()), u"", 0, u"", 0);
        // Exactly three calls: the run ended at the first 0 and did not ask again.
        EXPECT_EQ(g_idleCalls, 3);

        const Compiled after = Compile("Program\r\nOutputString(\"after\")\r\nEnd\r\n");
        ASSERT_TRUE(after.ok);
        // The GoTo program has already recorded empty outputs, and they must not mix with those of
        // the next program.
        g_seen.outputs.clear();
        VLT_ProcessKorvoProgram(after.image.data(), int(after.image.size()), u"", 0, u"", 0);
        EXPECT_EQ(g_seen.outputs, Strings{"after"});
        VLT_CloseKorvoProcessorSession();
    }
}

TEST(Library, RoutinesRunWithTheirOwnEditBuffer)
{
    // Exit inside the routine ends only the routine, so the main program goes on to its second
    // output.
    RunSource("Program\r\nExecute(Show)\r\nOutputString(\"back\")\r\nEnd\r\n"
              "Routine Show\r\nOutputString(\"in routine\")\r\nExit\r\n"
              "OutputString(\"not after exit\")\r\nEnd\r\n");
    EXPECT_EQ(g_seen.outputs, (Strings{"in routine", "back"}));
}

TEST(Library, SendsAndFormattingEndToEnd)
{
    RunSource("Program\r\n"
              "SuppressCharacters('-')\r\n"
              "ReplaceCharacters('/' With '.')\r\n"
              "WriteCharactersFromCursorToEnd\r\n"
              "Send(\"\", PrefixWhenDataNotFound(\"<none>\"))\r\n"
              "Send(\"\", PrefixWhenDataFound(\"<data>\"))\r\n"
              "Send(\"x\", PrefixWhenDataFound(\"<\"), SuffixAlways(\">\"), \"src\", Delay = 2)\r\n"
              "Wait(100000)\r\n"
              "End\r\n",
              "12-3/4");
    // The separator keeps the borders between sends visible, including the empty send of the
    // left-out prefix, which shows as two bars in a row.
    std::string joined;
    for (const Sent& sent : g_seen.sends)
        joined += sent.text + "|";
    EXPECT_EQ(joined, "1|2|3|.|4|<none>||<x>|");
    ASSERT_EQ(g_seen.sends.size(), 8u);
    EXPECT_EQ(g_seen.sends[0].sourceId, "9]Z9");
    EXPECT_EQ(g_seen.sends[7].sourceId, "src");
    // Delay = 2 in the source arrives as 2000 milliseconds, and flag 4 is set along with it.
    EXPECT_EQ(g_seen.sends[7].delay, 2000);
    EXPECT_EQ(g_seen.sends[7].flags & 4, 4);
    // A wait that is too long is cut to 64000 and logged once; it is not skipped.
    EXPECT_EQ(g_seen.delays, std::vector<int>{64000});
    ASSERT_EQ(g_seen.log.size(), 1u);
    EXPECT_EQ(g_seen.log[0].rfind("DelayMilliseconds: Delay too large: IP = ", 0), 0u);
}

// Host data through the callbacks, from a hand-assembled image.
TEST(Library, SendsReachTheCallbackAndFailQuietlyWithoutOne)
{
    using namespace korvo_asm;
    Asm a;
    a.b({OP_SUPPRESS_CHARS, 0x01, '-'});
    a.b({OP_REPLACE_CHARS, 0x01, '/', '.'});
    a.host().b({OP_WIDE, W_FROM_STR, OP_SEND_TO_END, 0});
    a.b({OP_TIMER, TIMER_WAIT}).i32(100000);
    a.b({OP_DISPLAY, DSP_ERASE});
    const Bytes bytes = Image(a);
    // The library takes the image as char, so the assembled bytes are copied into a char vector.
    const std::vector<char> image(bytes.begin(), bytes.end());
    RunImage(image, "12-3/4");
    std::string joined;
    for (const Sent& s : g_seen.sends)
        joined += s.text + "|";
    EXPECT_EQ(joined, "1|2|3|.|4|123.4|");
    EXPECT_EQ(g_seen.sends[0].sourceId, "9]Z9");
    EXPECT_EQ(g_seen.delays, std::vector<int>{64000});
    EXPECT_EQ(g_seen.erases, 1);
    ASSERT_EQ(g_seen.log.size(), 1u);
    EXPECT_EQ(g_seen.log[0].rfind("DelayMilliseconds: Delay too large: IP = ", 0), 0u);

    // No send callback: every send is false and the program goes on.
    g_seen = Seen{};
    // Opened by hand with only the log callback set, because RunImage would register the send
    // callback too.
    VLT_OpenKorvoProcessorSession();
    VLT_KorvoProcessorLogErrorCallback(RecordLog);
    Asm b;
    // The send is the If condition and the then part is empty. If the send is false, the else part
    // waits 70000, which is too long and so leaves the one log entry expected below.
    b.b({OP_IF}).at16("F").at16("E").b({OP_COMM, COMM_SEND}).w("x");
    b.b({OP_NO_PREFIX, OP_NO_SUFFIX, OP_GET_SOURCE_ID}).i32(0).mark("F");
    b.b({OP_TIMER, TIMER_WAIT}).i32(70000).mark("E");
    const Bytes quiet = Image(b);
    VLT_ProcessKorvoProgram(reinterpret_cast<const char*>(quiet.data()), int(quiet.size()), u"", 0, u"", 0);
    VLT_CloseKorvoProcessorSession();
    EXPECT_EQ(g_seen.log.size(), 1u);  // the else part ran
}

// A script that doubles a string forever ends in the processor's error; the
// session runs the next program as usual.
TEST(Library, DoublingStringEndsInAnErrorAndTheSessionGoesOn)
{
    using namespace korvo_asm;
    Asm doubling;
    doubling.b({OP_FOREVER}).at16("E");
    // Sets the edit buffer to itself joined with itself. From the single character x the length
    // goes 1, 2, 4 and so on up to 32768, and the sixteenth doubling would need 65536, one more
    // than the limit.
    doubling.b({OP_SET_EDIT_BUFFER, OP_CONCAT, CAT_WIDE, OP_GET_EDIT_BUFFER, OP_GET_EDIT_BUFFER});
    doubling.mark("E");
    const Bytes bytes = Image(doubling);
    RunImage(std::vector<char>(bytes.begin(), bytes.end()), "x");
    // Offset 8 is the end of the loop body: 3 bytes for Forever with its target and 5 for the
    // assignment.
    EXPECT_EQ(g_seen.log, Strings{"String too long for concatenation (65535 characters at "
                                  "most): IP = 00000008"});
    RunSource("Program\r\nHost = \"next\"\r\nEnd\r\n");
    // RunImage has cleared g_seen by now, so this one send belongs to the second program.
    ASSERT_EQ(g_seen.sends.size(), 1u);
    EXPECT_EQ(g_seen.sends[0].text, "next");
}

}  // namespace
