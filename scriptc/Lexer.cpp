// The lexical rules every compiler routine shares: white space, line ends and
// comments, delimiters, keywords, identifiers, and number and text literals.
#include "scriptc/HScriptCompiler.h"

#include "scriptc/KorvoText.h"

#include <cstdio>

using korvo::FoldUpper;

namespace {

bool MatchesFolded(const HWSTRING& source, uint32_t position, std::u16string_view word)
{
    // The position is tested first because both numbers are unsigned: past the end, the
    // subtraction would wrap to a huge remainder and the loop would read outside the text. With
    // length 10 and position 8 two characters are left, so a three-letter word fails here.
    if (position > source.Length || word.size() > source.Length - position) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (FoldUpper(source.Buffer[position + i]) != FoldUpper(word[i])) return false;
    return true;
}

bool IsIdentifierStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }

// Digits may follow the first character but not be it, so A1 is an identifier and 1A is not.
bool IsIdentifierPart(char16_t c) { return IsIdentifierStart(c) || (c >= u'0' && c <= u'9'); }

}  // namespace

HSCRIPT_COMPILER::HSCRIPT_COMPILER() : m_errorText(160, true), m_version(20, true) { m_version.Copy(u"1.14"); }

bool HSCRIPT_COMPILER::IsDelimiter(const HWSTRING& source, uint32_t index)
{
    // The end of the text ends a word too; without this, a keyword that closes the source would
    // fail its delimiter test. Quotes and braces are not in the list below, so a keyword that
    // needs a delimiter does not match when one of them touches it.
    if (index >= source.Length) return true;
    switch (source.Buffer[index]) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
    case u' ':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    case u'[':
    case u']': return true;
    default: return false;
    }
}

namespace {

// White space, line ends and comments from position: where they end and how
// many lines they count. A CR or LF that directly follows the other one of
// the pair, which itself counted a line in the step just before, ends the
// same line.
uint32_t SkipFrom(const HWSTRING& source, uint32_t position, uint32_t* lines)
{
    bool lastCounted = false;
    char16_t lastEnd = 0;
    while (position < source.Length) {
        const char16_t c = source.Buffer[position];
        if (c == u' ' || c == u'\t' || c == u'\f') {
            ++position;
            lastCounted = false;
        } else if (c == u'\n' || c == u'\r') {
            // CR LF CR LF gives two lines: the CR counts, the LF pairs with it and clears
            // lastCounted, so the next CR counts again. LF LF gives two because the ends are
            // equal, and CR, space, LF gives two because the space cleared the flag.
            const bool pairsWithLast = lastCounted && lastEnd != c;
            ++position;
            if (pairsWithLast) {
                lastCounted = false;
            } else {
                ++*lines;
                lastCounted = true;
                lastEnd = c;
            }
        } else if ((FoldUpper(c) == u'C' && MatchesFolded(source, position, u"COMMENT")) ||
                   (FoldUpper(c) == u'R' && MatchesFolded(source, position, u"REM"))) {
            // Stops in front of the line end, which the outer loop still has to count.
            while (position < source.Length && source.Buffer[position] != u'\r' && source.Buffer[position] != u'\n')
                ++position;
            lastCounted = false;
        } else {
            break;
        }
    }
    return position;
}

}  // namespace

void HSCRIPT_COMPILER::SkipSpace(const HWSTRING& source, HSOURCE_CURSOR& cursor)
{
    NoteOpaqueStep(source);
    // Goes round the cache and moves the caller's cursor directly, so a caller that may give up
    // has to pass a copy, as ReadInteger does.
    cursor.position = SkipFrom(source, cursor.position, &cursor.line);
}

// Keeps the result of the latest skip, keyed by its start position alone, so the source must not
// change under a state that holds one. The caller gets the end and the line count and decides
// itself whether to move its cursor.
uint32_t HSCRIPT_COMPILER::SkipCached(HCOMPILE_STATE& s, uint32_t position, uint32_t* lines)
{
    // Every routine of a dispatch tries its keywords from the same place.
    if (position != s.skipFrom) {
        // Counted from zero and not from a cursor's line, so the stored number can be added to
        // whichever cursor stands at this position.
        uint32_t counted = 0;
        s.skipTo = SkipFrom(s.source, position, &counted);
        s.skipLines = counted;
        s.skipFrom = position;
    }
    *lines = s.skipLines;
    return s.skipTo;
}

// Setting failed makes later keyword matches on this state return false, which is how a routine
// winds down after an error. The message is appended even if one is already there, so callers that
// can arrive after a failure test s.failed first.
void HSCRIPT_COMPILER::Report(HCOMPILE_STATE& s, const HSOURCE_CURSOR& cursor, std::u16string_view message)
{
    NoteOpaqueStep(s.source);
    s.failed = true;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Line %u:  ", unsigned(cursor.line));
    for (const char* p = prefix; *p; ++p)
        m_errorText.AppendChar(char16_t(*p));
    m_errorText.Append(message.data(), unsigned(message.size()));
}

bool HSCRIPT_COMPILER::MatchKeyword(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool report, bool requireDelimiter,
                                    std::u16string_view keyword)
{
    if (s.failed) return false;
    // An empty keyword matches in place, before its first letter is looked at; MatchSequence
    // relies on this for words left empty.
    if (keyword.empty()) return true;
    // A probe collects the letters a routine can start with instead of parsing. Answering false
    // sends the routine on to its next spelling, whose letter is then added as well.
    if (Probing(s.source)) {
        // A keyword that is reported when missing makes the routine act on
        // any text; otherwise only its first letter can start the routine.
        if (report || keyword[0] >= 128)
            s_probe.opaque = true;
        else
            s_probe.leads.set(FoldUpper(keyword[0]));
        return false;
    }
    const HWSTRING& source = s.source;
    uint32_t lines = 0;
    // The cursor stays put until the whole match holds, so a reported line is the one where the
    // search began, before any skipped line ends.
    const uint32_t at = SkipCached(s, cursor.position, &lines);
    if (!MatchesFolded(source, at, keyword)) {
        if (report) {
            std::u16string message = u"Keyword ";
            message += keyword;
            message += u" expected\r\n";
            Report(s, cursor, message);
        }
        return false;
    }
    const uint32_t after = at + uint32_t(keyword.size());
    // Keeps a keyword from matching the front of a longer word: LJ is found in "LJ," but not in
    // "LJX".
    if (requireDelimiter && !IsDelimiter(source, after)) {
        if (report) {
            std::u16string message = u"Missing space after keyword ";
            message += keyword;
            message += u"\r\n";
            Report(s, cursor, message);
        }
        return false;
    }
    cursor.position = after;
    cursor.line += lines;
    cursor.keyword = keyword;
    return true;
}

bool HSCRIPT_COMPILER::MatchSequence(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, bool report, bool requireDelimiter,
                                     std::u16string_view k1, std::u16string_view k2, std::u16string_view k3,
                                     std::u16string_view k4, std::u16string_view k5, std::u16string_view k6,
                                     std::u16string_view k7, std::u16string_view k8)
{
    if (s.failed) return false;
    // A keyword match moves only these three; a sequence cut short puts them back.
    const uint32_t position = cursor.position, line = cursor.line;
    const std::u16string_view keyword = cursor.keyword;
    for (std::u16string_view k : {k1, k2, k3, k4, k5, k6, k7, k8}) {
        if (!MatchKeyword(s, cursor, report, requireDelimiter, k)) {
            cursor.position = position;
            cursor.line = line;
            cursor.keyword = keyword;
            return false;
        }
    }
    return true;
}

// Even when it returns false, the cursor has moved past the white space and the name is empty.
bool HSCRIPT_COMPILER::ReadIdentifier(const HWSTRING& source, HSOURCE_CURSOR& cursor, std::u16string* name)
{
    NoteOpaqueStep(source);
    name->clear();
    SkipSpace(source, cursor);
    if (cursor.position >= source.Length || !IsIdentifierStart(source.Buffer[cursor.position])) return false;
    const uint32_t start = cursor.position;
    while (cursor.position < source.Length && IsIdentifierPart(source.Buffer[cursor.position]))
        ++cursor.position;
    name->assign(source.Buffer + start, cursor.position - start);
    return true;
}

// Reads an optional sign and the digits, with white space allowed between them. The cursor and the
// value change on success alone, so a caller can try something else from the same place.
bool HSCRIPT_COMPILER::ReadInteger(const HWSTRING& source, HSOURCE_CURSOR& cursor, int* value)
{
    NoteOpaqueStep(source);
    HSOURCE_CURSOR copy = cursor;
    SkipSpace(source, copy);
    bool negative = false;
    if (copy.position < source.Length &&
        (source.Buffer[copy.position] == u'+' || source.Buffer[copy.position] == u'-')) {
        negative = source.Buffer[copy.position] == u'-';
        ++copy.position;
        SkipSpace(source, copy);
    }
    int result = 0;
    int digits = 0;
    // Nine digits keep the result inside a 32-bit int. A tenth is left unread and fails the
    // delimiter test below, so a longer number is refused rather than cut.
    while (digits < 9 && copy.position < source.Length && source.Buffer[copy.position] >= u'0' &&
           source.Buffer[copy.position] <= u'9') {
        result = result * 10 + (source.Buffer[copy.position] - u'0');
        ++copy.position;
        ++digits;
    }
    if (digits == 0 || !IsDelimiter(source, copy.position)) return false;
    *value = negative ? -result : result;
    cursor = std::move(copy);
    return true;
}

// False has two meanings: with s.failed clear there was no complete literal, and with it set a bad
// escape has been reported.
bool HSCRIPT_COMPILER::ReadString(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, std::u16string* text)
{
    NoteOpaqueStep(s.source);
    const HWSTRING& source = s.source;
    text->clear();
    SkipSpace(source, cursor);
    if (cursor.position >= source.Length) return false;
    const char16_t quote = source.Buffer[cursor.position];
    if (quote != u'"' && quote != u'\'') return false;
    uint32_t end = cursor.position + 1;
    // The literal ends at the next quote of the kind that opened it, so double quotes can enclose
    // an apostrophe.
    while (end < source.Length && source.Buffer[end] != quote)
        ++end;
    if (end >= source.Length) {
        cursor.position = source.Length;
        return false;
    }
    HWSTRING literal(source.Buffer + cursor.position + 1, end - cursor.position - 1, true, false);
    if (!literal.BackslashUnescape()) {
        Report(s, cursor, u"HEX format character error in string constant\r\n");
        return false;
    }
    text->assign(literal.Buffer, literal.Length);
    cursor.position = end + 1;
    return true;
}

bool HSCRIPT_COMPILER::ReadByteString(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, HSTRING* bytes)
{
    NoteOpaqueStep(s.source);
    const HWSTRING& source = s.source;
    bytes->Length = 0;
    if (bytes->Buffer) bytes->Buffer[0] = 0;
    SkipSpace(source, cursor);
    // The prefix is a capital S with the quote directly after it, so two characters must be left
    // before either is read.
    if (cursor.position + 1 >= source.Length || source.Buffer[cursor.position] != u'S') return false;
    const char16_t quote = source.Buffer[cursor.position + 1];
    if (quote != u'"' && quote != u'\'') return false;
    uint32_t end = cursor.position + 2;
    while (end < source.Length && source.Buffer[end] != quote)
        ++end;
    if (end >= source.Length) {
        cursor.position = source.Length;
        return false;
    }
    // Keeps the low byte of each character: U+20AC becomes AC.
    for (uint32_t i = cursor.position + 2; i < end; ++i)
        bytes->AppendChar(static_cast<unsigned char>(source.Buffer[i] & 0xFF));
    if (!bytes->BackslashUnescape()) {
        Report(s, cursor, u"HEX format character error in string constant\r\n");
        return false;
    }
    cursor.position = end + 1;
    return true;
}
