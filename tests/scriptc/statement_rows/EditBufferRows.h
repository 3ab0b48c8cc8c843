// The edit buffer, its control flags and its cursor.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace editbuffer_rows {

// Supplies table rows for reading and writing the decoded message, its control flags and the edit
// cursor, and for moving the cursor and comparing the character under it. Reads and writes of one
// item have different codes, and a following "=" selects the write: GetCursor is 131, while
// "EditCursor = 2" is 130 and then the number. A write can itself be a value, so "x = EditCursor =
// 1" stores the target, then 130, then I32(1). Move counts and search characters are compile-time
// constants placed directly in the code, whereas ranges and assigned values are full expressions.
inline std::vector<Row> EditBufferRows()
{
    return {
        Ok("MessageRead", "s = LastDecodedMessage", Cat({SetStr(S), {133}})),
        Ok("MessageRange", "s = LastDecodedMessage (0, 4)", Cat({SetStr(S), {125, 134}, I32(0), I32(4)})),
        Err("MessageRangeParen", "s = LastDecodedMessage (0, 4", "Missing ')' after EditBuffer range specifier\r\n"),
        // The control flags word is not taken for the message (a delimiter must follow).
        Err("ControlFlagsIsNotMessage", "s = LastDecodedMessageControlFlags",
            "Missing string expression after assignment\r\n"),
        Ok("MessageWrite", "LastDecodedMessage = \"ab\"", Cat({{132}, Wide("ab")})),
        Err("MessageWriteNoText", "LastDecodedMessage = ", "Missing string command in Set EditBuffer statement\r\n"),
        Ok("ControlFlagsRead", "x = LastDecodedMessageControlFlags", Cat({SetInt(X), {48, 6}})),
        Ok("ControlFlagsWrite", "LastDecodedMessageControlFlags = 3", Cat({{48, 7}, I32(3)})),
        Ok("ControlFlagsWriteAsNumber", "x = LastDecodedMessageControlFlags = a", Cat({SetInt(X), {48, 7}, GetInt(A)})),
        // The "=" needs a delimiter after it.
        Err("ControlFlagsWriteNeedsBlank", "LastDecodedMessageControlFlags =3", "Unrecognized command encountered\r\n"),
        Err("ControlFlagsWriteNoNumber", "LastDecodedMessageControlFlags = \"a\"",
            "Missing number command in LastDecodedMessageControlFlags statement\r\n"),
        Ok("CursorRead", "x = GetCursor", Cat({SetInt(X), {131}})),
        Ok("CursorWrite", "EditCursor = 2\r\np = EditCursor = a\r\nx = EditCursor = 1",
           Cat({{130}, I32(2), SetBool(P), {130}, GetInt(A), SetInt(X), {130}, I32(1)})),
        Err("CursorWriteNoNumber", "EditCursor = ", "Missing number command in Set Cursor statement\r\n"),
        Err("DataInIsRefused", "p = Data In 0, 4",
            "Data In statement is not supported, use a string variable range instead\r\n"),
        Err("DataInAsString", "s = Data In 0, 4",
            "Data In statement is not supported, use a string variable range instead\r\n"),

        Ok("CursorToEnds", "MoveCursorToBeginning\r\nx = MoveCursorToEnd", Cat({{247}, SetInt(X), {234}})),
        Ok("AheadBy", "MoveCursorAheadBy (42)", {245, 0x42}),
        Ok("BackByAsBoolean", "p = MoveCursorBackBy(0)\r\nx = MoveCursorBackBy(99)",
           Cat({SetBool(P), {246, 0x00}, SetInt(X), {246, 0x99}})),
        Err("AheadByNegative", "MoveCursorAheadBy (-1)", "Move count in Move Cursor Ahead must be in range of 0 to 99"),
        Err("AheadByMissing", "MoveCursorAheadBy (a)", "Missing move count in Move Cursor Ahead"),
        Err("AheadByParen", "MoveCursorAheadBy (1", "Missing right parenthesis at end of Move Cursor Ahead\r\n"),
        Err("BackBy100", "MoveCursorBackBy (100)", "Move count in Move Cursor Back must be in range of 0 to 99"),
        Err("BackByMissing", "MoveCursorBackBy ()", "Missing move count in Move Cursor Back"),
        Err("BackByParen", "MoveCursorBackBy (1", "Missing right parenthesis at end of Move Cursor Back\r\n"),

        Ok("ToCharacters",
           "MoveCursorAheadToChar(\",\")\r\nMoveCursorBackToChar('\\x0D')\r\n"
           "MoveCursorAheadToNonChar(\" \")\r\nMoveCursorBackToNonChar(\"0\")",
           {248, ',', 249, 0x0D, 230, ' ', 231, '0'}),
        Ok("ToCharacterAsNumberAndBoolean", "x = MoveCursorAheadToChar(\"a\")\r\np = MoveCursorBackToNonChar(\"b\")",
           Cat({SetInt(X), {248, 'a'}, SetBool(P), {231, 'b'}})),
        // A missing or longer character is reported, not compiled to nothing.
        Err("AheadToCharMissing", "MoveCursorAheadToChar(\r\n)", "Missing character in Move Cursor Ahead To Char\r\n",
            4),
        Err("AheadToCharTwo", "MoveCursorAheadToChar(\"ab\")",
            "Didn't find exactly one character in Move Cursor Ahead To Char\r\n"),
        Err("AheadToCharParen", "MoveCursorAheadToChar(\"a\"",
            "Missing right parenthesis at end of Move Cursor Ahead To Char\r\n"),
        Err("BackToCharMissing", "MoveCursorBackToChar()", "Missing character in Move Cursor Back To Char\r\n"),
        Err("BackToCharEmpty", "MoveCursorBackToChar('')",
            "Didn't find exactly one character in Move Cursor Back To Char\r\n"),
        Err("BackToCharParen", "MoveCursorBackToChar('a' NOP",
            "Missing right parenthesis at end of Move Cursor Back To Char\r\n"),
        Err("AheadToNonCharMissing", "MoveCursorAheadToNonChar(a)",
            "Missing character in Move Cursor Ahead To Non Char\r\n"),
        Err("AheadToNonCharTwo", "MoveCursorAheadToNonChar('  ')",
            "Didn't find exactly one character in Move Cursor Ahead To Non Char\r\n"),
        Err("AheadToNonCharParen", "MoveCursorAheadToNonChar(' '",
            "Missing right parenthesis at end of Move Cursor Ahead To Non Char\r\n"),
        Err("BackToNonCharMissing", "MoveCursorBackToNonChar()",
            "Missing character in Move Cursor Back To Non Char\r\n"),
        Err("BackToNonCharTwo", "MoveCursorBackToNonChar('ab')",
            "Didn't find exactly one character in Move Cursor Back To Non Char\r\n"),
        Err("BackToNonCharParen", "MoveCursorBackToNonChar('a'",
            "Missing right parenthesis at end of Move Cursor Back To Non Char\r\n"),
        Err("ToCharBadEscape", "MoveCursorAheadToChar('\\x4')", "HEX format character error in string constant\r\n"),

        Ok("Numeric", "IsNextCharacterNumeric\r\np = IsNextCharacterNonNumeric", Cat({{236}, SetBool(P), {237}})),
        Ok("Compare", "CompareNextCharacterTo('x')\r\np = CompareNextCharacterTo(\"\\u0141\")",
           Cat({{254, 'x'}, SetBool(P), {254, 0x41}})),
        Err("CompareMissing", "CompareNextCharacterTo()", "Missing character in Compare Character\r\n"),
        Err("CompareTwo", "CompareNextCharacterTo(\"ab\")",
            "Didn't find exactly one character in Compare Character\r\n"),
        Err("CompareParen", "CompareNextCharacterTo(\"a\"",
            "Missing right parenthesis at end of Compare Character\r\n"),
    };
}
}  // namespace editbuffer_rows

using editbuffer_rows::EditBufferRows;

}  // namespace statements_test
