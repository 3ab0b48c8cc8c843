#include "strings/HString.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kDefaultCapacity = 200;

}  // namespace

// Construction ------------------------------------------------------------------

HSTRING::HSTRING(unsigned capacity, bool autoResize) : HCHARACTER_STORAGE(capacity, autoResize) {}

HSTRING::HSTRING() : HSTRING(kDefaultCapacity, true) {}

HSTRING::HSTRING(const char* text, bool autoResize, bool readOnly) : HSTRING(text, autoResize, readOnly, false) {}

HSTRING::HSTRING(const char* text, bool autoResize, bool readOnly, bool borrowBuffer)
    : HSTRING(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(text ? std::strlen(text) : 0),
              autoResize, readOnly, borrowBuffer)
{}

HSTRING::HSTRING(const unsigned char* data, unsigned length, bool autoResize, bool readOnly, bool borrowBuffer)
    : HCHARACTER_STORAGE(data, length, length, autoResize, readOnly, borrowBuffer)
{}

HSTRING::HSTRING(const HSTRING* source, bool autoResize, bool readOnly)
    : HSTRING(source->Buffer, source->Length, autoResize, readOnly, false)
{}

HSTRING::HSTRING(const HSTRING& source)
    : HSTRING(source.Buffer, source.Length, source.AutoResizeEnabled, source.ReadOnly, false)
{}

HSTRING::~HSTRING() = default;

// Whole-content assignment ------------------------------------------------------

bool HSTRING::Copy(const unsigned char* data, unsigned length) { return CopyCharacters(data, length); }

bool HSTRING::Copy(const HSTRING* source) { return Copy(source->Buffer, source->Length); }

bool HSTRING::Copy(const char* data, unsigned length)
{
    return Copy(reinterpret_cast<const unsigned char*>(data), length);
}

bool HSTRING::Copy(const char* text) { return Copy(text, static_cast<unsigned>(text ? std::strlen(text) : 0)); }

bool HSTRING::CopyChar(unsigned char c) { return Copy(&c, 1); }

bool HSTRING::CopyRange(const unsigned char* data, unsigned length, unsigned from, unsigned to)
{
    if (ReadOnly || from >= length || to >= length) return false;
    std::vector<unsigned char> range;
    if (from <= to) {
        range.assign(data + from, data + to + 1);
    } else {
        for (unsigned i = from;; --i) {
            range.push_back(data[i]);
            if (i == to) break;
        }
    }
    return Copy(range.data(), static_cast<unsigned>(range.size()));
}

bool HSTRING::CopyRange(const HSTRING* source, unsigned from, unsigned to)
{
    return CopyRange(source->Buffer, source->Length, from, to);
}

bool HSTRING::CopyFromPosition(unsigned position, unsigned count, HSTRING* destination) const
{
    if (position >= Length) return destination->Copy(Buffer, 0);
    if (count > Length - position) count = Length - position;
    return destination->Copy(Buffer + position, count);
}

// Appending and editing ---------------------------------------------------------

bool HSTRING::Append(const unsigned char* data, unsigned length) { return AppendCharacters(data, length); }

bool HSTRING::Append(const HSTRING* source) { return Append(source->Buffer, source->Length); }

bool HSTRING::Append(const char* text) { return Append(text, static_cast<unsigned>(text ? std::strlen(text) : 0)); }

bool HSTRING::Append(const char* data, unsigned length)
{
    return Append(reinterpret_cast<const unsigned char*>(data), length);
}

bool HSTRING::AppendChar(unsigned char c, unsigned count) { return AppendRepeated(c, count); }

bool HSTRING::AppendChar(unsigned char c) { return AppendChar(c, 1); }

void HSTRING::Insert(const unsigned char* data, unsigned count, unsigned position)
{
    InsertCharacters(data, count, position);
}

void HSTRING::Insert(const HSTRING* source, unsigned position) { Insert(source->Buffer, source->Length, position); }

void HSTRING::Insert(const char* data, unsigned count, unsigned position)
{
    Insert(reinterpret_cast<const unsigned char*>(data), count, position);
}

void HSTRING::Insert(const char* text, unsigned position)
{
    Insert(text, static_cast<unsigned>(text ? std::strlen(text) : 0), position);
}

bool HSTRING::RemoveThroughCharacter(unsigned char c)
{
    if (ReadOnly) return false;
    const void* found = Length > 0 ? std::memchr(Buffer, c, Length) : nullptr;
    if (found == nullptr) return false;
    return Remove(0, static_cast<unsigned>(static_cast<const unsigned char*>(found) - Buffer) + 1);
}

// Little-endian integers --------------------------------------------------------

bool HSTRING::WriteLongAt(int position, uint32_t value, unsigned width)
{
    if (position < 0 || ReadOnly) return false;
    const uint64_t end = uint64_t(unsigned(position)) + width;
    if (end > UINT32_MAX) return false;
    AutoResize(static_cast<unsigned>(end));
    if (end > Capacity) return false;
    const unsigned start = unsigned(position);
    // Bytes between the old length and the position would otherwise be whatever the
    // buffer held before.
    if (start > Length) std::memset(Buffer + Length, 0, start - Length);
    for (unsigned i = 0; i < width; ++i) {
        Buffer[start + i] = i < 4 ? static_cast<unsigned char>(value & 0xFF) : 0;
        if (i < 4) value >>= 8;
    }
    if (end > Length) {
        Length = static_cast<uint32_t>(end);
        Terminate();
    }
    return true;
}

bool HSTRING::WriteShortAt(int position, unsigned short value, unsigned width)
{
    // A short contributes at most two value bytes; the rest of the width is zero.
    return WriteLongAt(position, value, width);
}

bool HSTRING::AppendShort(unsigned short value, unsigned width)
{
    if (Length > unsigned(INT32_MAX)) return false;
    return WriteShortAt(static_cast<int>(Length), value, width);
}

bool HSTRING::AppendLong(uint32_t value, unsigned width)
{
    if (Length > unsigned(INT32_MAX)) return false;
    return WriteLongAt(static_cast<int>(Length), value, width);
}

bool HSTRING::ReadLongAt(unsigned position, unsigned width, uint32_t* value) const
{
    const unsigned used = width < 4 ? width : 4;
    uint32_t result = 0;
    for (unsigned i = 0; i < used; ++i) {
        const uint64_t index = uint64_t(position) + i;
        if (index >= Length) break;
        result |= uint32_t(Buffer[index]) << (8 * i);
    }
    *value = result;
    return uint64_t(position) + used <= Length;
}

bool HSTRING::ReadShortAt(unsigned position, unsigned width, unsigned short* value) const
{
    uint32_t wide = 0;
    const bool inside = ReadLongAt(position, width < 2 ? width : 2, &wide);
    *value = static_cast<unsigned short>(wide);
    return inside;
}

bool HSTRING::CopyFromPosition(unsigned position, unsigned count, unsigned char* destination,
                               unsigned destinationSize) const
{
    const unsigned wanted = count < destinationSize ? count : destinationSize;
    unsigned available = position < Length ? Length - position : 0;
    const unsigned copied = wanted < available ? wanted : available;
    if (copied > 0) std::memcpy(destination, Buffer + position, copied);
    return uint64_t(position) + wanted <= Length;
}

bool HSTRING::CopyFromPosition(unsigned position, unsigned count, unsigned char* destination) const
{
    return CopyFromPosition(position, count, destination, count);
}

// Comparison and search ---------------------------------------------------------

int HSTRING::Compare(unsigned position, const unsigned char* other, unsigned length, bool caseSensitive) const
{
    return CompareCharacters(position, other, length, caseSensitive);
}

int HSTRING::Compare(const unsigned char* other, unsigned length, bool caseSensitive) const
{
    return Compare(0, other, length, caseSensitive);
}

int HSTRING::Compare(unsigned position, const HSTRING* other, bool caseSensitive) const
{
    return Compare(position, other->Buffer, other->Length, caseSensitive);
}

int HSTRING::Compare(const HSTRING* other, bool caseSensitive) const
{
    return Compare(0, other->Buffer, other->Length, caseSensitive);
}

int HSTRING::CompareWhole(const unsigned char* other, unsigned length, bool caseSensitive) const
{
    return CompareWholeCharacters(other, length, caseSensitive);
}

int HSTRING::CompareWhole(const HSTRING* other, bool caseSensitive) const
{
    return CompareWhole(other->Buffer, other->Length, caseSensitive);
}

int HSTRING::CompareWhole(const char* text, bool caseSensitive) const
{
    return CompareWhole(reinterpret_cast<const unsigned char*>(text),
                        static_cast<unsigned>(text ? std::strlen(text) : 0), caseSensitive);
}

namespace {

// The occurrence walk shared by FindInText and Find. matchAt(c) tells whether the
// searched-for bytes match the text at candidate c. Candidates are signed so that
// the backward walk ends at 0 instead of wrapping.
template <typename MatchAt>
bool FindOccurrence(uint32_t patternLength, uint32_t textLength, int occurrence, unsigned* position, MatchAt matchAt)
{
    if (patternLength > textLength || occurrence == 0) return false;
    const int64_t last = int64_t(textLength) - patternLength;
    if (patternLength == 0) {
        // An empty pattern matches at most one place, for every occurrence number.
        for (int64_t c = 0; c <= last; ++c) {
            if (matchAt(uint32_t(c))) {
                *position = uint32_t(c);
                return true;
            }
        }
        return false;
    }
    int64_t wanted = occurrence > 0 ? occurrence : -int64_t(occurrence);
    if (occurrence > 0) {
        for (int64_t c = 0; c <= last;) {
            if (matchAt(uint32_t(c))) {
                if (--wanted == 0) {
                    *position = uint32_t(c);
                    return true;
                }
                c += patternLength;
            } else {
                ++c;
            }
        }
    } else {
        for (int64_t c = last; c >= 0;) {
            if (matchAt(uint32_t(c))) {
                if (--wanted == 0) {
                    *position = uint32_t(c);
                    return true;
                }
                c -= patternLength;
            } else {
                --c;
            }
        }
    }
    return false;
}

}  // namespace

bool HSTRING::FindInText(const unsigned char* text, unsigned length, bool caseSensitive, int occurrence,
                         unsigned* position) const
{
    // This string against the rest of the text from c: an empty string matches only
    // where that rest is empty, at the end.
    return FindOccurrence(Length, length, occurrence, position,
                          [&](uint32_t c) { return Compare(0, text + c, length - c, caseSensitive) == 0; });
}

bool HSTRING::Find(const unsigned char* pattern, unsigned length, bool caseSensitive, int occurrence,
                   unsigned* position) const
{
    return FindOccurrence(length, Length, occurrence, position,
                          [&](uint32_t c) { return Compare(c, pattern, length, caseSensitive) == 0; });
}

bool HSTRING::Find(const HSTRING* pattern, bool caseSensitive, int occurrence, unsigned* position) const
{
    return Find(pattern->Buffer, pattern->Length, caseSensitive, occurrence, position);
}

// Free functions ----------------------------------------------------------------

int CompareStringsIgnoringCase(const char* a, const char* b, bool compareLengths)
{
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    const size_t n = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = HSTRING::FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = HSTRING::FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (!compareLengths || lengthA == lengthB) return 0;
    return lengthA > lengthB ? 1 : -1;
}

bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }
