// The edit buffer (the last decoded message), its control flags and its
// cursor: reads and writes, moves by a count or to a character, and tests of
// the character at the cursor.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// Keywords with fixed bytes, each row its own production: long spelling | short spelling.
constexpr HFIXED_KEYWORD kGetCursor{u"GetCursor", {}, true, {OP_GET_CURSOR}};
// The same row is registered below both as a statement and as a number, so its one opcode has to
// serve in either place.
constexpr HFIXED_KEYWORD kMoveCursorToBeginning{u"MoveCursorToBeginning", {}, false, {OP_CURSOR_TO_START}};
constexpr HFIXED_KEYWORD kMoveCursorToEnd{u"MoveCursorToEnd", {}, false, {OP_CURSOR_TO_END}};
// This test and its opposite below take no operand. The table registers each of them as a
// statement and as a boolean, from the same row.
constexpr HFIXED_KEYWORD kIsNextCharacterNumeric{u"IsNextCharacterNumeric", {}, false, {OP_IS_NUMERIC}};
constexpr HFIXED_KEYWORD kIsNextCharacterNonNumeric{u"IsNextCharacterNonNumeric", {}, false, {OP_IS_NON_NUMERIC}};

// Two bytes: the shared OP_OS_CONFIG, then the code that selects the read. The write form below
// has the same keyword and the same first byte, and both are registered for numbers, so the "=" in
// the source is what tells a write from a read.
constexpr HFIXED_KEYWORD kGetControlFlags{
    u"LastDecodedMessageControlFlags", {}, true, {OP_OS_CONFIG, OS_GET_EDIT_FLAGS}};

// LastDecodedMessage = string-expr
constexpr HCALL_FORM kSetLastDecodedMessage{
    u"LastDecodedMessage",
    {},
    u"=",
    false,
    {OP_SET_EDIT_BUFFER},
    {{HARGUMENT_KIND::String, {}, u"Missing string command in Set EditBuffer statement\r\n"}},
    {}};

// LastDecodedMessageControlFlags = int-expr
// The "=" of this write needs a delimiter after it as well.
constexpr HCALL_FORM kSetLastDecodedMessageControlFlags{
    u"LastDecodedMessageControlFlags",
    {},
    u"=",
    true,
    {OP_OS_CONFIG, OS_SET_EDIT_FLAGS},
    {{HARGUMENT_KIND::Int, {}, u"Missing number command in LastDecodedMessageControlFlags statement\r\n"}},
    {}};

// EditCursor = int-expr
constexpr HCALL_FORM kSetEditCursor{u"EditCursor",
                                    {},
                                    u"=",
                                    false,
                                    {OP_SET_CURSOR},
                                    {{HARGUMENT_KIND::Int, {}, u"Missing number command in Set Cursor statement\r\n"}},
                                    {}};

// A move by a constant count of 0 to 99, written as one packed-BCD byte.
struct MoveByForm {
    // Matched together with the "(" after it, so the keyword without a parenthesis is not taken
    // for this form.
    std::u16string_view keyword;
    // Emitted as soon as the keyword matches, ahead of the count that is its operand.
    uint8_t opcode;
    // The first two answer the two ways in which reading the count can go wrong; the third is
    // handed to CloseParenthesis.
    std::u16string_view missing, outOfRange, missingParen;
};

// A count of 12 compiles to OP_CURSOR_AHEAD and then 0x12, one decimal digit in each half of the
// byte.
constexpr MoveByForm kMoveCursorAheadBy{u"MoveCursorAheadBy", OP_CURSOR_AHEAD,
                                        u"Missing move count in Move Cursor Ahead",
                                        u"Move count in Move Cursor Ahead must be in range of 0 to 99",
                                        u"Missing right parenthesis at end of Move Cursor Ahead\r\n"};

// The direction lies in the opcode alone. The count has the same 0 to 99 range and the same
// encoding as in the move ahead, so there is no negative count.
constexpr MoveByForm kMoveCursorBackBy{u"MoveCursorBackBy", OP_CURSOR_BACK, u"Missing move count in Move Cursor Back",
                                       u"Move count in Move Cursor Back must be in range of 0 to 99",
                                       u"Missing right parenthesis at end of Move Cursor Back\r\n"};

// An opcode with one character operand, given as a one-character literal.
// A missing or longer literal is reported: compiling the statement to nothing
// would hand the script a program that silently lacks it.
struct CharacterForm {
    std::u16string_view keyword;
    // Emitted in one call with the character once the literal has been read, whereas a move by a
    // count emits its opcode first.
    uint8_t opcode;
    // An absent literal and one of the wrong length are separate errors with separate texts, in
    // step with the results of ReadCharacter.
    std::u16string_view missing, notOneCharacter, missingParen;
};

// The five rows from here on differ in keyword, opcode and texts only. CompileCharacterForm does
// the work for all of them, so a change to its syntax reaches the comparison as well as the moves.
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

// Has the syntax of the moves to a character, but the table registers it as a statement and a
// boolean and not as a number.
constexpr CharacterForm kCompareNextCharacterTo{u"CompareNextCharacterTo", OP_COMPARE_CHAR,
                                                u"Missing character in Compare Character\r\n",
                                                u"Didn't find exactly one character in Compare Character\r\n",
                                                u"Missing right parenthesis at end of Compare Character\r\n"};

// The result says whether the text was this form, not whether it compiled without error. False
// means that the keyword and "(" did not match; after that point each path returns true, also when
// an error was reported, so that the caller does not go on to try the text as something else.
bool CompileMoveBy(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const MoveByForm& form)
{
    // Nothing is emitted before this match, so a false result leaves no code to take back.
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, form.opcode);
    int count = 0;
    // ReadCount is given the source and not the compile state, so turning its result into a
    // message is left to this function. The limit of 99 is the largest value that two decimal
    // digits in one byte can hold.
    switch (HSCRIPT_COMPILER::ReadCount(s.source, cursor, 99, &count)) {
    case HSCRIPT_COMPILER::CountResult::Missing: c.Report(s, cursor, form.missing); return true;
    case HSCRIPT_COMPILER::CountResult::OutOfRange: c.Report(s, cursor, form.outOfRange); return true;
    case HSCRIPT_COMPILER::CountResult::Found: break;
    }
    // The operand gets a mark of its own, set after the count was read and just ahead of its byte.
    c.MarkLine(s, cursor);
    // Packed BCD, not binary: 45 goes out as 0x45 and not as 0x2D. The range check above has to
    // come first, since 100 would need a third digit.
    c.Emit(s, HSCRIPT_COMPILER::PackBcd(count));
    c.CloseParenthesis(s, cursor, form.missingParen);
    return true;
}

// Uses the same result convention as CompileMoveBy: false for a keyword that did not match, true
// for a form that was recognized, with or without a report. The opcode waits until the literal has
// been read, so an absent or overlong literal leaves no opcode behind.
bool CompileCharacterForm(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const CharacterForm& form)
{
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    uint8_t character = 0;
    switch (c.ReadCharacter(s, cursor, &character)) {
    case HSCRIPT_COMPILER::LiteralResult::Missing:
        // ReadCharacter works on the whole compile state and can come back with the failure
        // already set. The general text is given only when it is not, so one mistake does not
        // produce two messages.
        if (!s.failed) c.Report(s, cursor, form.missing);
        return true;
    case HSCRIPT_COMPILER::LiteralResult::NotOneCharacter: c.Report(s, cursor, form.notOneCharacter); return true;
    case HSCRIPT_COMPILER::LiteralResult::Found: break;
    }
    c.MarkLine(s, cursor);
    // Opcode and operand go out together as two bytes, the character being a single uint8_t.
    c.Emit(s, form.opcode, character);
    c.CloseParenthesis(s, cursor, form.missingParen);
    return true;
}

}  // namespace

// LastDecodedMessage [( range )]
static bool CompileGetLastDecodedMessage(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The plain read and the read of a part have different opcodes; both are passed along because
    // the range in parentheses is optional.
    return c.CompileReadWithRange(s, cursor, u"LastDecodedMessage", OP_GET_EDIT_BUFFER, OP_EDIT_RANGE,
                                  u"Missing ')' after EditBuffer range specifier\r\n");
}

// LastDecodedMessageControlFlags
static bool CompileGetLastDecodedMessageControlFlags(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The template argument used for the other fixed rows would do the same job by table entry;
    // here the row is passed at run time through a function of the table's signature.
    return c.CompileFixedKeyword(s, cursor, kGetControlFlags);
}

// Data In, refused
static bool CompileDataIn(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Opcode 124 takes a byte-string variable before its range, and the
    // language declares no byte-string variables, so no form of Data In can
    // be written that the processor would read as meant.
    if (!c.MatchSequence(s, cursor, false, true, u"Data", u"In")) return false;
    // The two words are recognized so that the script gets this explanation. Returning true
    // afterwards marks the text as dealt with, although no opcode was emitted for it here.
    c.Report(s, cursor, u"Data In statement is not supported, use a string variable range instead\r\n");
    return true;
}

// MoveCursorAheadBy ( integer )
static bool CompileMoveCursorAheadBy(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // This wrapper and those below bind one form to the three-parameter signature that the routine
    // table stores. The table cannot hold the shared function itself, because that one takes the
    // form as a fourth parameter.
    return CompileMoveBy(c, s, cursor, kMoveCursorAheadBy);
}

// MoveCursorBackBy ( integer )
static bool CompileMoveCursorBackBy(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileMoveBy(c, s, cursor, kMoveCursorBackBy);
}

// MoveCursorAheadToChar ( character )
static bool CompileMoveCursorAheadToChar(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(c, s, cursor, kMoveCursorAheadToChar);
}

// MoveCursorBackToChar ( character )
static bool CompileMoveCursorBackToChar(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(c, s, cursor, kMoveCursorBackToChar);
}

// MoveCursorAheadToNonChar ( character )
static bool CompileMoveCursorAheadToNonChar(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(c, s, cursor, kMoveCursorAheadToNonChar);
}

// MoveCursorBackToNonChar ( character )
static bool CompileMoveCursorBackToNonChar(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(c, s, cursor, kMoveCursorBackToNonChar);
}

// CompareNextCharacterTo ( character )
static bool CompileCompareNextCharacterTo(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileCharacterForm(c, s, cursor, kCompareNextCharacterTo);
}

// Each row joins a routine name, its compile function and the kinds of place where it may stand,
// with a number for each kind. The names are not the source spellings: "SetEditCursor" compiles
// the keyword EditCursor followed by "=". The array is static because the returned span only
// points at it. C++ requires the designated members in a row to follow the order in which the
// struct declares them.
std::span<const HROUTINE_ENTRY> EditBufferRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"GetCursor", CompileFixed<kGetCursor>, {.number = 130}},
        {"MoveCursorToBeginning", CompileFixed<kMoveCursorToBeginning>, {.statement = 300, .number = 60}},
        {"MoveCursorToEnd", CompileFixed<kMoveCursorToEnd>, {.statement = 310, .number = 70}},
        {"IsNextCharacterNumeric", CompileFixed<kIsNextCharacterNumeric>, {.statement = 410, .boolean = 150}},
        {"IsNextCharacterNonNumeric", CompileFixed<kIsNextCharacterNonNumeric>, {.statement = 420, .boolean = 160}},
        {"SetLastDecodedMessage", CompileCall<kSetLastDecodedMessage>, {.statement = 70}},
        {"SetLastDecodedMessageControlFlags", CompileCall<kSetLastDecodedMessageControlFlags>, {.statement = 60, .number = 30}},
        {"SetEditCursor", CompileCall<kSetEditCursor>, {.statement = 50, .boolean = 30, .number = 20}},
        {"GetLastDecodedMessage", CompileGetLastDecodedMessage, {.string = 20}},
        {"GetLastDecodedMessageControlFlags", CompileGetLastDecodedMessageControlFlags, {.number = 140}},
        {"DataIn", CompileDataIn, {.boolean = 170, .string = 110}},
        {"MoveCursorAheadBy", CompileMoveCursorAheadBy, {.statement = 280, .boolean = 80, .number = 40}},
        {"MoveCursorBackBy", CompileMoveCursorBackBy, {.statement = 290, .boolean = 90, .number = 50}},
        {"MoveCursorAheadToChar", CompileMoveCursorAheadToChar, {.statement = 340, .boolean = 120, .number = 100}},
        {"MoveCursorBackToChar", CompileMoveCursorBackToChar, {.statement = 350, .boolean = 130, .number = 110}},
        {"MoveCursorAheadToNonChar", CompileMoveCursorAheadToNonChar, {.statement = 320, .boolean = 100, .number = 80}},
        {"MoveCursorBackToNonChar", CompileMoveCursorBackToNonChar, {.statement = 330, .boolean = 110, .number = 90}},
        {"CompareNextCharacterTo", CompileCompareNextCharacterTo, {.statement = 400, .boolean = 140}},
    };
    // clang-format on
    return routines;
}
