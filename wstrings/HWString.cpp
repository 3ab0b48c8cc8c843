/*
 * Implements construction, assignment, editing, copying out and range arithmetic for the 16-bit
 * string, mostly as thin layers over HCHARACTER_STORAGE. The overloads reduce a string object or
 * zero-terminated text to a pointer and a length, then make one call that does the storage work.
 * Ranges include both end indexes and run backwards when the second is smaller. A pointer to a
 * source string is dereferenced unchecked, so it must not be null.
 */
#include "wstrings/HWString.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Strings made from text, data or another string take two characters more than
// they hold, so a short append right after construction does not reallocate.
constexpr uint32_t kSpareCapacity = 2;

// Null counts as length 0 instead of being read. Counting stops at the first 0, so data with
// embedded zeros needs an overload that takes a length.
unsigned TextLength(const char16_t* text)
{
    return text ? static_cast<unsigned>(std::char_traits<char16_t>::length(text)) : 0;
}

// Clamps instead of wrapping: 10 gives 12, but UINT32_MAX - 1 gives UINT32_MAX, where a plain sum
// would wrap to 1 and ask for a tiny buffer.
uint32_t WithSpare(unsigned length)
{
    return length <= UINT32_MAX - kSpareCapacity ? length + kSpareCapacity : UINT32_MAX;
}

}  // namespace

// Construction ------------------------------------------------------------------

HWSTRING::HWSTRING(unsigned capacity, bool autoResize) : HCHARACTER_STORAGE(capacity, autoResize) {}

HWSTRING::HWSTRING(const char16_t* text, bool autoResize, bool readOnly) : HWSTRING(text, autoResize, readOnly, false)
{}

HWSTRING::HWSTRING(const char16_t* text, bool autoResize, bool readOnly, bool borrowBuffer)
    : HCHARACTER_STORAGE(text, TextLength(text), WithSpare(TextLength(text)), autoResize, readOnly, borrowBuffer)
{}

// With null data only the spare capacity is asked for, whatever length says.
HWSTRING::HWSTRING(const char16_t* data, unsigned length, bool autoResize, bool readOnly)
    : HCHARACTER_STORAGE(data, length, WithSpare(data ? length : 0), autoResize, readOnly, false)
{}

HWSTRING::HWSTRING(const HWSTRING* source, bool autoResize, bool readOnly)
    : HWSTRING(source->Buffer, source->Length, autoResize, readOnly)
{}

// The copy takes over the source's growth and read-only flags, but not borrowing: the constructor
// it forwards to passes false for that.
HWSTRING::HWSTRING(const HWSTRING& source)
    : HWSTRING(source.Buffer, source.Length, source.AutoResizeEnabled, source.ReadOnly)
{}

HWSTRING::~HWSTRING() = default;

// Whole-content assignment ------------------------------------------------------

bool HWSTRING::Copy(const char16_t* data, unsigned length) { return CopyCharacters(data, length); }

bool HWSTRING::Copy(const HWSTRING* source) { return Copy(source->Buffer, source->Length); }

bool HWSTRING::Copy(const char16_t* text) { return Copy(text, TextLength(text)); }

bool HWSTRING::CopyChar(char16_t c) { return Copy(&c, 1); }

bool HWSTRING::CopyRange(const char16_t* data, unsigned length, unsigned from, unsigned to)
{
    // Checked before Copy runs, since Copy empties the string first and a refused range must leave
    // it unchanged.
    if (ReadOnly || !RangeIsValid(from, to, length)) return false;
    // The range is gathered in a temporary because data may point into this string's own Buffer,
    // which Copy overwrites. From 3 to 1 of "abcde" gives "dcb".
    std::u16string range;
    if (from <= to) {
        range.assign(data + from, data + to + 1);
    } else {
        range.reserve(from - to + 1);
        // Testing before decrementing lets the unsigned index reach 0 and stop: from 2 to 0 visits
        // 2, 1, 0.
        for (unsigned i = from + 1; i-- > to;)
            range.push_back(data[i]);
    }
    return Copy(range.data(), static_cast<unsigned>(range.size()));
}

bool HWSTRING::CopyRange(const HWSTRING* source, unsigned from, unsigned to)
{
    return CopyRange(source->Buffer, source->Length, from, to);
}

// Appending and editing ---------------------------------------------------------

bool HWSTRING::Append(const char16_t* data, unsigned length) { return AppendCharacters(data, length); }

bool HWSTRING::Append(const HWSTRING* source) { return Append(source->Buffer, source->Length); }

bool HWSTRING::Append(const char16_t* text) { return Append(text, TextLength(text)); }

bool HWSTRING::AppendChar(char16_t c, unsigned count) { return AppendRepeated(c, count); }

bool HWSTRING::AppendChar(char16_t c) { return AppendChar(c, 1); }

bool HWSTRING::PrependChar(char16_t c, unsigned count)
{
    if (ReadOnly) return false;
    if (count == 0) return true;
    if (!MakeRoom(count)) return false;
    // The old characters move up before the front is filled, or the fill would overwrite them.
    // Prepending two to "abc" moves it to index 2 and makes Length 5. Buffer is read only after
    // MakeRoom, since growing can move it.
    Shift(Buffer + count, Buffer, Length);
    for (unsigned i = 0; i < count; ++i)
        Buffer[i] = c;
    Length += count;
    Terminate();
    return true;
}

void HWSTRING::Insert(const char16_t* data, unsigned count, unsigned position)
{
    InsertCharacters(data, count, position);
}

void HWSTRING::Insert(const char16_t* text, unsigned position) { Insert(text, TextLength(text), position); }

bool HWSTRING::OverwriteRange(unsigned from, unsigned to, const char16_t* data, unsigned count)
{
    return OverwriteCharacters(from, to, data, count);
}

bool HWSTRING::OverwriteRange(unsigned from, unsigned to, const HWSTRING* source)
{
    return OverwriteRange(from, to, source->Buffer, source->Length);
}

// Copying out -------------------------------------------------------------------

bool HWSTRING::CopyFromPosition(unsigned position, unsigned count, char16_t* destination,
                                unsigned destinationSize) const
{
    // A destination smaller than count is not a failure, but running past the end of the string
    // is. With Length 5, position 3 and count 4, a destination of 10 receives two characters and
    // the result is false; a destination of 2 receives the same two and the result is true. No
    // terminator is written.
    const unsigned wanted = count < destinationSize ? count : destinationSize;
    // Only characters inside the length are read.
    if (position < Length)
        Place(destination, Buffer + position, wanted < Length - position ? wanted : Length - position);
    return position <= Length && wanted <= Length - position;
}

bool HWSTRING::CopyFromPosition(unsigned position, unsigned count, char16_t* destination) const
{
    return CopyFromPosition(position, count, destination, count);
}

unsigned HWSTRING::CopyToWideCharArray(char16_t* destination, unsigned size) const
{
    const unsigned n = Length < size ? Length : size;
    Place(destination, Buffer, n);
    // A string that fills the destination gets no terminator: Length 5 into size 5 returns 5 with
    // no 0 after it.
    if (n < size) destination[n] = 0;
    return n;
}

void HWSTRING::CopyToByteArray(char* destination, unsigned size) const
{
    const unsigned n = Length < size ? Length : size;
    for (unsigned i = 0; i < n; ++i) {
        // The index is widened before doubling so that it cannot wrap in 32 bits. Splitting by
        // value fixes the byte order on any machine: 0x20AC is stored as AC 20.
        destination[2 * size_t(i)] = static_cast<char>(Buffer[i] & 0xFF);
        destination[2 * size_t(i) + 1] = static_cast<char>(Buffer[i] >> 8);
    }
    if (n < size) {
        destination[2 * size_t(n)] = 0;
        destination[2 * size_t(n) + 1] = 0;
    }
}

// Ranges ------------------------------------------------------------------------

bool HWSTRING::RangeIsValid(unsigned from, unsigned to, unsigned size) { return from < size && to < size; }

unsigned HWSTRING::RangeLength(unsigned from, unsigned to, unsigned size)
{
    if (!RangeIsValid(from, to, size)) return 0;
    // Subtracting the smaller index keeps the unsigned result from wrapping: 2 to 5 and 5 to 2
    // both give 4. A valid range is at least 1 long, so 0 can only mean an invalid one.
    return (from > to ? from - to : to - from) + 1;
}

int HWSTRING::RangeDirection(unsigned from, unsigned to, unsigned size)
{
    if (!RangeIsValid(from, to, size)) return 0;
    // A range of one character counts as upwards.
    return to < from ? -1 : 1;
}

// An empty string has no valid range, not even 0 to 0.
bool HWSTRING::RangeIsValid(unsigned from, unsigned to) const { return RangeIsValid(from, to, Length); }

unsigned HWSTRING::RangeLength(unsigned from, unsigned to) const { return RangeLength(from, to, Length); }

int HWSTRING::RangeDirection(unsigned from, unsigned to) const { return RangeDirection(from, to, Length); }
