/*
 * Compares, searches, rewrites and parses the text that an HWSTRING keeps in Buffer, with Length
 * as its character count. The comparison overloads narrow down to a form taking a pointer and a
 * length, which hands the work to CompareCharacters, CompareWholeCharacters or the wildcard
 * functions. In FindInText and WildcardFindInText the object is the needle or pattern and the
 * argument is the text searched. The find methods write the position only when they return true,
 * so the result must be tested first. Methods that change the text check ReadOnly before touching
 * it.
 */
#include "wstrings/HWString.h"

#include "strings/Wildcard.h"

#include <cstdint>
#include <string>

namespace {

// Other blanks, such as a vertical tab or a no-break space, are not skipped and so end the white
// space before a number.
bool IsNumberWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

// Returns -1 for a character that is no hex digit, because 0 is a valid result; 'F' and 'f' both
// give 15.
int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

unsigned TextLength(const char16_t* text)
{
    return text ? static_cast<unsigned>(std::char_traits<char16_t>::length(text)) : 0;
}

// The items of a pattern that each take exactly one text character: all but '*',
// with '^' and the character it escapes counted once.
unsigned SingleCharacterItems(const char16_t* pattern, unsigned length)
{
    unsigned items = 0;
    for (unsigned p = 0; p < length; ++p) {
        if (pattern[p] == u'*') continue;
        if (pattern[p] == u'^') {
            // A '^' at the very end escapes nothing and is not counted.
            if (p + 1 == length) break;
            ++p;
        }
        ++items;
    }
    return items;
}

}  // namespace

// Comparison --------------------------------------------------------------------

int HWSTRING::Compare(unsigned position, const char16_t* other, unsigned length, bool caseSensitive) const
{
    return CompareCharacters(position, other, length, caseSensitive);
}

int HWSTRING::Compare(const char16_t* other, unsigned length, bool caseSensitive) const
{
    return Compare(0, other, length, caseSensitive);
}

// The other string is dereferenced without a check, here and in the other overloads that take an
// HWSTRING pointer, so it must not be null.
int HWSTRING::Compare(unsigned position, const HWSTRING* other, bool caseSensitive) const
{
    return Compare(position, other->Buffer, other->Length, caseSensitive);
}

int HWSTRING::CompareWhole(const char16_t* other, unsigned length, bool caseSensitive) const
{
    return CompareWholeCharacters(other, length, caseSensitive);
}

int HWSTRING::CompareWhole(const HWSTRING* other, bool caseSensitive) const
{
    return CompareWhole(other->Buffer, other->Length, caseSensitive);
}

// The length is measured up to the first zero character; text with zeros inside it needs the
// overload that takes a length. A null pointer is passed on with length 0.
int HWSTRING::CompareWhole(const char16_t* text, bool caseSensitive) const
{
    return CompareWhole(text, TextLength(text), caseSensitive);
}

// With "abc" at position 2 and "cd" as other, only one character is left for two, so the result is
// 1 without a comparison. Testing position against Length first keeps the unsigned subtraction
// from wrapping; a position at or past the end is left to Compare.
int HWSTRING::CompareAt(unsigned position, const char16_t* other, unsigned length, bool caseSensitive) const
{
    // Unlike Compare, all of other must fit: a shorter rest never counts as equal.
    if (position < Length && length > Length - position) return 1;
    return Compare(position, other, length, caseSensitive);
}

int HWSTRING::CompareAt(const HWSTRING* other, bool caseSensitive) const
{
    return CompareAt(0, other->Buffer, other->Length, caseSensitive);
}

// Search ------------------------------------------------------------------------

bool HWSTRING::FindInText(const char16_t* text, unsigned length, bool caseSensitive, int occurrence,
                          unsigned* position) const
{
    // A positive occurrence counts matches from the front, a negative one from the back, and 0
    // finds nothing. Rejecting a text shorter than this string also keeps length - Length below
    // from wrapping.
    if (Length > length || occurrence == 0) return false;
    // This string matches where it equals the text from there on; an empty string
    // therefore matches only at the end of the text, whatever the occurrence.
    auto matchesAt = [&](unsigned at) { return Compare(0, text + at, length - at, caseSensitive) == 0; };
    if (Length == 0) {
        *position = length;
        return true;
    }
    const unsigned last = length - Length;
    if (occurrence > 0) {
        int found = 0;
        for (unsigned at = 0; at <= last;) {
            if (!matchesAt(at)) {
                ++at;
                continue;
            }
            if (++found == occurrence) {
                *position = at;
                return true;
            }
            // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2. In "aaa", occurrence 1
            // gives position 0 while -1 gives 1, since each direction starts from its own end.
            at += Length;
        }
        return false;
    }
    // Downwards; a match too near the front to step back over ends the search
    // instead of wrapping.
    int found = 0;
    for (int64_t at = last; at >= 0;) {
        if (!matchesAt(static_cast<unsigned>(at))) {
            --at;
            continue;
        }
        if (--found == occurrence) {
            *position = static_cast<unsigned>(at);
            return true;
        }
        at -= Length;
    }
    return false;
}

bool HWSTRING::FindChar(char16_t c, unsigned from, int* position) const
{
    for (unsigned i = from; i < Length; ++i) {
        if (Buffer[i] == c) {
            *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Searches from the given index down to 0, both included. A start at or past the end finds nothing
// instead of being moved back to the last character.
bool HWSTRING::FindCharReverse(char16_t c, unsigned from, int* position) const
{
    if (from >= Length) return false;
    // The decrement in the condition makes the first index tested equal to from and lets index 0
    // be tested without the unsigned counter wrapping inside the loop.
    for (unsigned i = from + 1; i-- > 0;) {
        if (Buffer[i] == c) {
            *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Finds the first character that differs from c: in "aab" with 'a' from 0 the position is 2.
bool HWSTRING::FindOtherChar(char16_t c, unsigned from, int* position) const
{
    for (unsigned i = from; i < Length; ++i) {
        if (Buffer[i] != c) {
            *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool HWSTRING::FindOtherCharReverse(char16_t c, unsigned from, int* position) const
{
    if (from >= Length) return false;
    for (unsigned i = from + 1; i-- > 0;) {
        if (Buffer[i] != c) {
            *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Wildcards ---------------------------------------------------------------------

bool HWSTRING::WildcardCompare(unsigned position, const char16_t* text, unsigned length, bool caseSensitive,
                               unsigned* matchedLength) const
{
    return wildcard::Compare(Buffer, Length, position, text, length, caseSensitive, matchedLength);
}

bool HWSTRING::WildcardCompare(const char16_t* text, unsigned length, bool caseSensitive, unsigned* matchedLength) const
{
    return WildcardCompare(0, text, length, caseSensitive, matchedLength);
}

bool HWSTRING::WildcardCompareWhole(const char16_t* text, unsigned length, bool caseSensitive) const
{
    return wildcard::CompareWhole(Buffer, Length, text, length, caseSensitive);
}

bool HWSTRING::WildcardCompareWhole(const HWSTRING* text, bool caseSensitive) const
{
    return WildcardCompareWhole(text->Buffer, text->Length, caseSensitive);
}

bool HWSTRING::WildcardFindInText(const char16_t* text, unsigned length, bool caseSensitive, int occurrence,
                                  unsigned* position) const
{
    // No match can start later than length - items, so both directions are bounded by it, and the
    // check below keeps that subtraction from wrapping.
    const unsigned items = SingleCharacterItems(Buffer, Length);
    if (length < items || occurrence == 0) return false;
    // A match moves the next candidate past itself; at least by one, since the
    // empty pattern matches the empty rest of the text without a length.
    if (occurrence > 0) {
        int found = 0;
        for (unsigned at = 0; at <= length - items;) {
            unsigned matched = 0;
            if (!WildcardCompare(0, text + at, length - at, caseSensitive, &matched)) {
                ++at;
                continue;
            }
            if (++found == occurrence) {
                *position = at;
                return true;
            }
            at += matched > 0 ? matched : 1;
        }
        return false;
    }
    // Downwards: each candidate is matched only up to the previous match, so matches
    // do not overlap; the search stops at the front instead of wrapping.
    int found = 0;
    unsigned limit = length;
    for (int64_t at = length - items; at >= 0;) {
        const unsigned c = static_cast<unsigned>(at);
        unsigned matched = 0;
        if (!WildcardCompare(0, text + c, limit - c, caseSensitive, &matched)) {
            --at;
            continue;
        }
        if (--found == occurrence) {
            *position = c;
            return true;
        }
        // Lowering limit and stepping back by items together keep at least items characters
        // between the candidate and limit, so limit - c never wraps. With two items and a match at
        // 2, limit becomes 2 and the next candidate is 0.
        limit = c;
        at -= items > 0 ? items : 1;
    }
    return false;
}

// Text changes ------------------------------------------------------------------

bool HWSTRING::ReplaceAll(const char16_t* find, const char16_t* replacement)
{
    if (ReadOnly) return false;
    // Held apart: either text may lie inside this string's own buffer.
    const std::u16string what(find ? find : u"");
    const std::u16string with(replacement ? replacement : u"");
    const unsigned whatLength = static_cast<unsigned>(what.size());
    const unsigned withLength = static_cast<unsigned>(with.size());
    bool removed = true;
    // The sum is taken in 64 bits so that it cannot wrap, and Length is read afresh each round
    // because Remove and Insert change it.
    for (unsigned i = 0; removed && uint64_t(i) + whatLength <= Length;) {
        if (Compare(i, what.data(), whatLength, true) != 0) {
            ++i;
            continue;
        }
        removed = Remove(i, whatLength);
        if (!removed) break;
        const unsigned before = Length;
        Insert(with.data(), withLength, i);
        // An unchanged Length is the sign that nothing was inserted; an empty replacement leaves
        // it unchanged too and must not count as a failure.
        if (withLength > 0 && Length == before) {
            // No room for a longer replacement: put the found text back rather than
            // lose it, and report the failure.
            Insert(what.data(), whatLength, i);
            return false;
        }
        // Continues behind the inserted text, so replacing "a" with "aa" does not find its own
        // output again and run on without end.
        i += withLength;
        // An empty find matches only in an empty string, once.
        if (whatLength == 0) break;
    }
    return removed;
}

// Decodes in place: every escape is longer than the one character it yields, so out never passes
// in and no unread character is overwritten. False means either a read-only string, left as it
// was, or a malformed escape, where the text is cut just before that escape.
bool HWSTRING::BackslashUnescape()
{
    if (ReadOnly) return false;
    unsigned out = 0;
    unsigned in = 0;
    bool wellFormed = true;
    while (in < Length) {
        const char16_t c = Buffer[in];
        if (c != u'\\') {
            Buffer[out++] = c;
            ++in;
            continue;
        }
        if (in + 1 < Length && Buffer[in + 1] == u'\\') {
            Buffer[out++] = u'\\';
            in += 2;
            continue;
        }
        // \u and \U take 4 digits, \x and \X take 2, and otherwise the two characters
        // after the backslash are the digits.
        unsigned digitsAt = in + 1;
        unsigned digits = 2;
        if (in + 1 < Length) {
            const char16_t letter = Buffer[in + 1];
            if (letter == u'u' || letter == u'U') {
                digitsAt = in + 2;
                digits = 4;
            } else if (letter == u'x' || letter == u'X') {
                digitsAt = in + 2;
            }
        }
        // For "\x41" the digits give 4 * 16 + 1 = 65, the letter A; "\41" gives the same. Four
        // digits reach at most 65535, so the cast to char16_t loses nothing.
        unsigned value = 0;
        unsigned read = 0;
        for (; read < digits && digitsAt + read < Length; ++read) {
            const int digit = HexDigitValue(Buffer[digitsAt + read]);
            if (digit < 0) break;
            value = value * 16 + unsigned(digit);
        }
        // Too few digits before the end or a non-digit ends up here, so a lone backslash at the
        // end and "\n" are both malformed.
        if (read < digits) {
            wellFormed = false;
            break;
        }
        Buffer[out++] = static_cast<char16_t>(value);
        in = digitsAt + digits;
    }
    Length = out;
    Terminate();
    return wellFormed;
}

void HWSTRING::UpperCase()
{
    if (ReadOnly) return;
    for (unsigned i = 0; i < Length; ++i)
        Buffer[i] = FoldCase(Buffer[i]);
}

// Changes only A to Z; accented and other letters stay as they are.
void HWSTRING::LowerCase()
{
    if (ReadOnly) return;
    for (unsigned i = 0; i < Length; ++i)
        if (Buffer[i] >= u'A' && Buffer[i] <= u'Z') Buffer[i] = static_cast<char16_t>(Buffer[i] - u'A' + u'a');
}

// Numbers -----------------------------------------------------------------------

void HWSTRING::SkipWhiteSpace(unsigned from, int* position) const
{
    unsigned i = from;
    while (i < Length && IsNumberWhiteSpace(Buffer[i]))
        ++i;
    *position = static_cast<int>(i < Length ? i : Length);
}

// The index to is included and is cut back to the last character. A charactersUsed of 0 means no
// number was found, which tells failure from a real 0. Otherwise it counts from the start index,
// with white space and sign: " -42x" from 0 gives -42 and 4.
int HWSTRING::ConvertDecimalToNumber(int from, int to, int* charactersUsed) const
{
    *charactersUsed = 0;
    if (from < 0 || unsigned(from) >= Length) return 0;
    int64_t last = to;
    if (last > int64_t(Length) - 1) last = int64_t(Length) - 1;
    int64_t i = from;
    auto skipWhiteSpace = [&] {
        while (i <= last && IsNumberWhiteSpace(Buffer[i]))
            ++i;
    };
    skipWhiteSpace();
    if (i > last) return 0;
    bool negative = false;
    if (Buffer[i] == u'+' || Buffer[i] == u'-') {
        negative = Buffer[i] == u'-';
        ++i;
        // White space may also stand between sign and digits, so "- 5" reads as -5.
        skipWhiteSpace();
        if (i > last) return 0;
    }
    // At most 10 digits, in 32-bit arithmetic: 10-digit values past the range wrap.
    uint32_t value = 0;
    int digits = 0;
    // Leading zeros count towards the ten digits, and an eleventh digit is left unread:
    // "12345678901" gives 1234567890 with 10 characters used. "4294967296" wraps to 0, also with
    // 10 used.
    while (i <= last && digits < 10 && Buffer[i] >= u'0' && Buffer[i] <= u'9') {
        value = value * 10 + uint32_t(Buffer[i] - u'0');
        ++digits;
        ++i;
    }
    if (digits == 0) return 0;
    *charactersUsed = static_cast<int>(i - from);
    // Negating while still unsigned avoids signed overflow, so "-2147483648" comes out right.
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int HWSTRING::ConvertDecimalToNumber(int from, int* charactersUsed) const
{
    return ConvertDecimalToNumber(from, static_cast<int>(Length) - 1, charactersUsed);
}
