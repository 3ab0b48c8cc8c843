// Comparisons (numeric, string, wildcard), the default case sensitivity of
// string comparisons, and the Find and WildcardFind built-ins.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// Turns comparison syntax and the Find built-ins into bytecode in which an opcode stands ahead of
// its operands. Plain and explicit comparisons meet in CompileComparison, which compiles both
// operands first and then inserts the opcode in front of them; the wildcard forms and Find know
// their opcode from the keyword and emit it at once. The compile routines share one convention:
// false means the text is not theirs, true means it was taken or an error stands in s.failed.
// Callers must therefore test s.failed even after true. ComparisonRoutines hands the built-ins out
// as a table.
struct Relation {
    const char16_t* text;
    // Written into the program as an operand of the compare opcode, so the values are part of the
    // bytecode and not just of the compiler.
    uint8_t code;
};
// Two-character operators before their first character.
const Relation kRelations[] = {
    {u"=", CMP_EQ}, {u"<=", CMP_LE}, {u">=", CMP_GE}, {u"<>", CMP_NE}, {u">", CMP_GT}, {u"<", CMP_LT},
};

}  // namespace

// Works on a copy of the cursor until the relation and both operands are in, so a false return
// leaves the caller's position untouched and the same "(" can be read in another way. The closing
// ")" is checked but left for the caller to consume. mode reaches the program for strings only;
// the number form passes 0, which is not emitted.
static bool CompileComparison(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool numeric,
                              uint8_t mode)
{
    // The "(" must be the keyword this cursor matched last: the first operand is expected right
    // behind it.
    if (s.failed || cursor.keyword != u"(") return false;
    // First byte of the left operand. Both the rollback and the insertion below work from this
    // offset.
    const uint32_t start = s.program.CodeLength();
    HSOURCE_CURSOR copy = cursor;
    bool (HSCRIPT_COMPILER::*const operand)(HCOMPILE_STATE&, HSOURCE_CURSOR&) =
        numeric ? &HSCRIPT_COMPILER::CompileNumericExpression : &HSCRIPT_COMPILER::CompileStringExpression;
    if (!(c.*operand)(s, copy)) return false;
    // The operand was recognized but reported an error. Returning true keeps the caller from
    // trying another reading of text that has already failed.
    if (s.failed) return true;
    const Relation* relation = nullptr;
    // The first match wins, so the table's order matters: for "a <= b", trying "<" first would
    // match and leave "= b" to be compiled as the second operand.
    for (const Relation& r : kRelations) {
        if (c.Keyword(s, copy, r.text)) {
            relation = &r;
            break;
        }
    }
    // Without a relation the second operand is not even tried. The text may still be valid as
    // something other than a comparison, so the left operand's code is cut off again and no error
    // is reported.
    if (!relation || !(c.*operand)(s, copy)) {
        if (s.failed) return true;
        c.TruncateTo(s, start);
        return false;
    }
    if (s.failed) return true;
    cursor = std::move(copy);
    // Looks for the ")" on a throwaway copy, because callers such as CompileExplicitCompare still
    // have to match it themselves.
    HSOURCE_CURSOR ahead = cursor;
    if (!c.Keyword(s, ahead, u")")) {
        // A relation and two operands have been seen by now, so a missing ")" is an error and no
        // longer a reason to back out.
        c.Report(s, cursor,
                 numeric ? u"Didn't find matching ')' for '(' in numeric operand comparison\r\n"
                         : u"Didn't find matching ')' for '(' in string operand comparison\r\n");
        return true;
    }
    if (numeric) {
        c.InsertBefore(s, start, OP_COMPARE, relation->code);
    } else {
        // With start at 40 and operands in bytes 40 to 59, the opcode lands at 40, the mode at 41
        // and the relation at 42, and the operands move to 43 to 62.
        const unsigned char bytes[3] = {OP_STR_COMPARE, mode, relation->code};
        s.program.InsertCode(bytes, 3, start);
        // The line map holds code offsets, so it must move by the same three bytes or the listing
        // would pair source lines with the wrong code.
        s.lineMap.Shift(start, 3);
    }
    return true;
}

// comparison: int-expr relation int-expr, just inside a "(" whose ")" follows
bool HSCRIPT_COMPILER::CompileNumberComparison(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileComparison(*this, s, cursor, true, 0);
}

// comparison: string-expr relation string-expr, just inside a "(" whose ")" follows
bool HSCRIPT_COMPILER::CompileStringComparison(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, uint8_t mode)
{
    return CompileComparison(*this, s, cursor, false, mode);
}

// Shared by the two forms that name their case sensitivity. The keyword and its "(" decide the
// match; from there on anything unexpected is an error, so the result is true on success and
// failure alike.
static bool CompileExplicitCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor,
                                   std::u16string_view keyword, uint8_t mode, std::u16string_view missingParen,
                                   std::u16string_view missingString)
{
    if (!c.MatchSequence(s, cursor, false, false, keyword, u"(")) return false;
    // CompileComparison insists that "(" was the last keyword matched, so no other keyword may be
    // matched between the line above and this call.
    if (!c.CompileStringComparison(s, cursor, mode)) {
        // A plain mismatch comes back as false without a message. The test on s.failed keeps an
        // error that an operand has already reported from being followed by a second one.
        if (!s.failed) c.Report(s, cursor, missingString);
        return true;
    }
    if (s.failed) return true;
    if (!c.CloseParenthesis(s, cursor, missingParen)) return true;
    return true;
}

// CaseSensitiveCompare ( string-expr relation string-expr )
static bool CompileCaseSensitiveCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileExplicitCompare(c, s, cursor, u"CaseSensitiveCompare", SC_WIDE_SENSITIVE,
                                  u"Missing ')' after case sensitive string comparison\r\n",
                                  u"Missing string command for case sensitive string "
                                  u"comparison\r\n");
}

// CaseInsensitiveCompare ( string-expr relation string-expr )
static bool CompileCaseInsensitiveCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileExplicitCompare(c, s, cursor, u"CaseInsensitiveCompare", SC_WIDE_INSENSITIVE,
                                  u"Missing ')' after case insensitive string comparison\r\n",
                                  u"Missing string command for case insensitive string "
                                  u"comparison\r\n");
}

// Takes two strings separated by a comma, with no relation, so the instruction is the opcode, the
// mode and the two operands. messages holds the errors in source order: first string, comma,
// second string, closing parenthesis.
static bool CompileWildcard(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view keyword,
                            uint8_t mode, const char16_t* const messages[4])
{
    if (!c.MatchSequence(s, cursor, false, false, keyword, u"(")) return false;
    c.MarkLine(s, cursor);
    // The keyword alone fixes opcode and mode, so they can go out before the operands and nothing
    // has to be inserted later as in CompileComparison.
    c.Emit(s, OP_STR_COMPARE, mode);
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, messages[0]);
        return true;
    }
    if (!c.Keyword(s, cursor, u",")) {
        if (!s.failed) c.Report(s, cursor, messages[1]);
        return true;
    }
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, messages[2]);
        return true;
    }
    c.CloseParenthesis(s, cursor, messages[3]);
    return true;
}

// WildcardCompare ( string-expr , string-expr )
static bool CompileWildcardCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The order is fixed by the indexes CompileWildcard uses; swapping two entries still compiles
    // but reports the wrong error.
    static const char16_t* const messages[4] = {
        u"Missing first string for wildcard string comparison\r\n",
        u"Missing ',' between strings in wildcard string comparison\r\n",
        u"Missing second string for wildcard string comparison\r\n",
        u"Missing ')' after wildcard string comparison\r\n",
    };
    return CompileWildcard(c, s, cursor, u"WildcardCompare", SC_WILD_WIDE_DEFAULT, messages);
}

// CaseSensitiveWildcardCompare ( string-expr , string-expr )
static bool CompileCaseSensitiveWildcardCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    static const char16_t* const messages[4] = {
        u"Missing first string for case sensitive wildcard string comparison\r\n",
        u"Missing ',' between strings in case sensitive wildcard string comparison\r\n",
        u"Missing second string for case sensitive wildcard string comparison\r\n",
        u"Missing ')' after case sensitive wildcard string comparison\r\n",
    };
    return CompileWildcard(c, s, cursor, u"CaseSensitiveWildcardCompare", SC_WILD_WIDE_SENSITIVE, messages);
}

// CaseInsensitiveWildcardCompare ( string-expr , string-expr )
static bool CompileCaseInsensitiveWildcardCompare(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    static const char16_t* const messages[4] = {
        u"Missing first string for case insensitive wildcard string comparison\r\n",
        u"Missing ',' between strings in case insensitive wildcard string comparison\r\n",
        u"Missing second string for case insensitive wildcard string comparison\r\n",
        u"Missing ')' after case insensitive wildcard string comparison\r\n",
    };
    return CompileWildcard(c, s, cursor, u"CaseInsensitiveWildcardCompare", SC_WILD_WIDE_INSENSITIVE, messages);
}

// StringComparisonsAreCaseSensitiveByDefault
static bool CompileStringComparisonsAreCaseSensitiveByDefault(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s,
                                                              HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"StringComparisonsAreCaseSensitiveByDefault")) return false;
    c.MarkLine(s, cursor);
    // The choice is emitted as an instruction and not kept in the compiler, so it does not change
    // how later comparisons are compiled.
    c.Emit(s, OP_COMPARE_DEFAULT, CDEF_SENSITIVE);
    return true;
}

// StringComparisonsAreCaseInsensitiveByDefault
static bool CompileStringComparisonsAreCaseInsensitiveByDefault(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s,
                                                                HSOURCE_CURSOR& cursor)
{
    if (!c.DelimitedKeyword(s, cursor, u"StringComparisonsAreCaseInsensitiveByDefault")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_COMPARE_DEFAULT, CDEF_INSENSITIVE);
    return true;
}

// Find | WildcardFind ( string-expr , string-expr [, [int-expr]] [, [case]] [, [direction]] [, number-target] )
static bool CompileFind(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Bits of the one flags byte behind OP_FIND. Case has three states in two bits:
    // CASE_SENSITIVE, DEFAULT_CASE, or neither of them for an explicit CaseInsensitive.
    enum : uint8_t { WILDCARD = 1, CASE_SENSITIVE = 2, DEFAULT_CASE = 4, FORWARD = 8 };
    uint8_t flags = 0;
    if (c.MatchSequence(s, cursor, false, false, u"Find", u"(")) {
    } else if (c.MatchSequence(s, cursor, false, false, u"WildcardFind", u"(")) {
        flags |= WILDCARD;
    } else {
        return false;
    }
    // Matches an optional "word =" in front of an argument. For the two strings the result is
    // ignored, since they are required with or without the label.
    auto label = [&](std::u16string_view word) { return c.MatchSequence(s, cursor, false, false, word, u"="); };
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_FIND);
    // The flags come first in the code but depend on keywords found much later, so a zero byte
    // holds their place. Operands are appended behind it, and insertions made while compiling them
    // happen behind it too, so the offset stays valid.
    const uint32_t flagsAt = s.program.CodeLength();
    c.Emit(s, 0);

    label(u"SearchString");
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing search string in Find String statement\r\n");
        return true;
    }
    if (!comma()) {
        if (!s.failed)
            c.Report(s, cursor,
                     u"Missing comma between search string and string to search in Find String "
                     u"statement\r\n");
        return true;
    }
    label(u"StringToSearch");
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing string to search in Find String statement\r\n");
        return true;
    }

    // pending means that a comma has been read and the argument it announces has not been found
    // yet.
    bool pending = comma();
    bool startGiven = false;
    if (pending) {
        // The label turns an optional argument into a required one: with it a missing number is an
        // error, without it the position simply counts as omitted and the comma stays pending for
        // the options that follow.
        const bool labelled = label(u"SearchStartPosition");
        if (c.CompileNumericExpression(s, cursor)) {
            startGiven = true;
            pending = comma();
        } else if (labelled && !s.failed) {
            c.Report(s, cursor, u"Missing search start position in Find String statement\r\n");
        }
    }
    if (s.failed) return true;
    // The instruction has a fixed number of operands, so an omitted start position is filled with
    // a constant zero.
    if (!startGiven) c.Emit(s, OP_ZERO);

    bool caseGiven = false, backward = false;
    if (pending) {
        if (c.Keyword(s, cursor, u"CaseSensitive")) {
            flags |= CASE_SENSITIVE;
            caseGiven = true;
            pending = comma();
        } else if (c.Keyword(s, cursor, u"CaseInsensitive")) {
            caseGiven = true;
            pending = comma();
        } else {
            comma();  // an empty position
        }
    }
    if (pending) {
        if (c.Keyword(s, cursor, u"Forward")) {
            pending = comma();
        } else if (c.Keyword(s, cursor, u"Backward")) {
            backward = true;
            pending = comma();
        } else {
            comma();
        }
    }
    bool targetGiven = false;
    if (pending) {
        const bool labelled = label(u"StringPosition");
        if (c.CompileNumberTarget(s, cursor)) {
            targetGiven = true;
            pending = comma();
        } else if (labelled && !s.failed) {
            c.Report(s, cursor, u"Missing string position variable in Find String statement\r\n");
        }
    }
    if (s.failed) return true;
    // Fills the slot of the omitted number target, so that the instruction keeps its length in
    // operands.
    if (!targetGiven) c.Emit(s, OP_NOP);
    // A comma still pending here announced nothing: in Find(a, b, 5,) the last comma is read after
    // the 5 and no case, direction or target follows it.
    if (pending) {
        c.Report(s, cursor, u"Extraneous comma after end of argument list in Find String statement\r\n");
        return true;
    }
    if (!c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Find String statement\r\n")) return true;
    if (!backward) flags |= FORWARD;
    if (!caseGiven) flags |= DEFAULT_CASE;
    // Find(a, b) gives FORWARD and DEFAULT_CASE, 8 + 4 = 12; WildcardFind with CaseSensitive and
    // Backward gives 1 + 2 = 3.
    s.program.Code().Buffer[flagsAt] = flags;
    return true;
}

// The designated member says in which context a routine is offered: a comparison as a boolean, a
// default as a statement, Find as a number. The Find row serves WildcardFind too, since
// CompileFind matches both keywords. The array is static because the returned span only points to
// it.
std::span<const HROUTINE_ENTRY> ComparisonRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"CaseSensitiveCompare", CompileCaseSensitiveCompare, {.boolean = 200}},
        {"CaseInsensitiveCompare", CompileCaseInsensitiveCompare, {.boolean = 210}},
        {"WildcardCompare", CompileWildcardCompare, {.boolean = 240}},
        {"CaseSensitiveWildcardCompare", CompileCaseSensitiveWildcardCompare, {.boolean = 220}},
        {"CaseInsensitiveWildcardCompare", CompileCaseInsensitiveWildcardCompare, {.boolean = 230}},
        {"StringComparisonsAreCaseSensitiveByDefault", CompileStringComparisonsAreCaseSensitiveByDefault, {.statement = 210}},
        {"StringComparisonsAreCaseInsensitiveByDefault", CompileStringComparisonsAreCaseInsensitiveByDefault, {.statement = 220}},
        {"Find", CompileFind, {.number = 150}},
    };
    // clang-format on
    return routines;
}
