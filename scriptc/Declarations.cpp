// Declarations, variable references (scalars, array elements, string ranges),
// assignments, SetLength, ranges, and the store targets of input and search.
#include "scriptc/HScriptCompiler.h"

#include "scriptc/KorvoText.h"

using C = HSCRIPT_COMPILER;

namespace {

const char16_t kGlobalScope[] = u"GLOBAL$";

}  // namespace

bool C::CompileBooleanDeclaration(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"Boolean")) return false;
    return DeclareVariables(source, cursor, error, program, lineMap, SYM_BOOL);
}

bool C::CompileIntDeclaration(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"Int")) return false;
    return DeclareVariables(source, cursor, error, program, lineMap, SYM_INT);
}

bool C::CompileStringDeclaration(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"String")) return false;
    return DeclareVariables(source, cursor, error, program, lineMap, SYM_STRING);
}

bool C::DeclareVariables(KORVO_ROUTINE_ARGS, uint32_t kind) {
    (void)lineMap;
    do {
        std::u16string name;
        if (!ReadIdentifier(source, cursor, &name)) {
            Report(cursor, error, u"Missing name in variable declaration\r\n");
            return true;
        }
        int capacity = 0;
        if (kind == SYM_STRING) {
            if (!Keyword(source, cursor, error, u"*")) {
                Report(cursor, error, u"Missing '*' after name in string declaration\r\n");
                return true;
            }
            if (!ReadInteger(source, cursor, &capacity)) {
                Report(cursor, error,
                       u"Missing size parameter after name in string declaration\r\n");
                return true;
            }
            // The capacity is a u16 in the data space and in the initializer.
            if (capacity < 1 || capacity > 0xFFFF) {
                Report(cursor, error,
                       u"String size out of range (1 to 65535) in string declaration\r\n");
                return true;
            }
        }
        int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
        uint32_t dimensionCount = 0;
        uint64_t elementCount = 1;
        while (dimensionCount < KORVO_MAX_DIMENSIONS && Keyword(source, cursor, error, u"[")) {
            int size = 0;
            if (!ReadInteger(source, cursor, &size)) {
                Report(cursor, error,
                       u"Missing array dimension size parameter after name in variable "
                       u"declaration\r\n");
                return true;
            }
            if (!Keyword(source, cursor, error, u"]")) {
                Report(cursor, error,
                       u"Missing ']' after array dimension size in variable declaration\r\n");
                return true;
            }
            if (size < 1) {
                Report(cursor, error,
                       u"Array dimension size below 1 in variable declaration\r\n");
                return true;
            }
            dimensions[dimensionCount++] = size;
            elementCount *= uint64_t(size);
            if (elementCount > UINT32_MAX) elementCount = uint64_t(UINT32_MAX) + 1;
        }
        const uint32_t location = program.DataSize();
        const uint64_t elementSize = kind == SYM_BOOL  ? 1
                                     : kind == SYM_INT ? 4
                                                       : 2 * uint64_t(capacity) + 4;
        bool added = elementCount * elementSize + location <= UINT32_MAX;
        if (added) {
            const uint32_t count = uint32_t(elementCount);
            if (kind == SYM_BOOL)
                added = program.AddBoolVariable(name, location, 1, count, dimensionCount,
                                                dimensions, kGlobalScope);
            else if (kind == SYM_INT)
                added = program.AddIntVariable(name, location, 4, count, dimensionCount,
                                               dimensions, kGlobalScope);
            else
                added = program.AddStringVariable(name, location, uint32_t(capacity), count,
                                                  dimensionCount, dimensions, kGlobalScope);
        }
        if (!added) {
            Report(cursor, error, u"Data space exceeds 4 GB in variable declaration\r\n");
            return true;
        }
    } while (!*error && Keyword(source, cursor, error, u","));
    return true;
}

bool C::CompileVariableReference(KORVO_ROUTINE_ARGS, uint32_t kind, bool store,
                                 bool expectEquals, bool explicitOpcodes, uint8_t scalarCode,
                                 uint8_t elementCode, bool codesAreSubOps, uint8_t opcode) {
    if (*error) return false;
    HSOURCE_CURSOR copy = cursor;
    std::u16string name;
    if (!ReadIdentifier(source, copy, &name)) return false;
    const bool known = kind == SYM_BOOL  ? program.IsBoolVariable(name)
                     : kind == SYM_INT   ? program.IsIntVariable(name)
                     : kind == SYM_STRING ? program.IsStringVariable(name)
                                         : false;
    if (!known) return false;
    int32_t elementSize = 0;
    uint32_t dimensionCount = 0;
    int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
    program.GetVariableShape(name, &elementSize, &dimensionCount, dimensions);
    const bool array = dimensionCount > 0;

    uint8_t op = 0, sub = 0;
    bool hasSub = false;
    if (explicitOpcodes) {
        if (codesAreSubOps) {
            op = opcode;
            sub = array ? elementCode : scalarCode;
            hasSub = true;
        } else {
            op = array ? elementCode : scalarCode;
        }
    } else if (kind == SYM_BOOL) {
        op = store ? (array ? OP_SET_BOOL_ARRAY : OP_SET_BOOL)
                   : (array ? OP_GET_BOOL_ARRAY : OP_GET_BOOL);
    } else if (kind == SYM_INT) {
        op = store ? (array ? OP_SET_INT_ARRAY : OP_SET_INT)
                   : (array ? OP_GET_INT_ARRAY : OP_GET_INT);
    } else {
        op = OP_WIDE_VAR;
        hasSub = true;
        sub = store ? (array ? WV_SET_ARRAY : WV_SET) : (array ? WV_GET_ARRAY : WV_GET);
    }

    cursor = std::move(copy);
    MarkLine(cursor, program, lineMap);
    Emit(program, op);
    const uint32_t subAt = program.CodeLength();
    if (hasSub) Emit(program, sub);
    const uint32_t field = program.CodeLength();
    if (kind == SYM_BOOL) program.AddBoolReference(name, field);
    else if (kind == SYM_INT) program.AddIntReference(name, field);
    else program.AddStringReference(name, field);
    EmitAddressPlace(program);

    if (array) {
        if (elementSize > 1) {
            Emit(program, OP_ARITH, ARITH_MUL);
            EmitInt32(program, elementSize);
        }
        for (uint32_t k = 0; k < dimensionCount; ++k) {
            if (k + 1 < dimensionCount) {
                int64_t product = 1;
                for (uint32_t j = k + 1; j < dimensionCount; ++j) product *= dimensions[j];
                Emit(program, OP_ARITH, ARITH_ADD);
                Emit(program, OP_ARITH, ARITH_MUL);
                EmitInt32(program, int32_t(product));
            }
            if (!Keyword(source, cursor, error, u"[")) {
                Report(cursor, error,
                       u"Missing '[' before array dimension expression in variable reference\r\n");
                return true;
            }
            if (!CompileNumericExpression(source, cursor, error, program, lineMap)) {
                if (!*error)
                    Report(cursor, error,
                           u"Missing array dimension expression after name in variable "
                           u"reference\r\n");
                return true;
            }
            if (!Keyword(source, cursor, error, u"]")) {
                Report(cursor, error,
                       u"Missing ']' after array dimension expression in variable reference\r\n");
                return true;
            }
        }
    }

    if (kind == SYM_STRING && !explicitOpcodes) {
        HSOURCE_CURSOR paren = cursor;
        if (Keyword(source, paren, error, u"(")) {
            cursor = std::move(paren);
            program.Code().Buffer[subAt] = store ? (array ? WV_SET_ARRAY_RANGE : WV_SET_RANGE)
                                                 : (array ? WV_ARRAY_RANGE : WV_RANGE);
            MarkLine(cursor, program, lineMap);
            CompileRange(source, cursor, error, program, lineMap);
            if (!Keyword(source, cursor, error, u")")) {
                if (!*error)
                    Report(cursor, error, u"Missing ')' after string variable range specifier\r\n");
                return true;
            }
            MarkLine(cursor, program, lineMap);
        }
    }
    if (expectEquals) MatchKeyword(source, cursor, true, false, error, u"=");
    return true;
}

namespace {

using ExpressionRoutine = bool (HSCRIPT_COMPILER::*)(KORVO_ROUTINE_ARGS);

}  // namespace

static bool CompileAssignment(C& compiler, KORVO_ROUTINE_ARGS, uint32_t kind,
                              ExpressionRoutine expression, std::u16string_view missing) {
    if (!compiler.CompileVariableReference(source, cursor, error, program, lineMap, kind, true,
                                           true, false, 0, 0, false, 0))
        return false;
    if (*error) return true;
    if (!(compiler.*expression)(source, cursor, error, program, lineMap) && !*error)
        compiler.Report(cursor, error, missing);
    return true;
}

bool C::CompileBooleanAssignment(KORVO_ROUTINE_ARGS) {
    return CompileAssignment(*this, source, cursor, error, program, lineMap, SYM_BOOL,
                             &C::CompileBoolExpression,
                             u"Missing boolean expression after assignment\r\n");
}

bool C::CompileIntAssignment(KORVO_ROUTINE_ARGS) {
    return CompileAssignment(*this, source, cursor, error, program, lineMap, SYM_INT,
                             &C::CompileNumericExpression,
                             u"Missing numeric expression after assignment\r\n");
}

bool C::CompileStringAssignment(KORVO_ROUTINE_ARGS) {
    return CompileAssignment(*this, source, cursor, error, program, lineMap, SYM_STRING,
                             &C::CompileStringExpression,
                             u"Missing string expression after assignment\r\n");
}

bool C::CompileSetLength(KORVO_ROUTINE_ARGS) {
    if (!MatchSequence(source, cursor, false, false, error, u"SetLength", u"(")) return false;
    MarkLine(cursor, program, lineMap);
    if (!CompileVariableReference(source, cursor, error, program, lineMap, SYM_STRING, true,
                                  false, true, W_SET_LENGTH, W_SET_ARRAY_LENGTH, true, OP_WIDE)) {
        if (!*error)
            Report(cursor, error, u"Missing string variable name in set length statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u",")) {
        if (!*error)
            Report(cursor, error, u"Missing comma after string name in set length statement\r\n");
        return true;
    }
    if (!CompileNumericExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing new string length set length statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, u"Missing ')' after new string length value\r\n");
        return true;
    }
    MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileRange(KORVO_ROUTINE_ARGS) {
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_RANGE);
    if (!CompileNumericExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing first number command in Range statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u",")) {
        if (!*error)
            Report(cursor, error,
                   u"Missing comma between first and second number commands in Range "
                   u"statement\r\n");
        return true;
    }
    if (!CompileNumericExpression(source, cursor, error, program, lineMap) && !*error)
        Report(cursor, error, u"Missing second number command in Range statement\r\n");
    return true;
}

// A word-based target: the next name, compared without regard to case.
static bool MatchTargetWord(const HWSTRING& source, HSOURCE_CURSOR& cursor,
                            std::u16string_view word) {
    HSOURCE_CURSOR copy = cursor;
    std::u16string name;
    if (!HSCRIPT_COMPILER::ReadIdentifier(source, copy, &name)) return false;
    if (name.size() != word.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (korvo::FoldUpper(name[i]) != korvo::FoldUpper(word[i])) return false;
    cursor = std::move(copy);
    return true;
}

bool C::CompileBooleanTarget(KORVO_ROUTINE_ARGS) {
    if (!CompileVariableReference(source, cursor, error, program, lineMap, SYM_BOOL, true, false,
                                  false, 0, 0, false, 0))
        return false;
    Emit(program, OP_BOOL_REGISTER, 0);
    return true;
}

bool C::CompileNumberTarget(KORVO_ROUTINE_ARGS, uint32_t* valuePosition) {
    if (*error) return false;
    if (!CompileVariableReference(source, cursor, error, program, lineMap, SYM_INT, true, false,
                                  false, 0, 0, false, 0)) {
        if (MatchTargetWord(source, cursor, u"EditCursor")) {
            MarkLine(cursor, program, lineMap);
            Emit(program, OP_SET_CURSOR);
        } else if (MatchTargetWord(source, cursor, u"LastDecodedMessageControlFlags")) {
            MarkLine(cursor, program, lineMap);
            Emit(program, OP_OS_CONFIG, OS_SET_EDIT_FLAGS);
        } else {
            return false;
        }
    }
    if (valuePosition) *valuePosition = program.CodeLength();
    Emit(program, OP_INT_REGISTER, 0);
    return true;
}

bool C::CompileStringTarget(KORVO_ROUTINE_ARGS) {
    if (*error) return false;
    if (!CompileVariableReference(source, cursor, error, program, lineMap, SYM_STRING, true,
                                  false, false, 0, 0, false, 0)) {
        if (MatchTargetWord(source, cursor, u"LastDecodedMessage")) {
            MarkLine(cursor, program, lineMap);
            Emit(program, OP_SET_EDIT_BUFFER);
        } else if (MatchTargetWord(source, cursor, u"Host")) {
            MarkLine(cursor, program, lineMap);
            Emit(program, OP_SET_HOST);
        } else if (MatchTargetWord(source, cursor, u"DataSourceID")) {
            MarkLine(cursor, program, lineMap);
            Emit(program, OP_SET_SOURCE_ID);
        } else {
            return false;
        }
    }
    Emit(program, OP_WIDE_VAR, WV_REGISTER);
    Emit(program, 0);
    return true;
}
