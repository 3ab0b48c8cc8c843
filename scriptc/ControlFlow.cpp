// Structured statements (If, While, Do ... While, Forever) whose u16 block
// locations are patched once their parts are compiled, and Execute, Exit,
// GoTo and NOP.
#include "scriptc/HScriptCompiler.h"

#include <array>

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

// The opcode of a block instruction and the placeholders of the block
// locations its layout begins with.
template <uint8_t Opcode>
std::array<uint32_t, HINSTRUCTION_TYPES::BlockLocations(Opcode)> EmitBlockInstruction(HCOMPILE_STATE& s)
{
    C::Emit(s, Opcode);
    std::array<uint32_t, HINSTRUCTION_TYPES::BlockLocations(Opcode)> places{};
    for (uint32_t& place : places)
        place = C::EmitBlockPlace(s);
    return places;
}

}  // namespace

// A block in the nested mode: it opens with "(" or "{" and its unmatched
// closing bracket, ")" or "}", is left here to be matched.
static bool OpenBlock(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return c.Keyword(s, cursor, u"(") || c.Keyword(s, cursor, u"{");
}

static bool CloseBlock(C& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return c.Keyword(s, cursor, u")") || c.Keyword(s, cursor, u"}");
}

bool C::CompileIf(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"If", u"(")) return false;
    Nesting nesting(cursor.ifDepth);
    MarkLine(s, cursor);
    const auto [falsePlace, endPlace] = EmitBlockInstruction<OP_IF>(s);
    static_assert(HINSTRUCTION_TYPES::OperandAfterBlockLocations(OP_IF) == OPK_GET_BOOL);
    if (!CompileBoolExpression(s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing conditional If statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after If conditional\r\n");
        return true;
    }
    Keyword(s, cursor, u"Then");
    if (!OpenBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing TRUE section in If statement\r\n");
        return true;
    }
    CompileBlock(s, cursor, true);
    if (!CloseBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after TRUE section\r\n");
        return true;
    }
    if (!PatchBlockPlace(s, cursor, falsePlace)) return true;
    Keyword(s, cursor, u"Else");
    if (OpenBlock(*this, s, cursor)) {
        CompileBlock(s, cursor, true);
        if (!CloseBlock(*this, s, cursor)) {
            if (!s.failed) Report(s, cursor, u"Missing ')' after FALSE section\r\n");
            return true;
        }
    }
    PatchBlockPlace(s, cursor, endPlace);
    return true;
}

bool C::CompileWhile(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"While", u"(")) return false;
    Nesting nesting(cursor.whileDepth);
    MarkLine(s, cursor);
    const auto [endPlace] = EmitBlockInstruction<OP_WHILE>(s);
    static_assert(HINSTRUCTION_TYPES::OperandAfterBlockLocations(OP_WHILE) == OPK_GET_BOOL);
    if (!CompileBoolExpression(s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing conditional While statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after While conditional\r\n");
        return true;
    }
    Keyword(s, cursor, u"Do");
    if (!OpenBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing loop section in While statement\r\n");
        return true;
    }
    CompileBlock(s, cursor, true);
    if (!CloseBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after While loop section\r\n");
        return true;
    }
    PatchBlockPlace(s, cursor, endPlace);
    return true;
}

bool C::CompileDoWhile(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"Do", u"(") && !MatchSequence(s, cursor, false, false, u"Do", u"{"))
        return false;
    Nesting nesting(cursor.doWhileDepth);
    MarkLine(s, cursor);
    const auto [conditionPlace, endPlace] = EmitBlockInstruction<OP_DO_WHILE>(s);
    MarkLine(s, cursor);
    CompileBlock(s, cursor, true);
    if (!CloseBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after Do While loop section\r\n");
        return true;
    }
    if (!PatchBlockPlace(s, cursor, conditionPlace)) return true;
    if (!Keyword(s, cursor, u"While")) {
        if (!s.failed) Report(s, cursor, u"Missing While keyword in Do While statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u"(")) {
        if (!s.failed) Report(s, cursor, u"Missing loop section in Do While statement\r\n");
        return true;
    }
    if (!CompileBoolExpression(s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing conditional Do While statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after Do While conditional\r\n");
        return true;
    }
    PatchBlockPlace(s, cursor, endPlace);
    return true;
}

bool C::CompileForever(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!DelimitedKeyword(s, cursor, u"Forever")) return false;
    Nesting nesting(cursor.foreverDepth);
    MarkLine(s, cursor);
    const auto [endPlace] = EmitBlockInstruction<OP_FOREVER>(s);
    if (!OpenBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing loop section in Forever statement\r\n");
        return true;
    }
    CompileBlock(s, cursor, true);
    if (!CloseBlock(*this, s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing ')' after Forever loop section\r\n");
        return true;
    }
    PatchBlockPlace(s, cursor, endPlace);
    return true;
}

bool C::CompileExecute(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSequence(s, cursor, false, false, u"Execute", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_EXECUTE);
    std::u16string name;
    if (!ReadIdentifier(s.source, cursor, &name)) {
        Report(s, cursor, u"Missing routine name in Execute statement\r\n");
        return true;
    }
    if (Keyword(s, cursor, u",")) {
        if (!CompileStringExpression(s, cursor)) {
            if (!s.failed) Report(s, cursor, u"Missing string in Execute statement\r\n");
            return true;
        }
    } else {
        Emit(s, OP_GET_EDIT_BUFFER);
    }
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing right parenthesis at end of Execute statement\r\n");
        return true;
    }
    s.program.AddRoutineReference(name, s.program.CodeLength(), cursor.scope);
    EmitAddressPlace(s);
    MarkLine(s, cursor);
    return true;
}

bool C::CompileExit(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!DelimitedKeyword(s, cursor, u"Exit")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_EXIT);
    return true;
}

bool C::CompileGoTo(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!DelimitedKeyword(s, cursor, u"GoTo")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_GOTO);
    // The numbers ahead of the label's address are unused: zeros.
    static_assert(HINSTRUCTION_TYPES::Layout(OP_GOTO).back() == OPK_CODE_ADDRESS);
    for (const OperandKind kind : HINSTRUCTION_TYPES::Layout(OP_GOTO))
        if (kind == OPK_GET_NUMBER) EmitInt8(s, 0);
    std::u16string name;
    if (!ReadIdentifier(s.source, cursor, &name)) {
        Report(s, cursor, u"Missing label name in GoTo statement\r\n");
        return true;
    }
    s.program.AddLabelReference(name, s.program.CodeLength(), cursor.scope);
    EmitAddressPlace(s);
    MarkLine(s, cursor);
    return true;
}

bool C::CompileNOP(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!DelimitedKeyword(s, cursor, u"NOP")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_NOP);
    return true;
}
