// Data formatting statements: constant counts in packed BCD and characters
// from one-character literals.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace formatting_rows {

// Supplies table rows for statements that write, suppress or replace characters around the cursor,
// and for the delay and port toggle statements. The two list statements have an upper limit on
// entries, so their longest sources are assembled in loops first and then used in the table beside
// the short literal rows. Expected code is an opcode followed by constant counts and characters,
// with no expression operands. The replacement source and its expected bytes are built together
// and must stay in step.
inline std::vector<Row> FormattingRows()
{
    // Holds the first of sixteen characters without a leading comma, so that each loop pass can
    // append a comma and one more character.
    std::string sixteen = "SuppressCharacters('a'";
    // Starts at 1 because one character is already present; passes 1 to 15 add fifteen more,
    // making sixteen in total.
    for (int i = 1; i < 16; ++i)
        sixteen += ", 'b'";
    // The source is closed properly, so the missing-parenthesis error expected from it comes from
    // the length of the list: the parser stops taking characters and meets a comma where it wants
    // ")".
    sixteen += ")";
    // Left without its closing parenthesis on purpose, because two rows share it. One appends ")"
    // to get a valid list of fifteen pairs; the other appends a sixteenth pair and then ")", which
    // must fail.
    std::string fifteenPairs = "ReplaceCharacters('a' With 'b'";
    // The second byte counts pairs, not characters, and is packed BCD: fifteen is written 0x15,
    // not 0x0F. The first pair is already included here, matching the source string above.
    Bytes fifteenPairsCode = {228, 0x15, 'a', 'b'};
    // Fourteen passes on top of the first pair give fifteen pairs. Changing this bound means
    // changing the count byte 0x15 as well, and going higher would turn the accepted row into one
    // over the limit.
    for (int i = 1; i < 15; ++i) {
        // A pair after the first needs its comma in the source, but the comma leaves no trace in
        // the expected code.
        fifteenPairs += ", 'c' With 'd'";
        // Adds the two characters of the same pair, from first to replacement. After the loop the
        // vector holds 2 + 15 * 2 = 32 bytes.
        fifteenPairsCode.insert(fifteenPairsCode.end(), {'c', 'd'});
    }
    // Delay takes four BCD digits in two bytes, high pair first, so 7 is 0x00, 0x07 and 1234 is
    // 0x12, 0x34. An omitted trailer is still encoded, as a zero byte: "WriteCharactersFromCursor
    // (5)" gives 242, 0x05, 0x00. Once a comma or "End =" has been read, however, a trailer
    // character is required. Keywords must end at a delimiter, so "Timesx" and "Withe" are
    // refused, while "With)" is accepted and the missing second character is reported. List
    // statements word their errors differently for the first entry and later ones, hence the
    // paired rows.
    return {
        Ok("AllButLast", "WriteAllButLastCharactersStartingAtCursor(12)", {233, 0x12}),
        Ok("AllButLastAsValues",
           "p = WriteAllButLastCharactersStartingAtCursor(0)\r\n"
           "s = WriteAllButLastCharactersStartingAtCursor(1)",
           Cat({SetBool(P), {233, 0x00}, SetStr(S), {233, 0x01}})),
        Err("AllButLastMissing", "WriteAllButLastCharactersStartingAtCursor()",
            "Missing character count in Write All But Last Characters Starting At Cursor"),
        Err("AllButLastRange", "WriteAllButLastCharactersStartingAtCursor(100)",
            "Character count in Write All But Last Characters Starting At Cursor must be in range "
            "of 0 to 99"),
        Err("AllButLastParen", "WriteAllButLastCharactersStartingAtCursor(1",
            "Missing right parenthesis at end of Write All But Last Characters Starting At "
            "Cursor\r\n"),

        Ok("NextN", "WriteCharactersFromCursor (5)", {242, 0x05, 0x00}),
        Ok("NextNWithTrailer", "WriteCharactersFromCursor (5, End = '\\x0D')", {242, 0x05, 0x0D}),
        Err("NextNMissing", "WriteCharactersFromCursor (x)", "Missing character count in Write Next N Characters"),
        Err("NextNRange", "WriteCharactersFromCursor (-3)",
            "Character count in Write Next N Characters must be in range of 0 to 99"),
        Err("NextNTrailerMissing", "WriteCharactersFromCursor (5, End = )",
            "Missing trailer character in Write Characters From Cursor"),
        Err("NextNTrailerTwo", "WriteCharactersFromCursor (5, 'ab')",
            "Exactly one trailer character should be present in Write Characters From Cursor"),
        Err("NextNParen", "WriteCharactersFromCursor (5",
            "Missing right parenthesis at end of Write Characters From Cursor statement\r\n"),

        Ok("ToEndAlone", "WriteCharactersFromCursorToEnd", {241, 0}),
        Ok("ToEndEmpty", "WriteCharactersFromCursorToEnd ()", {241, 0}),
        Ok("ToEndTrailer",
           "WriteCharactersFromCursorToEnd (End = ';')\r\n"
           "s = WriteCharactersFromCursorToEnd(',')",
           Cat({{241, ';'}, SetStr(S), {241, ','}})),
        Err("ToEndLabelOnly", "WriteCharactersFromCursorToEnd (End = )",
            "Missing trailer character in Write Characters From Cursor To End"),
        Err("ToEndTwo", "WriteCharactersFromCursorToEnd ('ab')",
            "Exactly one trailer character should be present in Write Characters From Cursor To "
            "End"),
        Err("ToEndParen", "WriteCharactersFromCursorToEnd (';'",
            "Missing right parenthesis at end of Write Characters From Cursor To End "
            "statement\r\n"),

        Ok("ToChar",
           "WriteCharactersFromCursorToChar(',')\r\n"
           "WriteCharactersFromCursorToChar(',', End = ';')",
           {243, ',', 0, 243, ',', ';'}),
        Err("ToCharMissing", "WriteCharactersFromCursorToChar()",
            "Missing delimiter character in Write Characters From Cursor To Char"),
        Err("ToCharTwo", "WriteCharactersFromCursorToChar('ab')",
            "Exactly one delimiter character should be present in Write Characters From Cursor To "
            "Char"),
        Err("ToCharTrailerMissing", "WriteCharactersFromCursorToChar(',', )",
            "Missing trailer character in Write Characters From Cursor To Char"),
        Err("ToCharTrailerTwo", "WriteCharactersFromCursorToChar(',', '')",
            "Exactly one trailer character should be present in Write Characters From Cursor To "
            "Char"),
        Err("ToCharParen", "WriteCharactersFromCursorToChar(','",
            "Missing right parenthesis at end of Write Characters From Cursor To Char "
            "statement\r\n"),

        Ok("CharTimes", "WriteCharMultipleTimes (' ', 12 Times)", {244, 0x20, 0x12}),
        Err("CharTimesMissing", "WriteCharMultipleTimes (, 12 Times)",
            "Missing character in Write Character Multiple Times"),
        Err("CharTimesTwo", "WriteCharMultipleTimes ('ab', 12 Times)",
            "Exactly one character should be present in Write Character Multiple Times"),
        Err("CharTimesComma", "WriteCharMultipleTimes ('a' 12 Times)",
            "Missing comma before character count in Write Char Multiple Times statement"),
        Err("CharTimesCount", "WriteCharMultipleTimes ('a', Times)",
            "Missing character count in Write Char Multiple Times"),
        Err("CharTimesRange", "WriteCharMultipleTimes ('a', 100 Times)",
            "Character count in Write Char Multiple Times must be in range of 0 to 99"),
        Err("CharTimesKeyword", "WriteCharMultipleTimes ('a', 2 Timesx)",
            "Missing keyword at end of Write 'x' n Times"),
        Err("CharTimesParen", "WriteCharMultipleTimes ('a', 2 Times",
            "Missing right parenthesis at end of Write Character Multiple Times statement\r\n"),

        Ok("Delay", "Delay (7)\r\nDelay (1234)\r\nDelay (9999)", {239, 0x00, 0x07, 239, 0x12, 0x34, 239, 0x99, 0x99}),
        Err("DelayRange", "Delay (10000)", "Delay count in Delay n must be in range of 0 to 9999"),
        Err("DelayMissing", "Delay ()", "Missing delay count in Delay n"),
        Err("DelayParen", "Delay (1", "Missing right parenthesis at end of Delay\r\n"),

        Ok("Suppress", "SuppressCharacters('a', 'b', \"c\")\r\nTurnOffCharacterSuppression",
           {251, 3, 'a', 'b', 'c', 252}),
        // Counts of ten and more are packed BCD as well: 12 is 0x12.
        Ok("SuppressTwelve",
           "SuppressCharacters('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', "
           "'k', 'l')",
           {251, 0x12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'}),
        Err("SuppressSixteen", sixteen, "Missing right parenthesis at end of Suppress Characters\r\n"),
        Err("SuppressFirstMissing", "SuppressCharacters()",
            "Missing first suppression character in Suppress Characters"),
        Err("SuppressFirstTwo", "SuppressCharacters('ab')",
            "The first suppression character in Suppress Characters should be exactly one "
            "character"),
        Err("SuppressLaterMissing", "SuppressCharacters('a', )",
            "Missing suppression character after comma in Suppress Characters"),
        Err("SuppressLaterTwo", "SuppressCharacters('a', 'bc')",
            "One of the suppression character in Suppress Characters is not exactly one character"),

        Ok("Replace", "ReplaceCharacters('a' With 'b', ',' With ';')\r\nTurnOffCharacterReplacement",
           {228, 2, 'a', 'b', ',', ';', 229}),
        Ok("ReplaceFifteen", fifteenPairs + ")", fifteenPairsCode),
        Err("ReplaceSixteen", fifteenPairs + ", 'e' With 'f')",
            "Missing right parenthesis at end of Replace Characters\r\n"),
        Err("ReplaceFirstMissing", "ReplaceCharacters(With 'b')",
            "Missing first character of the first replacement pair in Replace Characters"),
        Err("ReplaceFirstTwo", "ReplaceCharacters('ab' With 'b')",
            "The first character of the first replacement pair in Replace Characters should be "
            "exactly one character"),
        Err("ReplaceFirstWith", "ReplaceCharacters('a' 'b')",
            "Missing keyword With in the first replacement pair in Replace Characters"),
        Err("ReplaceFirstSecondMissing", "ReplaceCharacters('a' With )",
            "Missing second character of the first replacement pair in Replace Characters"),
        Err("ReplaceFirstSecondTwo", "ReplaceCharacters('a' With 'bc')",
            "The second character of the first replacement pair in Replace Characters should be "
            "exactly one character"),
        Err("ReplaceLaterFirstMissing", "ReplaceCharacters('a' With 'b', )",
            "A first character is missing in one of the replacement pairs in Replace Characters"),
        Err("ReplaceLaterFirstTwo", "ReplaceCharacters('a' With 'b', 'cd' With 'e')",
            "One of the first characters in a replacement pair in Replace Characters should be "
            "exactly one character"),
        Err("ReplaceLaterWith", "ReplaceCharacters('a' With 'b', 'c' Withe 'd')",
            "Missing keyword With in one of the replacement pairs in Replace Characters"),
        Err("ReplaceLaterSecondMissing", "ReplaceCharacters('a' With 'b', 'c' With)",
            "A second character is missing in one of the replacement pairs in Replace Characters"),
        Err("ReplaceLaterSecondTwo", "ReplaceCharacters('a' With 'b', 'c' With 'de')",
            "One of the second characters in a replacement pair in Replace Characters should be "
            "exactly one character"),
        Err("ReplaceParen", "ReplaceCharacters('a' With 'b'",
            "Missing right parenthesis at end of Replace Characters\r\n"),

        Ok("ToggleAux", "ToggleAuxiliaryPort", {235}),
    };
}
}  // namespace formatting_rows

using formatting_rows::FormattingRows;

}  // namespace statements_test
