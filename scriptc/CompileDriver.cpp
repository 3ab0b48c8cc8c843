// The top of the compiler: the compile driver, globals, program, routine and
// host routine blocks, statement blocks, labels and the statement dispatcher.
#include "scriptc/HScriptCompiler.h"
#include "framework/ScopedValue.h"
#include "scriptc/RoutineTable.h"

#include <iterator>

// Compiles a whole script in one pass and links it at the end. Compile alternates between global
// declarations and program or routine bodies; each body goes through CompileBlock, which hands its
// statements to CompileStatement and so to the table of statement slots. The cursor carries the
// scope and block depth along, while HCOMPILE_STATE carries the program, the line map and the
// failure flag that ends the loops. Labels and routines are recorded by name and code offset, and
// Link runs only after the last body is compiled.
static bool CloseProgramBlock(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
static bool CompileGlobals(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

namespace {

// Scope names keep the main program, the globals and the routines apart. A routine called MAIN
// gets "ROUTINE$MAIN$", which differs from "MAIN$".
const char16_t kGlobalScope[] = u"GLOBAL$";
const char16_t kMainScope[] = u"MAIN$";

}  // namespace

bool HSCRIPT_COMPILER::GetVersion(HWSTRING* version) const { return version->Copy(&m_version); }

// Writes the current end of the code into the two-byte placeholder at the given offset. It must
// therefore be called exactly when the part that the location delimits has been compiled, before
// anything else is emitted. A length of 65535 still fits; 65536 is reported.
bool HSCRIPT_COMPILER::PatchBlockPlace(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor, uint32_t at)
{
    // Block locations are 16-bit: a longer program cannot be encoded.
    if (s.program.CodeLength() > 0xFFFF) {
        if (!s.failed) Report(s, cursor, u"Code space exceeds 65535 bytes of block locations\r\n");
        return false;
    }
    s.program.Code().WriteShortAt(int(at), uint16_t(s.program.CodeLength()), 2);
    return true;
}

// script: {declaration} {( Program body | [Host] Routine name body | body ) {declaration}}
bool HSCRIPT_COMPILER::Compile(const HWSTRING& source, HSTRING* image, unsigned* codeSize, unsigned* dataSize,
                               HWSTRING* listing)
{
    HSOURCE_CURSOR cursor;
    HSCRIPT_PROGRAM program(std::u16string_view(m_version.Buffer, m_version.Length));
    HLINE_MAP lineMap;
    HCOMPILE_STATE s{source, program, lineMap};
    // mainMarked tells a main program opened by "Program" from a bare body. Routines may accompany
    // only the marked kind, and routineSeen enforces the same rule when the routine comes first.
    // linked stays false on each early exit from the loop.
    bool mainFound = false, mainMarked = false, routineSeen = false, linked = false;

    // Code is seldom longer than its source: one room for it saves the
    // growth steps of a long program.
    program.Code().Reallocate(source.Length + 64, false);
    // A null output is not wanted: it is not written.
    if (listing) listing->Copy(u"");
    m_errorText.Copy(u"");
    cursor.scope = kGlobalScope;
    cursor.blockDepth = 0;
    CompileGlobals(*this, s, cursor);

    while (!s.failed) {
        // Reached after the trailing declarations have been consumed, so the source is complete
        // and linking happens once.
        if (cursor.position >= source.Length) {
            if (!mainFound) {
                s.failed = true;
                m_errorText.Append(u"No main program found\r\n");
                break;
            }
            // Linking waits for the end of the source, so GoTo and Execute may name labels and
            // routines that are defined further down.
            linked = program.Link();
            if (linked) {
                // Sizes and image are written only after a successful link; otherwise the caller's
                // variables keep their old values. The listing was already emptied at the start.
                if (codeSize) *codeSize = program.CodeLength();
                if (dataSize) *dataSize = program.DataSize();
                if (image) program.WriteImage(image, m_flags);
                if (listing) lineMap.BuildListing(program, source, listing);
            } else {
                const std::u16string& text = program.ErrorText();
                m_errorText.Append(text.data(), unsigned(text.size()));
            }
            break;
        }
        if (DelimitedKeyword(s, cursor, u"Program")) {
            if (mainFound) {
                Report(s, cursor, u"Main program is multiply defined\r\n");
                break;
            }
            mainFound = mainMarked = true;
            program.SetMainLocation(program.CodeLength());
            SkipSpace(source, cursor);
            cursor.scope = kMainScope;
            cursor.blockDepth = 0;
            CompileBlock(s, cursor, false);
            // Puts an exit behind the body, so that execution does not run on into the routine
            // compiled next.
            CloseProgramBlock(*this, s, cursor);
        } else {
            // The keywords are tried on a copy: if neither form matches, cursor still stands at
            // the first statement of a bare main program.
            HSOURCE_CURSOR afterKeyword = cursor;
            const bool routine = DelimitedKeyword(s, afterKeyword, u"Routine");
            const bool hostRoutine = !routine && MatchSequence(s, afterKeyword, false, true, u"Host", u"Routine");
            if (routine || hostRoutine) {
                cursor = afterKeyword;
                if (mainFound && !mainMarked) {
                    Report(s, cursor, u"Cannot use routines with an unmarked main program\r\n");
                    break;
                }
                routineSeen = true;
                std::u16string name;
                if (!ReadIdentifier(source, cursor, &name)) {
                    Report(s, cursor, u"Missing name after keyword 'Routine'\r\n");
                    break;
                }
                // The name is part of the scope, so labels in different routines are recorded
                // under different scopes.
                cursor.scope = u"ROUTINE$" + name + u"$";
                cursor.blockDepth = 0;
                if (hostRoutine)
                    program.AddHostRoutine(name, program.CodeLength(), cursor.scope);
                else
                    program.AddRoutine(name, program.CodeLength(), cursor.scope);
                CompileBlock(s, cursor, false);
                CloseProgramBlock(*this, s, cursor);
            } else if (!s.failed) {
                if (mainFound) {
                    Report(s, cursor, u"Main program is multiply defined\r\n");
                    break;
                }
                if (routineSeen) {
                    Report(s, cursor, u"Cannot use routines with an unmarked main program\r\n");
                    break;
                }
                mainFound = true;
                program.SetMainLocation(program.CodeLength());
                cursor.scope = kMainScope;
                CompileBlock(s, cursor, false);
                CloseProgramBlock(*this, s, cursor);
            }
        }
        if (s.failed) break;
        SkipSpace(source, cursor);
        cursor.scope = kGlobalScope;
        cursor.blockDepth = 0;
        CompileGlobals(*this, s, cursor);
    }
    // The observer is called after failures as well, and may then see a program that is incomplete
    // or not linked.
    if (m_observer) m_observer(program, lineMap);
    // A failed link leaves s.failed unset, so both conditions are needed.
    return !s.failed && linked;
}

static bool CloseProgramBlock(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The note is added before the exit is emitted, so it carries the offset of that exit
    // instruction.
    s.lineMap.AddNote(u"(End Of Program)", s.program.CodeLength(), cursor.line);
    c.Emit(s, OP_EXIT);
    return true;
}

// {declaration}
static bool CompileGlobals(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    c.SkipSpace(s.source, cursor);
    while (cursor.position < s.source.Length && !s.failed) {
        // The first text that is not a declaration ends the loop without an error; Compile then
        // reads it as a program, a routine or a bare body.
        if (!c.CompileDeclaration(s, cursor)) break;
        c.SkipSpace(s.source, cursor);
    }
    return true;
}

// body: {statement | ( | { | ) | }} [End], the brackets balanced
bool HSCRIPT_COMPILER::CompileBlock(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool stopAtUnmatched)
{
    // Counts recursion through nested blocks and drops back on each return, including the early
    // one below.
    const ScopedCount nesting(m_nesting);
    if (!WithinNesting(s, cursor)) return true;
    ++cursor.blockDepth;
    SkipSpace(s.source, cursor);
    // Counts only the brackets opened inside this block. Both kinds count alike, so "{" may be
    // closed by ")". Given "a (b) )" in nested mode, depth goes 0, 1, 0 and then -1, which ends
    // the block at the last bracket.
    int depth = 0;
    while (cursor.position < s.source.Length && !s.failed) {
        const HSOURCE_CURSOR before = cursor;
        if (Keyword(s, cursor, u"(") || Keyword(s, cursor, u"{")) {
            ++depth;
            ++cursor.blockDepth;
        } else if (Keyword(s, cursor, u")") || Keyword(s, cursor, u"}")) {
            --depth;
            --cursor.blockDepth;
            if (depth < 0) {
                if (stopAtUnmatched) {
                    // Puts the bracket back for the caller's CloseBlock. The copy also brings back
                    // the blockDepth from before the decrement, so the single decrement after the
                    // loop balances the increment at the top.
                    cursor = before;
                    break;
                }
                Report(s, cursor, u"Unmatched right parenthesis encountered\r\n");
                break;
            }
        } else if (DelimitedKeyword(s, cursor, u"End")) {
            break;
        } else {
            CompileStatement(s, cursor);
        }
    }
    --cursor.blockDepth;
    return true;
}

bool HSCRIPT_COMPILER::CompileStatement(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    SkipSpace(s.source, cursor);
    // No slot took the text and none reported an error, so nothing in the language starts like
    // this. The failure flag set by Report ends the loop in CompileBlock.
    if (!TrySlots(StatementSlots(), s, cursor) && !s.failed) Report(s, cursor, u"Unrecognized command encountered\r\n");
    SkipSpace(s.source, cursor);
    return true;
}

// name :
static bool CompileLabel(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    HSOURCE_CURSOR copy = cursor;
    std::u16string name;
    if (s.failed || !c.ReadIdentifier(s.source, copy, &name)) return false;
    // Only the colon makes a name a label. Until it is seen the work is done on a copy, so other
    // statements can still start with the same identifier.
    if (copy.position >= s.source.Length || s.source.Buffer[copy.position] != u':') return false;
    // Rests on the depth counters that the structured statements raise on the cursor while their
    // parts are compiled.
    if (cursor.InsideStructuredStatement()) {
        c.Report(s, copy, u"Statement label is not valid inside an IF, WHILE, DO WHILE, or FOREVER\r\n");
        return true;
    }
    ++copy.position;
    cursor = std::move(copy);
    c.MarkLine(s, cursor);
    // A label emits no code: it names the offset at which the next instruction will start.
    s.program.AddLabel(name, s.program.CodeLength(), cursor.scope);
    return true;
}

std::span<const HROUTINE_ENTRY> ProgramStructureRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"Label", CompileLabel, {.statement = 870}},
    };
    // clang-format on
    return routines;
}
