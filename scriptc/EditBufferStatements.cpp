// The edit buffer (the last decoded message), its control flags and its
// cursor: reads and writes, moves by a count or to a character, and tests of
// the character at the cursor.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

// long spelling, short spelling, delimiter required, bytes
#define KORVO_EDIT_BUFFER_KEYWORDS(X)                                                                                  \
    X(GetCursor, {}, true, OP_GET_CURSOR)                                                                              \
    X(MoveCursorToBeginning, {}, false, OP_CURSOR_TO_START)                                                            \
    X(MoveCursorToEnd, {}, false, OP_CURSOR_TO_END)                                                                    \
    X(IsNextCharacterNumeric, {}, false, OP_IS_NUMERIC)                                                                \
    X(IsNextCharacterNonNumeric, {}, false, OP_IS_NON_NUMERIC)

KORVO_EDIT_BUFFER_KEYWORDS(KORVO_DEFINE_FIXED_KEYWORD)

namespace {

constexpr HFIXED_KEYWORD kGetControlFlags{
    u"LastDecodedMessageControlFlags", {}, true, {OP_OS_CONFIG, OS_GET_EDIT_FLAGS}};

constexpr HCALL_FORM kSetLastDecodedMessage{
    u"LastDecodedMessage",
    {},
    u"=",
    false,
    {OP_SET_EDIT_BUFFER},
    {{HARGUMENT_KIND::String, {}, u"Missing string command in Set EditBuffer statement\r\n"}},
    {}};

// The "=" of this write needs a delimiter after it as well.
constexpr HCALL_FORM kSetControlFlags{
    u"LastDecodedMessageControlFlags",
    {},
    u"=",
    true,
    {OP_OS_CONFIG, OS_SET_EDIT_FLAGS},
    {{HARGUMENT_KIND::Int, {}, u"Missing number command in LastDecodedMessageControlFlags statement\r\n"}},
    {}};

constexpr HCALL_FORM kSetEditCursor{u"EditCursor",
                                    {},
                                    u"=",
                                    false,
                                    {OP_SET_CURSOR},
                                    {{HARGUMENT_KIND::Int, {}, u"Missing number command in Set Cursor statement\r\n"}},
                                    {}};

// A move by a constant count of 0 to 99, written as one packed-BCD byte.
struct MoveByForm {
    std::u16string_view keyword;
    uint8_t opcode;
    std::u16string_view missing, outOfRange, missingParen;
};

constexpr MoveByForm kMoveCursorAheadBy{u"MoveCursorAheadBy", OP_CURSOR_AHEAD,
                                        u"Missing move count in Move Cursor Ahead",
                                        u"Move count in Move Cursor Ahead must be in range of 0 to 99",
                                        u"Missing right parenthesis at end of Move Cursor Ahead\r\n"};

constexpr MoveByForm kMoveCursorBackBy{u"MoveCursorBackBy", OP_CURSOR_BACK, u"Missing move count in Move Cursor Back",
                                       u"Move count in Move Cursor Back must be in range of 0 to 99",
                                       u"Missing right parenthesis at end of Move Cursor Back\r\n"};

// An opcode with one character operand, given as a one-character literal.
// A missing or longer literal is reported: compiling the statement to nothing
// would hand the script a program that silently lacks it.
struct CharacterForm {
    std::u16string_view keyword;
    uint8_t opcode;
    std::u16string_view missing, notOneCharacter, missingParen;
};

constexpr CharacterForm kMoveCursorAheadToChar{u"MoveCursorAheadToChar", OP_CURSOR_AHEAD_TO,
                                               u"Missing character in Move Cursor Ahead To Char\r\n",
                                               u"Didn't find exactly one character in Move Cursor Ahead To Char\r\n",
                                               u"Missing right parenthesis at end of Move Cursor Ahead To Char\r\n"};

constexpr CharacterForm kMoveCursorBackToChar{u"MoveCursorBackToChar", OP_CURSOR_BACK_TO,
                                              u"Missing character in Move Cursor Back To Char\r\n",
                                              u"Didn't find exactly one character in Move Cursor Back To Char\r\n",
                                              u"Missing right parenthesis at end of Move Cursor Back To Char\r\n"};

constexpr CharacterForm kMoveCursorAheadToNonChar{
    u"MoveCursorAheadToNonChar", OP_CURSOR_AHEAD_TO_NON, u"Missing character in Move Cursor Ahead To Non Char\r\n",
    u"Didn't find exactly one character in Move Cursor Ahead To Non Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Ahead To Non Char\r\n"};

constexpr CharacterForm kMoveCursorBackToNonChar{
    u"MoveCursorBackToNonChar", OP_CURSOR_BACK_TO_NON, u"Missing character in Move Cursor Back To Non Char\r\n",
    u"Didn't find exactly one character in Move Cursor Back To Non Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Back To Non Char\r\n"};

constexpr CharacterForm kCompareNextCharacterTo{u"CompareNextCharacterTo", OP_COMPARE_CHAR,
                                                u"Missing character in Compare Character\r\n",
                                                u"Didn't find exactly one character in Compare Character\r\n",
                                                u"Missing right parenthesis at end of Compare Character\r\n"};

bool CompileMoveBy(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const MoveByForm& form)
{
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, form.opcode);
    int count = 0;
    switch (C::ReadCount(s.source, cursor, 99, &count)) {
    case C::CountResult::Missing: c.Report(s, cursor, form.missing); return true;
    case C::CountResult::OutOfRange: c.Report(s, cursor, form.outOfRange); return true;
    case C::CountResult::Found: break;
    }
    c.MarkLine(s, cursor);
    c.Emit(s, C::PackBcd(count));
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, form.missingParen);
        return true;
    }
    c.MarkLine(s, cursor);
    return true;
}

bool CompileCharacterForm(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const CharacterForm& form)
{
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    uint8_t character = 0;
    switch (c.ReadCharacter(s, cursor, &character)) {
    case C::LiteralResult::Missing:
        if (!s.failed) c.Report(s, cursor, form.missing);
        return true;
    case C::LiteralResult::NotOneCharacter: c.Report(s, cursor, form.notOneCharacter); return true;
    case C::LiteralResult::Found: break;
    }
    c.MarkLine(s, cursor);
    c.Emit(s, form.opcode, character);
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, form.missingParen);
        return true;
    }
    c.MarkLine(s, cursor);
    return true;
}

}  // namespace

bool C::CompileGetLastDecodedMessage(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileReadWithRange(s, cursor, u"LastDecodedMessage", OP_GET_EDIT_BUFFER, OP_EDIT_RANGE,
                                u"Missing ')' after EditBuffer range specifier\r\n");
}

KORVO_DEFINE_CALL_FORM(CompileSetLastDecodedMessage, kSetLastDecodedMessage)
KORVO_DEFINE_CALL_FORM(CompileSetLastDecodedMessageControlFlags, kSetControlFlags)
KORVO_DEFINE_CALL_FORM(CompileSetEditCursor, kSetEditCursor)

bool C::CompileGetLastDecodedMessageControlFlags(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileFixedKeyword(s, cursor, kGetControlFlags);
}

bool C::CompileDataIn(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Opcode 124 takes a byte-string variable before its range, and the
    // language declares no byte-string variables, so no form of Data In can
    // be written that the processor would read as meant.
    if (!MatchSequence(s, cursor, false, true, u"Data", u"In")) return false;
    Report(s, cursor, u"Data In statement is not supported, use a string variable range instead\r\n");
    return true;
}

bool C::CompileMoveCursorAheadBy(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileMoveBy(*this, s, cursor, kMoveCursorAheadBy);
}

bool C::CompileMoveCursorBackBy(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileMoveBy(*this, s, cursor, kMoveCursorBackBy);
}

bool C::CompileMoveCursorAheadToChar(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(*this, s, cursor, kMoveCursorAheadToChar);
}

bool C::CompileMoveCursorBackToChar(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(*this, s, cursor, kMoveCursorBackToChar);
}

bool C::CompileMoveCursorAheadToNonChar(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(*this, s, cursor, kMoveCursorAheadToNonChar);
}

bool C::CompileMoveCursorBackToNonChar(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(*this, s, cursor, kMoveCursorBackToNonChar);
}

bool C::CompileCompareNextCharacterTo(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(*this, s, cursor, kCompareNextCharacterTo);
}
