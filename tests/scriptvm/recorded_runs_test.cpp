// Every kept Korvo sample, the statement tables' programs, random images and the
// fuzz corpus, each run on a processor that writes down everything the script
// does to its device, in order and with the number of instructions run at each
// point. The digest of each record must equal the one written when the
// recording was made (ORV_RECORD_RUNS=1 writes recorded_runs.txt afresh): the
// processor's results, texts, positions and instruction counts stay as they were.
#include "KorvoAsm.h"
#include "RandomCode.h"
#include "RandomPrograms.h"
#include "../scriptc/statement_rows/ConversionRows.h"
#include "../scriptc/statement_rows/DisplayRows.h"
#include "../scriptc/statement_rows/EditBufferRows.h"
#include "../scriptc/statement_rows/FormattingRows.h"
#include "../scriptc/statement_rows/HostRows.h"
#include "../scriptc/statement_rows/InputRows.h"
#include "../scriptc/statement_rows/OutputRows.h"
#include "../scriptc/statement_rows/SendRows.h"
#include "../scriptc/statement_rows/SignalRows.h"
#include "scriptvm/HScriptProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using korvo_asm::Bytes;

// Printable ASCII stays as it is and any other unit becomes a backslash, its decimal value and a
// semicolon, so u"A\n" turns into A\10; and a newline in a text cannot split a line of the trace.
std::string Narrow(const char16_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 32 && c < 127)
            out.push_back(char(c));
        else
            out += "\\" + std::to_string(unsigned(c)) + ";";
    }
    return out;
}

// The same escapes for bytes. The cast to unsigned char keeps the values in 0 to 255 where char is
// signed: byte 0xFF gives \255; and not a huge number from sign extension.
std::string Narrow(const char* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127)
            out.push_back(char(c));
        else
            out += "\\" + std::to_string(unsigned(c)) + ";";
    }
    return out;
}

// A device that answers from a little generator seeded per run and writes
// down every operation with its arguments.
class TracingProcessor : public HSCRIPT_PROCESSOR {
public:
    // With one idle call per instruction the records count instructions.
    TracingProcessor(uint32_t seed, uint64_t limit, unsigned idleInterval, bool decoding = true)
        : m_seed(seed), m_limit(limit)
    {
        SetIdleInterval(idleInterval);
        SetDecoding(decoding);
    }
    ~TracingProcessor() = default;

    // One line for each event, in the order of the calls: the idle count so far, a space, the
    // event, then its arguments. Digests are taken over this text, so a change in its wording or
    // spacing changes the recorded values.
    std::string trace;
    uint64_t instructions = 0;  // idle calls
    bool stopped = false;       // by the limit

    // Hides the base class's Run, starts it, and afterwards adds the final state to the trace. A
    // wrong register that no device call has revealed thereby still changes the digest. The views
    // are passed with their lengths and need no terminator.
    void Run(const Bytes& image, std::u16string_view message, std::u16string_view sourceId, int editFlags)
    {
        HSCRIPT_PROCESSOR::Run(image.data(), unsigned(image.size()), message.data(), unsigned(message.size()),
                               sourceId.data(), unsigned(sourceId.size()), editFlags);
        Note("end");
        // Each of the 16 numbers names four registers, one each for bool, number, narrow string
        // and wide string, and all four go on one line.
        for (unsigned n = 0; n < 16; ++n)
            Note("register " + std::to_string(n) + " " + std::to_string(BoolRegister(n)) + " " +
                 std::to_string(NumberRegister(n)) + " " +
                 Narrow(reinterpret_cast<const char*>(StringRegister(n).Buffer), StringRegister(n).Length) + " " +
                 Narrow(WideRegister(n).Buffer, WideRegister(n).Length));
        Note("last command " + Narrow(LastCommand().Buffer, LastCommand().Length) + " mode " +
             std::to_string(CommandWaitMode()) + " awaited " + std::to_string(AwaitedCommands().size()));
    }

    // The count is raised before the test, so a limit of 3 lets three calls pass and the fourth
    // asks for the stop. That fourth call is counted too, and lines noted after it carry the 4.
    void Idle() override
    {
        if (++instructions > m_limit) {
            stopped = true;
            Stop();
        }
    }

    void DisplayBacklightOn() override { Note("DisplayBacklightOn"); }
    void DisplayBacklightOff() override { Note("DisplayBacklightOff"); }
    int BatteryStrength() override { return Answer("BatteryStrength"); }
    void Beep(int f, int d, int v) override { Note("Beep", {f, d, v}); }
    int CharacterHeight(int font) override { return Answer("CharacterHeight", {font}); }
    int CharacterWidth(int font, char16_t c) override { return Answer("CharacterWidth", {font, int(c)}); }
    void ReportCountError(const char* t) override { Note(std::string("count: ") + t); }
    void ReportCheckFailed(const char* t) override { Note(std::string("check: ") + t); }
    void ReportShortData(const char* t) override { Note(std::string("short: ") + t); }
    void FormatDelay(int ms) override { Note("FormatDelay", {ms}); }
    void ReportDelayError(const char* t) override { Note(std::string("delay: ") + t); }
    void ReportSearchFailed(const char* t) override { Note(std::string("search: ") + t); }
    void Delay(int ms) override { Note("Delay", {ms}); }
    void DisplayCursorOff() override { Note("DisplayCursorOff"); }
    void DisplayCursorOnBlink() override { Note("DisplayCursorOnBlink"); }
    void DisplayCursorOnSteady() override { Note("DisplayCursorOnSteady"); }
    int DisplayHeight() override { return Answer("DisplayHeight"); }
    void DisplayLanguage(char* buffer) override
    {
        Note("DisplayLanguage");
        Text(buffer);
    }
    // The menu is noted before anything is drawn from the generator, then a reply text and its
    // length are stored whatever the result is. The result runs from -1 to 3: the subtraction is
    // unsigned, and a 0 wraps round to a value that becomes -1 as an int.
    int DisplayMenu(HDISPLAY_MENU* m, char* result, int* length) override
    {
        std::string items;
        for (int i = 0; i < m->itemCount; ++i)
            items += " [" + Narrow(m->items[i].text, size_t(m->items[i].textLength)) + "|" +
                     Narrow(m->items[i].hotkey, size_t(m->items[i].hotkeyLength)) + "|" +
                     std::to_string(m->items[i].reserved1) + "," + std::to_string(m->items[i].reserved2) + "," +
                     std::to_string(m->items[i].isDefault) + "]";
        Note("DisplayMenu " + Narrow(m->title, size_t(m->titleLength)) + items,
             {m->startX, m->startY, m->reserved1, m->reserved2, m->scrollMode, m->itemCount, m->maximumDisplayLines,
              m->timeout, m->options});
        *length = int(Text(result));
        return Next() % 5 - 1;
    }
    void DisplayOn() override { Note("DisplayOn"); }
    void DisplayOff() override { Note("DisplayOff"); }
    int DisplayWidth() override { return Answer("DisplayWidth"); }
    void IndicatorBad() override { Note("IndicatorBad"); }
    void IndicatorGood() override { Note("IndicatorGood"); }
    void EraseDisplay() override { Note("EraseDisplay"); }
    void EraseLine(int x, int y) override { Note("EraseLine", {x, y}); }
    // About one call in four answers 2, and only then is the last command replaced by "Routine".
    // The command is set before the return, so it is in place when the processor looks at the
    // state.
    int HostCommandState() override
    {
        const int state = Next() % 4 == 0 ? 2 : 1;
        if (state == 2) LastCommand().Copy(u"Routine");
        Note("HostCommandState", {state});
        return state;
    }
    void KeyFlush() override { Note("KeyFlush"); }
    int GetFont() override { return Answer("GetFont"); }
    int GetHost(char* buffer) override
    {
        Note("GetHost");
        return int(Text(buffer));
    }
    int GetTimer0() override { return Answer("GetTimer0"); }
    void IndicatorLight(int c, int t, int n) override { Note("IndicatorLight", {c, t, n}); }
    int InputCharacter(int options, int timeout) override { return Answer("InputCharacter", {options, timeout}); }
    // The incoming value is noted before it is overwritten, which puts what the script passed in
    // on record. The quit keys are taken as 32 bytes, zeros included. A value and a data source
    // are stored even when the result is -1.
    int InputNumber(int options, int* value, int minimum, int maximum, int defaultValue, char* dataSource, int timeout,
                    const uint8_t* quitKeys) override
    {
        Note("InputNumber " + Narrow(reinterpret_cast<const char*>(quitKeys), 32),
             {options, *value, minimum, maximum, defaultValue, timeout});
        *value = int(Next() % 1000);
        Text(dataSource);
        return int(Next() % 4) - 1;
    }
    // Notes the old text first, because the reply then replaces it.
    int InputString(int options, HSTRING* text, int minimum, int maximum, char* dataSource, int timeout,
                    const uint8_t* quitKeys) override
    {
        Note("InputString " + Narrow(reinterpret_cast<const char*>(text->Buffer), text->Length) + " " +
                 Narrow(reinterpret_cast<const char*>(quitKeys), 32),
             {options, minimum, maximum, timeout});
        // Text fills this buffer while the arguments of Copy are being evaluated, so Copy already
        // finds the reply there together with its length.
        char reply[KORVO_NARROW_BUFFER_SIZE] = {};
        text->Copy(reply, Text(reply));
        Text(dataSource);
        return int(Next() % 4) - 1;
    }
    void KeyClick(int on) override { Note("KeyClick", {on}); }
    int KeyHit(int mode) override { return Answer("KeyHit", {mode}); }
    int LastOperation() override { return Answer("LastOperation"); }
    // Any odd answer counts as true, negative ones too: -19 % 2 is -1, which converts to true. The
    // other bool operations built on Answer work the same way.
    bool LoadImage(int image, int x, int y) override { return Answer("LoadImage", {image, x, y}) % 2; }
    void LogError(const char* text) override { Note(std::string("log: ") + text); }
    // The length is read as that of the present command and written as that of the new one. On
    // false, about one call in three, buffer and length keep what they had. The capacity bounds
    // the text that is written.
    bool MenuCommand(char* buffer, int* length, int capacity) override
    {
        Note("MenuCommand " + Narrow(buffer, size_t(*length)), {capacity});
        if (Next() % 3 == 0) return false;
        *length = int(Text(buffer, unsigned(capacity)));
        return true;
    }
    bool MoveDisplayCursorTo(int x, int y) override { return Answer("MoveDisplayCursorTo", {x, y}) % 2; }
    // The result is drawn after the line is noted and is not in the trace itself; it shows only
    // through what the script does next.
    bool OutputString(int mode, int font, int flags, const HSTRING* text) override
    {
        Note("OutputString " + Narrow(reinterpret_cast<const char*>(text->Buffer), text->Length), {mode, font, flags});
        return Next() % 2;
    }
    void PreserveCurrentDisplay() override { Note("PreserveCurrentDisplay"); }
    void Error() override { Note("Error"); }
    // Noted and then passed on to the base class, whose own handling of the end would otherwise be
    // lost to this override.
    void Terminate() override
    {
        Note("Terminate");
        HSCRIPT_PROCESSOR::Terminate();
    }
    void Warning() override { Note("Warning"); }
    int RadioStrength() override { return Answer("RadioStrength"); }
    bool RestorePreservedDisplay() override { return Answer("RestorePreservedDisplay") % 2; }
    void ScannerID(char* buffer) override
    {
        Note("ScannerID");
        Text(buffer);
    }
    bool ScrollDisplay(int lines) override { return Answer("ScrollDisplay", {lines}) % 2; }
    void SetFont(int font) override { Note("SetFont", {font}); }
    // The text is taken by its stored length, but the source id up to its terminator. About one
    // send in four fails, so scripts also go through their failure paths.
    bool SendToHost(HSEND_RECORD* r) override
    {
        Note("SendToHost " + Narrow(r->text, size_t(r->length)) + " from " +
                 Narrow(r->sourceId, std::char_traits<char16_t>::length(r->sourceId)),
             {r->controlFlags, r->delay, r->editBufferControlFlags});
        return Next() % 4 != 0;
    }
    void TemporarilyEnable(int what, int time) override { Note("TemporarilyEnable", {what, time}); }
    int TerminalID() override { return Answer("TerminalID"); }
    // The parameter pointers stay out of the record, since addresses may differ from one run to
    // the next; only their count is noted.
    bool TestRoutine(int routine, int count, void* const*) override
    {
        return Answer("TestRoutine", {routine, count}) % 2;
    }
    void ToggleAuxiliaryPort() override { Note("ToggleAuxiliaryPort"); }
    bool TriggerHit() override { return Answer("TriggerHit") % 2; }
    int TxSuccess() override { return Answer("TxSuccess"); }
    int Workgroup() override { return Answer("Workgroup"); }
    void ResetTimer0() override { Note("ResetTimer0"); }

private:
    // A linear congruential step, with unsigned wrap-around. The upper 16 bits are returned
    // because the low bits of such a generator repeat after short cycles: the lowest merely
    // alternates, which would make every % 2 predictable. From seed 1 the first result is 16838.
    // All answers share this state, so one draw more or less changes all the later ones.
    uint32_t Next()
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return m_seed >> 16;
    }
    // Formats a line such as "12 Beep 440 100 9". Uncounted depends on the count standing first
    // with a single space after it, and on the newline at the end.
    void Note(const std::string& event, std::initializer_list<int> values = {})
    {
        trace += std::to_string(instructions) + " " + event;
        for (int v : values)
            trace += " " + std::to_string(v);
        trace += "\n";
    }
    // Draws a number from -20 to 179 and notes it ahead of the arguments. With seed 1 the first
    // draw, 16838, leaves 38 and so gives 18: KeyHit(1) is then noted as "KeyHit ->18 1". Negative
    // values are included so that scripts meet them as well.
    int Answer(const char* operation, std::initializer_list<int> values = {})
    {
        const int answer = int(Next() % 200) - 20;
        std::string event = operation;
        event += " ->" + std::to_string(answer);
        Note(event, values);
        return answer;
    }
    // A short text into a narrow buffer; its length.
    unsigned Text(char* buffer, unsigned room = KORVO_NARROW_BUFFER_SIZE)
    {
        static const char* const texts[] = {"", "1", "OK", "12-3/4", "Routine", "a longer reply"};
        const std::string text = texts[Next() % 6];
        // A text longer than the room is cut, and the terminator is written only if a place is
        // left for it. With room for 2, "Routine" stores "Ro", returns 2 and leaves no terminator,
        // so callers must go by the length.
        const unsigned n = std::min<unsigned>(unsigned(text.size()), room);
        std::copy(text.begin(), text.begin() + n, buffer);
        if (n < room) buffer[n] = 0;
        return n;
    }

    // The generator's whole state; two processors with the same seed give the same answers for as
    // long as they are asked the same things in the same order.
    uint32_t m_seed;
    // The number of idle calls let through before the run is stopped, not a number of instructions
    // unless the idle interval is 1.
    uint64_t m_limit;
};

// The 64-bit FNV-1a hash: each byte is XORed in first and the product taken modulo 2^64 after it.
// The values are kept in a file between builds, so they need a fixed algorithm, which std::hash
// does not promise to be.
uint64_t Digest(const std::string& text)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The name does more than label a failure: it is the key in the record file and the source of the
// generator's seed. It must be unique, and renaming an input changes the answers its script gets.
struct Input {
    std::string name;
    Bytes image;
    std::u16string message = u"12-3/4 ABC";
    int editFlags = 0;
    uint64_t limit = 20000;
};

// A source that does not compile gives an empty image. Such an input stays in the list and is run
// and recorded like the others.
Bytes CompiledImage(const std::string& source)
{
    const korvo_test::Compiled c = korvo_test::Compile(source);
    if (!c.ok) return {};
    return Bytes(c.image.Buffer, c.image.Buffer + c.image.Length);
}

// Builds the whole list afresh on each call. The position of an input decides which part of
// DecodedRuns takes it, while its record is found by name.
std::vector<Input> Inputs()
{
    std::vector<Input> inputs;
    for (const char* name : {"small.ko", "statements.ko"})
        inputs.push_back(
            {std::string("sample ") + name, CompiledImage(korvo_test::GoldenText(name)), u"12-3/4 ABC", 0, 2000000});
    using namespace statements_test;
    const std::pair<const char*, std::vector<Row>> groups[] = {
        {"conversion", conversion_rows::ConversionRows()},
        {"display", display_rows::DisplayRows()},
        {"edit buffer", editbuffer_rows::EditBufferRows()},
        {"formatting", formatting_rows::FormattingRows()},
        {"host", host_rows::HostRows()},
        {"input", input_rows::InputRows()},
        {"output", output_rows::OutputRows()},
        {"send", send_rows::SendRows()},
        {"signal", signal_rows::SignalRows()},
    };
    // Rows that carry an error text are left out here; the group's name in front keeps rows of the
    // same name in different groups apart.
    for (const auto& [group, rows] : groups)
        for (const Row& row : rows)
            if (row.error.empty())
                inputs.push_back({std::string("row ") + group + " " + row.name, CompiledImage(SourceOf(row))});
    // The processor benchmark's algorithm, with shorter loops.
    inputs.push_back({"loops",
                      CompiledImage("Int i, j, acc\r\nString s * 64\r\nProgram\r\n"
                                    "i = 0\r\nacc = 0\r\n"
                                    "While (i < 300) {\r\n  j = 0\r\n"
                                    "  While (j < 10) { acc = acc + j * 3 - i / 7\r\n j = j + 1 }\r\n"
                                    "  s = s + \"ab\"\r\n  If ((i / 30) * 30 = i) ( s = \"\" )\r\n"
                                    "  i = i + 1\r\n}\r\n"
                                    "OutputString(String(acc))\r\nOutputString(s)\r\nEnd\r\n"),
                      u"", 0, 2000000});
    // The seed is fixed so that each run of the tests draws the same numbers. A draw added to or
    // dropped from the loop changes the images that follow, and with them their digests.
    std::mt19937 rng(20261216);
    for (int i = 0; i < 3000; ++i) {
        const size_t length = 1 + rng() % 200;
        const uint32_t dataSize = rng() % 64;
        std::vector<korvo_asm::Initializer> inits;
        // The initializer is two bytes long, so its offset may be at most dataSize - 2: with a
        // size of 10 the remainder by 9 gives 0 to 8. Sizes 0 and 1 have no room for it and would
        // spoil the divisor.
        if (dataSize >= 2) inits.push_back({uint32_t(rng() % (dataSize - 1)), {uint8_t(rng()), 0}});
        Input in{"random " + std::to_string(i),
                 korvo_asm::Image(korvo_asm::RandomCode(rng, length), dataSize, inits, uint32_t(rng() % length))};
        in.editFlags = int(rng() % 16);
        inputs.push_back(in);
    }
    // A generator of its own, so that changing the number of random images above leaves these
    // programs as they were.
    std::mt19937 programs(20261217);
    for (int i = 0; i < 2000; ++i)
        inputs.push_back({"program " + std::to_string(i), korvo_asm::RandomProgram(programs).Image()});
    // Operands nested around the limit of 512: negations, NOTs, concatenations.
    for (const unsigned levels : {505u, 509u, 510u, 511u, 600u}) {
        korvo_asm::Asm negate, inverse, concatenate;
        negate.hostNumber();
        inverse.hostBool();
        concatenate.host();
        // The operators come before their operands, so each pass opens one more level that the
        // next pass fills. A concatenation also brings its left operand "a" along and leaves only
        // the right one open.
        for (unsigned i = 0; i < levels; ++i) {
            negate.b({OP_UNARY, UN_NEGATE});
            inverse.b({OP_NOT, NOT_BOOL});
            concatenate.b({OP_CONCAT, CAT_WIDE}).w("a");
        }
        // The first operand closes the innermost level. The second, plain statement shows in the
        // record whether the script goes on after the deep operand, and with what value.
        negate.i32(7).hostNumber().i32(8);
        inverse.t().hostBool().f();
        concatenate.w("b").host("c");
        const std::string n = std::to_string(levels);
        inputs.push_back({"nested negations " + n, korvo_asm::Image(negate)});
        inputs.push_back({"nested nots " + n, korvo_asm::Image(inverse)});
        inputs.push_back({"nested concatenations " + n, korvo_asm::Image(concatenate)});
    }
    const std::filesystem::path corpus = std::filesystem::path(ORV_SOURCE_DIR) / "tests/scriptvm/fuzz/corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        files.push_back(entry);
    // The directory iterator promises no order; sorting keeps each file in the same place, and so
    // in the same part, from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // Binary mode keeps the bytes unconverted, and the extra parentheses keep this from being
        // parsed as a function declaration.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        inputs.push_back({"corpus " + file.filename().string(), korvo_asm::FuzzInputImage(bytes.data(), bytes.size())});
    }
    return inputs;
}

struct Recorded {
    std::string trace;
    bool stopped;
};

// The seed comes from the name alone, so one input meets the same device answers at each interval
// and with decoding on or off. Without that the traces could not be compared. A limit of 20000 at
// an interval of 7 becomes 2858 idle calls.
Recorded Record(const Input& in, unsigned idleInterval = 1, bool decoding = true)
{
    // The limit counts idle calls: with a longer interval a run may go on further.
    TracingProcessor p(uint32_t(Digest(in.name)), idleInterval == 1 ? in.limit : in.limit / idleInterval + 1,
                       idleInterval, decoding);
    p.Run(in.image, in.message, u"SRC", in.editFlags);
    return {p.trace, p.stopped};
}

// A record without the instruction counts in front of its lines.
std::string Uncounted(const std::string& trace)
{
    std::string out;
    // Copies from behind the first space up to and including the newline: in "12 Beep 1" the space
    // is at 2 and the newline at 9, so 7 characters are taken.
    for (size_t at = 0; at < trace.size();) {
        const size_t space = trace.find(' ', at), end = trace.find('\n', at);
        out.append(trace, space + 1, end - space);
        at = end + 1;
    }
    return out;
}

const std::string kRecordFile = std::string(ORV_SOURCE_DIR) + "/tests/scriptvm/recorded_runs.txt";

TEST(RecordedRuns, EveryRunAsRecorded)
{
    const std::vector<Input> inputs = Inputs();
    // Recording overwrites the file in the source tree and ends in a skip, which leaves the test
    // at once: nothing is compared in that run.
    if (std::getenv("ORV_RECORD_RUNS")) {
        std::ofstream out(kRecordFile);
        for (const Input& in : inputs) {
            // Sixteen hex digits and the terminator. With the leading zeros the name begins at
            // column 17 of each line, which is where the reading below cuts it.
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)Digest(Record(in).trace));
            out << hex << " " << in.name << "\n";
        }
        GTEST_SKIP() << "recorded " << inputs.size() << " runs into " << kRecordFile;
    }
    std::map<std::string, std::string> recorded;
    std::ifstream file(kRecordFile);
    for (std::string line; std::getline(file, line);)
        if (line.size() > 17) recorded[line.substr(17)] = line.substr(0, 16);
    // Also catches two inputs with one name, as they share a single entry in the map. After adding
    // or removing an input, the file has to be recorded again.
    ASSERT_EQ(recorded.size(), inputs.size()) << "the recorded runs and the inputs differ";
    int differing = 0, spaced = 0;
    for (const Input& in : inputs) {
        char hex[17];
        const Recorded run = Record(in);
        std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)Digest(run.trace));
        // Each difference is counted but only the first five are printed, traces being long. A
        // name that is not in the file yields an empty string here, which equals no digest, and so
        // counts as different.
        if (recorded[in.name] != hex && ++differing <= 5)
            ADD_FAILURE() << in.name << " runs differently; its record now:\n" << run.trace;
        // With the usual idle interval, most instructions run without being
        // counted one by one: a run that its limit did not stop does the same.
        if (run.stopped) continue;
        const Recorded usual = Record(in, HSCRIPT_PROCESSOR::kDefaultIdleInterval);
        if (Uncounted(usual.trace) != Uncounted(run.trace) && ++spaced <= 5)
            ADD_FAILURE() << in.name << " runs differently between idle calls:\n"
                          << usual.trace << "\ninstead of\n"
                          << run.trace;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(spaced, 0);
}

// The decoded executors against the byte interpreter alone, over the same runs:
// registers, device records, log and error texts, and (one idle call per
// instruction) the instruction counts at every point must be the same. Idle
// intervals of a few instructions put the idle calls, and the stops, inside
// loops and statements, where the decoded runs count a whole segment or tree
// at once only when no call falls inside it: the idle counts at every point
// must still be the same. With the usual interval the records are compared
// without the counts. The runs go in parts (every kParts-th input), which a
// busy machine runs side by side, each well within its time-out under the
// sanitizers.
constexpr size_t kParts = 8;
class DecodedRuns : public testing::TestWithParam<size_t> {};
TEST_P(DecodedRuns, MatchTheByteInterpreter)
{
    int differing = 0;
    const std::vector<Input> inputs = Inputs();
    // Part 3 takes inputs 3, 11, 19 and so on, so together the parts cover each input exactly
    // once.
    for (size_t at = GetParam(); at < inputs.size(); at += kParts) {
        const Input& in = inputs[at];
        bool stopped = false;  // by its limit, with one idle call per instruction
        for (const unsigned interval : {1u, 7u}) {
            const Recorded bytes = Record(in, interval, false);
            const Recorded decoded = Record(in, interval, true);
            if (decoded.trace != bytes.trace && ++differing <= 5)
                ADD_FAILURE() << in.name << " runs differently decoded (idle interval " << interval << "):\n"
                              << decoded.trace << "\nthan from its bytes:\n"
                              << bytes.trace;
            // Taken from the interval of 1, where the input's own limit applies unscaled; it
            // decides whether the comparison at the usual interval is made.
            if (interval == 1) stopped = bytes.stopped;
        }
        if (stopped) continue;
        const Recorded usualBytes = Record(in, HSCRIPT_PROCESSOR::kDefaultIdleInterval, false);
        const Recorded usualDecoded = Record(in, HSCRIPT_PROCESSOR::kDefaultIdleInterval, true);
        if (Uncounted(usualDecoded.trace) != Uncounted(usualBytes.trace) && ++differing <= 5)
            ADD_FAILURE() << in.name << " runs differently decoded between idle calls:\n"
                          << usualDecoded.trace << "\nthan from its bytes:\n"
                          << usualBytes.trace;
    }
    EXPECT_EQ(differing, 0);
}
// The end of the range is exclusive: the parts are numbered 0 to kParts - 1, matching the starting
// index in the test.
INSTANTIATE_TEST_SUITE_P(Parts, DecodedRuns, testing::Range(size_t(0), kParts));

// Loops of every shape the flat code takes (each number operation and relation,
// conditions that are operations or trees, statements it runs as trees, blocks
// inside, an error in the body and in the condition, a GoTo out of a block),
// with the idle calls and the stops swept across their passes: each run the
// same as from its bytes, idle counts included.
TEST(RecordedRuns, LoopsRunAsFromTheirBytesWhereverIdleCallsFall)
{
    const std::string head = "Int i, j, a, b, c, n [8]\r\nString s * 16\r\nProgram\r\n";
    // Prints the variables after the loop, so that a wrong result in one of them reaches the trace
    // of a run that gets this far.
    const std::string tail = "OutputString(String(i) + \" \" + String(j) + \" \" + String(a) + \" \" + String(b) + "
                             "\" \" + String(c) + \" \" + String(n[3]) + \" \" + s)\r\nEnd\r\n";
    // The fifth loop divides by zero in its body when i is 6, the sixth in its condition when i is
    // 4.
    const char* const loops[] = {
        "a = 5\r\nWhile (i < 12) {\r\n a = a * 3 + i - b / 2\r\n b = (a & 255) | (i ^ 6)\r\n c = -a + ~b - (-i)\r\n"
        " i = i + 1\r\n}\r\n",
        "i = 9\r\nWhile (i > 0) { i = i - 2 }\r\nWhile (i <= 4) { i = i + 1 }\r\nWhile (i >= 2) { i = i - 1 }\r\n"
        "While (i <> 6) { i = i + 1 }\r\nWhile (j = 0) { j = 7 }\r\nWhile (i < 0) { i = 99 }\r\n",
        "While ((i < 10) AND (j < 30)) { j = j + i\r\n i = i + 1 }\r\n",
        "While (i < 8) { n[i] = i * 2\r\n a = a + n[i]\r\n s = s + \"x\"\r\n i = i + 1 }\r\n",
        "While (i < 10) {\r\n a = a + 100 / (6 - i)\r\n i = i + 1 }\r\n",
        "i = 1\r\nWhile (10 / (4 - i) > 0) { i = i + 1\r\n a = a + i }\r\n",
        "While (i < 6) {\r\n j = 0\r\n While (j < 4) { a = a + j * 3 - i / 7\r\n j = j + 1 }\r\n"
        " If ((i / 2) * 2 = i) ( OutputString(String(a)) ) Else ( b = b + 1 )\r\n i = i + 1\r\n}\r\n",
        "While (i < 9) { i = i + 1\r\n If (i = 5) ( GoTo Out )\r\n a = a + i }\r\nOut: NOP\r\n",
    };
    int differing = 0;
    for (const char* loop : loops) {
        const korvo_test::Compiled c = korvo_test::Compile(head + loop + tail);
        ASSERT_TRUE(c.ok) << loop << "\n" << c.error;
        const Bytes image(c.image.Buffer, c.image.Buffer + c.image.Length);
        for (const unsigned interval : {1u, 2u, 3u, 5u, 7u, 11u, 13u, 29u, 1024u}) {
            // Limits count idle calls, so the same limit stops a run later at a longer interval.
            // The last one is large enough to let the short loops finish.
            for (const uint64_t limit : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 55u, 1000000u}) {
                // Both get seed 1, the same limit and the same interval, so decoding is the only
                // difference between them and the traces can be compared with their counts.
                TracingProcessor bytes(1, limit, interval, false), decoded(1, limit, interval, true);
                bytes.Run(image, u"", u"SRC", 0);
                decoded.Run(image, u"", u"SRC", 0);
                if (decoded.trace != bytes.trace && ++differing <= 5)
                    ADD_FAILURE() << loop << "runs differently decoded (idle interval " << interval << ", stopped at "
                                  << limit << "):\n"
                                  << decoded.trace << "\nthan from its bytes:\n"
                                  << bytes.trace;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
