// The edit buffer (the last decoded message), its control flags and its
// cursor: reads and writes, moves by a count or to a character, and tests of
// the character at the cursor.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

// long spelling, short spelling, delimiter required, bytes
#define KORVO_EDIT_BUFFER_KEYWORDS(X)                                                 \
    X(GetCursor, {}, true, OP_GET_CURSOR)                                             \
    X(MoveCursorToBeginning, {}, false, OP_CURSOR_TO_START)                           \
    X(MoveCursorToEnd, {}, false, OP_CURSOR_TO_END)                                   \
    X(IsNextCharacterNumeric, {}, false, OP_IS_NUMERIC)                               \
    X(IsNextCharacterNonNumeric, {}, false, OP_IS_NON_NUMERIC)

KORVO_EDIT_BUFFER_KEYWORDS(KORVO_DEFINE_FIXED_KEYWORD)

namespace {

constexpr HFIXED_KEYWORD kGetControlFlags{u"LastDecodedMessageControlFlags", {}, true,
                                          {OP_OS_CONFIG, OS_GET_EDIT_FLAGS}};

constexpr HCALL_FORM kSetLastDecodedMessage{
    u"LastDecodedMessage", {}, u"=", false, {OP_SET_EDIT_BUFFER},
    {{HARGUMENT_KIND::String, {}, u"Missing string command in Set EditBuffer statement\r\n"}},
    {}};

// The "=" of this write needs a delimiter after it as well.
constexpr HCALL_FORM kSetControlFlags{
    u"LastDecodedMessageControlFlags", {}, u"=", true, {OP_OS_CONFIG, OS_SET_EDIT_FLAGS},
    {{HARGUMENT_KIND::Int, {},
      u"Missing number command in LastDecodedMessageControlFlags statement\r\n"}},
    {}};

constexpr HCALL_FORM kSetEditCursor{
    u"EditCursor", {}, u"=", false, {OP_SET_CURSOR},
    {{HARGUMENT_KIND::Int, {}, u"Missing number command in Set Cursor statement\r\n"}}, {}};

// A move by a constant count of 0 to 99, written as one packed-BCD byte.
struct MoveByForm {
    std::u16string_view keyword;
    uint8_t opcode;
    std::u16string_view missing, outOfRange, missingParen;
};

constexpr MoveByForm kMoveCursorAheadBy{
    u"MoveCursorAheadBy", OP_CURSOR_AHEAD, u"Missing move count in Move Cursor Ahead",
    u"Move count in Move Cursor Ahead must be in range of 0 to 99",
    u"Missing right parenthesis at end of Move Cursor Ahead\r\n"};

constexpr MoveByForm kMoveCursorBackBy{
    u"MoveCursorBackBy", OP_CURSOR_BACK, u"Missing move count in Move Cursor Back",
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

constexpr CharacterForm kMoveCursorAheadToChar{
    u"MoveCursorAheadToChar", OP_CURSOR_AHEAD_TO,
    u"Missing character in Move Cursor Ahead To Char\r\n",
    u"Didn't find exactly one character in Move Cursor Ahead To Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Ahead To Char\r\n"};

constexpr CharacterForm kMoveCursorBackToChar{
    u"MoveCursorBackToChar", OP_CURSOR_BACK_TO,
    u"Missing character in Move Cursor Back To Char\r\n",
    u"Didn't find exactly one character in Move Cursor Back To Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Back To Char\r\n"};

constexpr CharacterForm kMoveCursorAheadToNonChar{
    u"MoveCursorAheadToNonChar", OP_CURSOR_AHEAD_TO_NON,
    u"Missing character in Move Cursor Ahead To Non Char\r\n",
    u"Didn't find exactly one character in Move Cursor Ahead To Non Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Ahead To Non Char\r\n"};

constexpr CharacterForm kMoveCursorBackToNonChar{
    u"MoveCursorBackToNonChar", OP_CURSOR_BACK_TO_NON,
    u"Missing character in Move Cursor Back To Non Char\r\n",
    u"Didn't find exactly one character in Move Cursor Back To Non Char\r\n",
    u"Missing right parenthesis at end of Move Cursor Back To Non Char\r\n"};

constexpr CharacterForm kCompareNextCharacterTo{
    u"CompareNextCharacterTo", OP_COMPARE_CHAR, u"Missing character in Compare Character\r\n",
    u"Didn't find exactly one character in Compare Character\r\n",
    u"Missing right parenthesis at end of Compare Character\r\n"};

bool CompileMoveBy(C& c, KORVO_ROUTINE_ARGS, const MoveByForm& form) {
    if (!c.MatchSequence(source, cursor, false, false, error, form.keyword, u"(")) return false;
    c.MarkLine(cursor, program, lineMap);
    c.Emit(program, form.opcode);
    int count = 0;
    switch (C::ReadCount(source, cursor, 99, &count)) {
    case C::CountResult::Missing: c.Report(cursor, error, form.missing); return true;
    case C::CountResult::OutOfRange: c.Report(cursor, error, form.outOfRange); return true;
    case C::CountResult::Found: break;
    }
    c.MarkLine(cursor, program, lineMap);
    c.Emit(program, C::PackBcd(count));
    if (!c.Keyword(source, cursor, error, u")")) {
        if (!*error) c.Report(cursor, error, form.missingParen);
        return true;
    }
    c.MarkLine(cursor, program, lineMap);
    return true;
}

bool CompileCharacterForm(C& c, KORVO_ROUTINE_ARGS, const CharacterForm& form) {
    if (!c.MatchSequence(source, cursor, false, false, error, form.keyword, u"(")) return false;
    uint8_t character = 0;
    switch (c.ReadCharacter(source, cursor, error, &character)) {
    case C::LiteralResult::Missing:
        if (!*error) c.Report(cursor, error, form.missing);
        return true;
    case C::LiteralResult::NotOneCharacter:
        c.Report(cursor, error, form.notOneCharacter);
        return true;
    case C::LiteralResult::Found:
        break;
    }
    c.MarkLine(cursor, program, lineMap);
    c.Emit(program, form.opcode, character);
    if (!c.Keyword(source, cursor, error, u")")) {
        if (!*error) c.Report(cursor, error, form.missingParen);
        return true;
    }
    c.MarkLine(cursor, program, lineMap);
    return true;
}

}  // namespace

bool C::CompileGetLastDecodedMessage(KORVO_ROUTINE_ARGS) {
    return CompileReadWithRange(source, cursor, error, program, lineMap, u"LastDecodedMessage",
                                OP_GET_EDIT_BUFFER, OP_EDIT_RANGE,
                                u"Missing ')' after EditBuffer range specifier\r\n");
}

KORVO_DEFINE_CALL_FORM(CompileSetLastDecodedMessage, kSetLastDecodedMessage)
KORVO_DEFINE_CALL_FORM(CompileSetLastDecodedMessageControlFlags, kSetControlFlags)
KORVO_DEFINE_CALL_FORM(CompileSetEditCursor, kSetEditCursor)

bool C::CompileGetLastDecodedMessageControlFlags(KORVO_ROUTINE_ARGS) {
    return CompileFixedKeyword(source, cursor, error, program, lineMap, kGetControlFlags);
}

bool C::CompileDataIn(KORVO_ROUTINE_ARGS) {
    // Opcode 124 takes a byte-string variable before its range, and the
    // language declares no byte-string variables, so no form of Data In can
    // be written that the processor would read as meant.
    (void)program;
    (void)lineMap;
    if (!MatchSequence(source, cursor, false, true, error, u"Data", u"In")) return false;
    Report(cursor, error,
           u"Data In statement is not supported, use a string variable range instead\r\n");
    return true;
}

bool C::CompileMoveCursorAheadBy(KORVO_ROUTINE_ARGS) {
    return CompileMoveBy(*this, source, cursor, error, program, lineMap, kMoveCursorAheadBy);
}

bool C::CompileMoveCursorBackBy(KORVO_ROUTINE_ARGS) {
    return CompileMoveBy(*this, source, cursor, error, program, lineMap, kMoveCursorBackBy);
}

bool C::CompileMoveCursorAheadToChar(KORVO_ROUTINE_ARGS) {
    return CompileCharacterForm(*this, source, cursor, error, program, lineMap,
                                kMoveCursorAheadToChar);
}

bool C::CompileMoveCursorBackToChar(KORVO_ROUTINE_ARGS) {
    return CompileCharacterForm(*this, source, cursor, error, program, lineMap,
                                kMoveCursorBackToChar);
}

bool C::CompileMoveCursorAheadToNonChar(KORVO_ROUTINE_ARGS) {
    return CompileCharacterForm(*this, source, cursor, error, program, lineMap,
                                kMoveCursorAheadToNonChar);
}

bool C::CompileMoveCursorBackToNonChar(KORVO_ROUTINE_ARGS) {
    return CompileCharacterForm(*this, source, cursor, error, program, lineMap,
                                kMoveCursorBackToNonChar);
}

bool C::CompileCompareNextCharacterTo(KORVO_ROUTINE_ARGS) {
    return CompileCharacterForm(*this, source, cursor, error, program, lineMap,
                                kCompareNextCharacterTo);
}
