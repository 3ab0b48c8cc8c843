// Structured statements (If, While, Do ... While, Forever) whose u16 block
// locations are patched once their parts are compiled, and Execute, Exit,
// GoTo and NOP.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

namespace {

// Raises a nesting counter for the lifetime of a structured statement.
class Nesting {
public:
    explicit Nesting(int32_t& counter) : m_counter(counter) { ++m_counter; }
    ~Nesting() { --m_counter; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    int32_t& m_counter;
};

}  // namespace

// A block in the nested mode: it opens with "(" or "{" and its unmatched
// closing bracket, ")" or "}", is left here to be matched.
static bool OpenBlock(C& c, const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error) {
    return c.Keyword(source, cursor, error, u"(") || c.Keyword(source, cursor, error, u"{");
}

static bool CloseBlock(C& c, const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error) {
    return c.Keyword(source, cursor, error, u")") || c.Keyword(source, cursor, error, u"}");
}

bool C::CompileIf(KORVO_ROUTINE_ARGS) {
    if (!MatchSequence(source, cursor, false, false, error, u"If", u"(")) return false;
    Nesting nesting(cursor.ifDepth);
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_IF);
    const uint32_t falsePlace = EmitBlockPlace(program);
    const uint32_t endPlace = EmitBlockPlace(program);
    if (!CompileBoolExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing conditional If statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, u"Missing ')' after If conditional\r\n");
        return true;
    }
    Keyword(source, cursor, error, u"Then");
    if (!OpenBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing TRUE section in If statement\r\n");
        return true;
    }
    CompileBlock(source, cursor, error, program, lineMap, true);
    if (!CloseBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing ')' after TRUE section\r\n");
        return true;
    }
    if (!PatchBlockPlace(cursor, error, program, falsePlace)) return true;
    Keyword(source, cursor, error, u"Else");
    if (OpenBlock(*this, source, cursor, error)) {
        CompileBlock(source, cursor, error, program, lineMap, true);
        if (!CloseBlock(*this, source, cursor, error)) {
            if (!*error) Report(cursor, error, u"Missing ')' after FALSE section\r\n");
            return true;
        }
    }
    PatchBlockPlace(cursor, error, program, endPlace);
    return true;
}

bool C::CompileWhile(KORVO_ROUTINE_ARGS) {
    if (!MatchSequence(source, cursor, false, false, error, u"While", u"(")) return false;
    Nesting nesting(cursor.whileDepth);
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_WHILE);
    const uint32_t endPlace = EmitBlockPlace(program);
    if (!CompileBoolExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing conditional While statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, u"Missing ')' after While conditional\r\n");
        return true;
    }
    Keyword(source, cursor, error, u"Do");
    if (!OpenBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing loop section in While statement\r\n");
        return true;
    }
    CompileBlock(source, cursor, error, program, lineMap, true);
    if (!CloseBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing ')' after While loop section\r\n");
        return true;
    }
    PatchBlockPlace(cursor, error, program, endPlace);
    return true;
}

bool C::CompileDoWhile(KORVO_ROUTINE_ARGS) {
    if (!MatchSequence(source, cursor, false, false, error, u"Do", u"(") &&
        !MatchSequence(source, cursor, false, false, error, u"Do", u"{"))
        return false;
    Nesting nesting(cursor.doWhileDepth);
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_DO_WHILE);
    const uint32_t conditionPlace = EmitBlockPlace(program);
    const uint32_t endPlace = EmitBlockPlace(program);
    MarkLine(cursor, program, lineMap);
    CompileBlock(source, cursor, error, program, lineMap, true);
    if (!CloseBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing ')' after Do While loop section\r\n");
        return true;
    }
    if (!PatchBlockPlace(cursor, error, program, conditionPlace)) return true;
    if (!Keyword(source, cursor, error, u"While")) {
        if (!*error) Report(cursor, error, u"Missing While keyword in Do While statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u"(")) {
        if (!*error) Report(cursor, error, u"Missing loop section in Do While statement\r\n");
        return true;
    }
    if (!CompileBoolExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing conditional Do While statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, u"Missing ')' after Do While conditional\r\n");
        return true;
    }
    PatchBlockPlace(cursor, error, program, endPlace);
    return true;
}

bool C::CompileForever(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"Forever")) return false;
    Nesting nesting(cursor.foreverDepth);
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_FOREVER);
    const uint32_t endPlace = EmitBlockPlace(program);
    if (!OpenBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing loop section in Forever statement\r\n");
        return true;
    }
    CompileBlock(source, cursor, error, program, lineMap, true);
    if (!CloseBlock(*this, source, cursor, error)) {
        if (!*error) Report(cursor, error, u"Missing ')' after Forever loop section\r\n");
        return true;
    }
    PatchBlockPlace(cursor, error, program, endPlace);
    return true;
}

bool C::CompileExecute(KORVO_ROUTINE_ARGS) {
    if (!MatchSequence(source, cursor, false, false, error, u"Execute", u"(")) return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_EXECUTE);
    std::u16string name;
    if (!ReadIdentifier(source, cursor, &name)) {
        Report(cursor, error, u"Missing routine name in Execute statement\r\n");
        return true;
    }
    if (Keyword(source, cursor, error, u",")) {
        if (!CompileStringExpression(source, cursor, error, program, lineMap)) {
            if (!*error) Report(cursor, error, u"Missing string in Execute statement\r\n");
            return true;
        }
    } else {
        Emit(program, OP_GET_EDIT_BUFFER);
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error)
            Report(cursor, error, u"Missing right parenthesis at end of Execute statement\r\n");
        return true;
    }
    program.AddRoutineReference(name, program.CodeLength(), cursor.scope);
    EmitAddressPlace(program);
    MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileExit(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"Exit")) return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_EXIT);
    return true;
}

bool C::CompileGoTo(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"GoTo")) return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_GOTO);
    for (int i = 0; i < 4; ++i) EmitInt8(program, 0);
    std::u16string name;
    if (!ReadIdentifier(source, cursor, &name)) {
        Report(cursor, error, u"Missing label name in GoTo statement\r\n");
        return true;
    }
    program.AddLabelReference(name, program.CodeLength(), cursor.scope);
    EmitAddressPlace(program);
    MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileNOP(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"NOP")) return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_NOP);
    return true;
}
