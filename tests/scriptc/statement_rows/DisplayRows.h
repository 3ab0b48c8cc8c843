// Display statements and queries (opcode 17): source to bytes, or to the first
// error and its line.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace display_rows {

// Supplies table rows that pin down how display commands compile. A row pairs a short script with
// either the exact bytes expected or the text of the first error. Long and short spellings of a
// command are compiled side by side and must give identical bytes, and several commands are also
// used as values on the right of an assignment. The constant below is the operand expected where
// an optional font or coordinate is left out: CharacterHeight without a font gives 17, 11 and then
// this value, and a bare EraseLine carries it twice, once per coordinate.
inline const Bytes kDefault = I8(-1);

// Builds the table afresh on each call and returns it by value. Where a command is used as a
// value, the assignment target comes first and the command's own bytes follow, so "x =
// DisplayWidth" is SetInt(X) and then 17, 10. Operators come before their operands: "DisplayHeight
// + DSPH" gives OP_ARITH, ARITH_ADD, 17, 9, 17, 9. A named font becomes 170 and an index, so VCL
// and VERYCLEARLARGE both end in 170, 2, while a numeric font is an ordinary integer expression
// such as I32(3) or GetInt(A).
inline std::vector<Row> DisplayRows()
{
    // Several error rows show which token commits the parser. In CHW(VCL "W") the name has no
    // comma, so it is not taken as a font and the complaint is a missing string; in CHW(1 "W") the
    // number is already accepted, so the comma is missing. For EraseLine, empty parentheses mean
    // defaults, but "X =" promises a coordinate and its absence is an error. "ELN( NOP" has
    // neither label nor number, so the parser goes straight to looking for the closing
    // parenthesis. Labels such as "Time =" may be omitted without changing the bytes.
    return {
        // Keywords without parameters, both spellings.
        Ok("BacklightOn", "DisplayBacklightOn\r\nBKE", {17, 0, 17, 0}),
        Ok("BacklightOff", "DisplayBacklightOff\r\nBKD", {17, 1, 17, 1}),
        Ok("On", "DisplayOn\r\nDSPE", {17, 2, 17, 2}),
        Ok("Off", "DisplayOff\r\nDSPD", {17, 3, 17, 3}),
        Ok("Erase", "EraseDisplay\r\nEDSP", {17, 4, 17, 4}),
        Ok("Restore", "RestorePreservedDisplay\r\nDRST", {17, 6, 17, 6}),
        Ok("Preserve", "PreserveCurrentDisplay\r\nDSAV", {17, 7, 17, 7}),
        Ok("CursorModes",
           "DisplayCursorOff\r\nCURD\r\nDisplayCursorOnSteady\r\nCURS\r\n"
           "DisplayCursorOnBlink\r\nCURB",
           {17, 18, 0, 17, 18, 0, 17, 18, 1, 17, 18, 1, 17, 18, 2, 17, 18, 2}),
        Ok("UpperCaseKeyword", "DISPLAYON", {17, 2}),
        Ok("RestoreAsBoolean", "p = DRST", Cat({SetBool(P), {17, 6}})),
        Ok("Height", "x = DisplayHeight + DSPH", Cat({SetInt(X), {OP_ARITH, ARITH_ADD, 17, 9, 17, 9}})),
        Ok("Width", "x = DisplayWidth\r\nx = DSPW", Cat({SetInt(X), {17, 10}, SetInt(X), {17, 10}})),
        Ok("GetFont", "x = GetFont\r\nx = GFNT", Cat({SetInt(X), {17, 17}, SetInt(X), {17, 17}})),
        // CURDX is neither DisplayCursorOff (a delimiter must follow) nor CUR "(".
        Err("CursorWordNeedsDelimiter", "CURDX", "Unrecognized command encountered\r\n"),

        // SetFont: a font name, else an Int expression.
        Ok("SetFontByName", "SetFont (BOLDMEDIUM)", {17, 5, 170, 4}),
        Ok("SetFontByNumber", "SetFont (3)", Cat({{17, 5}, I32(3)})),
        Ok("SetFontShortName", "SFNT(VCS)\r\nSFNT(VERYCLEARLARGE)", {17, 5, 170, 0, 17, 5, 170, 2}),
        Ok("SetFontByVariable", "SetFont(a)", Cat({{17, 5}, GetInt(A)})),
        Err("SetFontMissing", "SetFont()", "Missing font in Set Font statement\r\n"),
        Err("SetFontParen", "SetFont(BLDS", "Missing right parenthesis at end of Set Font statement\r\n"),

        // MoveDisplayCursorTo, with its labels folded in case.
        Ok("MoveCursor", "MoveDisplayCursorTo(X = 1, y = b)", Cat({{17, 8}, I32(1), GetInt(B)})),
        Ok("MoveCursorShort", "CUR(a, 2)", Cat({{17, 8}, GetInt(A), I32(2)})),
        Ok("MoveCursorAsBoolean", "p = CUR(1, 2)", Cat({SetBool(P), {17, 8}, I32(1), I32(2)})),
        Err("MoveCursorNoX", "CUR()", "Missing X-coordinate in Move Display Cursor statement\r\n"),
        Err("MoveCursorNoComma", "CUR(1 2)", "Missing comma after X-coordinate in Move Display Cursor  statement\r\n"),
        Err("MoveCursorNoY", "CUR(1,\r\n)", "Missing Y-coordinate in Move Display Cursor statement\r\n"),
        Err("MoveCursorParen", "CUR(1, 2", "Missing right parenthesis at end of Move Display Cursor statement\r\n"),

        // CharacterHeight: the parenthesis is optional, and so is the font inside it.
        Ok("CharHeightAlone", "x = CharacterHeight", Cat({SetInt(X), {17, 11}, kDefault})),
        Ok("CharHeightEmpty", "x = CHH()", Cat({SetInt(X), {17, 11}, kDefault})),
        Ok("CharHeightName", "x = CHH(VCL)", Cat({SetInt(X), {17, 11, 170, 2}})),
        Ok("CharHeightNumber", "x = CharacterHeight(a)", Cat({SetInt(X), {17, 11}, GetInt(A)})),
        Err("CharHeightParen", "x = CHH(1", "Missing right parenthesis at end of CharacterHeight statement\r\n"),

        // CharacterWidth: a font name counts only together with its comma.
        Ok("CharWidthTextOnly", "x = CharacterWidth(\"W\")", Cat({SetInt(X), {17, 12}, kDefault, Wide("W")})),
        Ok("CharWidthName", "x = CHW(VCL, \"W\")", Cat({SetInt(X), {17, 12, 170, 2}, Wide("W")})),
        Ok("CharWidthNumber", "x = CHW(1, s)", Cat({SetInt(X), {17, 12}, I32(1), GetStr(S)})),
        Err("CharWidthNameWithoutComma", "x = CHW(VCL \"W\")", "Missing string in CharacterWidth statement\r\n"),
        Err("CharWidthNumberWithoutComma", "x = CHW(1 \"W\")",
            "Missing comma after font type in CharacterWidth statement\r\n"),
        Err("CharWidthParen", "x = CHW(\"W\"", "Missing right parenthesis at end of CharacterWidth statement\r\n"),

        Ok("Scroll", "ScrollDisplay(2)\r\np = SCRL(a)", Cat({{17, 13}, I32(2), SetBool(P), {17, 13}, GetInt(A)})),
        Err("ScrollNoCount", "SCRL()", "Missing line count in Scroll Display statement\r\n"),
        Err("ScrollParen", "SCRL(1", "Missing right parenthesis at end of Scroll Display statement\r\n"),

        Ok("TempBacklight", "TemporarilyEnableBacklight(Time = 5)\r\nTBLE(6)",
           Cat({{17, 14}, I32(5), {17, 14}, I32(6)})),
        Ok("TempDisplay", "TemporarilyEnableDisplay(time = 5)\r\nTDSPE(6)", Cat({{17, 15}, I32(5), {17, 15}, I32(6)})),
        Err("TempBacklightNoTime", "TBLE(Time = )", "Missing time in Temporarily Enable Backlight statement\r\n"),
        Err("TempBacklightParen", "TBLE(1",
            "Missing right parenthesis at end of Temporarily Enable Backlight statement\r\n"),
        Err("TempDisplayNoTime", "TDSPE()", "Missing time in Temporarily Enable Display statement\r\n"),
        Err("TempDisplayParen", "TDSPE(1",
            "Missing right parenthesis at end of Temporarily Enable Display statement\r\n"),

        // EraseLine: no parenthesis and an empty one both mean the defaults.
        Ok("EraseLineDefaults", "EraseLine\r\nEraseLine ()",
           Cat({{17, 16}, kDefault, kDefault, {17, 16}, kDefault, kDefault})),
        Ok("EraseLineCoordinates", "EraseLine(X = 1, Y = 2)\r\nELN(a, b)",
           Cat({{17, 16}, I32(1), I32(2), {17, 16}, GetInt(A), GetInt(B)})),
        Err("EraseLineLabelWithoutX", "EraseLine(X = )", "Missing X-coordinate in Erase Line statement\r\n"),
        Err("EraseLineNoComma", "ELN(1)", "Missing comma between coordinates in Erase Line statement\r\n"),
        Err("EraseLineNoY", "ELN(1, Y =)", "Missing Y-coordinate in Erase Line statement\r\n"),
        Err("EraseLineParen", "ELN(1, 2", "Missing right parenthesis at end of Erase Line statement\r\n"),
        Err("EraseLineOnlyParen", "ELN( NOP", "Missing right parenthesis at end of Erase Line statement\r\n"),
    };
}
}  // namespace display_rows

using display_rows::DisplayRows;

}  // namespace statements_test
