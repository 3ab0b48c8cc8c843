// Host command waits, test routines, menu commands, host data and device
// queries.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace host_rows {

// Supplies table rows for waiting on host commands, calling test routines, sending menu commands,
// and reading host data and device status. The helper here builds the fixed front part shared by
// the three wait statements: 87, the statement's own code (0 for WaitForCommand, 1 for
// WaitForMultipleCommands, 2 for CheckForCommand), the host mode and the number of routine names.
// It does not add the names, so a row with a list must append exactly as many string operands as
// the count it passes. The table function combines these pieces with literal bytes.
inline Bytes Wait(int subOp, int mode, uint32_t count) { return Cat({{87, uint8_t(subOp)}, I8(mode), I32(count)}); }

// Text queries joined with "+" show how chains are laid out: 162, 1 stands before each operand
// except the last, so six queries need five such pairs and the chain nests to the right. In the
// wait rows the mode is 2 for ANY, 0 for NONE and 1 for HOST or no parameter. Inside a list HOST
// sets the mode and is not counted as a name: (HOST, "a", s) gives mode 1 and count 2, and a list
// without HOST gives mode 0.
inline std::vector<Row> HostRows()
{
    // Declares seven parameters, the highest count the statement accepts, because a declared count
    // of 8 would already fail the range check and the parameter list would not be reached.
    std::string eight = "TestRoutine(1, 7";
    // Adds eight parameters, one more than declared. Each pass brings its own comma, since the
    // text so far ends with the count.
    for (int i = 0; i < 8; ++i)
        eight += ", GetInt 1";
    // With the source closed, the eighth parameter is what fails. At the limit of seven the parser
    // expects ")" and reports it missing; with a smaller count, as in "TestRoutine(3, 1, GetInt 1,
    // GetInt 2)", the surplus parameter gets the "More parameters" error instead.
    eight += ")";
    // TestRoutine parameters follow the two leading numbers without a kind marker. A Get kind
    // emits just its value; a Set kind emits an assignment target and then a register operand, so
    // "SetInt EditCursor" is 130 and kIntRegister. The routine number may be a variable, but the
    // parameter count must be a constant, and parameter numbers in errors start at 1. In the wait
    // lists, a name must be followed by a comma or ")", so source ending after (("a" reports the
    // comma, while (("a") reports the outer parenthesis. (()) lacks a name, whereas ((HOST)) is
    // well formed but names no routine.
    return {
        Ok("TextQueries", "s = DisplayLanguage + DSPLNG + InterpreterVersion + VERIN + ScannerID + SCNID",
           Cat({SetStr(S), {162, 1, 48, 1, 162, 1, 48, 1, 162, 1, 48, 2, 162, 1, 48, 2, 162, 1, 48, 3, 48, 3}})),
        Ok("NumberQueries",
           "x = Workgroup\r\nx = GRP\r\nx = TerminalID\r\nx = TID\r\nx = LastOperation\r\n"
           "x = RadioStrength\r\nx = RADSIG\r\nx = TxSuccess\r\nx = RADTXS\r\n"
           "x = BatteryStrength\r\nx = BATLEV",
           Cat({SetInt(X), {48, 4}, SetInt(X), {48, 4}, SetInt(X), {48, 5}, SetInt(X), {48, 5},
                SetInt(X), {49, 0}, SetInt(X), {21, 1}, SetInt(X), {21, 1}, SetInt(X), {21, 2},
                SetInt(X), {21, 2}, SetInt(X), {23, 0}, SetInt(X), {23, 0}})),

        Ok("WaitAlone", "WaitForCommand", Wait(0, 1, 0)),
        Ok("WaitModes",
           "WaitForCommand (ANY)\r\nWaitForCommand (HostRoutines = NONE)\r\n"
           "WaitForCommand (HOST)",
           Cat({Wait(0, 2, 0), Wait(0, 0, 0), Wait(0, 1, 0)})),
        Ok("WaitList", "WaitForCommand ((HOST, \"a\", s))", Cat({Wait(0, 1, 2), Wide("a"), GetStr(S)})),
        Ok("WaitListWithoutHost", "WaitForMultipleCommands (HostRoutines = (\"r\"))", Cat({Wait(1, 0, 1), Wide("r")})),
        Ok("CheckAsString", "s = CheckForCommand", Cat({SetStr(S), Wait(2, 1, 0)})),
        Err("WaitNeedsDelimiter", "WaitForCommands", "Unrecognized command encountered\r\n"),
        Err("WaitEmptyList", "WaitForCommand (())", "Missing routine name in WaitForCommand statement\r\n"),
        Err("WaitNoComma", "WaitForCommand ((\"a\" \"b\"))",
            "Missing comma between routine names in WaitForCommand statement\r\n"),
        Err("WaitOnlyHostInList", "WaitForCommand ((HOST))", "Missing routine names in WaitForCommand statement\r\n"),
        Err("WaitNoParameter", "WaitForCommand (5)", "Missing parameter in WaitForCommand statement\r\n"),
        Err("WaitParen", "WaitForCommand (ANY", "Missing right parenthesis at end of WaitForCommand statement\r\n"),
        Err("MultipleName", "WaitForMultipleCommands ((\"a\", ))",
            "Missing routine name in WaitForMultipleCommands statement\r\n"),
        Err("MultipleComma", "WaitForMultipleCommands ((\"a\" HOST))",
            "Missing comma between routine names in WaitForMultipleCommands statement\r\n"),
        Err("MultipleNames", "WaitForMultipleCommands ((HOST, HOST))",
            "Missing routine names in WaitForMultipleCommands statement\r\n"),
        Err("MultipleParameter", "WaitForMultipleCommands ()",
            "Missing parameter in WaitForMultipleCommands statement\r\n"),
        Err("MultipleParen", "WaitForMultipleCommands (NONE",
            "Missing right parenthesis at end of WaitForMultipleCommands statement\r\n"),
        Err("CheckName", "CheckForCommand ((1))", "Missing routine name in CheckForCommand statement\r\n"),
        Err("CheckComma", "CheckForCommand ((\"a\"",
            "Missing comma between routine names in CheckForCommand statement\r\n"),
        Err("CheckNames", "CheckForCommand ((HOST))", "Missing routine names in CheckForCommand statement\r\n"),
        Err("CheckParameter", "CheckForCommand (ALL)", "Missing parameter in CheckForCommand statement\r\n"),
        Err("CheckParen", "CheckForCommand ((\"a\")",
            "Missing right parenthesis at end of CheckForCommand statement\r\n"),

        Ok("TestRoutineEveryKind",
           "TestRoutine(3, 6, GetBool TRUE, SetBool p, GetInt a, SetInt EditCursor, GetString \"x\", "
           "SetString s)",
           Cat({{86},
                I32(3),
                I32(6),
                {211, 0},
                SetBool(P),
                {137, 0},
                GetInt(A),
                {130},
                kIntRegister,
                Wide("x"),
                SetStr(S),
                kStrRegister})),
        Ok("TestRoutineNoParameters", "TestRoutine(a, 0)", Cat({{86}, GetInt(A), I32(0)})),
        Err("TestRoutineTooFew", "TestRoutine(3, 2, GetInt 1)", "Missing parameters in TestRoutine statement\r\n"),
        Err("TestRoutineEighth", eight, "Missing right parenthesis at end of TestRoutine statement\r\n"),
        Err("TestRoutineTooMany", "TestRoutine(3, 1, GetInt 1, GetInt 2)",
            "More parameters than the number of parameters in TestRoutine statement\r\n"),
        Err("TestRoutineCountRange", "TestRoutine(3, 8)",
            "Number of parameters in TestRoutine statement must be in range of 0 to 7\r\n"),
        Err("TestRoutineNoNumber", "TestRoutine(, 1)", "Missing test routine number in TestRoutine statement\r\n"),
        Err("TestRoutineNoComma", "TestRoutine(1 1)",
            "Missing comma after test routine number in TestRoutine statement\r\n"),
        Err("TestRoutineNoCount", "TestRoutine(1, a)", "Missing number of parameters in TestRoutine statement\r\n"),
        Err("TestRoutineUnknownKind", "TestRoutine(1, 2, GetInt 1, PutInt 2)",
            "Unrecognized parameter #2 in TestRoutine statement\r\n"),
        Err("TestRoutineGetBool", "TestRoutine(1, 1, GetBool 1)",
            "Missing boolean value (parameter #1) in TestRoutine statement\r\n"),
        Err("TestRoutineSetBool", "TestRoutine(1, 2, GetInt 1, SetBool a)",
            "Missing boolean variable (parameter #2) in TestRoutine statement\r\n"),
        Err("TestRoutineGetInt", "TestRoutine(1, 1, GetInt \"a\")",
            "Missing numeric value (parameter #1) in TestRoutine statement\r\n"),
        Err("TestRoutineSetInt", "TestRoutine(1, 1, SetInt p)",
            "Missing integer variable (parameter #1) in TestRoutine statement\r\n"),
        Err("TestRoutineGetString", "TestRoutine(1, 1, GetString 1)",
            "Missing string value (parameter #1) in TestRoutine statement\r\n"),
        Err("TestRoutineSetString", "TestRoutine(1, 1, SetString a)",
            "Missing string variable (parameter #1) in TestRoutine statement\r\n"),
        Err("TestRoutineParen", "TestRoutine(1, 0", "Missing right parenthesis at end of TestRoutine statement\r\n"),

        Ok("MenuCommand", "MenuCommand(\"BEPLVL3.\")\r\np = MNU(s)\r\ns = MNU(t)",
           Cat({{48, 0}, Wide("BEPLVL3."), SetBool(P), {48, 0}, GetStr(S), SetStr(S), {48, 0}, GetStr(T)})),
        Err("MenuCommandNoText", "MNU()", "Missing string in Menu Command statement\r\n"),
        Err("MenuCommandParen", "MNU(s", "Missing right parenthesis at end of Menu Command statement\r\n"),

        Ok("HostRead", "s = Host\r\ns = Host(0, -1)", Cat({SetStr(S), {136}, SetStr(S), {126, 134}, I32(0), I32(-1)})),
        Err("HostRangeParen", "s = Host(0, 1", "Missing ')' after Host range specifier\r\n"),
        Ok("HostWrite", "Host = s + \"!\"", Cat({{135, 162, 1}, GetStr(S), Wide("!")})),
        Err("HostWriteNoText", "Host = ", "Missing string command in Set Host statement\r\n"),
    };
}
}  // namespace host_rows

using host_rows::HostRows;

}  // namespace statements_test
