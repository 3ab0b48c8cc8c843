// The one-pass Korvo compiler. There is no token stream and no syntax tree:
// each statement or built-in has a routine that matches its own keywords at the
// cursor (keywords are prefixes unless a delimiter is required) and appends its
// instruction bytes straight to the program's code space. A routine that does
// not find its keywords emits nothing and leaves the cursor alone; an
// expression attempt that fails is truncated away. The first error sets the
// error flag, after which no keyword matches and every routine unwinds.
#pragma once

#include "scriptc/HLineMap.h"
#include "scriptc/HScriptProgram.h"
#include "scriptc/HSourceCursor.h"
#include "scriptc/Instructions.h"
#include "scriptc/StatementForms.h"
#include "wstrings/HWString.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// The five arguments every compiler routine takes.
#define KORVO_ROUTINE_ARGS                                                           \
    const HWSTRING &source, HSOURCE_CURSOR &cursor, char *error, HSCRIPT_PROGRAM &program, \
        HLINE_MAP &lineMap
#define KORVO_ROUTINE(name) bool name(KORVO_ROUTINE_ARGS)

class HSCRIPT_COMPILER;

class HSCRIPT_COMPILER {
public:
    using Routine = bool (HSCRIPT_COMPILER::*)(KORVO_ROUTINE_ARGS);
    // Called after every compilation with the program and line map it built
    // (tests check the compiler's invariants through it).
    using Observer = std::function<void(const HSCRIPT_PROGRAM&, const HLINE_MAP&)>;

    HSCRIPT_COMPILER();
    HSCRIPT_COMPILER(const HSCRIPT_COMPILER&) = delete;
    HSCRIPT_COMPILER& operator=(const HSCRIPT_COMPILER&) = delete;

    // Compile driver (CompileDriver.cpp) ----------------------------------------
    bool Compile(const HWSTRING& source, HSTRING* image, unsigned* codeSize,
                 unsigned* dataSize, HWSTRING* listing);
    bool GetVersion(HWSTRING* version) const;
    void TurnOffCompression() { m_flags &= 0x3FFFFFFF; }
    void TurnOnCompression() { m_flags |= IMAGE_DEFLATE; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    const HWSTRING& ErrorText() const { return m_errorText; }
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    KORVO_ROUTINE(CompileStatement);
    bool CompileBlock(KORVO_ROUTINE_ARGS, bool stopAtUnmatched);
    KORVO_ROUTINE(CompileLabel);
    KORVO_ROUTINE(CompileGlobals);

    // Lexer (Lexer.cpp) ------------------------------------------------------------
    static bool IsDelimiter(const HWSTRING& source, uint32_t index);
    static void SkipSpace(const HWSTRING& source, HSOURCE_CURSOR& cursor);
    bool MatchKeyword(const HWSTRING& source, HSOURCE_CURSOR& cursor, bool report,
                      bool requireDelimiter, char* error, std::u16string_view keyword);
    bool MatchSequence(const HWSTRING& source, HSOURCE_CURSOR& cursor, bool report,
                       bool requireDelimiter, char* error, std::u16string_view k1,
                       std::u16string_view k2 = {}, std::u16string_view k3 = {},
                       std::u16string_view k4 = {}, std::u16string_view k5 = {},
                       std::u16string_view k6 = {}, std::u16string_view k7 = {},
                       std::u16string_view k8 = {});
    static bool ReadIdentifier(const HWSTRING& source, HSOURCE_CURSOR& cursor,
                               std::u16string* name);
    bool ReadString(const HWSTRING& source, HSOURCE_CURSOR& cursor, std::u16string* text,
                    char* error);
    bool ReadByteString(const HWSTRING& source, HSOURCE_CURSOR& cursor, HSTRING* bytes,
                        char* error);
    static bool ReadInteger(const HWSTRING& source, HSOURCE_CURSOR& cursor, int* value);
    // Sets the flag and appends "Line %u:  " and the message.
    void Report(const HSOURCE_CURSOR& cursor, char* error, std::u16string_view message);

    // Shorthands over the two matchers with report off.
    bool Keyword(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                 std::u16string_view keyword) {
        return MatchKeyword(source, cursor, false, false, error, keyword);
    }
    bool DelimitedKeyword(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                          std::u16string_view keyword) {
        return MatchKeyword(source, cursor, false, true, error, keyword);
    }

    // Code emission helpers ----------------------------------------------------------
    static void Emit(HSCRIPT_PROGRAM& program, uint8_t byte) { program.Code().AppendChar(byte); }
    static void Emit(HSCRIPT_PROGRAM& program, uint8_t op, uint8_t sub) {
        program.Code().AppendChar(op);
        program.Code().AppendChar(sub);
    }
    static void EmitInt32(HSCRIPT_PROGRAM& program, int32_t value) {
        program.Code().AppendChar(OP_INT32);
        program.Code().AppendLong(uint32_t(value), 4);
    }
    static void EmitInt8(HSCRIPT_PROGRAM& program, int8_t value) {
        program.Code().AppendChar(OP_INT8);
        program.Code().AppendChar(uint8_t(value));
    }
    static void EmitAddressPlace(HSCRIPT_PROGRAM& program) { program.Code().Append("    "); }
    static void MarkLine(const HSOURCE_CURSOR& cursor, HSCRIPT_PROGRAM& program,
                         HLINE_MAP& lineMap) {
        lineMap.Mark(cursor.position, program.CodeLength(), cursor.line);
    }
    // Takes a failed attempt back: code, and the line map with it.
    static void TruncateTo(HSCRIPT_PROGRAM& program, HLINE_MAP& lineMap, uint32_t length) {
        program.TruncateCode(length);
        lineMap.Truncate(length);
    }
    // Inserts operator bytes in front of an operand already emitted.
    static void InsertBefore(HSCRIPT_PROGRAM& program, HLINE_MAP& lineMap, uint32_t position,
                             uint8_t op, uint8_t sub) {
        const unsigned char bytes[2] = {op, sub};
        program.InsertCode(bytes, 2, position);
        lineMap.Shift(position, 2);
    }
    // A 16-bit block location placeholder, and its patch with the code length.
    static uint32_t EmitBlockPlace(HSCRIPT_PROGRAM& program) {
        const uint32_t at = program.CodeLength();
        program.Code().Append("  ");
        return at;
    }
    bool PatchBlockPlace(const HSOURCE_CURSOR& cursor, char* error, HSCRIPT_PROGRAM& program,
                         uint32_t at);

    // Declarations and variable references (Declarations.cpp) ------------------------
    KORVO_ROUTINE(CompileBooleanDeclaration);
    KORVO_ROUTINE(CompileIntDeclaration);
    KORVO_ROUTINE(CompileStringDeclaration);
    bool DeclareVariables(KORVO_ROUTINE_ARGS, uint32_t kind);
    bool CompileVariableReference(KORVO_ROUTINE_ARGS, uint32_t kind, bool store,
                                  bool expectEquals, bool explicitOpcodes, uint8_t scalarCode,
                                  uint8_t elementCode, bool codesAreSubOps, uint8_t opcode);
    KORVO_ROUTINE(CompileBooleanAssignment);
    KORVO_ROUTINE(CompileIntAssignment);
    KORVO_ROUTINE(CompileStringAssignment);
    KORVO_ROUTINE(CompileSetLength);
    KORVO_ROUTINE(CompileRange);
    KORVO_ROUTINE(CompileBooleanTarget);
    bool CompileNumberTarget(KORVO_ROUTINE_ARGS, uint32_t* valuePosition = nullptr);
    KORVO_ROUTINE(CompileStringTarget);

    // Expressions (Expressions.cpp) ---------------------------------------------------
    KORVO_ROUTINE(CompileBoolExpression);
    KORVO_ROUTINE(CompileNumericExpression);
    KORVO_ROUTINE(CompileNumericOperand);
    KORVO_ROUTINE(CompileStringExpression);

    // Comparisons and search (Comparisons.cpp) ----------------------------------------
    KORVO_ROUTINE(CompileNumberComparison);
    bool CompileStringComparison(KORVO_ROUTINE_ARGS, uint8_t mode);
    KORVO_ROUTINE(CompileCaseSensitiveCompare);
    KORVO_ROUTINE(CompileCaseInsensitiveCompare);
    KORVO_ROUTINE(CompileWildcardCompare);
    KORVO_ROUTINE(CompileCaseSensitiveWildcardCompare);
    KORVO_ROUTINE(CompileCaseInsensitiveWildcardCompare);
    KORVO_ROUTINE(CompileStringComparisonsAreCaseSensitiveByDefault);
    KORVO_ROUTINE(CompileStringComparisonsAreCaseInsensitiveByDefault);
    KORVO_ROUTINE(CompileFind);

    // Control flow (ControlFlow.cpp) ---------------------------------------------------
    KORVO_ROUTINE(CompileIf);
    KORVO_ROUTINE(CompileWhile);
    KORVO_ROUTINE(CompileDoWhile);
    KORVO_ROUTINE(CompileForever);
    KORVO_ROUTINE(CompileExecute);
    KORVO_ROUTINE(CompileExit);
    KORVO_ROUTINE(CompileGoTo);
    KORVO_ROUTINE(CompileNOP);

    // Shared statement forms (StatementForms.cpp) -----------------------------------
    // An optional label: its word followed by "=".
    bool Label(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
               std::u16string_view word);
    // The long spelling, else the short one (when there is one), each as a
    // sequence with the follower.
    bool MatchSpelling(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                       bool requireDelimiter, std::u16string_view longWord,
                       std::u16string_view shortWord, std::u16string_view follower = {});
    bool MatchNamedValue(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                         std::span<const HNAMED_VALUE> names, uint8_t* value,
                         std::u16string_view follower = {});
    bool CompileFixedKeyword(KORVO_ROUTINE_ARGS, const HFIXED_KEYWORD& keyword);
    bool CompileCallForm(KORVO_ROUTINE_ARGS, const HCALL_FORM& form);
    bool CompileArgument(KORVO_ROUTINE_ARGS, const HARGUMENT& argument);
    // keyword (a delimiter after it), then the plain opcode, or the range
    // opcode with a range in parentheses.
    bool CompileReadWithRange(KORVO_ROUTINE_ARGS, std::u16string_view keyword,
                              uint8_t plainOpcode, uint8_t rangeOpcode,
                              std::u16string_view missingParen);
    enum class LiteralResult { Missing, NotOneCharacter, Found };
    // A one-character text literal as its low 8 bits.
    LiteralResult ReadCharacter(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                                uint8_t* byte);
    enum class CountResult { Missing, OutOfRange, Found };
    // An integer constant in 0 to maximum.
    static CountResult ReadCount(const HWSTRING& source, HSOURCE_CURSOR& cursor, int maximum,
                                 int* value);
    // Two decimal digits in one byte, tens in the high nibble.
    static uint8_t PackBcd(int value) { return uint8_t((value / 10 % 10) * 16 + value % 10); }
    enum class TargetKind { Number, String };
    bool CompileTargetInScratch(KORVO_ROUTINE_ARGS, TargetKind kind);

    // Display statements (DisplayStatements.cpp) -------------------------------------
    KORVO_ROUTINE(CompileDisplayBacklightOn);
    KORVO_ROUTINE(CompileDisplayBacklightOff);
    KORVO_ROUTINE(CompileDisplayOn);
    KORVO_ROUTINE(CompileDisplayOff);
    KORVO_ROUTINE(CompileEraseDisplay);
    KORVO_ROUTINE(CompileRestorePreservedDisplay);
    KORVO_ROUTINE(CompilePreserveCurrentDisplay);
    KORVO_ROUTINE(CompileDisplayHeight);
    KORVO_ROUTINE(CompileDisplayWidth);
    KORVO_ROUTINE(CompileGetFont);
    KORVO_ROUTINE(CompileDisplayCursorOff);
    KORVO_ROUTINE(CompileDisplayCursorOnSteady);
    KORVO_ROUTINE(CompileDisplayCursorOnBlink);
    KORVO_ROUTINE(CompileSetFont);
    KORVO_ROUTINE(CompileMoveDisplayCursorTo);
    KORVO_ROUTINE(CompileCharacterHeight);
    KORVO_ROUTINE(CompileCharacterWidth);
    KORVO_ROUTINE(CompileScrollDisplay);
    KORVO_ROUTINE(CompileTemporarilyEnableBacklight);
    KORVO_ROUTINE(CompileTemporarilyEnableDisplay);
    KORVO_ROUTINE(CompileEraseLine);

    // Output, image and menu statements (OutputStatements.cpp) --------------------------
    KORVO_ROUTINE(CompileOutputString);
    KORVO_ROUTINE(CompileLoadImage);
    KORVO_ROUTINE(CompileDisplayMenu);

    // Signal, key and timer statements (SignalStatements.cpp) -----------------------------
    KORVO_ROUTINE(CompileIndicatorGood);
    KORVO_ROUTINE(CompileIndicatorBad);
    KORVO_ROUTINE(CompileIndicatorLightOff);
    KORVO_ROUTINE(CompileWarning);
    KORVO_ROUTINE(CompileError);
    KORVO_ROUTINE(CompileTerminate);
    KORVO_ROUTINE(CompileTriggerHit);
    KORVO_ROUTINE(CompileKeyLook);
    KORVO_ROUTINE(CompileKeyClickOff);
    KORVO_ROUTINE(CompileKeyClickOn);
    KORVO_ROUTINE(CompileKeyFlush);
    KORVO_ROUTINE(CompileResetTimer0);
    KORVO_ROUTINE(CompileGetTimer0);
    KORVO_ROUTINE(CompileBeep);
    KORVO_ROUTINE(CompileIndicatorLightOn);
    KORVO_ROUTINE(CompileGetKey);
    KORVO_ROUTINE(CompileKeyHit);
    KORVO_ROUTINE(CompileWaitForKey);
    KORVO_ROUTINE(CompileWait);

    // Edit buffer and cursor statements (EditBufferStatements.cpp) ------------------------
    KORVO_ROUTINE(CompileGetLastDecodedMessage);
    KORVO_ROUTINE(CompileSetLastDecodedMessage);
    KORVO_ROUTINE(CompileGetLastDecodedMessageControlFlags);
    KORVO_ROUTINE(CompileSetLastDecodedMessageControlFlags);
    KORVO_ROUTINE(CompileGetCursor);
    KORVO_ROUTINE(CompileSetEditCursor);
    KORVO_ROUTINE(CompileDataIn);
    KORVO_ROUTINE(CompileMoveCursorToBeginning);
    KORVO_ROUTINE(CompileMoveCursorToEnd);
    KORVO_ROUTINE(CompileMoveCursorAheadBy);
    KORVO_ROUTINE(CompileMoveCursorBackBy);
    KORVO_ROUTINE(CompileMoveCursorAheadToChar);
    KORVO_ROUTINE(CompileMoveCursorBackToChar);
    KORVO_ROUTINE(CompileMoveCursorAheadToNonChar);
    KORVO_ROUTINE(CompileMoveCursorBackToNonChar);
    KORVO_ROUTINE(CompileIsNextCharacterNumeric);
    KORVO_ROUTINE(CompileIsNextCharacterNonNumeric);
    KORVO_ROUTINE(CompileCompareNextCharacterTo);

    // Data formatting statements (FormattingStatements.cpp) -------------------------------
    KORVO_ROUTINE(CompileWriteAllButLastCharactersStartingAtCursor);
    KORVO_ROUTINE(CompileWriteCharactersFromCursor);
    KORVO_ROUTINE(CompileWriteCharactersFromCursorToEnd);
    KORVO_ROUTINE(CompileWriteCharactersFromCursorToChar);
    KORVO_ROUTINE(CompileWriteCharMultipleTimes);
    KORVO_ROUTINE(CompileDelay);
    KORVO_ROUTINE(CompileSuppressCharacters);
    KORVO_ROUTINE(CompileReplaceCharacters);
    KORVO_ROUTINE(CompileTurnOffCharacterReplacement);
    KORVO_ROUTINE(CompileTurnOffCharacterSuppression);
    KORVO_ROUTINE(CompileToggleAuxiliaryPort);

    // Conversion and string built-ins (ConversionBuiltins.cpp) ----------------------------
    KORVO_ROUTINE(CompileBooleanConversion);
    KORVO_ROUTINE(CompileIntConversion);
    KORVO_ROUTINE(CompileStringConversion);
    KORVO_ROUTINE(CompileCharToInt);
    KORVO_ROUTINE(CompileIntToChar);
    KORVO_ROUTINE(CompileLength);
    KORVO_ROUTINE(CompileUpperCase);
    KORVO_ROUTINE(CompileLowerCase);
    KORVO_ROUTINE(CompileLeftJustify);
    KORVO_ROUTINE(CompileRightJustify);

    // Send, prefix, suffix and data source (SendStatements.cpp) ---------------------------
    KORVO_ROUTINE(CompileSend);
    KORVO_ROUTINE(CompileDefaultPrefix);
    KORVO_ROUTINE(CompileDefaultSuffix);
    KORVO_ROUTINE(CompilePrefixAlways);
    KORVO_ROUTINE(CompilePrefixWhenDataFound);
    KORVO_ROUTINE(CompilePrefixWhenDataNotFound);
    KORVO_ROUTINE(CompileSuffixAlways);
    KORVO_ROUTINE(CompileSuffixWhenDataFound);
    KORVO_ROUTINE(CompileSuffixWhenDataNotFound);
    KORVO_ROUTINE(CompilePrefixValue);
    KORVO_ROUTINE(CompileSuffixValue);
    KORVO_ROUTINE(CompileGetDataSourceID);
    KORVO_ROUTINE(CompileSetDataSourceID);

    // Host commands and device queries (HostStatements.cpp) -------------------------------
    KORVO_ROUTINE(CompileDisplayLanguage);
    KORVO_ROUTINE(CompileInterpreterVersion);
    KORVO_ROUTINE(CompileScannerID);
    KORVO_ROUTINE(CompileWorkgroup);
    KORVO_ROUTINE(CompileTerminalID);
    KORVO_ROUTINE(CompileLastOperation);
    KORVO_ROUTINE(CompileRadioStrength);
    KORVO_ROUTINE(CompileTxSuccess);
    KORVO_ROUTINE(CompileBatteryStrength);
    KORVO_ROUTINE(CompileWaitForCommand);
    KORVO_ROUTINE(CompileWaitForMultipleCommands);
    KORVO_ROUTINE(CompileCheckForCommand);
    KORVO_ROUTINE(CompileTestRoutine);
    KORVO_ROUTINE(CompileMenuCommand);
    KORVO_ROUTINE(CompileGetHost);
    KORVO_ROUTINE(CompileSetHost);

    // Input statements (InputStatements.cpp) ----------------------------------------------
    KORVO_ROUTINE(CompileInputNumber);
    KORVO_ROUTINE(CompileInputString);

    // A named slot of an ordered list of routines; a null routine is a slot
    // whose statement or built-in is not part of this build and is skipped.
    struct RoutineSlot {
        const char* name;
        Routine routine;
    };
    // The statement dispatcher's order, and the built-ins each expression kind tries.
    static std::span<const RoutineSlot> StatementSlots();
    static std::span<const RoutineSlot> BoolBuiltinSlots();
    static std::span<const RoutineSlot> NumberBuiltinSlots();
    static std::span<const RoutineSlot> StringBuiltinSlots();

private:
    bool TrySlots(std::span<const RoutineSlot> slots, KORVO_ROUTINE_ARGS);
    bool CompileExplicitCompare(KORVO_ROUTINE_ARGS, std::u16string_view keyword, uint8_t mode,
                                std::u16string_view missingParen,
                                std::u16string_view missingString);
    bool CompileWildcard(KORVO_ROUTINE_ARGS, std::u16string_view keyword, uint8_t mode,
                         const char16_t* const messages[4]);
    bool CompileComparison(KORVO_ROUTINE_ARGS, bool numeric, uint8_t mode);
    bool CloseProgramBlock(HSOURCE_CURSOR& cursor, HSCRIPT_PROGRAM& program, HLINE_MAP& lineMap);

    // Nested expressions and statements recurse: hostile source must meet a
    // message, not the end of the stack.
    static constexpr int kMaxNesting = 200;
    friend class HNESTING_GUARD;
    int m_nesting = 0;

    HWSTRING m_errorText;
    HWSTRING m_version;
    uint32_t m_flags = IMAGE_HOST_ROUTINES;
    Observer m_observer;
};

// One level of nesting for the lifetime of a recursive routine; Entered() is
// false (with the error reported) past the limit.
class HNESTING_GUARD {
public:
    HNESTING_GUARD(HSCRIPT_COMPILER& compiler, const HSOURCE_CURSOR& cursor, char* error)
        : m_compiler(compiler) {
        if (++m_compiler.m_nesting > HSCRIPT_COMPILER::kMaxNesting && !*error)
            m_compiler.Report(cursor, error, u"Expressions or blocks nested too deeply\r\n");
    }
    ~HNESTING_GUARD() { --m_compiler.m_nesting; }
    HNESTING_GUARD(const HNESTING_GUARD&) = delete;
    HNESTING_GUARD& operator=(const HNESTING_GUARD&) = delete;
    bool Entered() const { return m_compiler.m_nesting <= HSCRIPT_COMPILER::kMaxNesting; }

private:
    HSCRIPT_COMPILER& m_compiler;
};
