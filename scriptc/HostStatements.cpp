// Host commands (waits for commands from the host), the device's test
// routines, menu commands, the host data buffer, and device queries.
#include "scriptc/HScriptCompiler.h"

#include "scriptc/KorvoText.h"

#include <cstdio>

using C = HSCRIPT_COMPILER;

// long spelling, short spelling, delimiter required, bytes
#define KORVO_HOST_QUERY_KEYWORDS(X)                                                                                   \
    X(DisplayLanguage, u"DSPLNG", false, OP_OS_CONFIG, OS_LANGUAGE)                                                    \
    X(InterpreterVersion, u"VERIN", false, OP_OS_CONFIG, OS_VERSION)                                                   \
    X(ScannerID, u"SCNID", false, OP_OS_CONFIG, OS_SCANNER_ID)                                                         \
    X(Workgroup, u"GRP", false, OP_OS_CONFIG, OS_WORKGROUP)                                                            \
    X(TerminalID, u"TID", false, OP_OS_CONFIG, OS_TERMINAL_ID)                                                         \
    X(LastOperation, {}, false, OP_OS_STATUS, OS_LAST_OPERATION)                                                       \
    X(RadioStrength, u"RADSIG", false, OP_COMM, COMM_RADIO_STRENGTH)                                                   \
    X(TxSuccess, u"RADTXS", false, OP_COMM, COMM_TX_SUCCESS)                                                           \
    X(BatteryStrength, u"BATLEV", false, OP_POWER, PWR_BATTERY)

KORVO_HOST_QUERY_KEYWORDS(KORVO_DEFINE_FIXED_KEYWORD)

namespace {

constexpr HCALL_FORM kMenuCommand{u"MenuCommand",
                                  u"MNU",
                                  u"(",
                                  false,
                                  {OP_OS_CONFIG, OS_MENU_COMMAND},
                                  {{HARGUMENT_KIND::String, {}, u"Missing string in Menu Command statement\r\n"}},
                                  u"Missing right parenthesis at end of Menu Command statement\r\n"};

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
    uint8_t subOp;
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

bool CompileCommandWait(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const CommandWaitForm& form)
{
    if (!c.DelimitedKeyword(s, cursor, form.keyword)) return false;
    auto keyword = [&](std::u16string_view word) { return c.Keyword(s, cursor, word); };
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) c.Report(s, cursor, message);
        return true;
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_HOST_WAIT, form.subOp);
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT8);
    const uint32_t modeAt = s.program.CodeLength();
    c.Emit(s, 0);
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT32);
    const uint32_t countAt = s.program.CodeLength();
    s.program.Code().AppendLong(0, 4);

    uint8_t mode = HOST_ROUTINES_HOST;
    uint32_t count = 0;
    if (keyword(u"(")) {
        c.Label(s, cursor, u"HostRoutines");
        if (keyword(u"NONE")) {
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
                    mode = HOST_ROUTINES_HOST;
                } else if (c.CompileStringExpression(s, cursor)) {
                    ++count;
                } else {
                    return fail(form.missingName);
                }
                if (keyword(u")")) break;
                if (!keyword(u",")) return fail(form.missingComma);
            }
            if (s.failed) return true;
            // A list that names no routine says no more than HOST alone.
            if (count == 0) return fail(form.missingNames);
        } else {
            return fail(form.missingParameter);
        }
        if (!keyword(u")")) return fail(form.missingParen);
        c.MarkLine(s, cursor);
    }
    if (s.failed) return true;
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
    const char* missing;  // format with the parameter's number
};

constexpr TestParameterKind kTestParameterKinds[] = {
    {u"GetBool", ParameterOperand::BoolValue, "Missing boolean value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetBool", ParameterOperand::BoolTarget, "Missing boolean variable (parameter #%d) in TestRoutine statement\r\n"},
    {u"GetInt", ParameterOperand::IntValue, "Missing numeric value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetInt", ParameterOperand::IntTarget, "Missing integer variable (parameter #%d) in TestRoutine statement\r\n"},
    {u"GetString", ParameterOperand::StringValue, "Missing string value (parameter #%d) in TestRoutine statement\r\n"},
    {u"SetString", ParameterOperand::StringTarget,
     "Missing string variable (parameter #%d) in TestRoutine statement\r\n"},
};

constexpr int kMaxTestParameters = 7;

std::u16string FormatNumbered(const char* format, int number)
{
    char text[128];
    std::snprintf(text, sizeof text, format, number);
    return korvo::FromAscii(text);
}

}  // namespace

KORVO_DEFINE_CALL_FORM(CompileMenuCommand, kMenuCommand)
KORVO_DEFINE_CALL_FORM(CompileSetHost, kSetHost)

bool C::CompileGetHost(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileReadWithRange(s, cursor, u"Host", OP_GET_HOST, OP_HOST_RANGE,
                                u"Missing ')' after Host range specifier\r\n");
}

bool C::CompileWaitForCommand(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(*this, s, cursor, kWaitForCommand);
}

bool C::CompileWaitForMultipleCommands(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(*this, s, cursor, kWaitForMultipleCommands);
}

bool C::CompileCheckForCommand(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCommandWait(*this, s, cursor, kCheckForCommand);
}

bool C::CompileTestRoutine(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"TestRoutine", u"(")) return false;
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) Report(s, cursor, message);
        return true;
    };
    MarkLine(s, cursor);
    Emit(s, OP_TEST_ROUTINE);
    if (!CompileNumericExpression(s, cursor)) return fail(u"Missing test routine number in TestRoutine statement\r\n");
    if (!Keyword(s, cursor, u",")) return fail(u"Missing comma after test routine number in TestRoutine statement\r\n");
    int declared = 0;
    if (!ReadInteger(s.source, cursor, &declared))
        return fail(u"Missing number of parameters in TestRoutine statement\r\n");
    // The processor reads exactly this many parameter instructions (at most
    // seven): any other count would run the parameters as statements.
    if (declared < 0 || declared > kMaxTestParameters)
        return fail(u"Number of parameters in TestRoutine statement must be in range of 0 to "
                    u"7\r\n");
    EmitInt32(s, declared);

    int given = 0;
    while (given < kMaxTestParameters && Keyword(s, cursor, u",")) {
        ++given;
        const TestParameterKind* kind = nullptr;
        for (const TestParameterKind& k : kTestParameterKinds) {
            if (Keyword(s, cursor, k.word)) {
                kind = &k;
                break;
            }
        }
        if (!kind) return fail(FormatNumbered("Unrecognized parameter #%d in TestRoutine statement\r\n", given));
        bool compiled = false;
        switch (kind->operand) {
        case ParameterOperand::BoolValue: compiled = CompileBoolExpression(s, cursor); break;
        case ParameterOperand::BoolTarget: compiled = CompileBooleanTarget(s, cursor); break;
        case ParameterOperand::IntValue: compiled = CompileNumericExpression(s, cursor); break;
        case ParameterOperand::IntTarget: compiled = CompileNumberTarget(s, cursor); break;
        case ParameterOperand::StringValue: compiled = CompileStringExpression(s, cursor); break;
        case ParameterOperand::StringTarget: compiled = CompileStringTarget(s, cursor); break;
        }
        if (!compiled) return fail(FormatNumbered(kind->missing, given));
    }
    if (s.failed) return true;
    if (given < declared) return fail(u"Missing parameters in TestRoutine statement\r\n");
    if (given > declared) return fail(u"More parameters than the number of parameters in TestRoutine statement\r\n");
    if (!Keyword(s, cursor, u")")) return fail(u"Missing right parenthesis at end of TestRoutine statement\r\n");
    MarkLine(s, cursor);
    return true;
}
