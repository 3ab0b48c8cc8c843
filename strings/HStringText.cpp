// HSTRING's text members: printable forms of device traffic, backslash escapes,
// trimming, number reading and character ranges.

#include "strings/HString.h"

#include <cstdint>
#include <cstring>

namespace {

// Three characters each, two-letter names with a leading blank, so every bracketed
// name is five characters wide.
constexpr char kControlNames[32][4] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF",
                                       " VT", " FF", " CR", " SO", " SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US"};

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

// Trimming removes NUL but not FF; the number readers skip FF but not NUL.
bool IsTrimmed(unsigned char c) { return c == ' ' || c == '\t' || c == 0 || c == CR || c == LF; }

bool IsNumberSpace(unsigned char c) { return c == ' ' || c == '\t' || c == LF || c == 0x0C || c == CR; }

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool HSTRING::ReplaceByteAt(unsigned position, const unsigned char* text, unsigned count)
{
    if (ReadOnly || position >= Length || count == 0) return false;
    if (!MakeRoom(count - 1)) return false;
    std::memmove(Buffer + position + count, Buffer + position + 1, Length - position - 1);
    std::memcpy(Buffer + position, text, count);
    Length += count - 1;
    Terminate();
    return true;
}

// Escapes at one position -------------------------------------------------------

bool HSTRING::BracketHexAt(unsigned* position)
{
    if (ReadOnly || *position >= Length) return false;
    const unsigned char b = Buffer[*position];
    const unsigned char text[6] = {
        '[', '0', 'x', static_cast<unsigned char>(kHexDigits[b >> 4]), static_cast<unsigned char>(kHexDigits[b & 0x0F]),
        ']'};
    if (!ReplaceByteAt(*position, text, sizeof text)) return false;
    *position += sizeof text;
    return true;
}

bool HSTRING::BracketControlNameAt(unsigned* position)
{
    if (ReadOnly || *position >= Length || Buffer[*position] >= 32) return false;
    const char* name = kControlNames[Buffer[*position]];
    const unsigned char text[5] = {'[', static_cast<unsigned char>(name[0]), static_cast<unsigned char>(name[1]),
                                   static_cast<unsigned char>(name[2]), ']'};
    if (!ReplaceByteAt(*position, text, sizeof text)) return false;
    *position += sizeof text;
    return true;
}

bool HSTRING::BackslashHexAt(unsigned* position)
{
    if (ReadOnly || *position >= Length) return false;
    const unsigned char b = Buffer[*position];
    const unsigned char text[3] = {'\\', static_cast<unsigned char>(kHexDigits[b >> 4]),
                                   static_cast<unsigned char>(kHexDigits[b & 0x0F])};
    if (!ReplaceByteAt(*position, text, sizeof text)) return false;
    *position += sizeof text;
    return true;
}

// Whole-string operations -------------------------------------------------------

bool HSTRING::MakePrintable(bool controls, bool controlsAsHex, bool backslashStyle, bool printables, bool highBytes,
                            bool breakAfterLineEnds)
{
    if (ReadOnly) return false;
    static const unsigned char kBackslashes[2] = {'\\', '\\'};
    static const unsigned char kLineBreak[2] = {CR, LF};
    auto escapeAsHex = [&](unsigned* at) { return backslashStyle ? BackslashHexAt(at) : BracketHexAt(at); };

    // Line-end pairs are judged on the input bytes, not on what the escapes wrote.
    int previousByte = -1;
    bool previousClosedPair = false;
    unsigned i = 0;
    while (i < Length) {
        const unsigned char b = Buffer[i];
        bool closesPair = false;
        bool ok = true;
        if (b == '\\' && backslashStyle && !printables) {
            ok = ReplaceByteAt(i, kBackslashes, 2);
            i += 2;
        } else if (b < 0x20 && controls) {
            closesPair = !previousClosedPair && ((b == CR && previousByte == LF) || (b == LF && previousByte == CR));
            ok = controlsAsHex ? escapeAsHex(&i) : BracketControlNameAt(&i);
            if (ok && closesPair && breakAfterLineEnds) {
                const uint32_t before = Length;
                Insert(kLineBreak, 2, i);
                ok = Length == before + 2;
                i += 2;
            }
        } else if ((b == 0x7F && controls) || (b >= 0x80 && highBytes) || (b >= 0x20 && b <= 0x7E && printables)) {
            ok = escapeAsHex(&i);
        } else {
            ++i;
        }
        if (!ok) return false;
        previousByte = b;
        previousClosedPair = closesPair;
    }
    return true;
}

bool HSTRING::BackslashEscape()
{
    if (ReadOnly) return false;
    static const unsigned char kBackslashes[2] = {'\\', '\\'};
    unsigned i = 0;
    while (i < Length) {
        const unsigned char b = Buffer[i];
        if (b == '\\') {
            if (!ReplaceByteAt(i, kBackslashes, 2)) return false;
            i += 2;
        } else if (b < 0x20 || b > 0x7E) {
            if (!BackslashHexAt(&i)) return false;
        } else {
            ++i;
        }
    }
    return true;
}

bool HSTRING::BackslashUnescape()
{
    if (ReadOnly) return false;
    // The output never outruns the input, so the rewrite is done in place.
    unsigned out = 0;
    unsigned in = 0;
    while (in < Length) {
        const unsigned char b = Buffer[in];
        if (b != '\\') {
            Buffer[out++] = b;
            ++in;
            continue;
        }
        if (in + 1 < Length && Buffer[in + 1] == '\\') {
            Buffer[out++] = '\\';
            in += 2;
            continue;
        }
        unsigned digits = in + 1;
        if (digits < Length && (Buffer[digits] == 'x' || Buffer[digits] == 'X')) ++digits;
        const int high = digits < Length ? HexValue(Buffer[digits]) : -1;
        const int low = digits + 1 < Length ? HexValue(Buffer[digits + 1]) : -1;
        if (high < 0 || low < 0) {
            Length = out;
            Terminate();
            return false;
        }
        Buffer[out++] = static_cast<unsigned char>(high * 16 + low);
        in = digits + 2;
    }
    Length = out;
    Terminate();
    return true;
}

bool HSTRING::TrimLeft()
{
    if (ReadOnly) return false;
    unsigned count = 0;
    while (count < Length && IsTrimmed(Buffer[count]))
        ++count;
    return count > 0 && Remove(0, count);
}

bool HSTRING::TrimRight()
{
    if (ReadOnly) return false;
    const uint32_t before = Length;
    while (Length > 0 && IsTrimmed(Buffer[Length - 1]))
        --Length;
    if (Length == before) return false;
    Terminate();
    return true;
}

bool HSTRING::ConvertUnicodeToAscii()
{
    if (ReadOnly) return false;
    const uint32_t characters = Length / 2;
    for (uint32_t i = 0; i < characters; ++i)
        Buffer[i] = Buffer[2 * i];
    Length = characters;
    Terminate();
    return true;
}

bool HSTRING::AllCharactersInRanges(int low1, int high1, int low2, int high2, int low3, int high3, int low4, int high4,
                                    int low5, int high5, int low6, int high6, int low7, int high7, int low8, int high8,
                                    int low9, int high9, int low10, int high10, int low11, int high11, int low12,
                                    int high12, int low13, int high13, int low14, int high14, int low15,
                                    int high15) const
{
    const int pairs[15][2] = {{low1, high1},   {low2, high2},   {low3, high3},   {low4, high4},   {low5, high5},
                              {low6, high6},   {low7, high7},   {low8, high8},   {low9, high9},   {low10, high10},
                              {low11, high11}, {low12, high12}, {low13, high13}, {low14, high14}, {low15, high15}};
    unsigned inUse = 0;
    while (inUse < 15 && pairs[inUse][0] >= 0)
        ++inUse;
    for (uint32_t i = 0; i < Length; ++i) {
        const int b = Buffer[i];
        bool inside = false;
        for (unsigned r = 0; r < inUse && !inside; ++r) {
            const int low = pairs[r][0] < pairs[r][1] ? pairs[r][0] : pairs[r][1];
            const int high = pairs[r][0] < pairs[r][1] ? pairs[r][1] : pairs[r][0];
            inside = b >= low && b <= high;
        }
        if (!inside) return false;
    }
    return true;
}

// Number reading ----------------------------------------------------------------

void HSTRING::SkipWhiteSpace(unsigned from, unsigned* position) const
{
    unsigned i = from;
    while (i < Length && IsNumberSpace(Buffer[i]))
        ++i;
    *position = i < Length ? i : Length;
}

namespace {

// The shared walk of the decimal and hex readers. Values build in unsigned 32-bit
// arithmetic, so a run of maximal length wraps instead of overflowing.
int ReadNumber(const unsigned char* buffer, uint32_t length, int from, int to, bool withSign, unsigned base,
               unsigned maximumDigits, int* charactersUsed)
{
    *charactersUsed = 0;
    if (from < 0 || uint32_t(from) >= length) return 0;
    int64_t last = to;
    if (last > int64_t(length) - 1) last = int64_t(length) - 1;
    int64_t i = from;
    while (i <= last && IsNumberSpace(buffer[i]))
        ++i;
    if (i > last) return 0;
    bool negative = false;
    if (withSign && (buffer[i] == '+' || buffer[i] == '-')) {
        negative = buffer[i] == '-';
        ++i;
        while (i <= last && IsNumberSpace(buffer[i]))
            ++i;
        if (i > last) return 0;
    }
    uint32_t value = 0;
    unsigned digits = 0;
    while (i <= last && digits < maximumDigits) {
        const int digit = HexValue(buffer[i]);
        if (digit < 0 || unsigned(digit) >= base) break;
        value = value * base + unsigned(digit);
        ++digits;
        ++i;
    }
    if (digits == 0) return 0;
    *charactersUsed = static_cast<int>(i - from);
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

// The digits from *i, without a limit, and one comma right after them.
uint32_t ReadDigitsAndComma(const unsigned char* buffer, uint32_t length, unsigned* i)
{
    uint32_t number = 0;
    while (*i < length && IsDecimalDigit(buffer[*i]))
        number = number * 10 + unsigned(buffer[(*i)++] - '0');
    if (*i < length && buffer[*i] == ',') ++*i;
    return number;
}

int LastIndex(uint32_t length) { return length > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int>(length) - 1; }

}  // namespace

int HSTRING::ConvertDecimalToNumber(int from, int to, int* charactersUsed) const
{
    return ReadNumber(Buffer, Length, from, to, true, 10, 10, charactersUsed);
}

int HSTRING::ConvertDecimalToNumber(int from, int* charactersUsed) const
{
    return ConvertDecimalToNumber(from, LastIndex(Length), charactersUsed);
}

int HSTRING::ConvertHexToNumber(int from, int to, int* charactersUsed) const
{
    return ReadNumber(Buffer, Length, from, to, false, 16, 8, charactersUsed);
}

int HSTRING::ConvertHexToNumber(int from, int* charactersUsed) const
{
    return ConvertHexToNumber(from, LastIndex(Length), charactersUsed);
}

bool HSTRING::ExtractSignedNumber(int* value)
{
    if (ReadOnly) return false;
    TrimLeft();
    if (Length == 0) return false;
    unsigned i = 0;
    bool negative = false;
    if (Buffer[0] == '-' || Buffer[0] == '+') {
        negative = Buffer[0] == '-';
        i = 1;
        if (i < Length && !IsDecimalDigit(Buffer[i])) return false;
    } else if (!IsDecimalDigit(Buffer[0])) {
        return false;
    }
    const uint32_t number = ReadDigitsAndComma(Buffer, Length, &i);
    Remove(0, i);
    *value = static_cast<int>(negative ? 0u - number : number);
    return true;
}

bool HSTRING::ExtractUnsignedNumber(unsigned* value)
{
    if (ReadOnly) return false;
    TrimLeft();
    if (Length == 0 || !IsDecimalDigit(Buffer[0])) return false;
    unsigned i = 0;
    *value = ReadDigitsAndComma(Buffer, Length, &i);
    Remove(0, i);
    return true;
}
