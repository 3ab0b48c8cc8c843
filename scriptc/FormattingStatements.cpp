// Data formatting: parts of the edit buffer written to the host character by
// character, with trailers, repeated characters, delays, and the suppression
// and replacement tables. Parameters are constants: counts as packed-BCD
// bytes, characters as the low 8 bits of one-character literals.
#include "scriptc/HScriptCompiler.h"

#include <vector>

using C = HSCRIPT_COMPILER;

// long spelling, short spelling, delimiter required, bytes
#define KORVO_FORMATTING_KEYWORDS(X)                                                                                   \
    X(TurnOffCharacterReplacement, {}, false, OP_NO_REPLACE)                                                           \
    X(TurnOffCharacterSuppression, {}, false, OP_NO_SUPPRESS)                                                          \
    X(ToggleAuxiliaryPort, {}, false, OP_TOGGLE_AUX)

KORVO_FORMATTING_KEYWORDS(KORVO_DEFINE_FIXED_KEYWORD)

namespace {

constexpr int kMaxTableEntries = 15;

// A count constant of 0 to 99 as one packed-BCD byte, after a line-map mark.
bool CompileCount(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing,
                  std::u16string_view outOfRange)
{
    int count = 0;
    switch (C::ReadCount(s.source, cursor, 99, &count)) {
    case C::CountResult::Missing: c.Report(s, cursor, missing); return false;
    case C::CountResult::OutOfRange: c.Report(s, cursor, outOfRange); return false;
    case C::CountResult::Found: break;
    }
    c.MarkLine(s, cursor);
    c.Emit(s, C::PackBcd(count));
    return true;
}

// A one-character literal; false once a report was made.
bool ReadCharacterOrReport(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint8_t* byte, std::u16string_view missing,
                           std::u16string_view notOneCharacter)
{
    switch (c.ReadCharacter(s, cursor, byte)) {
    case C::LiteralResult::Missing:
        if (!s.failed) c.Report(s, cursor, missing);
        return false;
    case C::LiteralResult::NotOneCharacter: c.Report(s, cursor, notOneCharacter); return false;
    case C::LiteralResult::Found: break;
    }
    return true;
}

// The optional ", [End =] trailer" of the writes from the cursor: the byte,
// or 0 without a trailer.
bool CompileTrailer(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing,
                    std::u16string_view notOneCharacter)
{
    uint8_t trailer = 0;
    if (c.Keyword(s, cursor, u",")) {
        c.Label(s, cursor, u"End");
        if (!ReadCharacterOrReport(c, s, cursor, &trailer, missing, notOneCharacter)) return false;
    }
    c.MarkLine(s, cursor);
    c.Emit(s, trailer);
    return true;
}

bool CloseParenthesis(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missingParen)
{
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, missingParen);
        return false;
    }
    c.MarkLine(s, cursor);
    return true;
}

}  // namespace

bool C::CompileWriteAllButLastCharactersStartingAtCursor(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"WriteAllButLastCharactersStartingAtCursor", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_SEND_ALL_BUT_LAST);
    if (!CompileCount(*this, s, cursor, u"Missing character count in Write All But Last Characters Starting At Cursor",
                      u"Character count in Write All But Last Characters Starting At Cursor must be "
                      u"in range of 0 to 99"))
        return true;
    CloseParenthesis(*this, s, cursor,
                     u"Missing right parenthesis at end of Write All But Last Characters Starting "
                     u"At Cursor\r\n");
    return true;
}

bool C::CompileWriteCharactersFromCursor(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"WriteCharactersFromCursor", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_SEND_N);
    if (!CompileCount(*this, s, cursor, u"Missing character count in Write Next N Characters",
                      u"Character count in Write Next N Characters must be in range of 0 to 99") ||
        !CompileTrailer(*this, s, cursor, u"Missing trailer character in Write Characters From Cursor",
                        u"Exactly one trailer character should be present in Write Characters "
                        u"From Cursor"))
        return true;
    CloseParenthesis(*this, s, cursor,
                     u"Missing right parenthesis at end of Write Characters From Cursor "
                     u"statement\r\n");
    return true;
}

bool C::CompileWriteCharactersFromCursorToEnd(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!Keyword(s, cursor, u"WriteCharactersFromCursorToEnd")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_SEND_TO_END);
    uint8_t trailer = 0;
    if (!Keyword(s, cursor, u"(")) {
        MarkLine(s, cursor);
        Emit(s, trailer);
        return true;
    }
    const bool labelled = Label(s, cursor, u"End");
    switch (ReadCharacter(s, cursor, &trailer)) {
    case LiteralResult::Missing:
        // "(" followed at once by ")" is the keyword alone.
        if (labelled && !s.failed)
            Report(s, cursor, u"Missing trailer character in Write Characters From Cursor To End");
        if (s.failed) return true;
        break;
    case LiteralResult::NotOneCharacter:
        Report(s, cursor,
               u"Exactly one trailer character should be present in Write Characters From Cursor "
               u"To End");
        return true;
    case LiteralResult::Found: break;
    }
    MarkLine(s, cursor);
    Emit(s, trailer);
    CloseParenthesis(*this, s, cursor,
                     u"Missing right parenthesis at end of Write Characters From Cursor To End "
                     u"statement\r\n");
    return true;
}

bool C::CompileWriteCharactersFromCursorToChar(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"WriteCharactersFromCursorToChar", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_SEND_TO_CHAR);
    uint8_t delimiter = 0;
    if (!ReadCharacterOrReport(*this, s, cursor, &delimiter,
                               u"Missing delimiter character in Write Characters From Cursor To "
                               u"Char",
                               u"Exactly one delimiter character should be present in Write "
                               u"Characters From Cursor To Char"))
        return true;
    MarkLine(s, cursor);
    Emit(s, delimiter);
    if (!CompileTrailer(*this, s, cursor, u"Missing trailer character in Write Characters From Cursor To Char",
                        u"Exactly one trailer character should be present in Write Characters "
                        u"From Cursor To Char"))
        return true;
    CloseParenthesis(*this, s, cursor,
                     u"Missing right parenthesis at end of Write Characters From Cursor To Char "
                     u"statement\r\n");
    return true;
}

bool C::CompileWriteCharMultipleTimes(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"WriteCharMultipleTimes", u"(")) return false;
    uint8_t character = 0;
    if (!ReadCharacterOrReport(*this, s, cursor, &character, u"Missing character in Write Character Multiple Times",
                               u"Exactly one character should be present in Write Character "
                               u"Multiple Times"))
        return true;
    MarkLine(s, cursor);
    Emit(s, OP_SEND_CHAR_TIMES, character);
    if (!Keyword(s, cursor, u",")) {
        Report(s, cursor, u"Missing comma before character count in Write Char Multiple Times statement");
        return true;
    }
    if (!CompileCount(*this, s, cursor, u"Missing character count in Write Char Multiple Times",
                      u"Character count in Write Char Multiple Times must be in range of 0 to 99"))
        return true;
    if (!DelimitedKeyword(s, cursor, u"Times")) {
        Report(s, cursor, u"Missing keyword at end of Write 'x' n Times");
        return true;
    }
    CloseParenthesis(*this, s, cursor,
                     u"Missing right parenthesis at end of Write Character Multiple Times "
                     u"statement\r\n");
    return true;
}

bool C::CompileDelay(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"Delay", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_FORMAT_DELAY);
    // Units of 5 ms, four decimal digits in two bytes, thousands first.
    int count = 0;
    switch (ReadCount(s.source, cursor, 9999, &count)) {
    case CountResult::Missing: Report(s, cursor, u"Missing delay count in Delay n"); return true;
    case CountResult::OutOfRange:
        Report(s, cursor, u"Delay count in Delay n must be in range of 0 to 9999");
        return true;
    case CountResult::Found: break;
    }
    MarkLine(s, cursor);
    Emit(s, PackBcd(count / 100), PackBcd(count % 100));
    CloseParenthesis(*this, s, cursor, u"Missing right parenthesis at end of Delay\r\n");
    return true;
}

bool C::CompileSuppressCharacters(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"SuppressCharacters", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_SUPPRESS_CHARS);
    std::vector<uint8_t> characters(1);
    if (!ReadCharacterOrReport(*this, s, cursor, &characters[0],
                               u"Missing first suppression character in Suppress Characters",
                               u"The first suppression character in Suppress Characters should be "
                               u"exactly one character"))
        return true;
    while (characters.size() < kMaxTableEntries && Keyword(s, cursor, u",")) {
        uint8_t character = 0;
        if (!ReadCharacterOrReport(*this, s, cursor, &character,
                                   u"Missing suppression character after comma in Suppress "
                                   u"Characters",
                                   u"One of the suppression character in Suppress Characters is "
                                   u"not exactly one character"))
            return true;
        characters.push_back(character);
    }
    // The count in packed BCD like every count here: the processor reads a
    // nibble above 9 as no count at all.
    MarkLine(s, cursor);
    Emit(s, PackBcd(int(characters.size())));
    for (uint8_t character : characters)
        Emit(s, character);
    CloseParenthesis(*this, s, cursor, u"Missing right parenthesis at end of Suppress Characters\r\n");
    return true;
}

namespace {

struct ReplacementPairMessages {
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

constexpr ReplacementPairMessages kLaterPair{
    u"A first character is missing in one of the replacement pairs in Replace Characters",
    u"One of the first characters in a replacement pair in Replace Characters should be exactly "
    u"one character",
    u"Missing keyword With in one of the replacement pairs in Replace Characters",
    u"A second character is missing in one of the replacement pairs in Replace Characters",
    u"One of the second characters in a replacement pair in Replace Characters should be exactly "
    u"one character"};

bool ReadReplacementPair(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const ReplacementPairMessages& m,
                         std::vector<uint8_t>* pairs)
{
    uint8_t from = 0, to = 0;
    if (!ReadCharacterOrReport(c, s, cursor, &from, m.missingFirst, m.firstNotOne)) return false;
    if (!c.DelimitedKeyword(s, cursor, u"With")) {
        c.Report(s, cursor, m.missingWith);
        return false;
    }
    if (!ReadCharacterOrReport(c, s, cursor, &to, m.missingSecond, m.secondNotOne)) return false;
    pairs->push_back(from);
    pairs->push_back(to);
    return true;
}

}  // namespace

bool C::CompileReplaceCharacters(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"ReplaceCharacters", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_REPLACE_CHARS);
    std::vector<uint8_t> pairs;
    if (!ReadReplacementPair(*this, s, cursor, kFirstPair, &pairs)) return true;
    while (pairs.size() / 2 < kMaxTableEntries && Keyword(s, cursor, u",")) {
        if (!ReadReplacementPair(*this, s, cursor, kLaterPair, &pairs)) return true;
    }
    MarkLine(s, cursor);
    Emit(s, PackBcd(int(pairs.size() / 2)));
    for (uint8_t character : pairs)
        Emit(s, character);
    CloseParenthesis(*this, s, cursor, u"Missing right parenthesis at end of Replace Characters\r\n");
    return true;
}
