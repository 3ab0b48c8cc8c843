// The shared statement forms: fixed keywords, call forms with labelled
// arguments, named constants, reads with an optional range, one-character
// literals, packed-BCD counts, and store targets tried in a scratch program.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

bool C::Label(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
              std::u16string_view word) {
    return MatchSequence(source, cursor, false, false, error, word, u"=");
}

bool C::MatchSpelling(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                      bool requireDelimiter, std::u16string_view longWord,
                      std::u16string_view shortWord, std::u16string_view follower) {
    return MatchSequence(source, cursor, false, requireDelimiter, error, longWord, follower) ||
           (!shortWord.empty() &&
            MatchSequence(source, cursor, false, requireDelimiter, error, shortWord, follower));
}

bool C::MatchNamedValue(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                        std::span<const HNAMED_VALUE> names, uint8_t* value,
                        std::u16string_view follower) {
    for (const HNAMED_VALUE& name : names) {
        if (MatchSpelling(source, cursor, error, false, name.longWord, name.shortWord,
                          follower)) {
            *value = name.value;
            return true;
        }
    }
    return false;
}

bool C::CompileFixedKeyword(KORVO_ROUTINE_ARGS, const HFIXED_KEYWORD& keyword) {
    if (!MatchSpelling(source, cursor, error, keyword.delimiter, keyword.longWord,
                       keyword.shortWord))
        return false;
    MarkLine(cursor, program, lineMap);
    for (uint8_t i = 0; i < keyword.bytes.count; ++i) Emit(program, keyword.bytes.bytes[i]);
    return true;
}

bool C::CompileArgument(KORVO_ROUTINE_ARGS, const HARGUMENT& argument) {
    switch (argument.kind) {
    case HARGUMENT_KIND::Int:
        return CompileNumericExpression(source, cursor, error, program, lineMap);
    case HARGUMENT_KIND::String:
        return CompileStringExpression(source, cursor, error, program, lineMap);
    case HARGUMENT_KIND::IntOrName: {
        if (CompileNumericExpression(source, cursor, error, program, lineMap)) return true;
        uint8_t value = 0;
        if (!MatchNamedValue(source, cursor, error, argument.names, &value)) return false;
        EmitInt8(program, int8_t(value));
        return true;
    }
    case HARGUMENT_KIND::None:
        break;
    }
    return false;
}

bool C::CompileCallForm(KORVO_ROUTINE_ARGS, const HCALL_FORM& form) {
    if (!MatchSpelling(source, cursor, error, form.delimiter, form.longWord, form.shortWord,
                       form.opener))
        return false;
    MarkLine(cursor, program, lineMap);
    for (uint8_t i = 0; i < form.bytes.count; ++i) Emit(program, form.bytes.bytes[i]);
    for (size_t i = 0; i < std::size(form.arguments); ++i) {
        const HARGUMENT& argument = form.arguments[i];
        if (argument.kind == HARGUMENT_KIND::None) break;
        if (i > 0 && !Keyword(source, cursor, error, u",")) {
            if (!*error) Report(cursor, error, form.arguments[i - 1].missingComma);
            return true;
        }
        if (!argument.label.empty()) Label(source, cursor, error, argument.label);
        if (!CompileArgument(source, cursor, error, program, lineMap, argument)) {
            if (!*error) Report(cursor, error, argument.missing);
            return true;
        }
    }
    if (form.missingParen.empty()) return true;
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, form.missingParen);
        return true;
    }
    if (!*error) MarkLine(cursor, program, lineMap);
    return true;
}

bool C::CompileReadWithRange(KORVO_ROUTINE_ARGS, std::u16string_view keyword,
                             uint8_t plainOpcode, uint8_t rangeOpcode,
                             std::u16string_view missingParen) {
    if (!DelimitedKeyword(source, cursor, error, keyword)) return false;
    if (!Keyword(source, cursor, error, u"(")) {
        MarkLine(cursor, program, lineMap);
        Emit(program, plainOpcode);
        return true;
    }
    MarkLine(cursor, program, lineMap);
    Emit(program, rangeOpcode);
    CompileRange(source, cursor, error, program, lineMap);
    if (!Keyword(source, cursor, error, u")")) {
        if (!*error) Report(cursor, error, missingParen);
        return true;
    }
    MarkLine(cursor, program, lineMap);
    return true;
}

C::LiteralResult C::ReadCharacter(const HWSTRING& source, HSOURCE_CURSOR& cursor, char* error,
                                  uint8_t* byte) {
    // Read on the cursor itself: the white space it skips counts for the line
    // of a report even when no literal follows.
    std::u16string text;
    if (!ReadString(source, cursor, &text, error)) return LiteralResult::Missing;
    if (text.size() != 1) return LiteralResult::NotOneCharacter;
    *byte = uint8_t(text[0] & 0xFF);
    return LiteralResult::Found;
}

C::CountResult C::ReadCount(const HWSTRING& source, HSOURCE_CURSOR& cursor, int maximum,
                            int* value) {
    if (!ReadInteger(source, cursor, value)) return CountResult::Missing;
    return *value < 0 || *value > maximum ? CountResult::OutOfRange : CountResult::Found;
}

bool C::CompileTargetInScratch(KORVO_ROUTINE_ARGS, TargetKind kind) {
    // The target's syntax is tried against a copy of the program read back
    // from its image (every symbol kept), so the cursor moves past it while
    // the real code space stays as it is; the real store is compiled later,
    // behind the instruction that fills the register it reads.
    HSTRING image(256, true);
    program.WriteImage(&image, IMAGE_ALL_SYMBOLS);
    HSCRIPT_PROGRAM scratch(std::u16string_view(m_version.Buffer, m_version.Length));
    scratch.ReadImage(image);
    HLINE_MAP scratchMap;
    (void)lineMap;
    return kind == TargetKind::Number
               ? CompileNumberTarget(source, cursor, error, scratch, scratchMap)
               : CompileStringTarget(source, cursor, error, scratch, scratchMap);
}
