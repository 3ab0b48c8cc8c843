// Conversion and string built-ins: Boolean(), Int() and String(), which pick
// their opcode from the kind of operand that compiles, and the one-operand
// built-ins and justification.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// CharToInt ( string-expr )
constexpr HCALL_FORM kCharToInt{u"CharToInt",
                                {},
                                u"(",
                                false,
                                {OP_CHAR_TO_INT},
                                {{HARGUMENT_KIND::String, {}, u"Missing string for CharToInt conversion\r\n"}},
                                u"Missing ')' after CharToInt conversion\r\n"};

// IntToChar ( int-expr )
constexpr HCALL_FORM kIntToChar{u"IntToChar",
                                {},
                                u"(",
                                false,
                                {OP_INT_TO_CHAR},
                                {{HARGUMENT_KIND::Int, {}, u"Missing number for IntToChar conversion\r\n"}},
                                u"Missing ')' after IntToChar conversion\r\n"};

// Length ( string-expr )
constexpr HCALL_FORM kLength{u"Length",
                             {},
                             u"(",
                             false,
                             {OP_STR_LENGTH},
                             {{HARGUMENT_KIND::String, {}, u"Missing string command in length string statement\r\n"}},
                             u"Missing ')' after length string operation\r\n"};

// UpperCase ( string-expr )
constexpr HCALL_FORM kUpperCase{
    u"UpperCase",
    {},
    u"(",
    false,
    {OP_CASE, CASE_UPPER_WIDE},
    {{HARGUMENT_KIND::String, {}, u"Missing string command for upper case string conversion\r\n"}},
    u"Missing ')' after upper case string conversion\r\n"};

// LowerCase ( string-expr )
constexpr HCALL_FORM kLowerCase{
    u"LowerCase",
    {},
    u"(",
    false,
    {OP_CASE, CASE_LOWER_WIDE},
    {{HARGUMENT_KIND::String, {}, u"Missing string command for lower case string conversion\r\n"}},
    u"Missing ')' after lower case string conversion\r\n"};

// The opcode of a conversion is known only once its operand compiled: a
// placeholder stands in its place until then.
constexpr uint8_t kOpcodePlaceholder = 32;

// Holds what differs between left and right justification, so that CompileJustify can serve both.
struct JustifyForm {
    std::u16string_view keyword;
    // Emitted unchanged as the operand right behind OP_JUSTIFY.
    uint8_t side;
    // The forms below are filled by position and all of these have the same type, so a new or
    // moved message has to be changed in both forms in the same order; the compiler would not
    // notice a swap.
    std::u16string_view missingString, missingComma, missingTotal, totalRange, missingFill, fillNotOne, missingParen;
};

constexpr JustifyForm kLeftJustify{u"LeftJustify",
                                   'L',
                                   u"Missing string command in Left Justify statement\r\n",
                                   u"Missing comma after string in Left Justify",
                                   u"Missing total character count in Left Justify",
                                   u"Total character count in Left Justify must be in range of 0 to 32000",
                                   u"Missing fill character in Left Justify",
                                   u"Exactly one fill character should be present in Left Justify",
                                   u"Missing right parenthesis at end of Left Justify statement\r\n"};

constexpr JustifyForm kRightJustify{u"RightJustify",
                                    'R',
                                    u"Missing string command in Right Justify statement\r\n",
                                    u"Missing comma after string in Right Justify",
                                    u"Missing total character count in Right Justify",
                                    u"Total character count in Right Justify must be in range of 0 to 32000",
                                    u"Missing fill character in Right Justify",
                                    u"Exactly one fill character should be present in Right Justify",
                                    u"Missing right parenthesis at end of Right Justify statement\r\n"};

// The range messages in both forms spell this number out and must change with it. It also has to
// stay within 65535, since the total is stored in two bytes.
constexpr int kMaxJustifiedLength = 32000;

// The sub-operation of a wide conversion goes in right behind the opcode,
// in front of the operand already compiled.
void InsertSubOp(HCOMPILE_STATE& s, uint32_t opcodeAt, uint8_t sub)
{
    // With the opcode at 60 and its operand in bytes 61 to 70, the sub-operation goes to 61 and
    // the operand moves to 62 to 71.
    s.program.InsertCode(&sub, 1, opcodeAt + 1);
    // Starts behind the opcode, because the opcode itself has not moved.
    s.lineMap.Shift(opcodeAt + 1, 1);
}

// Returns true even if the parenthesis is missing: the conversion was recognized, and the error
// travels in s.failed.
bool CloseConversion(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missingParen)
{
    c.CloseParenthesis(s, cursor, missingParen);
    return true;
}

// The source gives string, total and fill, while the code holds side, fill, total and then the
// string. The constants are therefore reserved as zeros and patched as they are read. With the
// opcode at 20, the side is at 21, the fill at 22, the total at 23 and 24, and the string starts
// at 25.
bool CompileJustify(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const JustifyForm& form)
{
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_JUSTIFY, form.side);
    // Offset of the fill byte; the two bytes of the total follow at + 1. It stays valid because
    // the string is compiled entirely behind it.
    const uint32_t placeholders = s.program.CodeLength();
    c.Emit(s, 0, 0);
    c.Emit(s, 0);
    // The labels are optional here, so the result is not looked at.
    c.Label(s, cursor, u"String");
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, form.missingString);
        return true;
    }
    if (!c.Keyword(s, cursor, u",")) {
        if (!s.failed) c.Report(s, cursor, form.missingComma);
        return true;
    }
    c.Label(s, cursor, u"Total");
    int total = 0;
    // The total is read as a literal count and not as an expression, because it is stored as a
    // constant in the instruction.
    switch (HSCRIPT_COMPILER::ReadCount(s.source, cursor, kMaxJustifiedLength, &total)) {
    case HSCRIPT_COMPILER::CountResult::Missing: c.Report(s, cursor, form.missingTotal); return true;
    case HSCRIPT_COMPILER::CountResult::OutOfRange: c.Report(s, cursor, form.totalRange); return true;
    case HSCRIPT_COMPILER::CountResult::Found: break;
    }
    s.program.Code().WriteShortAt(int(placeholders + 1), uint16_t(total), 2);
    // Without a fill argument the reserved byte stays 0.
    if (c.Keyword(s, cursor, u",")) {
        c.Label(s, cursor, u"Fill");
        uint8_t fill = 0;
        switch (c.ReadCharacter(s, cursor, &fill)) {
        case HSCRIPT_COMPILER::LiteralResult::Missing:
            // Missing can also mean that reading the character already reported an error, so that
            // message is kept.
            if (!s.failed) c.Report(s, cursor, form.missingFill);
            return true;
        case HSCRIPT_COMPILER::LiteralResult::NotOneCharacter: c.Report(s, cursor, form.fillNotOne); return true;
        case HSCRIPT_COMPILER::LiteralResult::Found: break;
        }
        s.program.Code().Buffer[placeholders] = fill;
    }
    return CloseConversion(c, s, cursor, form.missingParen);
}

}  // namespace

// Boolean ( int-expr | string-expr )
static bool CompileBooleanConversion(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"Boolean", u"(")) return false;
    c.MarkLine(s, cursor);
    // The conversions remember where their opcode goes, since it is chosen by whichever operand
    // compiles.
    const uint32_t at = s.program.CodeLength();
    c.Emit(s, kOpcodePlaceholder);
    // Trying one kind after the other relies on a false return leaving cursor and code as they
    // were, so that the next attempt starts at the same text and right behind the placeholder.
    if (c.CompileNumericExpression(s, cursor)) {
        s.program.Code().Buffer[at] = OP_INT_TO_BOOL;
    } else if (c.CompileStringExpression(s, cursor)) {
        // The string form needs two bytes, OP_WIDE and a sub-operation, but only one was reserved.
        // The second is inserted once the operand is known to be a string.
        s.program.Code().Buffer[at] = OP_WIDE;
        InsertSubOp(s, at, W_TO_BOOL);
    } else {
        // Neither kind compiled. The keyword has already been matched, so this is an error and not
        // a mismatch.
        if (!s.failed) c.Report(s, cursor, u"Missing number or string for boolean conversion\r\n");
        return true;
    }
    return CloseConversion(c, s, cursor, u"Missing ')' after boolean conversion\r\n");
}

// Int ( bool-expr | string-expr [, number-target] )
static bool CompileIntConversion(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"Int", u"(")) return false;
    c.MarkLine(s, cursor);
    const uint32_t at = s.program.CodeLength();
    c.Emit(s, kOpcodePlaceholder);
    // The boolean form takes a single operand: a comma behind it is not read here and ends in the
    // missing ')' error.
    if (c.CompileBoolExpression(s, cursor)) {
        s.program.Code().Buffer[at] = OP_BOOL_TO_INT;
    } else if (c.CompileStringExpression(s, cursor)) {
        s.program.Code().Buffer[at] = OP_WIDE;
        InsertSubOp(s, at, W_TO_INT);
        // The optional target receives how many characters the number took.
        if (c.Keyword(s, cursor, u",")) {
            if (!c.CompileNumberTarget(s, cursor)) {
                if (!s.failed) c.Report(s, cursor, u"Optional character conversion parameter is incorrect\r\n");
                return true;
            }
        } else {
            // The string form has a second operand in the code whether or not the script names a
            // target.
            c.Emit(s, OP_NOP);
        }
    } else {
        if (!s.failed) c.Report(s, cursor, u"Missing boolean or string for integer conversion\r\n");
        return true;
    }
    return CloseConversion(c, s, cursor, u"Missing ')' after integer conversion\r\n");
}

// String ( bool-expr | int-expr )
static bool CompileStringConversion(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"String", u"(")) return false;
    c.MarkLine(s, cursor);
    const uint32_t at = s.program.CodeLength();
    // Both outcomes here are one-byte opcodes, so overwriting the placeholder is enough and
    // nothing has to be inserted.
    c.Emit(s, kOpcodePlaceholder);
    if (c.CompileBoolExpression(s, cursor)) {
        s.program.Code().Buffer[at] = OP_BOOL_TO_STR;
    } else if (c.CompileNumericExpression(s, cursor)) {
        s.program.Code().Buffer[at] = OP_INT_TO_STR;
    } else {
        if (!s.failed) c.Report(s, cursor, u"Missing boolean or number for string conversion\r\n");
        return true;
    }
    return CloseConversion(c, s, cursor, u"Missing ')' after string conversion\r\n");
}

// LeftJustify ( [String =] string-expr , [Total =] integer [, [Fill =] character] )
static bool CompileLeftJustify(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileJustify(c, s, cursor, kLeftJustify);
}

// RightJustify ( [String =] string-expr , [Total =] integer [, [Fill =] character] )
static bool CompileRightJustify(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileJustify(c, s, cursor, kRightJustify);
}

// The one-operand built-ins have no function of their own: CompileCall is instantiated with the
// constant form that describes their keyword, opcode, operand and messages. The justify rows are
// offered both as booleans and as strings, and the same routine emits the same code in either
// context.
std::span<const HROUTINE_ENTRY> ConversionRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"CharToInt", CompileCall<kCharToInt>, {.number = 280}},
        {"IntToChar", CompileCall<kIntToChar>, {.string = 150}},
        {"Length", CompileCall<kLength>, {.number = 120}},
        {"UpperCase", CompileCall<kUpperCase>, {.string = 120}},
        {"LowerCase", CompileCall<kLowerCase>, {.string = 130}},
        {"BooleanConversion", CompileBooleanConversion, {.boolean = 10}},
        {"IntConversion", CompileIntConversion, {.number = 10}},
        {"StringConversion", CompileStringConversion, {.string = 10}},
        {"LeftJustify", CompileLeftJustify, {.boolean = 180, .string = 90}},
        {"RightJustify", CompileRightJustify, {.boolean = 190, .string = 100}},
    };
    // clang-format on
    return routines;
}
