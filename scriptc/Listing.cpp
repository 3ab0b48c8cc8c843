// The listing: every stretch of code under the source text it came from, then
// the symbol, reference and initializer tables and the sizes.
#include "scriptc/HLineMap.h"
#include "scriptc/HScriptProgram.h"
#include "scriptc/KorvoText.h"
#include "wstrings/HWString.h"

#include <algorithm>
#include <charconv>

using korvo::AppendAscii;

namespace {

// Two hex digits of every byte, so a row's offset is four lookups.
struct HexPairs {
    char16_t pair[256][2];
    constexpr HexPairs() : pair{}
    {
        const char16_t hex[] = u"0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            // The high half of the byte comes first: 4F gives the characters 4 and F.
            pair[b][0] = hex[b >> 4];
            pair[b][1] = hex[b & 0xF];
        }
    }
};
constexpr HexPairs kHex;

// Three tabs, eight offset digits, a tab, two byte digits, a tab, the character, CR and LF: 3 + 8
// + 1 + 2 + 1 + 1 + 2 = 18. PutCodeRows fills its rows by fixed index, so a change to the row
// layout has to change this number too.
constexpr size_t kCodeRowLength = 18;

// Writes the listing straight into the output: a long program's listing runs to
// megabytes, and going through a second text, or the output's own growth rule,
// would copy and clear it again and again. When the output cannot grow, it is
// left empty rather than cut short.
class ListingWriter {
public:
    ListingWriter(HWSTRING* out, uint64_t estimate) : Out(out)
    {
        Out->Copy(u"");
        // When the estimate is too large or the memory is refused, Ok starts out false and the
        // later writes do nothing.
        Ok = estimate < kLimit && Out->ReallocateUncleared(unsigned(estimate));
    }

    // Room for n more characters at the end, written by the caller and then
    // counted with Advance; null when there is none.
    char16_t* Room(size_t n)
    {
        if (!Ok) return nullptr;
        if (Out->Length + n > Out->MaximumSize()) {
            // Worked out in 64 bits so that the sum cannot wrap before it is compared with the
            // limit. A full buffer of 1000 that needs 200 more asks for 1200 * 3 / 2 + 1024 =
            // 2824.
            const uint64_t wanted = (uint64_t(Out->MaximumSize()) + n) * 3 / 2 + 1024;
            if (wanted >= kLimit || !Out->ReallocateUncleared(unsigned(wanted))) return Fail();
        }
        // Good until the next call of Room, which may move the buffer.
        return Out->Buffer + Out->Length;
    }
    // Does no check of its own: n must not exceed what the last Room call granted.
    void Advance(size_t n) { Out->Length += unsigned(n); }

    void Put(std::u16string_view text)
    {
        if (char16_t* at = Room(text.size())) {
            std::copy(text.begin(), text.end(), at);
            Advance(text.size());
        }
    }
    void PutAscii(std::string_view text)
    {
        if (char16_t* at = Room(text.size())) {
            // Going through unsigned char keeps a char above 127 from being widened as a negative
            // number.
            for (size_t i = 0; i < text.size(); ++i)
                at[i] = char16_t(static_cast<unsigned char>(text[i]));
            Advance(text.size());
        }
    }
    void PutRepeated(char16_t c, size_t n)
    {
        if (char16_t* at = Room(n)) {
            std::fill(at, at + n, c);
            Advance(n);
        }
    }
    // "%08X" written by hand: the tables and the initializers are full of them.
    void PutHex8(uint32_t value)
    {
        if (char16_t* at = Room(8)) {
            Hex8(at, value);
            Advance(8);
        }
    }
    // "%4d".
    void PutDecimal4(int value)
    {
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        const ptrdiff_t length = end - digits;
        // Pads on the left up to four places and never cuts: 7 becomes three spaces and a 7, while
        // 12345 stays as it is.
        if (length < 4) PutRepeated(u' ', size_t(4 - length));
        PutAscii(std::string_view(digits, size_t(length)));
    }

    // Takes the value a byte at a time from the top: 0001A2F3 gives the pairs 00, 01, A2 and F3.
    // It asks for no room, so the caller must already hold eight characters at the pointer.
    static void Hex8(char16_t* at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            const auto& p = kHex.pair[(value >> (24 - 8 * i)) & 0xFF];
            at[2 * i] = p[0];
            at[2 * i + 1] = p[1];
        }
    }

    size_t Size() const { return Out->Length; }

    void Finish()
    {
        // The Put methods leave the text without a terminator, so this has to be the last step.
        if (Ok) Out->Buffer[Out->Length] = 0;
    }

private:
    // Sizes below this also fit an unsigned, so the casts made before reallocating lose nothing.
    static constexpr uint64_t kLimit = 0x7FFFFFFF;

    // Throws away what was written so far. Ok stays false from here on, so Room refuses later
    // requests and the callers need not check for errors between writes.
    char16_t* Fail()
    {
        Ok = false;
        Out->Copy(u"");
        return nullptr;
    }

    HWSTRING* Out;
    bool Ok;
};

// "\t\t\t%08X\t%02X\t%c\r\n" for each byte of a stretch of code, the character
// column blank outside 32 to 126. Most of the listing.
void PutCodeRows(ListingWriter& w, const unsigned char* code, uint32_t start, uint32_t length)
{
    // One request covers the whole stretch, so the row pointer stays good through the loop and the
    // room is not checked for each byte. The product is taken in size_t because 18 times a 32-bit
    // length may not fit in 32 bits.
    char16_t* row = w.Room(size_t(length) * kCodeRowLength);
    if (row == nullptr) return;
    for (uint32_t offset = start; offset < start + length; ++offset, row += kCodeRowLength) {
        const unsigned char byte = code[offset];
        row[0] = row[1] = row[2] = u'\t';
        ListingWriter::Hex8(row + 3, offset);
        row[11] = u'\t';
        row[12] = kHex.pair[byte][0];
        row[13] = kHex.pair[byte][1];
        row[14] = u'\t';
        row[15] = (byte >= 32 && byte <= 126) ? char16_t(byte) : u' ';
        row[16] = u'\r';
        row[17] = u'\n';
    }
    w.Advance(size_t(length) * kCodeRowLength);
}

// The source text, each line break followed by two tabs.
void PutStretch(ListingWriter& w, std::u16string_view text)
{
    size_t from = 0;
    // A CR in the last place has no partner to look at and goes out with the tail. For "ab", CR
    // LF, "cd", the break is found at 2, "ab" and the new break are written, from becomes 4, and
    // the last Put writes "cd".
    for (size_t i = text.find(u'\r'); i != std::u16string_view::npos && i + 1 < text.size();
         i = text.find(u'\r', i + 1)) {
        if (text[i + 1] != u'\n') continue;
        w.Put(text.substr(from, i - from));
        w.Put(u"\r\n\t\t");
        from = ++i + 1;
    }
    w.Put(text.substr(from));
}

void PutSymbolLine(ListingWriter& w, const HSYMBOL& s, std::string_view typeWord)
{
    const size_t start = w.Size();
    w.Put(u"    ");
    w.PutHex8(s.location);
    w.Put(u"    ");
    w.PutAscii(typeWord);
    w.Put(s.name);
    const size_t width = w.Size() - start;
    // The scope starts at column 60. For a code space symbol the name begins at 4 + 8 + 4 + 15 =
    // 31, so a name of 29 characters or more pushes the scope to a line of its own. The test also
    // keeps 60 - width below from wrapping.
    if (width >= 60) {
        w.Put(u"\r\n");
        w.PutRepeated(u' ', 60);
    } else {
        w.PutRepeated(u' ', 60 - width);
    }
    w.Put(u"(");
    w.Put(s.scope);
    w.Put(u")\r\n");
}

}  // namespace

void HLINE_MAP::BuildListing(const HSCRIPT_PROGRAM& program, const HWSTRING& source, HWSTRING* listing)
{
    const HSTRING& code = program.Code();
    Mark(source.Length, code.Length, m_entries.empty() ? 1 : m_entries.back().line);

    // Eighteen characters for each code byte and 24 for each entry, whose fixed text takes 16. The
    // initializers are not counted; if the guess is short, Room grows the output.
    const uint64_t estimate = uint64_t(code.Length) * kCodeRowLength + uint64_t(m_entries.size()) * 24 +
                              uint64_t(source.Length) * 2 +
                              (program.Symbols().Count() + program.References().Count()) * 80u + 1024;
    ListingWriter w(listing, estimate);
    const std::u16string_view sourceText(reinterpret_cast<const char16_t*>(source.Buffer), source.Length);
    for (const HLINE_MAP_ENTRY& e : m_entries) {
        // A note entry's textStart and textLength refer to m_noteText, not to the source.
        const std::u16string_view text = e.isNote ? std::u16string_view(m_noteText) : sourceText;
        // The start is tested before it is subtracted, since the unsigned difference would wrap.
        // An entry out of range ends this part of the listing, but the tables below are still
        // written.
        if (e.codeStart > code.Length || e.codeLength > code.Length - e.codeStart) break;
        if (e.textStart > text.size() || e.textLength > text.size() - e.textStart) break;
        PutCodeRows(w, code.Buffer, e.codeStart, e.codeLength);
        w.Put(u"\r\n\r\nLine ");
        w.PutDecimal4(int(e.line));
        w.Put(u"\t");
        PutStretch(w, text.substr(e.textStart, e.textLength));
        w.Put(u"\r\n");
    }

    const HSYMBOL_TABLE& symbols = program.Symbols();
    const HSYMBOL_TABLE& references = program.References();
    w.Put(u"\r\n\r\n\r\n\r\nCode Space Symbols\r\n");
    for (const HSYMBOL& s : symbols.Entries()) {
        // The routine bit is tested before the label bit, so a symbol with both is listed once, as
        // a routine.
        if (s.kind & SYM_ROUTINE)
            PutSymbolLine(w, s, (s.kind & SYM_HOST) ? "HOST ROUTINE   " : "ROUTINE        ");
        else if (s.kind & SYM_LABEL)
            PutSymbolLine(w, s, "LABEL          ");
    }
    w.Put(u"\r\n\r\n\r\nData Space Symbols\r\n");
    for (const HSYMBOL& s : symbols.Entries()) {
        if (!(s.kind & (SYM_BOOL | SYM_INT | SYM_BYTE_STRING | SYM_STRING))) continue;
        const bool host = s.kind & SYM_HOST;
        // The first matching type wins. The last branch needs no test of its own, because the
        // filter above has let through nothing but these four kinds.
        const char* word = (s.kind & SYM_BOOL)          ? (host ? "HOST BOOLEAN       " : "BOOLEAN            ")
                           : (s.kind & SYM_INT)         ? (host ? "HOST INTEGER       " : "INTEGER            ")
                           : (s.kind & SYM_BYTE_STRING) ? (host ? "HOST BYTE STRING   " : "BYTE STRING        ")
                                                        : (host ? "HOST STRING        " : "STRING             ");
        PutSymbolLine(w, s, word);
    }
    w.Put(u"\r\n\r\n\r\nCode Space References\r\n");
    for (const HSYMBOL& r : references.Entries()) {
        if (r.kind & (SYM_ROUTINE | SYM_LABEL))
            PutSymbolLine(w, r, (r.kind & SYM_ROUTINE) ? "ROUTINE   " : "LABEL     ");
    }
    w.Put(u"\r\n\r\n\r\nData Space References\r\n");
    for (const HSYMBOL& r : references.Entries()) {
        if (!(r.kind & 0x3C)) continue;
        const char* word = (r.kind & SYM_BOOL)          ? "BOOLEAN       "
                           : (r.kind & SYM_INT)         ? "INTEGER       "
                           : (r.kind & SYM_BYTE_STRING) ? "BYTE STRING   "
                                                        : "STRING\t       ";
        PutSymbolLine(w, r, word);
    }
    w.Put(u"\r\n\r\n\r\nInitializer table\r\n");
    w.Put(u"    Data Space Location       Value\r\n");
    const std::vector<uint8_t>& bytes = program.InitializerBytes();
    for (const HINITIALIZER& init : program.Initializers()) {
        w.Put(u"        ");
        w.PutHex8(init.location);
        w.Put(u"              ");
        // Stops at the end of the stored bytes even if the entry claims more.
        for (uint32_t i = 0; i < init.length && init.offset + i < bytes.size(); ++i) {
            w.PutHex8(bytes[init.offset + i]);
            // Thirty spaces put the next value under the first one: 8 of indent, 8 digits and 14
            // of gap.
            w.Put(u"\r\n                              ");
        }
        w.Put(u"\r\n");
    }
    w.Put(u"\r\n\r\n\r\n");
    w.Put(u"Total size of code space: ");
    w.PutHex8(code.Length);
    w.Put(u"\r\nTotal size of data space: ");
    w.PutHex8(program.DataSize());
    w.Put(u"\r\nMain program location:    ");
    w.PutHex8(program.MainLocation());
    w.Put(u"\r\n");
    w.Finish();
}
