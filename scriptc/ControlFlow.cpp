// Structured statements (If, While, Do ... While, Forever) whose u16 block
// locations are patched once their parts are compiled, and Execute, Exit,
// GoTo and NOP.
#include "scriptc/HScriptCompiler.h"
#include "framework/ScopedValue.h"
#include "scriptc/RoutineTable.h"

#include <array>

namespace {

// The opcode of a block instruction and the placeholders of the block
// locations its layout begins with.
template <uint8_t Opcode>
std::array<uint32_t, HINSTRUCTION_TYPES::BlockLocations(Opcode)> EmitBlockInstruction(HCOMPILE_STATE& s)
{
    // The placeholders follow the opcode directly, and the returned offsets are in layout order.
    // Since the array's size comes from the instruction's layout, a caller that binds the wrong
    // number of names does not compile.
    HSCRIPT_COMPILER::Emit(s, Opcode);
    std::array<uint32_t, HINSTRUCTION_TYPES::BlockLocations(Opcode)> places{};
    for (uint32_t& place : places)
        place = HSCRIPT_COMPILER::EmitBlockPlace(s);
    return places;
}

}  // namespace

// A block in the nested mode: it opens with "(" or "{" and its unmatched
// closing bracket, ")" or "}", is left here to be matched.
static bool OpenBlock(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return c.Keyword(s, cursor, u"(") || c.Keyword(s, cursor, u"{");
}

static bool CloseBlock(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Accepts either kind whatever OpenBlock matched, in line with the bracket count in
    // CompileBlock.
    return c.Keyword(s, cursor, u")") || c.Keyword(s, cursor, u"}");
}

// If ( bool-expr ) [Then] block [Else] [block]
static bool CompileIf(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // With the opcode at 100, the two places lie at 101 and 103 and the condition starts at 105.
    // If the TRUE section ends before 135 and the FALSE section before 145, falsePlace receives
    // 135 and endPlace 145. Without a FALSE section both receive 135.
    if (!c.MatchSequence(s, cursor, false, false, u"If", u"(")) return false;
    // While this object lives the cursor counts as inside an If, which makes CompileLabel refuse
    // labels. The count drops on every return path.
    const ScopedCount nesting(cursor.ifDepth);
    c.MarkLine(s, cursor);
    const auto [falsePlace, endPlace] = EmitBlockInstruction<OP_IF>(s);
    // The condition is compiled straight behind the places, so the build must stop if the layout
    // ever puts another operand there.
    static_assert(HINSTRUCTION_TYPES::OperandAfterBlockLocations(OP_IF) == OPK_GET_BOOL);
    if (!c.CompileBoolExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing conditional If statement\r\n");
        return true;
    }
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after If conditional\r\n");
        return true;
    }
    // Optional, so the result is ignored.
    c.Keyword(s, cursor, u"Then");
    if (!OpenBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing TRUE section in If statement\r\n");
        return true;
    }
    // Nested mode stops in front of the unmatched closing bracket, which CloseBlock then consumes.
    c.CompileBlock(s, cursor, true);
    if (!CloseBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after TRUE section\r\n");
        return true;
    }
    // Has to come before the FALSE section is compiled: the current end of the code is where that
    // section starts.
    if (!c.PatchBlockPlace(s, cursor, falsePlace)) return true;
    // The keyword is optional, so a bracketed block right behind the TRUE section is taken as the
    // FALSE section even without Else.
    c.Keyword(s, cursor, u"Else");
    if (OpenBlock(c, s, cursor)) {
        c.CompileBlock(s, cursor, true);
        if (!CloseBlock(c, s, cursor)) {
            if (!s.failed) c.Report(s, cursor, u"Missing ')' after FALSE section\r\n");
            return true;
        }
    }
    // Patched whether or not there was a FALSE section; otherwise the zero placeholder would stay
    // in the code.
    c.PatchBlockPlace(s, cursor, endPlace);
    return true;
}

// While ( bool-expr ) [Do] block
static bool CompileWhile(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Emits the opcode, the end place, the condition and then the body. No jump back is emitted:
    // the end place alone tells how far the loop reaches.
    if (!c.MatchSequence(s, cursor, false, false, u"While", u"(")) return false;
    const ScopedCount nesting(cursor.whileDepth);
    c.MarkLine(s, cursor);
    const auto [endPlace] = EmitBlockInstruction<OP_WHILE>(s);
    static_assert(HINSTRUCTION_TYPES::OperandAfterBlockLocations(OP_WHILE) == OPK_GET_BOOL);
    if (!c.CompileBoolExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing conditional While statement\r\n");
        return true;
    }
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after While conditional\r\n");
        return true;
    }
    c.Keyword(s, cursor, u"Do");
    if (!OpenBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing loop section in While statement\r\n");
        return true;
    }
    c.CompileBlock(s, cursor, true);
    if (!CloseBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after While loop section\r\n");
        return true;
    }
    c.PatchBlockPlace(s, cursor, endPlace);
    return true;
}

// Do block While ( bool-expr )
static bool CompileDoWhile(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The bracket is part of the match, so both kinds are tried here and the body's opening
    // bracket is already consumed when CompileBlock runs.
    if (!c.MatchSequence(s, cursor, false, false, u"Do", u"(") &&
        !c.MatchSequence(s, cursor, false, false, u"Do", u"{"))
        return false;
    const ScopedCount nesting(cursor.doWhileDepth);
    c.MarkLine(s, cursor);
    // The body comes before the condition, so the start of the condition needs a place of its own.
    // With the opcode at 50, the places are at 51 and 53 and the body starts at 55; a condition in
    // bytes 80 to 89 gives conditionPlace 80 and endPlace 90.
    const auto [conditionPlace, endPlace] = EmitBlockInstruction<OP_DO_WHILE>(s);
    // Marks again behind the opcode and its places, so the start of the body has its own entry in
    // the line map.
    c.MarkLine(s, cursor);
    c.CompileBlock(s, cursor, true);
    if (!CloseBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after Do While loop section\r\n");
        return true;
    }
    // Must run between body and condition, while the end of the code is the first byte of the
    // condition.
    if (!c.PatchBlockPlace(s, cursor, conditionPlace)) return true;
    if (!c.Keyword(s, cursor, u"While")) {
        if (!s.failed) c.Report(s, cursor, u"Missing While keyword in Do While statement\r\n");
        return true;
    }
    if (!c.Keyword(s, cursor, u"(")) {
        if (!s.failed) c.Report(s, cursor, u"Missing loop section in Do While statement\r\n");
        return true;
    }
    if (!c.CompileBoolExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing conditional Do While statement\r\n");
        return true;
    }
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after Do While conditional\r\n");
        return true;
    }
    c.PatchBlockPlace(s, cursor, endPlace);
    return true;
}

// Forever block
static bool CompileForever(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Only the keyword is matched here. The bracket is left to OpenBlock, so its absence is an
    // error and not a mismatch.
    if (!c.DelimitedKeyword(s, cursor, u"Forever")) return false;
    const ScopedCount nesting(cursor.foreverDepth);
    c.MarkLine(s, cursor);
    const auto [endPlace] = EmitBlockInstruction<OP_FOREVER>(s);
    if (!OpenBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing loop section in Forever statement\r\n");
        return true;
    }
    c.CompileBlock(s, cursor, true);
    if (!CloseBlock(c, s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing ')' after Forever loop section\r\n");
        return true;
    }
    // Forever has no condition, so this one location is all that the instruction needs besides its
    // body.
    c.PatchBlockPlace(s, cursor, endPlace);
    return true;
}

// Execute ( name [, string-expr] )
static bool CompileExecute(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"Execute", u"(")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_EXECUTE);
    // The source names the routine first, but the code holds the string first and the address
    // last, so the name is kept until the string has been compiled.
    std::u16string name;
    if (!c.ReadIdentifier(s.source, cursor, &name)) {
        c.Report(s, cursor, u"Missing routine name in Execute statement\r\n");
        return true;
    }
    if (c.Keyword(s, cursor, u",")) {
        if (!c.CompileStringExpression(s, cursor)) {
            if (!s.failed) c.Report(s, cursor, u"Missing string in Execute statement\r\n");
            return true;
        }
    } else {
        // Without a second argument the edit buffer takes the place of the string, so an operand
        // precedes the address in both forms.
        c.Emit(s, OP_GET_EDIT_BUFFER);
    }
    if (!c.Keyword(s, cursor, u")")) {
        if (!s.failed) c.Report(s, cursor, u"Missing right parenthesis at end of Execute statement\r\n");
        return true;
    }
    // Records the offset of the address that is emitted next. Nothing may be emitted between these
    // two calls, or the reference would point at other bytes.
    s.program.AddRoutineReference(name, s.program.CodeLength(), cursor.scope);
    c.EmitAddressPlace(s);
    c.MarkLine(s, cursor);
    return true;
}

// Exit
static bool CompileExit(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"Exit")) return false;
    c.MarkLine(s, cursor);
    // The same opcode that CloseProgramBlock puts behind a body, so an early Exit ends it just as
    // reaching its end does.
    c.Emit(s, OP_EXIT);
    return true;
}

// GoTo name
static bool CompileGoTo(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"GoTo")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_GOTO);
    // The numbers ahead of the label's address are unused: zeros.
    static_assert(HINSTRUCTION_TYPES::Layout(OP_GOTO).back() == OPK_CODE_ADDRESS);
    // Driven by the layout, so the number of fillers follows the instruction's definition and the
    // address still lands in its last slot.
    for (const OperandKind kind : HINSTRUCTION_TYPES::Layout(OP_GOTO))
        if (kind == OPK_GET_NUMBER) c.EmitInt8(s, 0);
    std::u16string name;
    if (!c.ReadIdentifier(s.source, cursor, &name)) {
        c.Report(s, cursor, u"Missing label name in GoTo statement\r\n");
        return true;
    }
    // The label need not exist yet: only its name, its scope and the offset to fill in are noted,
    // as for a routine in Execute.
    s.program.AddLabelReference(name, s.program.CodeLength(), cursor.scope);
    c.EmitAddressPlace(s);
    c.MarkLine(s, cursor);
    return true;
}

// NOP
static bool CompileNOP(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"NOP")) return false;
    c.MarkLine(s, cursor);
    // Find and Int emit this opcode as well, there as the filler for an omitted number target.
    c.Emit(s, OP_NOP);
    return true;
}

// The first column need not be a script keyword: "DoWhile" is matched by the word Do and a
// bracket.
std::span<const HROUTINE_ENTRY> ControlFlowRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"If", CompileIf, {.statement = 140}},
        {"While", CompileWhile, {.statement = 150}},
        {"DoWhile", CompileDoWhile, {.statement = 160}},
        {"Forever", CompileForever, {.statement = 190}},
        {"Execute", CompileExecute, {.statement = 170}},
        {"Exit", CompileExit, {.statement = 180}},
        {"GoTo", CompileGoTo, {.statement = 200}},
        {"NOP", CompileNOP, {.statement = 20}},
    };
    // clang-format on
    return routines;
}
