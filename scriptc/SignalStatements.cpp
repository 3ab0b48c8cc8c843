// Signals (beeper, indicator light, warning, error, terminate: opcode 19), key
// and trigger input (opcode 20) and the timer (opcode 16).
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// Keywords with fixed bytes, each row its own production: long spelling | short spelling.
constexpr HFIXED_KEYWORD kIndicatorGood{u"IndicatorGood", u"IGS", true, {OP_SIGNAL, SIG_INDICATOR, 0}};
constexpr HFIXED_KEYWORD kIndicatorBad{u"IndicatorBad", u"IBS", true, {OP_SIGNAL, SIG_INDICATOR, 1}};
// Sub-operation 3 carries no operands: the processor answers it with a light call whose three
// arguments are zero.
constexpr HFIXED_KEYWORD kIndicatorLightOff{u"IndicatorLightOff", u"ILD", false, {OP_SIGNAL, SIG_INDICATOR, 3}};
constexpr HFIXED_KEYWORD kWarning{u"Warning", {}, true, {OP_SIGNAL, SIG_WARNING}};
constexpr HFIXED_KEYWORD kError{u"Error", {}, true, {OP_SIGNAL, SIG_ERROR}};
constexpr HFIXED_KEYWORD kTerminate{u"Terminate", {}, true, {OP_SIGNAL, SIG_TERMINATE}};
constexpr HFIXED_KEYWORD kTriggerHit{u"TriggerHit", u"TRG", false, {OP_INPUT, IN_TRIGGER_HIT}};
// This is the KeyHit instruction with its operand built in: OP_INT8 3 stands where KeyHit would
// compile its mode argument. Mode 3 has no word in kKeyReleaseModes.
constexpr HFIXED_KEYWORD kKeyLook{u"KeyLook", u"KLK", false, {OP_INPUT, IN_KEY_HIT, OP_INT8, 3}};
// The third byte here and in the next two rows is a second sub-operation. The processor's Input
// reads it after IN_KEY_CONFIG, so 0, 1 and 2 must keep matching its inner switch.
constexpr HFIXED_KEYWORD kKeyClickOff{u"KeyClickOff", u"KCD", false, {OP_INPUT, IN_KEY_CONFIG, 0}};
constexpr HFIXED_KEYWORD kKeyClickOn{u"KeyClickOn", u"KCE", false, {OP_INPUT, IN_KEY_CONFIG, 1}};
constexpr HFIXED_KEYWORD kKeyFlush{u"KeyFlush", u"KFL", false, {OP_INPUT, IN_KEY_CONFIG, 2}};
constexpr HFIXED_KEYWORD kResetTimer0{u"ResetTimer0", {}, false, {OP_TIMER, TIMER_RESET}};
constexpr HFIXED_KEYWORD kGetTimer0{u"GetTimer0", {}, false, {OP_TIMER, TIMER_GET}};

// CompileArgument tries a numeric expression before these words, so a colour given as 2 and one
// given as GREEN or GRN both reach the device as 2.
constexpr HNAMED_VALUE kColours[] = {{u"RED", {}, 1}, {u"GREEN", u"GRN", 2}, {u"YELLOW", u"YEL", 3}};

// Key release modes of KeyHit.
constexpr HNAMED_VALUE kKeyReleaseModes[] = {
    {u"DoNotWaitForKeyRelease", u"KRNW", 0},
    {u"WaitForKeyRelease", u"KRW", 1},
    {u"ForceKeyRelease", u"KRF", 2},
};
// Must stay equal to the ForceKeyRelease row above: KeyHit emits it when the script names no mode,
// and the written word has to give the same code.
constexpr int8_t kForceKeyRelease = 2;

// Beep | BEP ( [Frequency =] int-expr , [Duration =] int-expr , [Volume =] int-expr )
constexpr HCALL_FORM kBeep{u"Beep",
                           u"BEP",
                           u"(",
                           false,
                           {OP_SIGNAL, SIG_BEEP},
                           {{HARGUMENT_KIND::Int, u"Frequency", u"Missing frequency in Beep statement\r\n",
                             u"Missing comma after frequency in Beep statement\r\n"},
                            {HARGUMENT_KIND::Int, u"Duration", u"Missing duration in Beep statement\r\n",
                             u"Missing comma after duration in Beep statement\r\n"},
                            {HARGUMENT_KIND::Int, u"Volume", u"Missing volume in Beep statement\r\n"}},
                           u"Missing right parenthesis at end of Beep statement\r\n"};

// IndicatorLightOn | ILE ( int-expr | colour , [OnCycleTime =] int-expr , [NumberOfCycles =] int-expr )
constexpr HCALL_FORM kIndicatorLightOn{
    u"IndicatorLightOn",
    u"ILE",
    u"(",
    false,
    {OP_SIGNAL, SIG_INDICATOR, 2},
    {{HARGUMENT_KIND::IntOrName,
      {},
      u"Missing color in Indicator Light On statement\r\n",
      u"Missing comma after color in IndicatorLightOn statement\r\n",
      kColours},
     {HARGUMENT_KIND::Int, u"OnCycleTime", u"Missing on cycle time in IndicatorLightOn statement\r\n",
      u"Missing comma after on cycle time in IndicatorLightOn statement\r\n"},
     {HARGUMENT_KIND::Int, u"NumberOfCycles", u"Missing number of cycles in IndicatorLightOn statement\r\n"}},
    u"Missing right parenthesis at end of IndicatorLightOn statement\r\n"};

// Wait ( int-expr )
constexpr HCALL_FORM kWait{u"Wait",
                           {},
                           u"(",
                           false,
                           {OP_TIMER, TIMER_WAIT},
                           {{HARGUMENT_KIND::Int, {}, u"Missing number command in Wait statement\r\n"}},
                           u"Missing right parenthesis at end of Wait statement\r\n"};

// Options word of GetKey and WaitForKey.
enum : uint16_t { KEY_KEEP_BUFFER = 0x200, KEY_WAIT_FOR_CHARACTER = 0x800 };

// GetKey and WaitForKey differ in their defaults, in what the buffer words
// set, in the wait option and in the statement name of their messages.
struct KeyInputForm {
    std::u16string_view longWord, shortWord;
    // defaultOptions holds when no buffer word is given. A buffer word replaces the whole options
    // word by flushOptions or preserveOptions instead of setting one bit, so each of the two must
    // also carry whatever bits the statement needs regardless.
    uint16_t defaultOptions, flushOptions, preserveOptions;
    // True when the words WaitForCharacter and DoNotWaitForCharacter are accepted; they change
    // only the 0x800 bit.
    bool waitOption;
    std::u16string_view missingTimeout, extraneousComma, missingParen;
};

// GetKey keeps the buffer unless told to flush it, and waits only on request: the default is
// 0x200, FlushBuffer gives 0, and WaitForCharacter alone gives 0x200 | 0x800 = 0xA00.
constexpr KeyInputForm kGetKey{u"GetKey",
                               u"GETKY",
                               KEY_KEEP_BUFFER,
                               0,
                               KEY_KEEP_BUFFER,
                               true,
                               u"Missing timeout value in GetKey statement\r\n",
                               u"Extraneous comma after end of argument list in GetKey statement\r\n",
                               u"Missing right parenthesis at end of GetKey statement\r\n"};

// The wait bit is in all three option words, because this statement has no word to switch it. The
// default equals the flush case, 0x800, and PreserveBuffer gives 0xA00.
constexpr KeyInputForm kWaitForKey{u"WaitForKey",
                                   u"WAITKY",
                                   KEY_WAIT_FOR_CHARACTER,
                                   KEY_WAIT_FOR_CHARACTER,
                                   KEY_WAIT_FOR_CHARACTER | KEY_KEEP_BUFFER,
                                   false,
                                   u"Missing timeout value in WaitForKey statement\r\n",
                                   u"Extraneous comma after end of argument list in WaitForKey statement\r\n",
                                   u"Missing right parenthesis at end of WaitForKey statement\r\n"};

}  // namespace

// Returns false only when the keyword does not match, before anything is emitted. After that it
// returns true even on an error, which is carried by s.failed and the report. The code is
// IN_GET_KEY followed by two number operands, options and then timeout, in the order the processor
// decodes them.
static bool CompileKeyInput(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const KeyInputForm& form)
{
    // The keyword needs a delimiter after it; the option words matched through the lambda below do
    // not.
    if (!c.MatchSpelling(s, cursor, true, form.longWord, form.shortWord)) return false;
    auto word = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        return c.MatchSpelling(s, cursor, false, longWord, shortWord);
    };
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INPUT, IN_GET_KEY);
    // The parentheses are optional, but the instruction still needs both operands, so the default
    // options and the default timeout constant are written here.
    if (!c.Keyword(s, cursor, u"(")) {
        c.MarkLine(s, cursor);
        c.Emit(s, OP_INT16);
        s.program.Code().AppendShort(form.defaultOptions, 2);
        c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        c.MarkLine(s, cursor);
        return true;
    }
    uint16_t options = form.defaultOptions;
    // pending means that a comma has been read and nothing has followed it yet. It decides whether
    // a further argument may come and, at the end, whether a comma was left over.
    bool optionGiven = false, pending = false;
    bool waitAllowed = form.waitOption;
    if (word(u"FlushBuffer", u"DMP")) {
        options = form.flushOptions;
        optionGiven = true;
        pending = comma();
        // A wait word may follow a buffer word only across a comma. After "FlushBuffer" with no
        // comma the wait words are not tried, and what follows is left for the closing parenthesis
        // check to report.
        waitAllowed = waitAllowed && pending;
    } else if (word(u"PreserveBuffer", u"SAV")) {
        options = form.preserveOptions;
        optionGiven = true;
        pending = comma();
        waitAllowed = waitAllowed && pending;
    }
    if (waitAllowed) {
        if (word(u"WaitForCharacter", u"WAITY")) {
            // Added to what the buffer word chose: FlushBuffer, WaitForCharacter gives 0 | 0x800 =
            // 0x800, while PreserveBuffer in its place gives 0xA00.
            options |= KEY_WAIT_FOR_CHARACTER;
            optionGiven = true;
            pending = comma();
        } else if (word(u"DoNotWaitForCharacter", u"WAITN")) {
            // The complement is computed as int, so the cast brings it back to 16 bits before the
            // bit is cleared.
            options &= uint16_t(~KEY_WAIT_FOR_CHARACTER);
            optionGiven = true;
            pending = comma();
        }
    }
    // The options must be written before the timeout is parsed, because the timeout expression
    // emits its own code as it is compiled and has to land behind them.
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT16);
    s.program.Code().AppendShort(options, 2);

    bool timeoutGiven = false;
    // A timeout can come first in the list or after a comma. Following an option word without a
    // comma it is not looked for.
    if (!optionGiven || pending) {
        // The timeout's label in either spelling, as elsewhere in the language.
        const bool labelled = c.Label(s, cursor, u"Timeout") || c.Label(s, cursor, u"TMOUT");
        // An absent expression is no error unless a label stood before it: empty parentheses, or a
        // list that ends with its options, get the default timeout below.
        if (c.CompileNumericExpression(s, cursor)) {
            timeoutGiven = true;
            // The timeout is the last argument, so a comma after it leaves pending set and leads
            // to the extraneous comma report.
            pending = comma();
        } else if (labelled) {
            // The label promised a value. If the expression has already failed with an error of
            // its own, that error is kept.
            if (!s.failed) c.Report(s, cursor, form.missingTimeout);
            return true;
        }
    }
    if (s.failed) return true;
    if (!timeoutGiven) {
        c.MarkLine(s, cursor);
        c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
    }
    // Reached with a comma after the timeout, or after the last option with no timeout behind it,
    // as in GetKey(FlushBuffer,).
    if (pending) {
        c.Report(s, cursor, form.extraneousComma);
        return true;
    }
    c.CloseParenthesis(s, cursor, form.missingParen);
    return true;
}

// GetKey | GETKY [( [FlushBuffer | PreserveBuffer ,] [WaitForCharacter | DoNotWaitForCharacter ,] [timeout] )]
static bool CompileGetKey(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileKeyInput(c, s, cursor, kGetKey);
}

// WaitForKey | WAITKY [( [FlushBuffer | PreserveBuffer ,] [[Timeout =] int-expr] )]
static bool CompileWaitForKey(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileKeyInput(c, s, cursor, kWaitForKey);
}

// KeyHit | KHT [( [int-expr | release-mode] )]
static bool CompileKeyHit(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSpelling(s, cursor, false, u"KeyHit", u"KHT")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INPUT, IN_KEY_HIT);
    // Without parentheses the mode operand is still required by the instruction, so the default is
    // emitted in its place.
    if (!c.Keyword(s, cursor, u"(")) {
        c.EmitInt8(s, kForceKeyRelease);
        return true;
    }
    // An empty mode is the same as ForceKeyRelease.
    const HARGUMENT mode{HARGUMENT_KIND::IntOrName, {}, {}, {}, kKeyReleaseModes};
    // CompileArgument emits nothing when it finds neither a number nor a mode word, so the operand
    // is supplied here, except after an error. KeyHit() and KeyHit therefore compile to the same
    // bytes.
    if (!c.CompileArgument(s, cursor, mode) && !s.failed) c.EmitInt8(s, kForceKeyRelease);
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of KeyHit statement\r\n");
    return true;
}

// Each row ties a name to its compile function and to one number, set as statement, boolean or
// number. That choice follows what the processor leaves behind: TriggerHit sets ctx.boolean, while
// GetTimer0, GetKey and KeyHit set ctx.number. The array is static, so the returned span stays
// valid after the call.
std::span<const HROUTINE_ENTRY> SignalRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"IndicatorGood", CompileFixed<kIndicatorGood>, {.statement = 820}},
        {"IndicatorBad", CompileFixed<kIndicatorBad>, {.statement = 830}},
        {"IndicatorLightOff", CompileFixed<kIndicatorLightOff>, {.statement = 850}},
        {"Warning", CompileFixed<kWarning>, {.statement = 100}},
        {"Error", CompileFixed<kError>, {.statement = 110}},
        {"Terminate", CompileFixed<kTerminate>, {.statement = 120}},
        {"TriggerHit", CompileFixed<kTriggerHit>, {.boolean = 270}},
        {"KeyLook", CompileFixed<kKeyLook>, {.number = 300}},
        {"KeyClickOff", CompileFixed<kKeyClickOff>, {.statement = 770}},
        {"KeyClickOn", CompileFixed<kKeyClickOn>, {.statement = 780}},
        {"KeyFlush", CompileFixed<kKeyFlush>, {.statement = 860}},
        {"ResetTimer0", CompileFixed<kResetTimer0>, {.statement = 510}},
        {"GetTimer0", CompileFixed<kGetTimer0>, {.number = 160}},
        {"Beep", CompileCall<kBeep>, {.statement = 580}},
        {"IndicatorLightOn", CompileCall<kIndicatorLightOn>, {.statement = 840}},
        {"Wait", CompileCall<kWait>, {.statement = 130}},
        {"GetKey", CompileGetKey, {.number = 190}},
        {"WaitForKey", CompileWaitForKey, {.number = 200}},
        {"KeyHit", CompileKeyHit, {.number = 250}},
    };
    // clang-format on
    return routines;
}
