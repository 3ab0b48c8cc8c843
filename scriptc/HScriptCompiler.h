// The one-pass Korvo compiler. There is no token stream and no syntax tree:
// each statement or built-in has a routine that matches its own keywords at the
// cursor (keywords are prefixes unless a delimiter is required) and appends its
// instruction bytes straight to the program's code space. A routine that does
// not find its keywords emits nothing and leaves the cursor alone; an
// expression attempt that fails is truncated away. The first error sets the
// state's failure flag, after which no keyword matches and every routine unwinds.
#pragma once

#include "scriptc/HCompileState.h"
#include "scriptc/HLineMap.h"
#include "scriptc/HScriptProgram.h"
#include "scriptc/HSourceCursor.h"
#include "scriptc/Instructions.h"
#include "scriptc/StatementForms.h"
#include "wstrings/HWString.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

class HSCRIPT_COMPILER {
public:
    // A statement or built-in: each family file keeps its routines to itself
    // and lists them in its routine table (RoutineTable.h).
    using Routine = bool (*)(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    // Called after every compilation with the program and line map it built
    // (tests check the compiler's invariants through it).
    using Observer = std::function<void(const HSCRIPT_PROGRAM&, const HLINE_MAP&)>;

    HSCRIPT_COMPILER();
    HSCRIPT_COMPILER(const HSCRIPT_COMPILER&) = delete;
    HSCRIPT_COMPILER& operator=(const HSCRIPT_COMPILER&) = delete;

    // Compile driver (CompileDriver.cpp) ----------------------------------------
    bool Compile(const HWSTRING& source, HSTRING* image, unsigned* codeSize, unsigned* dataSize, HWSTRING* listing);
    bool GetVersion(HWSTRING* version) const;
    // Both compressions off, deflate and Huffman alike.
    void TurnOffCompression() { m_flags &= ~uint32_t(IMAGE_DEFLATE | IMAGE_HUFFMAN); }
    void TurnOnCompression() { m_flags |= IMAGE_DEFLATE; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    const HWSTRING& ErrorText() const { return m_errorText; }
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    bool CompileStatement(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileBlock(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool stopAtUnmatched);

    // Lexer (Lexer.cpp) ------------------------------------------------------------
    static bool IsDelimiter(const HWSTRING& source, uint32_t index);
    static void SkipSpace(const HWSTRING& source, HSOURCE_CURSOR& cursor);
    bool MatchKeyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool report, bool requireDelimiter,
                      std::u16string_view keyword);
    bool MatchSequence(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool report, bool requireDelimiter,
                       std::u16string_view k1, std::u16string_view k2 = {}, std::u16string_view k3 = {},
                       std::u16string_view k4 = {}, std::u16string_view k5 = {}, std::u16string_view k6 = {},
                       std::u16string_view k7 = {}, std::u16string_view k8 = {});
    static bool ReadIdentifier(const HWSTRING& source, HSOURCE_CURSOR& cursor, std::u16string* name);
    bool ReadString(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string* text);
    bool ReadByteString(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, HSTRING* bytes);
    static bool ReadInteger(const HWSTRING& source, HSOURCE_CURSOR& cursor, int* value);
    // Sets the flag and appends "Line %u:  " and the message.
    void Report(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor, std::u16string_view message);

    // Shorthands over the two matchers with report off.
    bool Keyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view keyword)
    {
        return MatchKeyword(s, cursor, false, false, keyword);
    }
    bool DelimitedKeyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view keyword)
    {
        return MatchKeyword(s, cursor, false, true, keyword);
    }

    // Code emission helpers ----------------------------------------------------------
    static void Emit(HCOMPILE_STATE& s, uint8_t byte) { s.program.Code().AppendChar(byte); }
    static void Emit(HCOMPILE_STATE& s, uint8_t op, uint8_t sub)
    {
        s.program.Code().AppendChar(op);
        s.program.Code().AppendChar(sub);
    }
    static void EmitInt32(HCOMPILE_STATE& s, int32_t value)
    {
        s.program.Code().AppendChar(OP_INT32);
        s.program.Code().AppendLong(uint32_t(value), 4);
    }
    static void EmitInt8(HCOMPILE_STATE& s, int8_t value)
    {
        s.program.Code().AppendChar(OP_INT8);
        s.program.Code().AppendChar(uint8_t(value));
    }
    static void EmitAddressPlace(HCOMPILE_STATE& s) { s.program.Code().Append("    "); }
    static void MarkLine(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor)
    {
        s.lineMap.Mark(cursor.position, s.program.CodeLength(), cursor.line);
    }
    // Takes a failed attempt back: code, and the line map with it.
    static void TruncateTo(HCOMPILE_STATE& s, uint32_t length)
    {
        s.program.TruncateCode(length);
        s.lineMap.Truncate(length);
    }
    // Inserts operator bytes in front of an operand already emitted.
    static void InsertBefore(HCOMPILE_STATE& s, uint32_t position, uint8_t op, uint8_t sub)
    {
        const unsigned char bytes[2] = {op, sub};
        s.program.InsertCode(bytes, 2, position);
        s.lineMap.Shift(position, 2);
    }
    // A 16-bit block location placeholder, and its patch with the code length.
    static uint32_t EmitBlockPlace(HCOMPILE_STATE& s)
    {
        const uint32_t at = s.program.CodeLength();
        s.program.Code().Append("  ");
        return at;
    }
    bool PatchBlockPlace(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor, uint32_t at);

    // Declarations and variable references (Declarations.cpp) ------------------------
    // A Boolean, Int or String declaration (the globals take nothing else).
    bool CompileDeclaration(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileVariableReference(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t kind, bool store,
                                  bool expectEquals, bool explicitOpcodes, uint8_t scalarCode, uint8_t elementCode,
                                  bool codesAreSubOps, uint8_t opcode);
    bool CompileRange(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileBooleanTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileNumberTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint32_t* valuePosition = nullptr);
    bool CompileStringTarget(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

    // Expressions (Expressions.cpp) ---------------------------------------------------
    bool CompileBoolExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileNumericExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileStringExpression(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

    // Comparisons and search (Comparisons.cpp) ----------------------------------------
    bool CompileNumberComparison(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);
    bool CompileStringComparison(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint8_t mode);

    // Shared statement forms (StatementForms.cpp) -----------------------------------
    // An optional label: its word followed by "=".
    bool Label(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view word);
    // The long spelling, else the short one (when there is one), each as a
    // sequence with the follower.
    bool MatchSpelling(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool requireDelimiter, std::u16string_view longWord,
                       std::u16string_view shortWord, std::u16string_view follower = {});
    bool MatchNamedValue(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::span<const HNAMED_VALUE> names, uint8_t* value,
                         std::u16string_view follower = {});
    // The closing ")" of a statement: reported missing (unless an error already
    // stands), else the line is marked after it. True when it was there.
    bool CloseParenthesis(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing);
    bool CompileFixedKeyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HFIXED_KEYWORD& keyword);
    bool CompileCallForm(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HCALL_FORM& form);
    bool CompileArgument(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HARGUMENT& argument);
    // keyword (a delimiter after it), then the plain opcode, or the range
    // opcode with a range in parentheses.
    bool CompileReadWithRange(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view keyword,
                              uint8_t plainOpcode, uint8_t rangeOpcode, std::u16string_view missingParen);
    enum class LiteralResult { Missing, NotOneCharacter, Found };
    // A one-character text literal as its low 8 bits.
    LiteralResult ReadCharacter(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint8_t* byte);
    enum class CountResult { Missing, OutOfRange, Found };
    // An integer constant in 0 to maximum.
    static CountResult ReadCount(const HWSTRING& source, HSOURCE_CURSOR& cursor, int maximum, int* value);
    // Two decimal digits in one byte, tens in the high nibble.
    static uint8_t PackBcd(int value) { return uint8_t((value / 10 % 10) * 16 + value % 10); }
    enum class TargetKind { Number, String };
    bool CompileTargetInScratch(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, TargetKind kind);

    // A named place of an ordered list of routines.
    struct RoutineSlot {
        const char* name;
        Routine routine;
    };
    // The statement dispatcher's order, and the built-ins each expression kind
    // tries: the families' routine tables merged by place (KeywordDispatch.cpp).
    static std::span<const RoutineSlot> StatementSlots();
    static std::span<const RoutineSlot> BoolBuiltinSlots();
    static std::span<const RoutineSlot> NumberBuiltinSlots();
    static std::span<const RoutineSlot> StringBuiltinSlots();
    // The first slot whose routine finds its form. Only the slots whose
    // routine can begin at the next letter are tried (KeywordDispatch.cpp).
    bool TrySlots(std::span<const RoutineSlot> slots, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor);

    // What running a routine on empty text shows: the first letters of the
    // keywords it tries before giving up, and whether it does anything else
    // (reads a name, number or text, reports, emits), which makes it a
    // candidate at every letter.
    struct LeadProbe {
        std::bitset<128> leads;
        bool opaque = false;
    };
    static LeadProbe ProbeRoutine(Routine routine);

private:
    // The empty text of the probe running now, if any.
    static std::atomic<const HWSTRING*> s_probeText;
    static LeadProbe s_probe;
    static bool Probing(const HWSTRING& source) { return &source == s_probeText.load(std::memory_order_relaxed); }
    static void NoteOpaqueStep(const HWSTRING& source)
    {
        if (Probing(source)) s_probe.opaque = true;
    }
    // SkipSpace from position through the state's one-entry cache: where it
    // ends, and the lines it counts in *lines.
    static uint32_t SkipCached(HCOMPILE_STATE& s, uint32_t position, uint32_t* lines);

    // Nested expressions and statements recurse: hostile source must meet a
    // message, not the end of the stack.
    static constexpr int kMaxNesting = 200;
    int m_nesting = 0;
    // False past kMaxNesting levels, the error reported.
    bool WithinNesting(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor);

    HWSTRING m_errorText;
    HWSTRING m_version;
    uint32_t m_flags = IMAGE_HOST_ROUTINES;
    Observer m_observer;
};
