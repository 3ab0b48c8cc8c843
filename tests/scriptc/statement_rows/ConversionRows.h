// Conversion and string built-ins.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace conversion_rows {

inline std::vector<Row> ConversionRows()
{
    return {
        Ok("BooleanOfNumber", "p = Boolean(a)", Cat({SetBool(P), {98}, GetInt(A)})),
        Ok("BooleanOfString", "p = Boolean(s)", Cat({SetBool(P), {110, 0}, GetStr(S)})),
        Ok("BooleanOfConcatenation", "p = Boolean(\"a\" + s)",
           Cat({SetBool(P), {110, 0, 162, 1}, Wide("a"), GetStr(S)})),
        Err("BooleanOfNothing", "p = Boolean(p)", "Missing number or string for boolean conversion\r\n"),
        Err("BooleanParen", "p = Boolean(1", "Missing ')' after boolean conversion\r\n"),

        Ok("IntOfBoolean", "x = Int(p)", Cat({SetInt(X), {100}, GetBool(P)})),
        Ok("IntOfComparison", "x = Int(a = 1)", Cat({SetInt(X), {100, 208, 0}, GetInt(A), I32(1)})),
        Ok("IntOfString", "x = Int(s)", Cat({SetInt(X), {110, 1}, GetStr(S), {0}})),
        Ok("IntOfStringWithTarget", "x = Int(\"12\", b)",
           Cat({SetInt(X), {110, 1}, Wide("12"), SetInt(B), kIntRegister})),
        Ok("IntOfStringIntoEditCursor", "x = Int(s, EditCursor)",
           Cat({SetInt(X), {110, 1}, GetStr(S), {130}, kIntRegister})),
        Err("IntBadTarget", "x = Int(s, 5)", "Optional character conversion parameter is incorrect\r\n"),
        Err("IntOfNumber", "x = Int(a)", "Missing boolean or string for integer conversion\r\n"),
        Err("IntParen", "x = Int(p", "Missing ')' after integer conversion\r\n"),

        // The Boolean kind is tried first: a comparison is a Boolean.
        Ok("StringOfComparison", "s = String(a = 1)", Cat({SetStr(S), {101, 208, 0}, GetInt(A), I32(1)})),
        Ok("StringOfNumber", "s = String(a)", Cat({SetStr(S), {99}, GetInt(A)})),
        Ok("StringOfBoolean", "s = String(TRUE)", Cat({SetStr(S), {101, 211, 0}})),
        Err("StringOfString", "s = String(s)", "Missing boolean or number for string conversion\r\n"),
        Err("StringParen", "s = String(1", "Missing ')' after string conversion\r\n"),

        Ok("CharToInt", "x = CharToInt(s)", Cat({SetInt(X), {106}, GetStr(S)})),
        Err("CharToIntMissing", "x = CharToInt()", "Missing string for CharToInt conversion\r\n"),
        Err("CharToIntParen", "x = CharToInt(s", "Missing ')' after CharToInt conversion\r\n"),
        Ok("IntToChar", "s = IntToChar(65)", Cat({SetStr(S), {107}, I32(65)})),
        Err("IntToCharMissing", "s = IntToChar(s)", "Missing number for IntToChar conversion\r\n"),
        Err("IntToCharParen", "s = IntToChar(1", "Missing ')' after IntToChar conversion\r\n"),
        Ok("Length", "x = Length(s) + 1", Cat({SetInt(X), {OP_ARITH, ARITH_ADD, 102}, GetStr(S), I32(1)})),
        Err("LengthMissing", "x = Length()", "Missing string command in length string statement\r\n"),
        Err("LengthParen", "x = Length(s", "Missing ')' after length string operation\r\n"),
        Ok("UpperCase", "s = UpperCase(t)", Cat({SetStr(S), {163, 2}, GetStr(T)})),
        Err("UpperCaseMissing", "s = UpperCase()", "Missing string command for upper case string conversion\r\n"),
        Err("UpperCaseParen", "s = UpperCase(t", "Missing ')' after upper case string conversion\r\n"),
        Ok("LowerCase", "s = LowerCase(\"A\")", Cat({SetStr(S), {163, 3}, Wide("A")})),
        Err("LowerCaseMissing", "s = LowerCase(1)", "Missing string command for lower case string conversion\r\n"),
        Err("LowerCaseParen", "s = LowerCase(t", "Missing ')' after lower case string conversion\r\n"),

        Ok("LeftJustifyFill", "s = LeftJustify(\"ab\", 10, \"*\")",
           Cat({SetStr(S), {103, 76, 0x2A, 0x0A, 0x00}, Wide("ab")})),
        Ok("LeftJustifyWithoutFill", "s = LeftJustify(String = t, Total = 32000)",
           Cat({SetStr(S), {103, 76, 0, 0x00, 0x7D}, GetStr(T)})),
        Ok("RightJustifyAsBoolean", "p = RightJustify(t, 0, Fill = ' ')",
           Cat({SetBool(P), {103, 82, ' ', 0, 0}, GetStr(T)})),
        Err("LeftJustifyRange", "s = LeftJustify(t, 32001)",
            "Total character count in Left Justify must be in range of 0 to 32000"),
        Err("LeftJustifyNoString", "s = LeftJustify(, 3)", "Missing string command in Left Justify statement\r\n"),
        Err("LeftJustifyNoComma", "s = LeftJustify(t 3)", "Missing comma after string in Left Justify"),
        Err("LeftJustifyNoTotal", "s = LeftJustify(t, a)", "Missing total character count in Left Justify"),
        Err("LeftJustifyNoFill", "s = LeftJustify(t, 3, Fill = )", "Missing fill character in Left Justify"),
        Err("LeftJustifyTwoFill", "s = LeftJustify(t, 3, \"ab\")",
            "Exactly one fill character should be present in Left Justify"),
        Err("LeftJustifyParen", "s = LeftJustify(t, 3",
            "Missing right parenthesis at end of Left Justify statement\r\n"),
        Err("RightJustifyRange", "s = RightJustify(t, -1)",
            "Total character count in Right Justify must be in range of 0 to 32000"),
        Err("RightJustifyNoString", "s = RightJustify(1, 3)", "Missing string command in Right Justify statement\r\n"),
        Err("RightJustifyNoComma", "s = RightJustify(t)", "Missing comma after string in Right Justify"),
        Err("RightJustifyNoTotal", "s = RightJustify(t, )", "Missing total character count in Right Justify"),
        Err("RightJustifyNoFill", "s = RightJustify(t, 3, )", "Missing fill character in Right Justify"),
        Err("RightJustifyTwoFill", "s = RightJustify(t, 3, '')",
            "Exactly one fill character should be present in Right Justify"),
        Err("RightJustifyParen", "s = RightJustify(t, 3, '.'",
            "Missing right parenthesis at end of Right Justify statement\r\n"),
    };
}
}  // namespace conversion_rows

using conversion_rows::ConversionRows;

}  // namespace statements_test
