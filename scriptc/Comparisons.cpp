// Comparisons (numeric, string, wildcard), the default case sensitivity of
// string comparisons, and the Find and WildcardFind built-ins.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

namespace {

struct Relation {
    const char16_t* text;
    uint8_t code;
};
// Two-character operators before their first character.
const Relation kRelations[] = {
    {u"=", CMP_EQ}, {u"<=", CMP_LE}, {u">=", CMP_GE},
    {u"<>", CMP_NE}, {u">", CMP_GT}, {u"<", CMP_LT},
};

}  // namespace

bool C::CompileComparison(KORVO_ROUTINE_ARGS, bool numeric, uint8_t mode) {
    if (*error || cursor.keyword != u"(") return false;
    const uint32_t start = program.CodeLength();
    HSOURCE_CURSOR copy = cursor;
    const Routine operand = numeric ? &C::CompileNumericExpression : &C::CompileStringExpression;
    if (!(this->*operand)(source, copy, error, program, lineMap)) return false;
    if (*error) return true;
    const Relation* relation = nullptr;
    for (const Relation& r : kRelations) {
        if (Keyword(source, copy, error, r.text)) {
            relation = &r;
            break;
        }
    }
    if (!relation || !(this->*operand)(source, copy, error, program, lineMap)) {
        if (*error) return true;
        TruncateTo(program, lineMap, start);
        return false;
    }
    if (*error) return true;
    cursor = std::move(copy);
    HSOURCE_CURSOR ahead = cursor;
    if (!Keyword(source, ahead, error, u")")) {
        Report(cursor, error,
               numeric ? u"Didn't find matching ')' for '(' in numeric operand comparison\r\n"
                       : u"Didn't find matching ')' for '(' in string operand comparison\r\n");
        return true;
    }
    if (numeric) {
        InsertBefore(program, lineMap, start, OP_COMPARE, relation->code);
    } else {
        const unsigned char bytes[3] = {OP_STR_COMPARE, mode, relation->code};
        program.InsertCode(bytes, 3, start);
        lineMap.Shift(start, 3);
    }
    return true;
}

bool C::CompileNumberComparison(KORVO_ROUTINE_ARGS) {
    return CompileComparison(source, cursor, error, program, lineMap, true, 0);
}

bool C::CompileStringComparison(KORVO_ROUTINE_ARGS, uint8_t mode) {
    return CompileComparison(source, cursor, error, program, lineMap, false, mode);
}

bool C::CompileExplicitCompare(KORVO_ROUTINE_ARGS, std::u16string_view keyword, uint8_t mode,
                               std::u16string_view missingParen,
                               std::u16string_view missingString) {
    if (!MatchSequence(source, cursor, false, false, error, keyword, u"(")) return false;
    if (!CompileStringComparison(source, cursor, error, program, lineMap, mode)) {
        if (!*error) Report(cursor, error, missingString);
        return true;
    }
    if (*error) return true;
    if (!Keyword(source, cursor, error, u")")) {
        Report(cursor, error, missingParen);
        return true;
    }
    MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileCaseSensitiveCompare(KORVO_ROUTINE_ARGS) {
    return CompileExplicitCompare(source, cursor, error, program, lineMap,
                                  u"CaseSensitiveCompare", SC_WIDE_SENSITIVE,
                                  u"Missing ')' after case sensitive string comparison\r\n",
                                  u"Missing string command for case sensitive string "
                                  u"comparison\r\n");
}

bool C::CompileCaseInsensitiveCompare(KORVO_ROUTINE_ARGS) {
    return CompileExplicitCompare(source, cursor, error, program, lineMap,
                                  u"CaseInsensitiveCompare", SC_WIDE_INSENSITIVE,
                                  u"Missing ')' after case insensitive string comparison\r\n",
                                  u"Missing string command for case insensitive string "
                                  u"comparison\r\n");
}

bool C::CompileWildcard(KORVO_ROUTINE_ARGS, std::u16string_view keyword, uint8_t mode,
                        const char16_t* const messages[4]) {
    if (!MatchSequence(source, cursor, false, false, error, keyword, u"(")) return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_STR_COMPARE, mode);
    if (!CompileStringExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, messages[0]);
        return true;
    }
    if (!Keyword(source, cursor, error, u",")) {
        if (!*error) Report(cursor, error, messages[1]);
        return true;
    }
    if (!CompileStringExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, messages[2]);
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, messages[3]);
        return true;
    }
    MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileWildcardCompare(KORVO_ROUTINE_ARGS) {
    static const char16_t* const messages[4] = {
        u"Missing first string for wildcard string comparison\r\n",
        u"Missing ',' between strings in wildcard string comparison\r\n",
        u"Missing second string for wildcard string comparison\r\n",
        u"Missing ')' after wildcard string comparison\r\n",
    };
    return CompileWildcard(source, cursor, error, program, lineMap, u"WildcardCompare",
                           SC_WILD_WIDE_DEFAULT, messages);
}

bool C::CompileCaseSensitiveWildcardCompare(KORVO_ROUTINE_ARGS) {
    static const char16_t* const messages[4] = {
        u"Missing first string for case sensitive wildcard string comparison\r\n",
        u"Missing ',' between strings in case sensitive wildcard string comparison\r\n",
        u"Missing second string for case sensitive wildcard string comparison\r\n",
        u"Missing ')' after case sensitive wildcard string comparison\r\n",
    };
    return CompileWildcard(source, cursor, error, program, lineMap,
                           u"CaseSensitiveWildcardCompare", SC_WILD_WIDE_SENSITIVE, messages);
}

bool C::CompileCaseInsensitiveWildcardCompare(KORVO_ROUTINE_ARGS) {
    static const char16_t* const messages[4] = {
        u"Missing first string for case insensitive wildcard string comparison\r\n",
        u"Missing ',' between strings in case insensitive wildcard string comparison\r\n",
        u"Missing second string for case insensitive wildcard string comparison\r\n",
        u"Missing ')' after case insensitive wildcard string comparison\r\n",
    };
    return CompileWildcard(source, cursor, error, program, lineMap,
                           u"CaseInsensitiveWildcardCompare", SC_WILD_WIDE_INSENSITIVE, messages);
}

bool C::CompileStringComparisonsAreCaseSensitiveByDefault(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"StringComparisonsAreCaseSensitiveByDefault"))
        return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_COMPARE_DEFAULT, CDEF_SENSITIVE);
    return true;
}

bool C::CompileStringComparisonsAreCaseInsensitiveByDefault(KORVO_ROUTINE_ARGS) {
    if (!DelimitedKeyword(source, cursor, error, u"StringComparisonsAreCaseInsensitiveByDefault"))
        return false;
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_COMPARE_DEFAULT, CDEF_INSENSITIVE);
    return true;
}

bool C::CompileFind(KORVO_ROUTINE_ARGS) {
    enum : uint8_t { WILDCARD = 1, CASE_SENSITIVE = 2, DEFAULT_CASE = 4, FORWARD = 8 };
    uint8_t flags = 0;
    if (MatchSequence(source, cursor, false, false, error, u"Find", u"(")) {
    } else if (MatchSequence(source, cursor, false, false, error, u"WildcardFind", u"(")) {
        flags |= WILDCARD;
    } else {
        return false;
    }
    auto label = [&](std::u16string_view word) {
        return MatchSequence(source, cursor, false, false, error, word, u"=");
    };
    auto comma = [&] { return Keyword(source, cursor, error, u","); };
    MarkLine(cursor, program, lineMap);
    Emit(program, OP_FIND);
    const uint32_t flagsAt = program.CodeLength();
    Emit(program, 0);

    label(u"SearchString");
    if (!CompileStringExpression(source, cursor, error, program, lineMap)) {
        if (!*error) Report(cursor, error, u"Missing search string in Find String statement\r\n");
        return true;
    }
    if (!comma()) {
        if (!*error)
            Report(cursor, error,
                   u"Missing comma between search string and string to search in Find String "
                   u"statement\r\n");
        return true;
    }
    label(u"StringToSearch");
    if (!CompileStringExpression(source, cursor, error, program, lineMap)) {
        if (!*error)
            Report(cursor, error, u"Missing string to search in Find String statement\r\n");
        return true;
    }

    bool pending = comma();
    bool startGiven = false;
    if (pending) {
        const bool labelled = label(u"SearchStartPosition");
        if (CompileNumericExpression(source, cursor, error, program, lineMap)) {
            startGiven = true;
            pending = comma();
        } else if (labelled && !*error) {
            Report(cursor, error, u"Missing search start position in Find String statement\r\n");
        }
    }
    if (*error) return true;
    if (!startGiven) Emit(program, OP_ZERO);

    bool caseGiven = false, backward = false;
    if (pending) {
        if (Keyword(source, cursor, error, u"CaseSensitive")) {
            flags |= CASE_SENSITIVE;
            caseGiven = true;
            pending = comma();
        } else if (Keyword(source, cursor, error, u"CaseInsensitive")) {
            caseGiven = true;
            pending = comma();
        } else {
            comma();  // an empty position
        }
    }
    if (pending) {
        if (Keyword(source, cursor, error, u"Forward")) {
            pending = comma();
        } else if (Keyword(source, cursor, error, u"Backward")) {
            backward = true;
            pending = comma();
        } else {
            comma();
        }
    }
    bool targetGiven = false;
    if (pending) {
        const bool labelled = label(u"StringPosition");
        if (CompileNumberTarget(source, cursor, error, program, lineMap)) {
            targetGiven = true;
            pending = comma();
        } else if (labelled && !*error) {
            Report(cursor, error,
                   u"Missing string position variable in Find String statement\r\n");
        }
    }
    if (*error) return true;
    if (!targetGiven) Emit(program, OP_NOP);
    if (pending) {
        Report(cursor, error,
               u"Extraneous comma after end of argument list in Find String statement\r\n");
        return true;
    }
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error)
            Report(cursor, error, u"Missing right parenthesis at end of Find String statement\r\n");
        return true;
    }
    MarkLine(cursor, program, lineMap);
    if (!backward) flags |= FORWARD;
    if (!caseGiven) flags |= DEFAULT_CASE;
    program.Code().Buffer[flagsAt] = flags;
    return true;
}
