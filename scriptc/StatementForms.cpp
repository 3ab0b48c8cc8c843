// The shared statement forms: fixed keywords, call forms with labelled
// arguments, named constants, reads with an optional range, one-character
// literals, packed-BCD counts, and store targets tried in a scratch program.
#include "scriptc/HScriptCompiler.h"

// CompileCallForm ignores the result, since its labels are optional. It therefore depends on a
// label that does not match leaving the cursor where it was.
bool HSCRIPT_COMPILER::Label(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view word)
{
    return MatchSequence(s, cursor, false, false, word, u"=");
}

// The follower, such as the "(" of a call form, is matched together with either spelling, so a
// keyword without it counts as no match. The empty test keeps an absent short spelling from being
// tried as a word.
bool HSCRIPT_COMPILER::MatchSpelling(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool requireDelimiter,
                                     std::u16string_view longWord, std::u16string_view shortWord,
                                     std::u16string_view follower)
{
    return MatchSequence(s, cursor, false, requireDelimiter, longWord, follower) ||
           (!shortWord.empty() && MatchSequence(s, cursor, false, requireDelimiter, shortWord, follower));
}

// The first row that matches wins. No delimiter is asked for after the word, so a word that begins
// another one belongs after it in the table. When no row matches, *value is left as it was.
bool HSCRIPT_COMPILER::MatchNamedValue(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::span<const HNAMED_VALUE> names,
                                       uint8_t* value, std::u16string_view follower)
{
    for (const HNAMED_VALUE& name : names) {
        if (MatchSpelling(s, cursor, false, name.longWord, name.shortWord, follower)) {
            *value = name.value;
            return true;
        }
    }
    return false;
}

bool HSCRIPT_COMPILER::CloseParenthesis(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view missing)
{
    if (!Keyword(s, cursor, u")")) {
        // An error that has already been reported is the cause of the trouble, so it is not
        // followed by a second message.
        if (!s.failed) Report(s, cursor, missing);
        return false;
    }
    MarkLine(s, cursor);
    return true;
}

// On false nothing has been emitted, so the caller can go on to try another production at the same
// place.
bool HSCRIPT_COMPILER::CompileFixedKeyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HFIXED_KEYWORD& keyword)
{
    if (!MatchSpelling(s, cursor, keyword.delimiter, keyword.longWord, keyword.shortWord)) return false;
    MarkLine(s, cursor);
    for (uint8_t i = 0; i < keyword.bytes.count; ++i)
        Emit(s, keyword.bytes.bytes[i]);
    return true;
}

// Reports nothing itself when the argument is absent. The caller knows which message belongs to
// it, or that it may be left out, as in KeyHit.
bool HSCRIPT_COMPILER::CompileArgument(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HARGUMENT& argument)
{
    switch (argument.kind) {
    case HARGUMENT_KIND::Int: return CompileNumericExpression(s, cursor);
    case HARGUMENT_KIND::String: return CompileStringExpression(s, cursor);
    case HARGUMENT_KIND::IntOrName: {
        // The expression goes first, so the names are consulted only where no number could be
        // compiled.
        if (CompileNumericExpression(s, cursor)) return true;
        uint8_t value = 0;
        if (!MatchNamedValue(s, cursor, argument.names, &value)) return false;
        EmitInt8(s, int8_t(value));
        return true;
    }
    case HARGUMENT_KIND::None: break;
    }
    return false;
}

bool HSCRIPT_COMPILER::CompileCallForm(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const HCALL_FORM& form)
{
    // The opener is part of the match. Beep without its "(" returns false here with nothing
    // emitted, instead of being reported as an incomplete statement.
    if (!MatchSpelling(s, cursor, form.delimiter, form.longWord, form.shortWord, form.opener)) return false;
    MarkLine(s, cursor);
    for (uint8_t i = 0; i < form.bytes.count; ++i)
        Emit(s, form.bytes.bytes[i]);
    for (size_t i = 0; i < std::size(form.arguments); ++i) {
        const HARGUMENT& argument = form.arguments[i];
        if (argument.kind == HARGUMENT_KIND::None) break;
        // The comma is read before the second and third arguments, but its message belongs to the
        // argument it follows, hence the i - 1.
        if (i > 0 && !Keyword(s, cursor, u",")) {
            if (!s.failed) Report(s, cursor, form.arguments[i - 1].missingComma);
            return true;
        }
        if (!argument.label.empty()) Label(s, cursor, argument.label);
        if (!CompileArgument(s, cursor, argument)) {
            if (!s.failed) Report(s, cursor, argument.missing);
            // True although the form is incomplete: the keyword has matched, so no other
            // production should be tried, and s.failed carries the error.
            return true;
        }
    }
    if (form.missingParen.empty()) return true;
    CloseParenthesis(s, cursor, form.missingParen);
    return true;
}

// The opcode depends on whether a parenthesis follows, so neither is emitted until that is known.
// The range's own operands then follow rangeOpcode.
bool HSCRIPT_COMPILER::CompileReadWithRange(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string_view keyword,
                                            uint8_t plainOpcode, uint8_t rangeOpcode, std::u16string_view missingParen)
{
    if (!DelimitedKeyword(s, cursor, keyword)) return false;
    if (!Keyword(s, cursor, u"(")) {
        MarkLine(s, cursor);
        Emit(s, plainOpcode);
        return true;
    }
    MarkLine(s, cursor);
    Emit(s, rangeOpcode);
    CompileRange(s, cursor);
    CloseParenthesis(s, cursor, missingParen);
    return true;
}

HSCRIPT_COMPILER::LiteralResult HSCRIPT_COMPILER::ReadCharacter(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor,
                                                                uint8_t* byte)
{
    // Read on the cursor itself: the white space it skips counts for the line
    // of a report even when no literal follows.
    std::u16string text;
    if (!ReadString(s, cursor, &text)) return LiteralResult::Missing;
    // The size counts UTF-16 units: an empty literal and a character outside the basic plane,
    // which takes two units, are both refused. Of the one unit accepted only the low byte is kept,
    // so 0x0141 becomes 0x41.
    if (text.size() != 1) return LiteralResult::NotOneCharacter;
    *byte = uint8_t(text[0] & 0xFF);
    return LiteralResult::Found;
}

HSCRIPT_COMPILER::CountResult HSCRIPT_COMPILER::ReadCount(const HWSTRING& source, HSOURCE_CURSOR& cursor, int maximum,
                                                          int* value)
{
    if (!ReadInteger(source, cursor, value)) return CountResult::Missing;
    // Zero and maximum themselves are accepted. The number read stays in *value even when it is
    // out of range.
    return *value < 0 || *value > maximum ? CountResult::OutOfRange : CountResult::Found;
}

bool HSCRIPT_COMPILER::CompileTargetInScratch(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, TargetKind kind)
{
    // The target's syntax is tried against a copy of the program read back
    // from its image (every symbol kept), so the cursor moves past it while
    // the real code space stays as it is; the real store is compiled later,
    // behind the instruction that fills the register it reads.
    HSTRING image(256, true);
    s.program.WriteImage(&image, IMAGE_ALL_SYMBOLS);
    HSCRIPT_PROGRAM scratch(std::u16string_view(m_version.Buffer, m_version.Length));
    scratch.ReadImage(image);
    HLINE_MAP scratchMap;
    // The attempt shares the source but has its own program and line map, so what the target emits
    // goes away with them on return. The failed flag goes in here and is copied back below, so an
    // error found during the trial still counts.
    HCOMPILE_STATE attempt{s.source, scratch, scratchMap, s.failed};
    const bool found =
        kind == TargetKind::Number ? CompileNumberTarget(attempt, cursor) : CompileStringTarget(attempt, cursor);
    s.failed = attempt.failed;
    return found;
}
