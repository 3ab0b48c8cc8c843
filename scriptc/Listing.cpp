// The listing: every stretch of code under the source text it came from, then
// the symbol, reference and initializer tables and the sizes.
#include "scriptc/HLineMap.h"
#include "scriptc/HScriptProgram.h"
#include "scriptc/KorvoText.h"
#include "wstrings/HWString.h"

#include <charconv>

using korvo::AppendAscii;

namespace {

constexpr size_t kFlushSize = 16384;

// "%08X" written by hand: the symbol tables and the initializers are full of them.
void AppendHex8(std::u16string& out, uint32_t value)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    char16_t digits[8];
    for (int i = 0; i < 8; ++i)
        digits[i] = hex[(value >> (28 - 4 * i)) & 0xF];
    out.append(digits, 8);
}

// "%4d".
void AppendDecimal4(std::u16string& out, int value)
{
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    for (std::ptrdiff_t pad = 4 - (end - digits); pad > 0; --pad)
        out.push_back(u' ');
    AppendAscii(out, std::string_view(digits, size_t(end - digits)));
}

// "\t\t\t%08X\t%02X\t%c\r\n": one row per code byte, the character column
// blank outside 32 to 126. Written by hand: it is most of the listing.
void AppendCodeRow(std::u16string& out, uint32_t offset, unsigned char byte)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    char16_t row[18] = {u'\t', u'\t', u'\t'};
    for (int i = 0; i < 8; ++i)
        row[3 + i] = hex[(offset >> (28 - 4 * i)) & 0xF];
    row[11] = u'\t';
    row[12] = hex[byte >> 4];
    row[13] = hex[byte & 0xF];
    row[14] = u'\t';
    row[15] = (byte >= 32 && byte <= 126) ? char16_t(byte) : u' ';
    row[16] = u'\r';
    row[17] = u'\n';
    out.append(row, 18);
}

void AppendStretch(std::u16string& out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += u"\r\n\t\t";
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
}

void AppendSymbolLine(std::u16string& out, const HSYMBOL& s, const char* typeWord)
{
    std::u16string line;
    line += u"    ";
    AppendHex8(line, s.location);
    line += u"    ";
    AppendAscii(line, typeWord);
    line += s.name;
    if (line.size() >= 60) {
        line += u"\r\n";
        line.append(60, u' ');
    } else {
        line.append(60 - line.size(), u' ');
    }
    out += line;
    out += u"(";
    out += s.scope;
    out += u")\r\n";
}

}  // namespace

void HLINE_MAP::BuildListing(const HSCRIPT_PROGRAM& program, const HWSTRING& source, HWSTRING* listing)
{
    const HSTRING& code = program.Code();
    Mark(source.Length, code.Length, m_entries.empty() ? 1 : m_entries.back().line);

    // The listing is written into the output in pieces through one small
    // buffer: a long program's listing runs to megabytes.
    const uint64_t estimate = uint64_t(code.Length) * 18 + uint64_t(m_entries.size()) * 24 +
                              uint64_t(source.Length) * 2 +
                              (program.Symbols().Count() + program.References().Count()) * 80u + 1024;
    listing->Copy(u"");
    if (estimate < 0x7FFFFFFF) listing->Reallocate(unsigned(estimate), false);
    std::u16string out;
    out.reserve(kFlushSize + 256);
    auto flush = [&](bool always) {
        if (!always && out.size() < kFlushSize) return;
        listing->Append(out.data(), unsigned(out.size()));
        out.clear();
    };
    const std::u16string_view sourceText(reinterpret_cast<const char16_t*>(source.Buffer), source.Length);
    for (const HLINE_MAP_ENTRY& e : m_entries) {
        const std::u16string_view text = e.isNote ? std::u16string_view(m_noteText) : sourceText;
        if (e.codeStart > code.Length || e.codeLength > code.Length - e.codeStart) break;
        if (e.textStart > text.size() || e.textLength > text.size() - e.textStart) break;
        for (uint32_t offset = e.codeStart; offset < e.codeStart + e.codeLength; ++offset) {
            AppendCodeRow(out, offset, code.Buffer[offset]);
            flush(false);
        }
        out += u"\r\n\r\nLine ";
        AppendDecimal4(out, int(e.line));
        out += u"\t";
        AppendStretch(out, text.substr(e.textStart, e.textLength));
        out += u"\r\n";
        flush(false);
    }

    const HSYMBOL_TABLE& symbols = program.Symbols();
    const HSYMBOL_TABLE& references = program.References();
    out += u"\r\n\r\n\r\n\r\nCode Space Symbols\r\n";
    for (const HSYMBOL& s : symbols.Entries()) {
        if (s.kind & SYM_ROUTINE)
            AppendSymbolLine(out, s, (s.kind & SYM_HOST) ? "HOST ROUTINE   " : "ROUTINE        ");
        else if (s.kind & SYM_LABEL)
            AppendSymbolLine(out, s, "LABEL          ");
        flush(false);
    }
    out += u"\r\n\r\n\r\nData Space Symbols\r\n";
    for (const HSYMBOL& s : symbols.Entries()) {
        if (!(s.kind & (SYM_BOOL | SYM_INT | SYM_BYTE_STRING | SYM_STRING))) continue;
        const bool host = s.kind & SYM_HOST;
        const char* word = (s.kind & SYM_BOOL)          ? (host ? "HOST BOOLEAN       " : "BOOLEAN            ")
                           : (s.kind & SYM_INT)         ? (host ? "HOST INTEGER       " : "INTEGER            ")
                           : (s.kind & SYM_BYTE_STRING) ? (host ? "HOST BYTE STRING   " : "BYTE STRING        ")
                                                        : (host ? "HOST STRING        " : "STRING             ");
        AppendSymbolLine(out, s, word);
        flush(false);
    }
    out += u"\r\n\r\n\r\nCode Space References\r\n";
    for (const HSYMBOL& r : references.Entries()) {
        if (r.kind & (SYM_ROUTINE | SYM_LABEL))
            AppendSymbolLine(out, r, (r.kind & SYM_ROUTINE) ? "ROUTINE   " : "LABEL     ");
        flush(false);
    }
    out += u"\r\n\r\n\r\nData Space References\r\n";
    for (const HSYMBOL& r : references.Entries()) {
        if (!(r.kind & 0x3C)) continue;
        const char* word = (r.kind & SYM_BOOL)          ? "BOOLEAN       "
                           : (r.kind & SYM_INT)         ? "INTEGER       "
                           : (r.kind & SYM_BYTE_STRING) ? "BYTE STRING   "
                                                        : "STRING\t       ";
        AppendSymbolLine(out, r, word);
        flush(false);
    }
    out += u"\r\n\r\n\r\nInitializer table\r\n";
    out += u"    Data Space Location       Value\r\n";
    const std::vector<uint8_t>& bytes = program.InitializerBytes();
    for (const HINITIALIZER& init : program.Initializers()) {
        out += u"        ";
        AppendHex8(out, init.location);
        out += u"              ";
        for (uint32_t i = 0; i < init.length && init.offset + i < bytes.size(); ++i) {
            AppendHex8(out, bytes[init.offset + i]);
            out += u"\r\n                              ";
        }
        out += u"\r\n";
        flush(false);
    }
    out += u"\r\n\r\n\r\n";
    out += u"Total size of code space: ";
    AppendHex8(out, code.Length);
    out += u"\r\nTotal size of data space: ";
    AppendHex8(out, program.DataSize());
    out += u"\r\nMain program location:    ";
    AppendHex8(out, program.MainLocation());
    out += u"\r\n";
    flush(true);
}
