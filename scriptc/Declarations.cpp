// Declarations, variable references (scalars, array elements, string ranges),
// assignments, SetLength, ranges, and the store targets of input and search.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

#include "scriptc/KorvoText.h"

// Turns typed declarations, variable references, assignments, SetLength, ranges and store targets
// into bytecode. Declarations only enter names, shapes and data locations in s.program. Everything
// else goes through CompileVariableReference, which looks a name up there and emits the operation,
// an address field registered under that name, and any index code. Operations come before their
// operands, so a store is written first and the value expression or register operand follows it. A
// routine returns false when the construct is not its own, and true once it is recognised, even if
// an error was then reported, so callers have to look at s.failed as well.
static bool DeclareVariables(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t kind);

namespace {

// Variables of all three types are entered under this one scope name.
const char16_t kGlobalScope[] = u"GLOBAL$";

}  // namespace

// Boolean name {[ integer ]} {, name {[ integer ]}}
static bool CompileBooleanDeclaration(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Once the keyword has matched, the result is true even for a malformed declaration, because
    // DeclareVariables reports the error itself.
    if (!c.DelimitedKeyword(s, cursor, u"Boolean")) return false;
    return DeclareVariables(c, s, cursor, SYM_BOOL);
}

// Int name {[ integer ]} {, name {[ integer ]}}
static bool CompileIntDeclaration(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"Int")) return false;
    return DeclareVariables(c, s, cursor, SYM_INT);
}

// String name * integer {[ integer ]} {, name * integer {[ integer ]}}
static bool CompileStringDeclaration(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"String")) return false;
    return DeclareVariables(c, s, cursor, SYM_STRING);
}

// declaration: Boolean-declaration | Int-declaration | String-declaration
bool HSCRIPT_COMPILER::CompileDeclaration(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The || chain stops at the first type keyword that matches, so a declaration that matched and
    // then failed is not tried again as another type.
    return CompileBooleanDeclaration(*this, s, cursor) || CompileIntDeclaration(*this, s, cursor) ||
           CompileStringDeclaration(*this, s, cursor);
}

// Each pass of the loop handles one name: it parses the string size and the dimensions, checks the
// total size, and only then adds the variable. No bytecode is emitted here. The result is true on
// every path, since the type keyword has already been consumed.
static bool DeclareVariables(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t kind)
{
    do {
        std::u16string name;
        if (!c.ReadIdentifier(s.source, cursor, &name)) {
            c.Report(s, cursor, u"Missing name in variable declaration\r\n");
            return true;
        }
        int capacity = 0;
        if (kind == SYM_STRING) {
            // The size belongs to the single name and not to the whole list, so each one needs its
            // own: String a * 10, b * 20.
            if (!c.Keyword(s, cursor, u"*")) {
                c.Report(s, cursor, u"Missing '*' after name in string declaration\r\n");
                return true;
            }
            if (!c.ReadInteger(s.source, cursor, &capacity)) {
                c.Report(s, cursor, u"Missing size parameter after name in string declaration\r\n");
                return true;
            }
            // The capacity is a u16 in the data space and in the initializer.
            if (capacity < 1 || capacity > 0xFFFF) {
                c.Report(s, cursor, u"String size out of range (1 to 65535) in string declaration\r\n");
                return true;
            }
        }
        int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
        uint32_t dimensionCount = 0;
        // Starting at 1 makes a scalar a single element with dimensionCount 0, so scalars and
        // arrays share the size arithmetic below.
        uint64_t elementCount = 1;
        // The count is tested before the bracket, so once KORVO_MAX_DIMENSIONS sizes are stored a
        // further '[' is not consumed and nothing is written past the end of the array.
        while (dimensionCount < KORVO_MAX_DIMENSIONS && c.Keyword(s, cursor, u"[")) {
            int size = 0;
            if (!c.ReadInteger(s.source, cursor, &size)) {
                c.Report(s, cursor,
                         u"Missing array dimension size parameter after name in variable "
                         u"declaration\r\n");
                return true;
            }
            if (!c.Keyword(s, cursor, u"]")) {
                c.Report(s, cursor, u"Missing ']' after array dimension size in variable declaration\r\n");
                return true;
            }
            // A size of at least 1 keeps the running product from becoming zero, and a negative
            // value would turn into a huge one in the unsigned cast below.
            if (size < 1) {
                c.Report(s, cursor, u"Array dimension size below 1 in variable declaration\r\n");
                return true;
            }
            dimensions[dimensionCount++] = size;
            elementCount *= uint64_t(size);
            // The product is held at 2^32 once it passes 32 bits. The next factor is below 2^31,
            // so the 64-bit multiplication cannot wrap back to a small number. For example,
            // [65536][65536] gives 4294967296, which the size check below then refuses.
            if (elementCount > UINT32_MAX) elementCount = uint64_t(UINT32_MAX) + 1;
        }
        // The new variable is placed at the current end of the data space.
        const uint32_t location = s.program.DataSize();
        // Bytes for one element. A string takes two per character plus 4, so String * 10 needs 24
        // bytes and the largest capacity, 65535, needs 131074.
        const uint64_t elementSize = kind == SYM_BOOL ? 1 : kind == SYM_INT ? 4 : 2 * uint64_t(capacity) + 4;
        // Computed in 64 bits, so the sum itself cannot overflow. Passing also proves that
        // elementCount fits in 32 bits, which makes the narrowing cast below lossless.
        bool added = elementCount * elementSize + location <= UINT32_MAX;
        if (added) {
            const uint32_t count = uint32_t(elementCount);
            if (kind == SYM_BOOL)
                added = s.program.AddBoolVariable(name, location, 1, count, dimensionCount, dimensions, kGlobalScope);
            else if (kind == SYM_INT)
                added = s.program.AddIntVariable(name, location, 4, count, dimensionCount, dimensions, kGlobalScope);
            else
                added = s.program.AddStringVariable(name, location, uint32_t(capacity), count, dimensionCount,
                                                    dimensions, kGlobalScope);
        }
        // Reached both when the size check fails and when the Add call returns false.
        if (!added) {
            c.Report(s, cursor, u"Data space exceeds 4 GB in variable declaration\r\n");
            return true;
        }
    } while (!s.failed && c.Keyword(s, cursor, u","));
    return true;
}

// variable: name {[ int-expr ]} [( range )] [=]
bool HSCRIPT_COMPILER::CompileVariableReference(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t kind, bool store,
                                                bool expectEquals, bool explicitOpcodes, uint8_t scalarCode,
                                                uint8_t elementCode, bool codesAreSubOps, uint8_t opcode)
{
    // An earlier failure also gives false here, the same answer as an unknown name. That is why
    // callers test s.failed before they report a missing variable.
    if (s.failed) return false;
    // Reading goes through a copy, so a name that is not a variable of this kind leaves the
    // caller's cursor in place for the next alternative.
    HSOURCE_CURSOR copy = cursor;
    std::u16string name;
    if (!ReadIdentifier(s.source, copy, &name)) return false;
    // Only the table of the requested kind is asked. An Int name is therefore no match where a
    // String is wanted, and this is how the three assignment routines tell their statements apart.
    const bool known = kind == SYM_BOOL     ? s.program.IsBoolVariable(name)
                       : kind == SYM_INT    ? s.program.IsIntVariable(name)
                       : kind == SYM_STRING ? s.program.IsStringVariable(name)
                                            : false;
    if (!known) return false;
    int32_t elementSize = 0;
    uint32_t dimensionCount = 0;
    int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
    s.program.GetVariableShape(name, &elementSize, &dimensionCount, dimensions);
    const bool array = dimensionCount > 0;

    uint8_t op = 0, sub = 0;
    bool hasSub = false;
    if (explicitOpcodes) {
        // With explicit opcodes the caller supplies one code for scalars and one for array
        // elements. They are either sub-operations placed behind the shared opcode, as SetLength
        // uses them, or complete opcodes. The store flag is not consulted in this case.
        if (codesAreSubOps) {
            op = opcode;
            sub = array ? elementCode : scalarCode;
            hasSub = true;
        } else {
            op = array ? elementCode : scalarCode;
        }
    } else if (kind == SYM_BOOL) {
        op = store ? (array ? OP_SET_BOOL_ARRAY : OP_SET_BOOL) : (array ? OP_GET_BOOL_ARRAY : OP_GET_BOOL);
    } else if (kind == SYM_INT) {
        op = store ? (array ? OP_SET_INT_ARRAY : OP_SET_INT) : (array ? OP_GET_INT_ARRAY : OP_GET_INT);
    } else {
        // Strings share one opcode and put the access form in the second byte, whereas Boolean and
        // Int have a separate opcode for each form.
        op = OP_WIDE_VAR;
        hasSub = true;
        sub = store ? (array ? WV_SET_ARRAY : WV_SET) : (array ? WV_GET_ARRAY : WV_GET);
    }

    // From here on the name is accepted: the cursor moves, code is emitted and the result is true
    // whatever follows.
    cursor = std::move(copy);
    MarkLine(s, cursor);
    Emit(s, op);
    // Remembered because a range can only be seen after the indexes have been compiled, when this
    // byte may have to be replaced.
    const uint32_t subAt = s.program.CodeLength();
    if (hasSub) Emit(s, sub);
    // Has to be read before EmitAddressPlace appends the address field, because the reference is
    // registered at the position where that field begins.
    const uint32_t field = s.program.CodeLength();
    if (kind == SYM_BOOL)
        s.program.AddBoolReference(name, field);
    else if (kind == SYM_INT)
        s.program.AddIntReference(name, field);
    else
        s.program.AddStringReference(name, field);
    EmitAddressPlace(s);

    if (array) {
        // Scales the index to a byte offset. The multiplication is written before the index code
        // that forms its second operand; elements of one byte need none.
        if (elementSize > 1) {
            Emit(s, OP_ARITH, ARITH_MUL);
            EmitInt32(s, elementSize);
        }
        // Builds a row-major index in prefix form: each dimension but the last adds its index
        // times the product of the later sizes. For an Int array [3][4], the element [2][1]
        // becomes MUL 4, ADD, MUL 4, 2, 1, which is 4 * (4 * 2 + 1) = byte offset 36.
        for (uint32_t k = 0; k < dimensionCount; ++k) {
            if (k + 1 < dimensionCount) {
                int64_t product = 1;
                for (uint32_t j = k + 1; j < dimensionCount; ++j)
                    product *= dimensions[j];
                Emit(s, OP_ARITH, ARITH_ADD);
                Emit(s, OP_ARITH, ARITH_MUL);
                EmitInt32(s, int32_t(product));
            }
            // An index is required for every declared dimension; leaving one out is an error, not
            // a reference to a whole row.
            if (!Keyword(s, cursor, u"[")) {
                Report(s, cursor, u"Missing '[' before array dimension expression in variable reference\r\n");
                return true;
            }
            if (!CompileNumericExpression(s, cursor)) {
                // The expression may already have reported its own error, so the general message
                // is added only when it did not.
                if (!s.failed)
                    Report(s, cursor,
                           u"Missing array dimension expression after name in variable "
                           u"reference\r\n");
                return true;
            }
            if (!Keyword(s, cursor, u"]")) {
                Report(s, cursor, u"Missing ']' after array dimension expression in variable reference\r\n");
                return true;
            }
        }
    }

    // With explicit opcodes no range is looked for, because the caller's codes have no range form
    // to switch to.
    if (kind == SYM_STRING && !explicitOpcodes) {
        HSOURCE_CURSOR paren = cursor;
        if (Keyword(s, paren, u"(")) {
            cursor = std::move(paren);
            // Swaps the sub-operation for its range form in code already emitted. One byte
            // replaces another, so no later position shifts, the registered address field
            // included. The byte exists because strings without explicit opcodes always emit a
            // sub-operation.
            s.program.Code().Buffer[subAt] =
                store ? (array ? WV_SET_ARRAY_RANGE : WV_SET_RANGE) : (array ? WV_ARRAY_RANGE : WV_RANGE);
            MarkLine(s, cursor);
            CompileRange(s, cursor);
            if (!CloseParenthesis(s, cursor, u"Missing ')' after string variable range specifier\r\n")) return true;
        }
    }
    if (expectEquals) MatchKeyword(s, cursor, true, false, u"=");
    return true;
}

namespace {

using ExpressionRoutine = bool (HSCRIPT_COMPILER::*)(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

}  // namespace

// Shared by the three assignment types. The store operation and its address are emitted first, and
// the member function passed as expression then appends the value as the last operand.
static bool CompileAssignment(HSCRIPT_COMPILER& compiler, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t kind,
                              ExpressionRoutine expression, std::u16string_view missing)
{
    if (!compiler.CompileVariableReference(s, cursor, kind, true, true, false, 0, 0, false, 0)) return false;
    // The reference returns true even after a bad index or range, so the expression is compiled
    // only if nothing has failed so far.
    if (s.failed) return true;
    if (!(compiler.*expression)(s, cursor) && !s.failed) compiler.Report(s, cursor, missing);
    return true;
}

// bool-variable = bool-expr
static bool CompileBooleanAssignment(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileAssignment(c, s, cursor, SYM_BOOL, &HSCRIPT_COMPILER::CompileBoolExpression,
                             u"Missing boolean expression after assignment\r\n");
}

// int-variable = int-expr
static bool CompileIntAssignment(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileAssignment(c, s, cursor, SYM_INT, &HSCRIPT_COMPILER::CompileNumericExpression,
                             u"Missing numeric expression after assignment\r\n");
}

// string-variable = string-expr
static bool CompileStringAssignment(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileAssignment(c, s, cursor, SYM_STRING, &HSCRIPT_COMPILER::CompileStringExpression,
                             u"Missing string expression after assignment\r\n");
}

// SetLength ( string-variable , int-expr )
static bool CompileSetLength(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The name and the parenthesis are matched together, so the word alone does not start this
    // statement.
    if (!c.MatchSequence(s, cursor, false, false, u"SetLength", u"(")) return false;
    c.MarkLine(s, cursor);
    // Passes the scalar and array codes as sub-operations of OP_WIDE. No '=' is expected, since a
    // comma follows the variable.
    if (!c.CompileVariableReference(s, cursor, SYM_STRING, true, false, true, W_SET_LENGTH, W_SET_ARRAY_LENGTH, true,
                                    OP_WIDE)) {
        if (!s.failed) c.Report(s, cursor, u"Missing string variable name in set length statement\r\n");
        return true;
    }
    if (!c.Keyword(s, cursor, u",")) {
        if (!s.failed) c.Report(s, cursor, u"Missing comma after string name in set length statement\r\n");
        return true;
    }
    if (!c.CompileNumericExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing new string length set length statement\r\n");
        return true;
    }
    c.CloseParenthesis(s, cursor, u"Missing ')' after new string length value\r\n");
    return true;
}

// range: int-expr , int-expr
bool HSCRIPT_COMPILER::CompileRange(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The parentheses belong to the caller; only the operation and its two operands are handled
    // here. The result is always true, so errors show only in s.failed.
    MarkLine(s, cursor);
    Emit(s, OP_RANGE);
    if (!CompileNumericExpression(s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing first number command in Range statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u",")) {
        if (!s.failed)
            Report(s, cursor,
                   u"Missing comma between first and second number commands in Range "
                   u"statement\r\n");
        return true;
    }
    if (!CompileNumericExpression(s, cursor) && !s.failed)
        Report(s, cursor, u"Missing second number command in Range statement\r\n");
    return true;
}

// A word-based target: the next name, compared without regard to case.
static bool MatchTargetWord(const HWSTRING& source, HSOURCE_CURSOR& cursor, std::u16string_view word)
{
    // The cursor moves only on a full match, which lets the target routines try one word after
    // another from the same place.
    HSOURCE_CURSOR copy = cursor;
    std::u16string name;
    if (!HSCRIPT_COMPILER::ReadIdentifier(source, copy, &name)) return false;
    // Whole names are compared, not prefixes: LastDecodedMessageControlFlags must not pass as
    // LastDecodedMessage. Equal lengths also keep the index into word within bounds.
    if (name.size() != word.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (korvo::FoldUpper(name[i]) != korvo::FoldUpper(word[i])) return false;
    cursor = std::move(copy);
    return true;
}

// bool-target: bool-variable
bool HSCRIPT_COMPILER::CompileBooleanTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Emits the same store as an assignment, but a register operand takes the place of the value
    // expression.
    if (!CompileVariableReference(s, cursor, SYM_BOOL, true, false, false, 0, 0, false, 0)) return false;
    Emit(s, OP_BOOL_REGISTER, 0);
    return true;
}

// number-target: int-variable | EditCursor | LastDecodedMessageControlFlags
bool HSCRIPT_COMPILER::CompileNumberTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t* valuePosition)
{
    // Needed because the reference also returns false after a failure, and the built-in words
    // would then be tried.
    if (s.failed) return false;
    // Variables are tried first, so a declared Int with the name of a built-in word takes
    // precedence over it.
    if (!CompileVariableReference(s, cursor, SYM_INT, true, false, false, 0, 0, false, 0)) {
        if (MatchTargetWord(s.source, cursor, u"EditCursor")) {
            MarkLine(s, cursor);
            Emit(s, OP_SET_CURSOR);
        } else if (MatchTargetWord(s.source, cursor, u"LastDecodedMessageControlFlags")) {
            MarkLine(s, cursor);
            Emit(s, OP_OS_CONFIG, OS_SET_EDIT_FLAGS);
        } else {
            return false;
        }
    }
    // Taken before the register operand is emitted, so the caller receives the position of the
    // operand itself. The pointer may be null, and it is not written when no target matches.
    if (valuePosition) *valuePosition = s.program.CodeLength();
    Emit(s, OP_INT_REGISTER, 0);
    return true;
}

// string-target: string-variable | LastDecodedMessage | Host | DataSourceID
bool HSCRIPT_COMPILER::CompileStringTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (s.failed) return false;
    if (!CompileVariableReference(s, cursor, SYM_STRING, true, false, false, 0, 0, false, 0)) {
        if (MatchTargetWord(s.source, cursor, u"LastDecodedMessage")) {
            MarkLine(s, cursor);
            Emit(s, OP_SET_EDIT_BUFFER);
        } else if (MatchTargetWord(s.source, cursor, u"Host")) {
            MarkLine(s, cursor);
            Emit(s, OP_SET_HOST);
        } else if (MatchTargetWord(s.source, cursor, u"DataSourceID")) {
            MarkLine(s, cursor);
            Emit(s, OP_SET_SOURCE_ID);
        } else {
            return false;
        }
    }
    // The string register is a sub-operation of OP_WIDE_VAR, so this operand has one part more
    // than the Boolean and Int ones.
    Emit(s, OP_WIDE_VAR, WV_REGISTER);
    Emit(s, 0);
    return true;
}

// These routines are entered for statement position only. The table is static, so the returned
// span stays valid after the call.
std::span<const HROUTINE_ENTRY> DeclarationRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"BooleanDeclaration", CompileBooleanDeclaration, {.statement = 450}},
        {"IntDeclaration", CompileIntDeclaration, {.statement = 460}},
        {"StringDeclaration", CompileStringDeclaration, {.statement = 470}},
        {"BooleanAssignment", CompileBooleanAssignment, {.statement = 480}},
        {"IntAssignment", CompileIntAssignment, {.statement = 490}},
        {"StringAssignment", CompileStringAssignment, {.statement = 500}},
        {"SetLength", CompileSetLength, {.statement = 760}},
    };
    // clang-format on
    return routines;
}
