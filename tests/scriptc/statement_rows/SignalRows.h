// Signal, key and timer statements (opcodes 19, 20 and 16).
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace signal_rows {

// Fills the timeout slot of GetKey and WaitForKey when the script names none. A given timeout is
// an expression in the same place, such as I32(100) or GetInt(A), so these rows end in one or the
// other right behind the flags. The constant is defined again here, apart from the one in
// OutputRows.h, and has to stay inside signal_rows: in the enclosing namespace the two definitions
// would collide wherever both headers are included.
inline const Bytes kFF = I8(-1);

// Statements without operands expect bare bytes, so their rows list them in one brace; those with
// operands join the pieces through Cat. Short and long names must give the same code, which is why
// the Indicators row has every triple twice. Beep is recognized only with its bracket, with or
// without a blank before it, so a bare Beep is an unknown command and not a missing frequency.
// BeepNoVolume passes 4 as last argument of Err because the faulty label sits behind a line break.
inline std::vector<Row> SignalRows()
{
    // The key flags combine 0x200 for a preserved buffer and 0x800 for waiting. GetKey starts with
    // 0x200: WaitForCharacter makes it 0xA00, and DMP with WAITY leaves 0x800. WaitForKey starts
    // with 0x800, so DMP changes nothing and SAV gives 0xA00. KeyHit and KeyLook share {20, 4} and
    // differ in the mode behind 170: 0 for KRNW, 1 for WaitForKeyRelease, 2 for KeyHit without
    // mode, 3 for KeyLook. KeyHit(a) puts the variable there without 170, just as ILE does with a
    // color number.
    return {
        Ok("Indicators", "IndicatorGood\r\nIGS\r\nIndicatorBad\r\nIBS\r\nIndicatorLightOff\r\nILD",
           {19, 1, 0, 19, 1, 0, 19, 1, 1, 19, 1, 1, 19, 1, 3, 19, 1, 3}),
        Ok("WarningErrorTerminate", "Warning\r\nError\r\nTerminate", {19, 2, 19, 3, 19, 4}),
        // A delimiter must follow Error: Errors is no statement.
        Err("ErrorsIsNotError", "Errors", "Unrecognized command encountered\r\n"),
        Err("IndicatorGoodNeedsDelimiter", "IGSX", "Unrecognized command encountered\r\n"),
        Ok("TriggerHit", "p = TriggerHit\r\np = TRG", Cat({SetBool(P), {20, 1}, SetBool(P), {20, 1}})),
        Ok("KeyLook", "x = KeyLook + KLK", Cat({SetInt(X), {OP_ARITH, ARITH_ADD, 20, 4, 170, 3, 20, 4, 170, 3}})),
        Ok("KeyConfig", "KeyClickOff\r\nKCE\r\nKeyFlush\r\nKFL\r\nKCD",
           {20, 5, 0, 20, 5, 1, 20, 5, 2, 20, 5, 2, 20, 5, 0}),
        Ok("Timer", "ResetTimer0\r\nx = GetTimer0", Cat({{16, 0}, SetInt(X), {16, 1}})),

        Ok("Beep", "Beep(Frequency = 440, Duration = a, Volume = 3)", Cat({{19, 0}, I32(440), GetInt(A), I32(3)})),
        Ok("BeepUpperCaseWithoutBlank", "BEEP(1, 2, 3)\r\nBEP (1, 2, 3)",
           Cat({{19, 0}, I32(1), I32(2), I32(3), {19, 0}, I32(1), I32(2), I32(3)})),
        Err("BeepWithoutParenIsNoStatement", "Beep", "Unrecognized command encountered\r\n"),
        Err("BeepNoFrequency", "Beep()", "Missing frequency in Beep statement\r\n"),
        Err("BeepNoCommaAfterFrequency", "Beep(1 2, 3)", "Missing comma after frequency in Beep statement\r\n"),
        Err("BeepNoDuration", "Beep(1, , 3)", "Missing duration in Beep statement\r\n"),
        Err("BeepNoCommaAfterDuration", "Beep(1, 2)", "Missing comma after duration in Beep statement\r\n"),
        Err("BeepNoVolume", "Beep(1, 2,\r\n Volume = )", "Missing volume in Beep statement\r\n", 4),
        Err("BeepParen", "Beep(1, 2, 3", "Missing right parenthesis at end of Beep statement\r\n"),

        Ok("LightOnByName", "IndicatorLightOn (GRN, 10, 3)", Cat({{19, 1, 2, 170, 2}, I32(10), I32(3)})),
        Ok("LightOnLabels", "ILE(RED, OnCycleTime = a, NumberOfCycles = b)\r\nILE(YELLOW, 1, 1)",
           Cat({{19, 1, 2, 170, 1}, GetInt(A), GetInt(B), {19, 1, 2, 170, 3}, I32(1), I32(1)})),
        Ok("LightOnByNumber", "ILE(a, 1, 1)", Cat({{19, 1, 2}, GetInt(A), I32(1), I32(1)})),
        Err("LightOnNoColour", "ILE(BLUE, 1, 1)", "Missing color in Indicator Light On statement\r\n"),
        Err("LightOnNoCommaAfterColour", "ILE(YEL 1, 1)",
            "Missing comma after color in IndicatorLightOn statement\r\n"),
        Err("LightOnNoCycleTime", "ILE(YEL, , 1)", "Missing on cycle time in IndicatorLightOn statement\r\n"),
        Err("LightOnNoCommaAfterCycleTime", "ILE(YEL, 1)",
            "Missing comma after on cycle time in IndicatorLightOn statement\r\n"),
        Err("LightOnNoCycles", "ILE(YEL, 1, )", "Missing number of cycles in IndicatorLightOn statement\r\n"),
        Err("LightOnParen", "ILE(YEL, 1, 1", "Missing right parenthesis at end of IndicatorLightOn statement\r\n"),

        // GetKey and WaitForKey.
        Ok("GetKeyAlone", "x = GetKey", Cat({SetInt(X), {20, 0}, I16(0x200), kFF})),
        Ok("WaitForKeyAlone", "x = WaitForKey", Cat({SetInt(X), {20, 0}, I16(0x800), kFF})),
        Ok("GetKeyEveryOption", "x = GetKey (DMP, WAITY, TMOUT = 100)",
           Cat({SetInt(X), {20, 0}, I16(0x800), I32(100)})),
        Ok("GetKeyTimeoutOnly", "x = GetKey (100)", Cat({SetInt(X), {20, 0}, I16(0x200), I32(100)})),
        Ok("GetKeyPreserveNoWait", "x = GETKY(PreserveBuffer, DoNotWaitForCharacter, Timeout = a)",
           Cat({SetInt(X), {20, 0}, I16(0x200), GetInt(A)})),
        Ok("GetKeyWaitOnly", "x = GetKey(WaitForCharacter)", Cat({SetInt(X), {20, 0}, I16(0xA00), kFF})),
        // Without a comma after the buffer word the wait option is not looked for.
        Err("GetKeyBufferWordThenWait", "x = GetKey(DMP WAITY)",
            "Missing right parenthesis at end of GetKey statement\r\n"),
        Err("GetKeyTrailingComma", "x = GetKey (SAV,)",
            "Extraneous comma after end of argument list in GetKey statement\r\n"),
        Err("GetKeyTimeoutLabel", "x = GetKey (Timeout = )", "Missing timeout value in GetKey statement\r\n"),
        Err("GetKeyNeedsDelimiter", "x = GetKeys", "Missing numeric expression after assignment\r\n"),
        Ok("WaitForKeyBufferWords", "x = WaitForKey(DMP)\r\nx = WAITKY(SAV, 5)",
           Cat({SetInt(X), {20, 0}, I16(0x800), kFF, SetInt(X), {20, 0}, I16(0xA00), I32(5)})),
        Err("WaitForKeyHasNoWaitOption", "x = WaitForKey(WAITY)",
            "Missing right parenthesis at end of WaitForKey statement\r\n"),
        Err("WaitForKeyTrailingComma", "x = WaitForKey(5,)",
            "Extraneous comma after end of argument list in WaitForKey statement\r\n"),
        Err("WaitForKeyTimeoutLabel", "x = WaitForKey(TMOUT = )", "Missing timeout value in WaitForKey statement\r\n"),

        // KeyHit: an empty or absent mode is ForceKeyRelease.
        Ok("KeyHitModes", "x = KeyHit\r\nx = KHT()\r\nx = KeyHit(KRNW)\r\nx = KHT(WaitForKeyRelease)",
           Cat({SetInt(X),
                {20, 4, 170, 2},
                SetInt(X),
                {20, 4, 170, 2},
                SetInt(X),
                {20, 4, 170, 0},
                SetInt(X),
                {20, 4, 170, 1}})),
        Ok("KeyHitNumber", "x = KeyHit(a)", Cat({SetInt(X), {20, 4}, GetInt(A)})),
        Err("KeyHitParen", "x = KeyHit(KRF", "Missing right parenthesis at end of KeyHit statement\r\n"),

        Ok("Wait", "Wait(250)", Cat({{16, 2}, I32(250)})),
        Err("WaitNoNumber", "Wait()", "Missing number command in Wait statement\r\n"),
        Err("WaitParen", "Wait(1", "Missing right parenthesis at end of Wait statement\r\n"),
    };
}
}  // namespace signal_rows

using signal_rows::SignalRows;

}  // namespace statements_test
