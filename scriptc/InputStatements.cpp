// InputNumber and InputString. The instruction leaves its results in
// register 0 of the number or string bank; the stores into the variables are
// compiled behind it. Each target is first tried in a scratch copy of the
// program where it stands in the parameter list, then compiled for real from
// a saved cursor once the closing parenthesis is read.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

#include "scriptc/KorvoText.h"

#include <cstdio>
#include <optional>

namespace {

// Options word.
enum : uint16_t {
    INPUT_FROM_HOST = 0x01,
    INPUT_FROM_KEYPAD = 0x02,
    INPUT_FROM_SCANNER = 0x04,
    // The three source bits together: the mask that clears the default sources, and the value that
    // All stands for.
    INPUT_SOURCES = 0x07,
    // Tells a default written in the source from the filler that is emitted when there is none.
    INPUT_DEFAULT_GIVEN = 0x20,
    INPUT_ARROW_KEYS = 0x100,
};

constexpr unsigned kMaxQuitKeys = 256;
// Must fit 16 bits, since the divisor is emitted as the operand of OP_INT16.
constexpr uint16_t kMillisecondsPerSecond = 1000;

struct OptionWord {
    std::u16string_view longWord, shortWord;
    // The clear bits are removed first, then the set bits added. From 0x406, PreserveBuffer gives
    // 0x406 & ~0x600 = 0x006, then 0x206; FlushBuffer gives 0x006.
    uint16_t clear, set;
};
// The options after the quit keys, in the order they may stand; each step
// is one word of its pair or nothing.
struct OptionStep {
    // A step with a single word leaves the second one empty, and the loop in CompileInput skips
    // it.
    OptionWord words[2];
};
// The row order is part of the syntax: each step is tried once, so a word that comes too late is
// not recognized as an option and is left for the parameters behind.
constexpr OptionStep kOptionSteps[] = {
    {{{u"QuitOnNoDecode", u"NDQ", 0, 0x08}, {u"ContinueOnNoDecode", u"NDC", 0x08, 0}}},
    {{{u"CursorOff", u"CURD", 0, 0x10}, {u"CursorOn", u"CURE", 0x10, 0}}},
    {{{u"SilentInput", u"INSL", 0, 0x40}, {}}},
    {{{u"NoBeep", u"INNB", 0, 0x1000}, {}}},
    {{{u"RefreshDisplayAfterInput", u"REFR", 0, 0x80}, {}}},
    {{{u"PreserveBuffer", u"SAV", 0x600, 0x200}, {u"FlushBuffer", u"DMP", 0x600, 0}}},
};

// What sets the two statements apart. CompileInput reads the rest of the grammar the same way for
// both.
struct InputForm {
    std::u16string_view longWord, shortWord;
    uint8_t subOp;
    HSCRIPT_COMPILER::TargetKind target;
    std::u16string_view targetLabel;
    bool arrowKeys;  // the number form only
    bool extended;   // the string form: control flags and intermessage delay
    // Options in force before any word is read. The number form's 0x506 holds keypad and scanner
    // (0x06), arrow keys (0x100) and 0x400, one of the bits that PreserveBuffer and FlushBuffer
    // clear; the string form's 0x406 lacks the arrow keys.
    uint16_t defaultOptions;
    // 64 bits wide so that both INT32_MIN and 0xFFFFFFFF fit; they are cut to 32 bits when
    // emitted.
    int64_t defaultMinimum, defaultMaximum;
    std::u16string_view missingTarget, missingSource, missingDefault, missingDataSource, missingMinimum, missingMaximum,
        extraneousComma, missingParen;
    std::u16string_view targetNote, dataSourceNote;
};

// The quit-key and timeout messages are one text for both forms.
constexpr std::u16string_view kMissingQuitKey = u"Missing quit key value in Input Number statement\r\n";
constexpr const char* kTooManyQuitKeys = "Too many QuitOnKey definitions in Input Number statement (Maximum %u)\r\n";
constexpr std::u16string_view kMissingTimeout = u"Missing timeout value in Input Number statement\r\n";

constexpr InputForm kInputNumber{u"InputNumber",
                                 u"INN",
                                 IN_NUMBER,
                                 HSCRIPT_COMPILER::TargetKind::Number,
                                 u"Number",
                                 true,
                                 false,
                                 0x506,
                                 INT32_MIN,
                                 INT32_MAX,
                                 u"Missing assignment variable in Input Number statement\r\n",
                                 u"Missing input source in Input Number statement\r\n",
                                 u"Missing default value in Input Number statement\r\n",
                                 u"Missing data source in Input Number statement\r\n",
                                 u"Missing minimum value in Input Number statement\r\n",
                                 u"Missing maximum value in Input Number statement\r\n",
                                 u"Extraneous comma after end of argument list in Input Number statement\r\n",
                                 u"Missing right parenthesis at end of Input Number statement\r\n",
                                 u"Integer variable assignment for InputNumber",
                                 u"Data source assignment for InputNumber"};

constexpr InputForm kInputString{u"InputString",
                                 u"INS",
                                 IN_STRING,
                                 HSCRIPT_COMPILER::TargetKind::String,
                                 u"String",
                                 false,
                                 true,
                                 0x406,
                                 0xFFFFFFFF,
                                 0xFFFFFFFF,
                                 u"Missing assignment variable in Input String statement\r\n",
                                 u"Missing input source in Input String statement\r\n",
                                 u"Missing default value in Input String statement\r\n",
                                 u"Missing data source in Input String statement\r\n",
                                 u"Missing minimum length in Input String statement\r\n",
                                 u"Missing maximum length in Input String statement\r\n",
                                 u"Extraneous comma after end of argument list in Input String statement\r\n",
                                 u"Missing right parenthesis at end of Input String statement\r\n",
                                 u"Integer variable assignment for InputString",
                                 u"Data source assignment for InputString"};

// Emits the opcode, sub-operation, default value, quit-key count and keys, options word, minimum,
// maximum and timeout, then the stores. An operand left out of the source gets a filler, so the
// layout does not vary. False means the statement's opening did not match; later errors are
// reported and still return true.
bool CompileInput(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const InputForm& form)
{
    if (!c.MatchSpelling(s, cursor, false, form.longWord, form.shortWord, u"(")) return false;
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    auto word = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        return c.MatchSpelling(s, cursor, false, longWord, shortWord);
    };
    auto label = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        // An empty short spelling is not tried, so a label can have one form only.
        return c.Label(s, cursor, longWord) || (!shortWord.empty() && c.Label(s, cursor, shortWord));
    };
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) c.Report(s, cursor, message);
        return true;
    };
    auto number = [&] { return c.CompileNumericExpression(s, cursor); };
    // A target tried in the scratch program; the cursor where it starts is kept.
    auto scratchTarget = [&](HSCRIPT_COMPILER::TargetKind kind) -> std::optional<HSOURCE_CURSOR> {
        // Copied before the attempt, which moves the cursor past the target. The target's code
        // cannot go into the program yet, because the instruction's own operands are still to be
        // emitted.
        HSOURCE_CURSOR at = cursor;
        if (!c.CompileTargetInScratch(s, cursor, kind)) return std::nullopt;
        return at;
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INPUT);
    // Kept because control flags or a delay, found much later, turn the sub-operation into the
    // extended one.
    const uint32_t subOpAt = s.program.CodeLength();
    c.Emit(s, form.subOp);

    // Every parameter after the target is looked for only while the one
    // before it was followed by a comma.
    c.Label(s, cursor, form.targetLabel);
    const std::optional<HSOURCE_CURSOR> target = scratchTarget(form.target);
    if (!target) return fail(form.missingTarget);
    bool pending = comma();

    uint16_t options = form.defaultOptions;
    if (pending) {
        // The rule for most parameters below: after a label the value must follow, but without one
        // a mismatch is no error and the same text is tried as the next parameter. In
        // InputNumber(n, 5) the 5 is no source, so it becomes the default value.
        const bool labelled = c.Label(s, cursor, u"Source");
        uint16_t sources = 0;
        if (word(u"All", u"AL")) {
            sources = INPUT_SOURCES;
        } else {
            for (;;) {
                if (word(u"Keypad", u"KPD"))
                    sources |= INPUT_FROM_KEYPAD;
                else if (word(u"Scanner", u"SCAN"))
                    sources |= INPUT_FROM_SCANNER;
                else if (word(u"Host", {}))
                    sources |= INPUT_FROM_HOST;
                else if (sources)
                    return fail(form.missingSource);  // after a "+"
                else
                    break;
                if (!c.Keyword(s, cursor, u"+")) break;
            }
        }
        if (sources) {
            // Named sources replace the default ones instead of adding to them: Keypad + Host is
            // 0x02 | 0x01 = 0x03, which turns 0x506 into 0x503.
            options = uint16_t((options & ~INPUT_SOURCES) | sources);
            pending = comma();
        } else if (labelled) {
            return fail(form.missingSource);
        }
    }

    bool defaultGiven = false;
    if (pending) {
        const bool labelled = label(u"DefaultValue", u"DEF");
        if (form.target == HSCRIPT_COMPILER::TargetKind::Number ? number() : c.CompileStringExpression(s, cursor)) {
            defaultGiven = true;
            options |= INPUT_DEFAULT_GIVEN;
            pending = comma();
        } else if (labelled) {
            return fail(form.missingDefault);
        }
    }
    if (s.failed) return true;
    // The operand has to be there even without a default, so a 0 or an empty string takes its
    // place; INPUT_DEFAULT_GIVEN stays clear.
    if (!defaultGiven) {
        if (form.target == HSCRIPT_COMPILER::TargetKind::Number) {
            c.EmitInt8(s, 0);
        } else {
            c.MarkLine(s, cursor);
            c.Emit(s, OP_EMPTY_WIDE);
        }
    }

    if (form.arrowKeys && pending) {
        if (word(u"UseArrowKeys", u"AKY")) {
            options |= INPUT_ARROW_KEYS;
            pending = comma();
        } else if (word(u"IgnoreArrowKeys", u"AKN")) {
            options &= uint16_t(~INPUT_ARROW_KEYS);
            pending = comma();
        }
    }

    // The count stands in front of the keys but is known only after them, so a zero holds its
    // place until the loop is done.
    c.Emit(s, OP_INT16);
    const uint32_t quitCountAt = s.program.CodeLength();
    s.program.Code().AppendShort(0, 2);
    unsigned quitKeys = 0;
    while (pending) {
        const bool labelled = label(u"QuitOnKey", u"QKY");
        // Takes numbers for as long as they come, so a bare number meant as the minimum would be
        // read as a quit key here. It needs its label, or an option word or data source in front
        // of it.
        if (!number()) {
            if (labelled) return fail(kMissingQuitKey);
            // The comma stays pending, so the text that was no number is tried against the option
            // words.
            break;
        }
        if (s.failed) return true;
        // Checked after the key has been compiled: 256 keys pass, and the 257th is the one that is
        // refused.
        if (quitKeys == kMaxQuitKeys) {
            char text[96];
            std::snprintf(text, sizeof text, kTooManyQuitKeys, kMaxQuitKeys);
            return fail(korvo::FromAscii(text));
        }
        ++quitKeys;
        pending = comma();
    }
    if (s.failed) return true;
    s.program.Code().WriteShortAt(int(quitCountAt), uint16_t(quitKeys), 2);

    for (const OptionStep& step : kOptionSteps) {
        if (!pending) break;
        for (const OptionWord& option : step.words) {
            // The test for an empty word must come first, so that the unused half of a step is
            // never matched against the source.
            if (option.longWord.empty() || !word(option.longWord, option.shortWord)) continue;
            options = uint16_t((options & ~option.clear) | option.set);
            pending = comma();
            break;
        }
    }
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT16);
    // The word is emitted only here because sources, default, arrow keys and options each changed
    // it. It is final now: no parameter from here on has a bit in it.
    s.program.Code().AppendShort(options, 2);

    std::optional<HSOURCE_CURSOR> dataSource;
    if (pending) {
        const bool labelled = c.Label(s, cursor, u"DataSource");
        // Checked here, but its store comes behind the instruction, so this parameter adds no
        // operand.
        dataSource = scratchTarget(HSCRIPT_COMPILER::TargetKind::String);
        if (dataSource)
            pending = comma();
        else if (labelled)
            return fail(form.missingDataSource);
    }
    if (s.failed) return true;

    struct Limit {
        std::u16string_view longLabel, shortLabel, missing;
        int64_t defaultValue;
    };
    const Limit limits[] = {{u"Minimum", u"MIN", form.missingMinimum, form.defaultMinimum},
                            {u"Maximum", u"MAX", form.missingMaximum, form.defaultMaximum}};
    for (const Limit& limit : limits) {
        bool given = false;
        if (pending) {
            const bool labelled = label(limit.longLabel, limit.shortLabel);
            if (number()) {
                given = true;
                pending = comma();
            } else if (labelled) {
                return fail(limit.missing);
            }
        }
        if (s.failed) return true;
        // The cast through uint32_t keeps the bit pattern: 0xFFFFFFFF, the default of both string
        // limits, is emitted as -1, and INT32_MIN stays what it is.
        if (!given) c.EmitInt32(s, int32_t(uint32_t(limit.defaultValue)));
    }
    bool timeoutGiven = false;
    if (pending) {
        const bool labelled = label(u"Timeout", u"TMOUT");
        if (number()) {
            timeoutGiven = true;
            pending = comma();
        } else if (labelled) {
            return fail(kMissingTimeout);
        }
    }
    if (s.failed) return true;
    if (!timeoutGiven) c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);

    std::optional<HSOURCE_CURSOR> controlFlags, delay;
    // InputNumber skips this part, so a parameter after its timeout ends in the extraneous comma
    // message.
    if (form.extended) {
        if (pending) {
            const bool labelled = label(u"ControlFlags", u"FLG");
            controlFlags = scratchTarget(HSCRIPT_COMPILER::TargetKind::Number);
            if (controlFlags)
                pending = comma();
            else if (labelled)
                return fail(u"Missing control flags value in InputString statement\r\n");
        }
        if (pending && !s.failed) {
            const bool labelled = label(u"IntermessageDelay", u"DLY");
            delay = scratchTarget(HSCRIPT_COMPILER::TargetKind::Number);
            if (delay)
                pending = comma();
            else if (labelled)
                return fail(u"Missing intermessage delay value in InputString statement\r\n");
        }
        // One of the two is enough to choose the extended form; the other then gets a no-op in
        // place of its store.
        if (controlFlags || delay) s.program.Code().Buffer[subOpAt] = IN_STRING_EX;
    }
    if (s.failed) return true;
    // A comma still pending here was followed by something that no parameter accepted, as in
    // InputNumber(n, ).
    if (pending) return fail(form.extraneousComma);
    if (!c.Keyword(s, cursor, u")")) return fail(form.missingParen);

    // The stores behind the instruction, compiled again from where their
    // targets stand.
    auto store = [&](const std::optional<HSOURCE_CURSOR>& at, HSCRIPT_COMPILER::TargetKind kind,
                     uint32_t* valueAt = nullptr) {
        if (!at) {
            // An absent target still fills its place, so the stores keep their order: target, data
            // source, then control flags and delay in the extended form.
            c.Emit(s, OP_NOP);
            return;
        }
        // A copy, because the main cursor already stands behind the closing parenthesis and must
        // stay there.
        HSOURCE_CURSOR again = *at;
        if (kind == HSCRIPT_COMPILER::TargetKind::Number)
            c.CompileNumberTarget(s, again, valueAt);
        else
            c.CompileStringTarget(s, again);
    };
    s.lineMap.AddNote(form.targetNote, s.program.CodeLength(), cursor.line);
    store(target, form.target);
    s.lineMap.AddNote(form.dataSourceNote, s.program.CodeLength(), cursor.line);
    store(dataSource, HSCRIPT_COMPILER::TargetKind::String);
    // Reads back the byte patched above, so that the extra stores follow exactly when the extended
    // instruction was chosen.
    if (s.program.Code().Buffer[subOpAt] == IN_STRING_EX) {
        store(controlFlags, HSCRIPT_COMPILER::TargetKind::Number);
        // The delay arrives in milliseconds and is stored in seconds.
        uint32_t valueAt = 0;
        store(delay, HSCRIPT_COMPILER::TargetKind::Number, &valueAt);
        if (delay && !s.failed) {
            // Operators stand in front of their operands, so the division goes in before the value
            // and the divisor is appended behind it: value becomes DIV value 1000, and 2000 is
            // stored as 2. This relies on the value being the last thing the store emits. Without
            // a delay valueAt is still 0, and the insertion would land at the very start of the
            // program.
            c.InsertBefore(s, valueAt, OP_ARITH, ARITH_DIV);
            c.Emit(s, OP_INT16);
            s.program.Code().AppendShort(kMillisecondsPerSecond, 2);
        }
    }
    c.MarkLine(s, cursor);
    return true;
}

}  // namespace

// InputNumber | INN ( [Number =] number-target {, parameter} )
static bool CompileInputNumber(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileInput(c, s, cursor, kInputNumber);
}

// InputString | INS ( [String =] string-target {, parameter} )
static bool CompileInputString(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileInput(c, s, cursor, kInputString);
}

// The span refers to a static array and stays usable after the call. Both statements also have a
// figure under number, so they can stand inside a numeric expression as well as alone.
std::span<const HROUTINE_ENTRY> InputRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"InputNumber", CompileInputNumber, {.statement = 680, .boolean = 310, .number = 180}},
        {"InputString", CompileInputString, {.statement = 690, .number = 170}},
    };
    // clang-format on
    return routines;
}
