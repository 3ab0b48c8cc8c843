// Data formatting: parts of the edit buffer written to the host character by
// character, with trailers, repeated characters, delays, and the suppression
// and replacement tables. Parameters are constants: counts as packed-BCD
// bytes, characters as the low 8 bits of one-character literals.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

#include <vector>

namespace {

// Keywords with fixed bytes, each row its own production: long spelling | short spelling.
constexpr HFIXED_KEYWORD kTurnOffCharacterReplacement{u"TurnOffCharacterReplacement", {}, false, {OP_NO_REPLACE}};
// Like the rows around it, registered as a statement only, as it yields no value to an expression.
constexpr HFIXED_KEYWORD kTurnOffCharacterSuppression{u"TurnOffCharacterSuppression", {}, false, {OP_NO_SUPPRESS}};
constexpr HFIXED_KEYWORD kToggleAuxiliaryPort{u"ToggleAuxiliaryPort", {}, false, {OP_TOGGLE_AUX}};

// Limits the suppression list in characters and the replacement list in pairs, so the latter can
// carry up to 30 character bytes.
constexpr int kMaxTableEntries = 15;

// A count constant of 0 to 99 as one packed-BCD byte, after a line-map mark.
bool CompileCount(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing,
                  std::u16string_view outOfRange)
{
    // Unlike the statement compilers, the helpers here return false after a report and true on
    // success. The statement compilers turn that false into true, because their keyword has
    // matched and the text is theirs.
    int count = 0;
    switch (HSCRIPT_COMPILER::ReadCount(s.source, cursor, 99, &count)) {
    case HSCRIPT_COMPILER::CountResult::Missing: c.Report(s, cursor, missing); return false;
    case HSCRIPT_COMPILER::CountResult::OutOfRange: c.Report(s, cursor, outOfRange); return false;
    case HSCRIPT_COMPILER::CountResult::Found: break;
    }
    // Mark and byte follow only once the count was accepted, so a rejected count adds no operand.
    c.MarkLine(s, cursor);
    // A count of 42 goes out as 0x42.
    c.Emit(s, HSCRIPT_COMPILER::PackBcd(count));
    return true;
}

// A one-character literal; false once a report was made.
bool ReadCharacterOrReport(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint8_t* byte,
                           std::u16string_view missing, std::u16string_view notOneCharacter)
{
    switch (c.ReadCharacter(s, cursor, byte)) {
    case HSCRIPT_COMPILER::LiteralResult::Missing:
        // The reader may have set the failure itself; a second message for the same literal is
        // avoided.
        if (!s.failed) c.Report(s, cursor, missing);
        return false;
    case HSCRIPT_COMPILER::LiteralResult::NotOneCharacter: c.Report(s, cursor, notOneCharacter); return false;
    case HSCRIPT_COMPILER::LiteralResult::Found: break;
    }
    // Nothing has been emitted up to here. The byte is handed back, so the caller decides where in
    // the code it goes.
    return true;
}

// The optional ", [End =] trailer" of the writes from the cursor: the byte,
// or 0 without a trailer.
bool CompileTrailer(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing,
                    std::u16string_view notOneCharacter)
{
    // Stays 0 without a comma, and 0 is then emitted like a real trailer.
    uint8_t trailer = 0;
    if (c.Keyword(s, cursor, u",")) {
        // The result is ignored because "End =" is optional. The comma is what commits the script
        // to a trailer: once it is read, a missing character is an error.
        c.Label(s, cursor, u"End");
        if (!ReadCharacterOrReport(c, s, cursor, &trailer, missing, notOneCharacter)) return false;
    }
    c.MarkLine(s, cursor);
    // Emitted in both cases, so the instruction has the same length with and without a trailer.
    c.Emit(s, trailer);
    return true;
}

}  // namespace

// WriteAllButLastCharactersStartingAtCursor ( integer )
static bool CompileWriteAllButLastCharactersStartingAtCursor(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s,
                                                             HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"WriteAllButLastCharactersStartingAtCursor", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SEND_ALL_BUT_LAST);
    // The opcode is already out at this point. On a bad count the function still returns true,
    // with the error reported by CompileCount.
    if (!CompileCount(c, s, cursor, u"Missing character count in Write All But Last Characters Starting At Cursor",
                      u"Character count in Write All But Last Characters Starting At Cursor must be "
                      u"in range of 0 to 99"))
        return true;
    c.CloseParenthesis(s, cursor,
                       u"Missing right parenthesis at end of Write All But Last Characters Starting "
                       u"At Cursor\r\n");
    return true;
}

// WriteCharactersFromCursor ( integer [, [End =] character] )
static bool CompileWriteCharactersFromCursor(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"WriteCharactersFromCursor", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SEND_N);
    // The order of the two calls is the order of the bytes, and || skips the trailer once the
    // count has failed. A count of 5 without a trailer gives OP_SEND_N, 0x05, 0x00.
    if (!CompileCount(c, s, cursor, u"Missing character count in Write Next N Characters",
                      u"Character count in Write Next N Characters must be in range of 0 to 99") ||
        !CompileTrailer(c, s, cursor, u"Missing trailer character in Write Characters From Cursor",
                        u"Exactly one trailer character should be present in Write Characters "
                        u"From Cursor"))
        return true;
    c.CloseParenthesis(s, cursor,
                       u"Missing right parenthesis at end of Write Characters From Cursor "
                       u"statement\r\n");
    return true;
}

// WriteCharactersFromCursorToEnd [( [[End =] character] )]
static bool CompileWriteCharactersFromCursorToEnd(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Matches the keyword alone, not the keyword with "(" as its neighbours do, because the whole
    // parenthesis may be left out.
    if (!c.Keyword(s, cursor, u"WriteCharactersFromCursorToEnd")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SEND_TO_END);
    uint8_t trailer = 0;
    // Without a parenthesis the statement ends here. The zero trailer still has to be written, as
    // the opcode has its operand byte in each accepted form.
    if (!c.Keyword(s, cursor, u"(")) {
        c.MarkLine(s, cursor);
        c.Emit(s, trailer);
        return true;
    }
    // Kept, unlike in CompileTrailer, because it decides below whether a missing character is an
    // error: empty parentheses are accepted, but "End =" with nothing after it is not.
    const bool labelled = c.Label(s, cursor, u"End");
    switch (c.ReadCharacter(s, cursor, &trailer)) {
    case HSCRIPT_COMPILER::LiteralResult::Missing:
        // "(" followed at once by ")" is the keyword alone.
        if (labelled && !s.failed)
            c.Report(s, cursor, u"Missing trailer character in Write Characters From Cursor To End");
        // Covers both the report just made and a failure set by the reader. Only truly empty
        // parentheses go on, with the trailer still 0.
        if (s.failed) return true;
        break;
    case HSCRIPT_COMPILER::LiteralResult::NotOneCharacter:
        c.Report(s, cursor,
                 u"Exactly one trailer character should be present in Write Characters From Cursor "
                 u"To End");
        return true;
    case HSCRIPT_COMPILER::LiteralResult::Found: break;
    }
    c.MarkLine(s, cursor);
    c.Emit(s, trailer);
    // Reached by the empty parentheses too, so the ")" is checked in the same place for both
    // forms.
    c.CloseParenthesis(s, cursor,
                       u"Missing right parenthesis at end of Write Characters From Cursor To End "
                       u"statement\r\n");
    return true;
}

// WriteCharactersFromCursorToChar ( character [, [End =] character] )
static bool CompileWriteCharactersFromCursorToChar(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"WriteCharactersFromCursorToChar", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SEND_TO_CHAR);
    uint8_t delimiter = 0;
    // The delimiter is required and has no label, whereas the trailer after it is optional and may
    // carry "End =".
    if (!ReadCharacterOrReport(c, s, cursor, &delimiter,
                               u"Missing delimiter character in Write Characters From Cursor To "
                               u"Char",
                               u"Exactly one delimiter character should be present in Write "
                               u"Characters From Cursor To Char"))
        return true;
    c.MarkLine(s, cursor);
    c.Emit(s, delimiter);
    // The finished instruction is opcode, delimiter, trailer, in that order, with 0 in the last
    // place when the script names no trailer.
    if (!CompileTrailer(c, s, cursor, u"Missing trailer character in Write Characters From Cursor To Char",
                        u"Exactly one trailer character should be present in Write Characters "
                        u"From Cursor To Char"))
        return true;
    c.CloseParenthesis(s, cursor,
                       u"Missing right parenthesis at end of Write Characters From Cursor To Char "
                       u"statement\r\n");
    return true;
}

// WriteCharMultipleTimes ( character , integer Times )
static bool CompileWriteCharMultipleTimes(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // No opcode follows at once here, in contrast to the statements above: it is emitted together
    // with the character, after the literal has been read.
    if (!c.MatchSequence(s, cursor, false, false, u"WriteCharMultipleTimes", u"(")) return false;
    uint8_t character = 0;
    if (!ReadCharacterOrReport(c, s, cursor, &character, u"Missing character in Write Character Multiple Times",
                               u"Exactly one character should be present in Write Character "
                               u"Multiple Times"))
        return true;
    c.MarkLine(s, cursor);
    // The character comes before the count in the code, as in the source. Twenty times "A" gives
    // OP_SEND_CHAR_TIMES, 0x41, 0x20, the last byte being the count in BCD.
    c.Emit(s, OP_SEND_CHAR_TIMES, character);
    // The comma is required, so its absence is an error. In CompileTrailer a missing comma just
    // means that there is no trailer.
    if (!c.Keyword(s, cursor, u",")) {
        c.Report(s, cursor, u"Missing comma before character count in Write Char Multiple Times statement");
        return true;
    }
    if (!CompileCount(c, s, cursor, u"Missing character count in Write Char Multiple Times",
                      u"Character count in Write Char Multiple Times must be in range of 0 to 99"))
        return true;
    // The word is part of the syntax and adds nothing to the code. It is still demanded, so a call
    // without it is reported.
    if (!c.DelimitedKeyword(s, cursor, u"Times")) {
        c.Report(s, cursor, u"Missing keyword at end of Write 'x' n Times");
        return true;
    }
    c.CloseParenthesis(s, cursor,
                       u"Missing right parenthesis at end of Write Character Multiple Times "
                       u"statement\r\n");
    return true;
}

// Delay ( integer )
static bool CompileDelay(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"Delay", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_FORMAT_DELAY);
    // Units of 5 ms, four decimal digits in two bytes, thousands first.
    int count = 0;
    // CompileCount cannot be used, as it stops at 99 and emits one byte. The limit of 9999 is what
    // two BCD bytes can hold, or 49.995 seconds in units of 5 ms.
    switch (c.ReadCount(s.source, cursor, 9999, &count)) {
    case HSCRIPT_COMPILER::CountResult::Missing: c.Report(s, cursor, u"Missing delay count in Delay n"); return true;
    case HSCRIPT_COMPILER::CountResult::OutOfRange:
        c.Report(s, cursor, u"Delay count in Delay n must be in range of 0 to 9999");
        return true;
    case HSCRIPT_COMPILER::CountResult::Found: break;
    }
    c.MarkLine(s, cursor);
    // 1234 is split into 12 and 34 and goes out as 0x12, 0x34, a delay of 6170 ms. A count of 7
    // gives 0x00, 0x07, so the operand is two bytes long for small counts too.
    c.Emit(s, c.PackBcd(count / 100), c.PackBcd(count % 100));
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Delay\r\n");
    return true;
}

// SuppressCharacters ( character {, character} )
static bool CompileSuppressCharacters(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"SuppressCharacters", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SUPPRESS_CHARS);
    // Starts with one element because at least one character is required; it is filled by the read
    // below, which has messages of its own for the first place. The list is collected before it is
    // emitted, since its count has to stand in front of it.
    std::vector<uint8_t> characters(1);
    if (!ReadCharacterOrReport(c, s, cursor, &characters[0],
                               u"Missing first suppression character in Suppress Characters",
                               u"The first suppression character in Suppress Characters should be "
                               u"exactly one character"))
        return true;
    // The size is tested first, so no comma is taken once 15 characters are held. A sixteenth
    // entry leaves its comma in the source, where CloseParenthesis finds it in place of the ")".
    while (characters.size() < kMaxTableEntries && c.Keyword(s, cursor, u",")) {
        uint8_t character = 0;
        if (!ReadCharacterOrReport(c, s, cursor, &character,
                                   u"Missing suppression character after comma in Suppress "
                                   u"Characters",
                                   u"One of the suppression character in Suppress Characters is "
                                   u"not exactly one character"))
            return true;
        characters.push_back(character);
    }
    // The count in packed BCD like every count here: the processor reads a
    // nibble above 9 as no count at all.
    c.MarkLine(s, cursor);
    // Twelve characters give the count byte 0x12, where a binary count would be 0x0C with a nibble
    // above 9.
    c.Emit(s, c.PackBcd(int(characters.size())));
    for (uint8_t character : characters)
        c.Emit(s, character);
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Suppress Characters\r\n");
    return true;
}

namespace {

// The texts for the errors that one pair can cause. They are grouped so that the first pair and
// the later ones can share ReadReplacementPair and still be told apart in the message.
struct ReplacementPairMessages {
    // In the order in which ReadReplacementPair meets them: first character, the word With, second
    // character.
    std::u16string_view missingFirst, firstNotOne, missingWith, missingSecond, secondNotOne;
};

constexpr ReplacementPairMessages kFirstPair{
    u"Missing first character of the first replacement pair in Replace Characters",
    u"The first character of the first replacement pair in Replace Characters should be exactly "
    u"one character",
    u"Missing keyword With in the first replacement pair in Replace Characters",
    u"Missing second character of the first replacement pair in Replace Characters",
    u"The second character of the first replacement pair in Replace Characters should be exactly "
    u"one character"};

// Does not say which pair is wrong; the same texts serve for the second pair up to the last.
constexpr ReplacementPairMessages kLaterPair{
    u"A first character is missing in one of the replacement pairs in Replace Characters",
    u"One of the first characters in a replacement pair in Replace Characters should be exactly "
    u"one character",
    u"Missing keyword With in one of the replacement pairs in Replace Characters",
    u"A second character is missing in one of the replacement pairs in Replace Characters",
    u"One of the second characters in a replacement pair in Replace Characters should be exactly "
    u"one character"};

// Reads one "character With character" and appends it to the list. False means that an error was
// reported or the compile state had already failed, and the list is then unchanged.
bool ReadReplacementPair(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor,
                         const ReplacementPairMessages& m, std::vector<uint8_t>* pairs)
{
    uint8_t from = 0, to = 0;
    if (!ReadCharacterOrReport(c, s, cursor, &from, m.missingFirst, m.firstNotOne)) return false;
    // Sits between the two characters as a required word; it is not kept in the code.
    if (!c.DelimitedKeyword(s, cursor, u"With")) {
        c.Report(s, cursor, m.missingWith);
        return false;
    }
    if (!ReadCharacterOrReport(c, s, cursor, &to, m.missingSecond, m.secondNotOne)) return false;
    // Both halves are appended together, after both have been read. The list therefore has an even
    // length, and its users can take half of the size as the number of pairs.
    pairs->push_back(from);
    pairs->push_back(to);
    return true;
}

}  // namespace

// ReplaceCharacters ( character With character {, character With character} )
static bool CompileReplaceCharacters(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"ReplaceCharacters", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_REPLACE_CHARS);
    // Holds the pairs flat as from, to, from, to, which is the order in which they are emitted. It
    // starts empty, as ReadReplacementPair does the appending.
    std::vector<uint8_t> pairs;
    // Called once outside the loop because one pair is required and has its own messages.
    if (!ReadReplacementPair(c, s, cursor, kFirstPair, &pairs)) return true;
    // The limit counts pairs and not bytes, hence the division. As in the suppression list, the
    // comma is not read once the table is full.
    while (pairs.size() / 2 < kMaxTableEntries && c.Keyword(s, cursor, u",")) {
        if (!ReadReplacementPair(c, s, cursor, kLaterPair, &pairs)) return true;
    }
    c.MarkLine(s, cursor);
    // The count is the number of pairs: three pairs give 0x03, followed by six character bytes.
    c.Emit(s, c.PackBcd(int(pairs.size() / 2)));
    for (uint8_t character : pairs)
        c.Emit(s, character);
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Replace Characters\r\n");
    return true;
}

// Offers the formatting keywords as table rows, in the same layout as EditBufferRoutines. The four
// writes that start at the cursor are registered as statements, booleans and strings, the others
// as statements only. The span points at a static array and so stays valid after the return. A new
// compile function in this group has to get a row here to be part of the returned table.
std::span<const HROUTINE_ENTRY> FormattingRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"TurnOffCharacterReplacement", CompileFixed<kTurnOffCharacterReplacement>, {.statement = 390}},
        {"TurnOffCharacterSuppression", CompileFixed<kTurnOffCharacterSuppression>, {.statement = 370}},
        {"ToggleAuxiliaryPort", CompileFixed<kToggleAuxiliaryPort>, {.statement = 430}},
        {"WriteAllButLastCharactersStartingAtCursor", CompileWriteAllButLastCharactersStartingAtCursor, {.statement = 260, .boolean = 70, .string = 80}},
        {"WriteCharactersFromCursor", CompileWriteCharactersFromCursor, {.statement = 240, .boolean = 50, .string = 60}},
        {"WriteCharactersFromCursorToEnd", CompileWriteCharactersFromCursorToEnd, {.statement = 230, .boolean = 40, .string = 50}},
        {"WriteCharactersFromCursorToChar", CompileWriteCharactersFromCursorToChar, {.statement = 250, .boolean = 60, .string = 70}},
        {"WriteCharMultipleTimes", CompileWriteCharMultipleTimes, {.statement = 270}},
        {"Delay", CompileDelay, {.statement = 440}},
        {"SuppressCharacters", CompileSuppressCharacters, {.statement = 360}},
        {"ReplaceCharacters", CompileReplaceCharacters, {.statement = 380}},
    };
    // clang-format on
    return routines;
}
