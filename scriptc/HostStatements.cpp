// Host commands (waits for commands from the host), the device's test
// routines, menu commands, the host data buffer, and device queries.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

#include "scriptc/KorvoText.h"

#include <cstdio>

namespace {

// Keywords with fixed bytes, each row its own production: long spelling | short spelling.
constexpr HFIXED_KEYWORD kDisplayLanguage{u"DisplayLanguage", u"DSPLNG", false, {OP_OS_CONFIG, OS_LANGUAGE}};
// Each of these rows is a template argument of CompileFixed in HostRoutines, so it has to stay a
// compile-time constant.
constexpr HFIXED_KEYWORD kInterpreterVersion{u"InterpreterVersion", u"VERIN", false, {OP_OS_CONFIG, OS_VERSION}};
constexpr HFIXED_KEYWORD kScannerID{u"ScannerID", u"SCNID", false, {OP_OS_CONFIG, OS_SCANNER_ID}};
constexpr HFIXED_KEYWORD kWorkgroup{u"Workgroup", u"GRP", false, {OP_OS_CONFIG, OS_WORKGROUP}};
constexpr HFIXED_KEYWORD kTerminalID{u"TerminalID", u"TID", false, {OP_OS_CONFIG, OS_TERMINAL_ID}};
constexpr HFIXED_KEYWORD kLastOperation{u"LastOperation", {}, false, {OP_OS_STATUS, OS_LAST_OPERATION}};
constexpr HFIXED_KEYWORD kRadioStrength{u"RadioStrength", u"RADSIG", false, {OP_COMM, COMM_RADIO_STRENGTH}};
constexpr HFIXED_KEYWORD kTxSuccess{u"TxSuccess", u"RADTXS", false, {OP_COMM, COMM_TX_SUCCESS}};
constexpr HFIXED_KEYWORD kBatteryStrength{u"BatteryStrength", u"BATLEV", false, {OP_POWER, PWR_BATTERY}};

// MenuCommand | MNU ( string-expr )
constexpr HCALL_FORM kMenuCommand{u"MenuCommand",
                                  u"MNU",
                                  u"(",
                                  false,
                                  {OP_OS_CONFIG, OS_MENU_COMMAND},
                                  {{HARGUMENT_KIND::String, {}, u"Missing string in Menu Command statement\r\n"}},
                                  u"Missing right parenthesis at end of Menu Command statement\r\n"};

// Host = string-expr
constexpr HCALL_FORM kSetHost{u"Host",
                              {},
                              u"=",
                              false,
                              {OP_SET_HOST},
                              {{HARGUMENT_KIND::String, {}, u"Missing string command in Set Host statement\r\n"}},
                              {}};

// Host routine modes of the command waits.
enum : uint8_t { HOST_ROUTINES_LISTED = 0, HOST_ROUTINES_HOST = 1, HOST_ROUTINES_ANY = 2 };

// The three command waits differ in their sub-operation and in the
// statement name their messages carry.
struct CommandWaitForm {
    std::u16string_view keyword;
    // Second byte of the instruction, behind OP_HOST_WAIT. The operands after it have the same
    // layout for the three waits, so this byte is what tells them apart in the code.
    uint8_t subOp;
    // missingName is for an item that is neither HOST nor a text, missingNames for a list that
    // held HOST but no text, and missingParameter for an unknown word after the opening
    // parenthesis.
    std::u16string_view missingName, missingComma, missingNames, missingParameter, missingParen;
};

constexpr CommandWaitForm kWaitForCommand{u"WaitForCommand",
                                          HOST_WAIT_COMMAND,
                                          u"Missing routine name in WaitForCommand statement\r\n",
                                          u"Missing comma between routine names in WaitForCommand statement\r\n",
                                          u"Missing routine names in WaitForCommand statement\r\n",
                                          u"Missing parameter in WaitForCommand statement\r\n",
                                          u"Missing right parenthesis at end of WaitForCommand statement\r\n"};

constexpr CommandWaitForm kWaitForMultipleCommands{
    u"WaitForMultipleCommands",
    HOST_WAIT_MULTIPLE,
    u"Missing routine name in WaitForMultipleCommands statement\r\n",
    u"Missing comma between routine names in WaitForMultipleCommands statement\r\n",
    u"Missing routine names in WaitForMultipleCommands statement\r\n",
    u"Missing parameter in WaitForMultipleCommands statement\r\n",
    u"Missing right parenthesis at end of WaitForMultipleCommands statement\r\n"};

constexpr CommandWaitForm kCheckForCommand{u"CheckForCommand",
                                           HOST_CHECK_COMMAND,
                                           u"Missing routine name in CheckForCommand statement\r\n",
                                           u"Missing comma between routine names in CheckForCommand statement\r\n",
                                           u"Missing routine names in CheckForCommand statement\r\n",
                                           u"Missing parameter in CheckForCommand statement\r\n",
                                           u"Missing right parenthesis at end of CheckForCommand statement\r\n"};

// Emits the wait with a zero mode and a zero count, compiles the routine-name texts behind them,
// and fills both in at the end. False means the keyword was not there; once it has matched, errors
// are reported through the state and the result is still true.
bool CompileCommandWait(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const CommandWaitForm& form)
{
    if (!c.DelimitedKeyword(s, cursor, form.keyword)) return false;
    auto keyword = [&](std::u16string_view word) { return c.Keyword(s, cursor, word); };
    auto fail = [&](std::u16string_view message) {
        // Reports only while nothing has failed yet, so an error from inside an expression is not
        // followed by a second message about its consequence.
        if (!s.failed) c.Report(s, cursor, message);
        return true;
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_HOST_WAIT, form.subOp);
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT8);
    // Mode and count stand in front of the name texts but are known only after them. Their places
    // are kept as offsets, which stay right when the code buffer grows.
    const uint32_t modeAt = s.program.CodeLength();
    c.Emit(s, 0);
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT32);
    const uint32_t countAt = s.program.CodeLength();
    s.program.Code().AppendLong(0, 4);

    // These values hold for a bare keyword without parentheses: mode 1 and count 0.
    uint8_t mode = HOST_ROUTINES_HOST;
    uint32_t count = 0;
    if (keyword(u"(")) {
        // The result is not looked at, because the label may be left out.
        c.Label(s, cursor, u"HostRoutines");
        if (keyword(u"NONE")) {
            // NONE has no mode of its own: it is the listed mode with a count of 0, a list that
            // names nothing.
            mode = HOST_ROUTINES_LISTED;
        } else if (keyword(u"ANY")) {
            mode = HOST_ROUTINES_ANY;
        } else if (keyword(u"HOST")) {
            mode = HOST_ROUTINES_HOST;
        } else if (keyword(u"(")) {
            // Items are HOST or texts naming routines; the texts follow the count.
            mode = HOST_ROUTINES_LISTED;
            for (;;) {
                if (keyword(u"HOST")) {
                    // HOST may stand anywhere in the list and sets the mode for the whole
                    // statement without being counted. The list ("A", HOST, "B") ends with mode 1
                    // and count 2, and the code of the two texts follows the count.
                    mode = HOST_ROUTINES_HOST;
                } else if (c.CompileStringExpression(s, cursor)) {
                    ++count;
                } else {
                    return fail(form.missingName);
                }
                if (keyword(u")")) break;
                if (!keyword(u",")) return fail(form.missingComma);
            }
            // A failed item ends the statement here, before the count is judged or more of the
            // source is read.
            if (s.failed) return true;
            // A list that names no routine says no more than HOST alone.
            if (count == 0) return fail(form.missingNames);
        } else {
            return fail(form.missingParameter);
        }
        // An inner list has already taken its own closing parenthesis, so this one belongs to the
        // statement. A list therefore needs two pairs, as in WaitForCommand(("A", "B")).
        if (!keyword(u")")) return fail(form.missingParen);
        c.MarkLine(s, cursor);
    }
    if (s.failed) return true;
    // Reached only without an error; a failed statement keeps its zeros. The offsets still fit
    // because everything since has been appended behind them.
    s.program.Code().Buffer[modeAt] = mode;
    s.program.Code().WriteLongAt(int(countAt), count, 4);
    return true;
}

// TestRoutine parameter kinds: the word emits nothing, its operand is the
// parameter instruction.
enum class ParameterOperand { BoolValue, BoolTarget, IntValue, IntTarget, StringValue, StringTarget };

struct TestParameterKind {
    std::u16string_view word;
    ParameterOperand operand;
    // Narrow text because snprintf fills in the number; FormatNumbered widens the result. Each
    // format must take exactly one int.
    const char* missing;  // format with the parameter's number
};

// The Get rows compile an expression that yields a value, the Set rows a variable that can be
// stored into. A new row needs an operand that the switch in CompileTestRoutine handles, or its
// parameter is reported as missing.
constexpr TestParameterKind kTestParameterKinds[] = {
    {u"GetBool", ParameterOperand::BoolValue, "Missing boolean value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetBool", ParameterOperand::BoolTarget, "Missing boolean variable (parameter #%d) in TestRoutine statement\r\n"},
    {u"GetInt", ParameterOperand::IntValue, "Missing numeric value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetInt", ParameterOperand::IntTarget, "Missing integer variable (parameter #%d) in TestRoutine statement\r\n"},
    {u"GetString", ParameterOperand::StringValue, "Missing string value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetString", ParameterOperand::StringTarget,
     "Missing string variable (parameter #%d) in TestRoutine statement\r\n"},
};

// Limits both the declared count and the parameter loop. The range message in CompileTestRoutine
// spells the 7 out, so the two must be changed together.
constexpr int kMaxTestParameters = 7;

std::u16string FormatNumbered(const char* format, int number)
{
    // snprintf cuts a longer message at 127 characters; the formats used here stay well below
    // that.
    char text[128];
    std::snprintf(text, sizeof text, format, number);
    return korvo::FromAscii(text);
}

}  // namespace

// Host [( range )]
static bool CompileGetHost(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The same word starts the Host assignment in kSetHost. The table keeps them apart: this one
    // is listed under string, the assignment under statement.
    return c.CompileReadWithRange(s, cursor, u"Host", OP_GET_HOST, OP_HOST_RANGE,
                                  u"Missing ')' after Host range specifier\r\n");
}

// WaitForCommand [( [HostRoutines =] routines )]
static bool CompileWaitForCommand(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(c, s, cursor, kWaitForCommand);
}

// WaitForMultipleCommands [( [HostRoutines =] routines )]
static bool CompileWaitForMultipleCommands(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(c, s, cursor, kWaitForMultipleCommands);
}

// CheckForCommand [( [HostRoutines =] routines )]
static bool CompileCheckForCommand(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(c, s, cursor, kCheckForCommand);
}

// TestRoutine ( int-expr , integer {, GetBool | GetInt | GetString expr | SetBool | SetInt | SetString target} )
static bool CompileTestRoutine(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The name matches only together with its parenthesis, and nothing has been emitted before the
    // test, so a false result leaves the program code as it was.
    if (!c.MatchSequence(s, cursor, false, false, u"TestRoutine", u"(")) return false;
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) c.Report(s, cursor, message);
        return true;
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_TEST_ROUTINE);
    if (!c.CompileNumericExpression(s, cursor))
        return fail(u"Missing test routine number in TestRoutine statement\r\n");
    if (!c.Keyword(s, cursor, u","))
        return fail(u"Missing comma after test routine number in TestRoutine statement\r\n");
    int declared = 0;
    // The count is read as a literal from the source, not compiled as an expression, because it
    // has to be compared with the parameters found while compiling.
    if (!c.ReadInteger(s.source, cursor, &declared))
        return fail(u"Missing number of parameters in TestRoutine statement\r\n");
    // The processor reads exactly this many parameter instructions (at most
    // seven): any other count would run the parameters as statements.
    if (declared < 0 || declared > kMaxTestParameters)
        return fail(u"Number of parameters in TestRoutine statement must be in range of 0 to "
                    u"7\r\n");
    c.EmitInt32(s, declared);

    int given = 0;
    // The loop stops after seven parameters without taking the next comma. With 7 declared, an
    // eighth parameter is therefore met by the check for the closing parenthesis; with 5 declared,
    // seven parameters already give the message about too many.
    while (given < kMaxTestParameters && c.Keyword(s, cursor, u",")) {
        ++given;
        const TestParameterKind* kind = nullptr;
        for (const TestParameterKind& k : kTestParameterKinds) {
            if (c.Keyword(s, cursor, k.word)) {
                kind = &k;
                break;
            }
        }
        // The number in the messages counts from 1 and is that of the parameter, not of the
        // argument: the routine number and the declared count come before parameter #1.
        if (!kind) return fail(FormatNumbered("Unrecognized parameter #%d in TestRoutine statement\r\n", given));
        // Stays false if no case applies, so an unhandled operand kind ends as an error instead of
        // leaving the instruction one parameter short.
        bool compiled = false;
        switch (kind->operand) {
        case ParameterOperand::BoolValue: compiled = c.CompileBoolExpression(s, cursor); break;
        case ParameterOperand::BoolTarget: compiled = c.CompileBooleanTarget(s, cursor); break;
        case ParameterOperand::IntValue: compiled = c.CompileNumericExpression(s, cursor); break;
        case ParameterOperand::IntTarget: compiled = c.CompileNumberTarget(s, cursor); break;
        case ParameterOperand::StringValue: compiled = c.CompileStringExpression(s, cursor); break;
        case ParameterOperand::StringTarget: compiled = c.CompileStringTarget(s, cursor); break;
        }
        if (!compiled) return fail(FormatNumbered(kind->missing, given));
    }
    if (s.failed) return true;
    // Judged after the loop, when the number given is known: TestRoutine(5, 2, GetInt 1) declares
    // 2 and gives 1, so it is refused here. The code emitted up to then stays in the program, but
    // s.failed is set.
    if (given < declared) return fail(u"Missing parameters in TestRoutine statement\r\n");
    if (given > declared) return fail(u"More parameters than the number of parameters in TestRoutine statement\r\n");
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of TestRoutine statement\r\n");
    return true;
}

// The span refers to a static array, so it stays usable after the call. A row has figures only for
// the places where its construct may stand: SetHost is a statement alone, while MenuCommand is
// also listed under boolean and string with the same compile function.
std::span<const HROUTINE_ENTRY> HostRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"DisplayLanguage", CompileFixed<kDisplayLanguage>, {.string = 170}},
        {"InterpreterVersion", CompileFixed<kInterpreterVersion>, {.string = 180}},
        {"ScannerID", CompileFixed<kScannerID>, {.string = 190}},
        {"Workgroup", CompileFixed<kWorkgroup>, {.number = 350}},
        {"TerminalID", CompileFixed<kTerminalID>, {.number = 330}},
        {"LastOperation", CompileFixed<kLastOperation>, {.number = 260}},
        {"RadioStrength", CompileFixed<kRadioStrength>, {.number = 320}},
        {"TxSuccess", CompileFixed<kTxSuccess>, {.number = 340}},
        {"BatteryStrength", CompileFixed<kBatteryStrength>, {.number = 310}},
        {"MenuCommand", CompileCall<kMenuCommand>, {.statement = 650, .boolean = 280, .string = 160}},
        {"SetHost", CompileCall<kSetHost>, {.statement = 90}},
        {"GetHost", CompileGetHost, {.string = 40}},
        {"WaitForCommand", CompileWaitForCommand, {.statement = 710, .string = 210}},
        {"WaitForMultipleCommands", CompileWaitForMultipleCommands, {.statement = 720, .string = 220}},
        {"CheckForCommand", CompileCheckForCommand, {.statement = 700, .string = 200}},
        {"TestRoutine", CompileTestRoutine, {.statement = 750}},
    };
    // clang-format on
    return routines;
}
