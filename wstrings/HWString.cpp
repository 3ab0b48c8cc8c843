#include "wstrings/HWString.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStartQuantum = 40;
constexpr uint32_t kMaximumQuantum = 64000;
// Strings made from text, data or another string take two characters more than
// they hold, so a short append right after construction does not reallocate.
constexpr uint32_t kSpareCapacity = 2;

// Owned buffers carry two characters past the capacity: room for the terminator.
char16_t* NewBuffer(uint32_t capacity)
{
    return new (std::nothrow) char16_t[size_t(capacity) + 2]();
}

char16_t* NewBufferOrThrow(uint32_t capacity)
{
    char16_t* buffer = NewBuffer(capacity);
    if (buffer == nullptr)
        throw std::bad_alloc();
    return buffer;
}

unsigned TextLength(const char16_t* text)
{
    return text ? static_cast<unsigned>(std::char_traits<char16_t>::length(text)) : 0;
}

uint32_t WithSpare(unsigned length)
{
    return length <= UINT32_MAX - kSpareCapacity ? length + kSpareCapacity : UINT32_MAX;
}

void CopyCharacters(char16_t* to, const char16_t* from, unsigned count)
{
    if (count > 0)
        std::memcpy(to, from, size_t(count) * sizeof(char16_t));
}

void MoveCharacters(char16_t* to, const char16_t* from, unsigned count)
{
    if (count > 0)
        std::memmove(to, from, size_t(count) * sizeof(char16_t));
}

}  // namespace

// Construction ------------------------------------------------------------------

HWSTRING::HWSTRING(unsigned capacity, bool autoResize)
    : GrowQuantum(kStartQuantum), GrowCheckCount(0), FirstGrowthExact(true),
      AutoResizeEnabled(autoResize), ReadOnly(false), Borrowed(false), Capacity(capacity),
      Buffer(NewBufferOrThrow(capacity)), Length(0)
{
}

HWSTRING::HWSTRING(const char16_t* text, bool autoResize, bool readOnly)
    : HWSTRING(text, autoResize, readOnly, false)
{
}

HWSTRING::HWSTRING(const char16_t* text, bool autoResize, bool readOnly, bool borrowBuffer)
    : GrowQuantum(kStartQuantum), GrowCheckCount(0), FirstGrowthExact(true),
      AutoResizeEnabled(autoResize), ReadOnly(readOnly), Borrowed(borrowBuffer && text),
      Capacity(0), Buffer(nullptr), Length(TextLength(text))
{
    if (Borrowed) {
        // A view on the caller's memory: its capacity is exactly what it holds.
        Buffer = const_cast<char16_t*>(text);
        Capacity = Length;
        return;
    }
    Capacity = WithSpare(Length);
    Buffer = NewBufferOrThrow(Capacity);
    CopyCharacters(Buffer, text, Length);
}

HWSTRING::HWSTRING(const char16_t* data, unsigned length, bool autoResize, bool readOnly)
    : GrowQuantum(kStartQuantum), GrowCheckCount(0), FirstGrowthExact(true),
      AutoResizeEnabled(autoResize), ReadOnly(readOnly), Borrowed(false),
      Capacity(WithSpare(data ? length : 0)), Buffer(NewBufferOrThrow(Capacity)),
      Length(data ? length : 0)
{
    CopyCharacters(Buffer, data, Length);
}

HWSTRING::HWSTRING(const HWSTRING* source, bool autoResize, bool readOnly)
    : HWSTRING(source->Buffer, source->Length, autoResize, readOnly)
{
}

HWSTRING::HWSTRING(const HWSTRING& source)
    : HWSTRING(source.Buffer, source.Length, source.AutoResizeEnabled, source.ReadOnly)
{
}

HWSTRING::~HWSTRING()
{
    if (!Borrowed)
        delete[] Buffer;
}

// Helpers -----------------------------------------------------------------------

void HWSTRING::Terminate()
{
    // A borrowed buffer has exactly Capacity characters of the caller's memory.
    if (!Borrowed || Length < Capacity)
        Buffer[Length] = 0;
}

bool HWSTRING::Overlaps(const char16_t* data, unsigned length) const
{
    if (data == nullptr || length == 0)
        return false;
    auto begin = reinterpret_cast<std::uintptr_t>(Buffer);
    auto end = begin + (size_t(Capacity) + 2) * sizeof(char16_t);
    auto p = reinterpret_cast<std::uintptr_t>(data);
    return p < end && p + size_t(length) * sizeof(char16_t) > begin;
}

bool HWSTRING::MakeRoom(unsigned added)
{
    if (ReadOnly)
        return false;
    if (added > UINT32_MAX - Length)
        return false;
    AutoResize(Length + added);
    return added <= Capacity - Length;
}

bool HWSTRING::ReserveExactly(unsigned size)
{
    if (ReadOnly)
        return false;
    if (size <= Capacity)
        return true;
    return Reallocate(size, false) && size <= Capacity;
}

// Capacity and growth -----------------------------------------------------------

void HWSTRING::ResetGrowthParameters()
{
    GrowQuantum = kStartQuantum;
    GrowCheckCount = 0;
    FirstGrowthExact = true;
}

bool HWSTRING::Reallocate(unsigned capacity, bool allowShrink)
{
    if (capacity == Capacity || capacity < Length)
        return true;
    if (ReadOnly)
        return false;
    if (capacity < Capacity) {
        if (!allowShrink)
            return true;
        ResetGrowthParameters();
    }
    char16_t* fresh = NewBuffer(capacity);
    if (fresh == nullptr)
        return false;
    CopyCharacters(fresh, Buffer, Length);
    if (!Borrowed)
        delete[] Buffer;
    Borrowed = false;
    Buffer = fresh;
    Capacity = capacity;
    Buffer[Length] = 0;
    return true;
}

bool HWSTRING::AutoResize(unsigned neededSize)
{
    if (ReadOnly)
        return false;
    ++GrowCheckCount;
    if (neededSize < Capacity)
        return true;
    if (!AutoResizeEnabled)
        return false;
    uint64_t newCapacity = neededSize;
    if (!FirstGrowthExact) {
        // Quick successive growths make the quantum larger, by up to 100 times.
        uint32_t quantum = static_cast<uint32_t>(uint64_t(GrowQuantum) * 100 / GrowCheckCount);
        if (quantum > GrowQuantum)
            GrowQuantum = quantum;
        if (GrowQuantum > kMaximumQuantum)
            GrowQuantum = kMaximumQuantum;
        newCapacity += GrowQuantum;
    }
    if (newCapacity > UINT32_MAX)
        newCapacity = UINT32_MAX;
    // The callers test the room themselves, so a failed reallocation is not passed on.
    Reallocate(static_cast<unsigned>(newCapacity), true);
    FirstGrowthExact = false;
    GrowCheckCount = 0;
    return true;
}

unsigned HWSTRING::MaximumSize() const
{
    return Capacity;
}

// Whole-content assignment ------------------------------------------------------

bool HWSTRING::Copy(const char16_t* data, unsigned length)
{
    if (ReadOnly)
        return false;
    if (Overlaps(data, length)) {
        // Copying (part of) itself: the growth step could free the source.
        std::u16string held(data, length);
        return Copy(held.data(), length);
    }
    Length = 0;
    if (!MakeRoom(length)) {
        Terminate();
        return false;
    }
    CopyCharacters(Buffer, data, length);
    Length = length;
    Terminate();
    return true;
}

bool HWSTRING::Copy(const HWSTRING* source)
{
    return Copy(source->Buffer, source->Length);
}

bool HWSTRING::Copy(const char16_t* text)
{
    return Copy(text, TextLength(text));
}

bool HWSTRING::CopyChar(char16_t c)
{
    return Copy(&c, 1);
}

bool HWSTRING::CopyRange(const char16_t* data, unsigned length, unsigned from, unsigned to)
{
    if (ReadOnly || !RangeIsValid(from, to, length))
        return false;
    std::u16string range;
    if (from <= to) {
        range.assign(data + from, data + to + 1);
    } else {
        range.reserve(from - to + 1);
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

bool HWSTRING::Append(const char16_t* data, unsigned length)
{
    if (ReadOnly)
        return false;
    if (Overlaps(data, length)) {
        std::u16string held(data, length);
        return Append(held.data(), length);
    }
    if (!MakeRoom(length))
        return false;
    CopyCharacters(Buffer + Length, data, length);
    Length += length;
    Terminate();
    return true;
}

bool HWSTRING::Append(const HWSTRING* source)
{
    return Append(source->Buffer, source->Length);
}

bool HWSTRING::Append(const char16_t* text)
{
    return Append(text, TextLength(text));
}

bool HWSTRING::AppendChar(char16_t c, unsigned count)
{
    if (!MakeRoom(count))
        return false;
    for (unsigned i = 0; i < count; ++i)
        Buffer[Length + i] = c;
    Length += count;
    Terminate();
    return true;
}

bool HWSTRING::AppendChar(char16_t c)
{
    return AppendChar(c, 1);
}

bool HWSTRING::PrependChar(char16_t c, unsigned count)
{
    if (ReadOnly)
        return false;
    if (count == 0)
        return true;
    if (!MakeRoom(count))
        return false;
    MoveCharacters(Buffer + count, Buffer, Length);
    for (unsigned i = 0; i < count; ++i)
        Buffer[i] = c;
    Length += count;
    Terminate();
    return true;
}

void HWSTRING::Insert(const char16_t* data, unsigned count, unsigned position)
{
    if (ReadOnly || position > Length || count == 0 || data == nullptr)
        return;
    if (Overlaps(data, count)) {
        std::u16string held(data, count);
        Insert(held.data(), count, position);
        return;
    }
    if (!MakeRoom(count))
        return;
    MoveCharacters(Buffer + position + count, Buffer + position, Length - position);
    CopyCharacters(Buffer + position, data, count);
    Length += count;
    Terminate();
}

void HWSTRING::Insert(const char16_t* text, unsigned position)
{
    Insert(text, TextLength(text), position);
}

bool HWSTRING::Remove(unsigned position, unsigned count)
{
    if (ReadOnly || position > Length || count > Length - position)
        return false;
    MoveCharacters(Buffer + position, Buffer + position + count, Length - position - count);
    Length -= count;
    Terminate();
    return true;
}

bool HWSTRING::OverwriteRange(unsigned from, unsigned to, const char16_t* data, unsigned count)
{
    if (ReadOnly)
        return false;
    const unsigned highest = from > to ? from : to;
    if (highest == UINT32_MAX)
        return false;
    if (Overlaps(data, count)) {
        std::u16string held(data, count);
        return OverwriteRange(from, to, held.data(), count);
    }
    AutoResize(highest + 1);
    if (highest >= Capacity)
        return false;
    if (highest + 1 > Length) {
        // Characters the range passes over without writing would otherwise be
        // whatever the buffer held before.
        for (unsigned i = Length; i <= highest; ++i)
            Buffer[i] = 0;
        Length = highest + 1;
    }
    const unsigned span = (from > to ? from - to : to - from) + 1;
    const unsigned n = data == nullptr ? 0 : (count < span ? count : span);
    for (unsigned i = 0; i < n; ++i)
        Buffer[to < from ? from - i : from + i] = data[i];
    Terminate();
    return true;
}

bool HWSTRING::OverwriteRange(unsigned from, unsigned to, const HWSTRING* source)
{
    return OverwriteRange(from, to, source->Buffer, source->Length);
}

// Copying out -------------------------------------------------------------------

bool HWSTRING::CopyFromPosition(unsigned position, unsigned count, char16_t* destination,
                                unsigned destinationSize) const
{
    const unsigned wanted = count < destinationSize ? count : destinationSize;
    // Only characters inside the length are read.
    if (position < Length)
        CopyCharacters(destination, Buffer + position,
                       wanted < Length - position ? wanted : Length - position);
    return position <= Length && wanted <= Length - position;
}

bool HWSTRING::CopyFromPosition(unsigned position, unsigned count, char16_t* destination) const
{
    return CopyFromPosition(position, count, destination, count);
}

unsigned HWSTRING::CopyToWideCharArray(char16_t* destination, unsigned size) const
{
    const unsigned n = Length < size ? Length : size;
    CopyCharacters(destination, Buffer, n);
    if (n < size)
        destination[n] = 0;
    return n;
}

void HWSTRING::CopyToByteArray(char* destination, unsigned size) const
{
    const unsigned n = Length < size ? Length : size;
    for (unsigned i = 0; i < n; ++i) {
        destination[2 * size_t(i)] = static_cast<char>(Buffer[i] & 0xFF);
        destination[2 * size_t(i) + 1] = static_cast<char>(Buffer[i] >> 8);
    }
    if (n < size) {
        destination[2 * size_t(n)] = 0;
        destination[2 * size_t(n) + 1] = 0;
    }
}

// Ranges ------------------------------------------------------------------------

bool HWSTRING::RangeIsValid(unsigned from, unsigned to, unsigned size)
{
    return from < size && to < size;
}

unsigned HWSTRING::RangeLength(unsigned from, unsigned to, unsigned size)
{
    if (!RangeIsValid(from, to, size))
        return 0;
    return (from > to ? from - to : to - from) + 1;
}

int HWSTRING::RangeDirection(unsigned from, unsigned to, unsigned size)
{
    if (!RangeIsValid(from, to, size))
        return 0;
    return to < from ? -1 : 1;
}

bool HWSTRING::RangeIsValid(unsigned from, unsigned to) const
{
    return RangeIsValid(from, to, Length);
}

unsigned HWSTRING::RangeLength(unsigned from, unsigned to) const
{
    return RangeLength(from, to, Length);
}

int HWSTRING::RangeDirection(unsigned from, unsigned to) const
{
    return RangeDirection(from, to, Length);
}
