#pragma once
// The storage under HSTRING and HWSTRING, over their character type: an owned
// buffer of Capacity characters and two more for the terminator, or a borrowed
// one that is exactly the caller's memory; the read-only mode; the growth rule;
// and the overflow guards every changing member passes. Each string class keeps
// its own interface on top and gives its own first growth quantum.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

template <class CHAR, uint32_t START_QUANTUM>
class HCHARACTER_STORAGE {
public:
    HCHARACTER_STORAGE(const HCHARACTER_STORAGE&) = delete;
    HCHARACTER_STORAGE& operator=(const HCHARACTER_STORAGE&) = delete;

    // Capacity and growth -----------------------------------------------------
    void ResetGrowthParameters()
    {
        GrowQuantum = START_QUANTUM;
        GrowCheckCount = 0;
        FirstGrowthExact = true;
    }

    bool Reallocate(unsigned capacity, bool allowShrink) { return Replace(capacity, allowShrink, true); }

    // Reallocate that never shrinks and leaves the characters past Length and its
    // terminator unwritten, for a writer that fills the room itself before it
    // counts it in Length: clearing a buffer of megabytes that is then overwritten
    // costs as much as writing it.
    bool ReallocateUncleared(unsigned capacity) { return Replace(capacity, false, false); }

    bool AutoResize(unsigned neededSize)
    {
        if (ReadOnly) return false;
        ++GrowCheckCount;
        if (neededSize < Capacity) return true;
        if (!AutoResizeEnabled) return false;
        uint64_t newCapacity = neededSize;
        if (!FirstGrowthExact) {
            // Quick successive growths make the quantum larger, by up to 100 times.
            uint32_t quantum = static_cast<uint32_t>(uint64_t(GrowQuantum) * 100 / GrowCheckCount);
            if (quantum > GrowQuantum) GrowQuantum = quantum;
            if (GrowQuantum > MaximumQuantum) GrowQuantum = MaximumQuantum;
            newCapacity += GrowQuantum;
        }
        if (newCapacity > UINT32_MAX) newCapacity = UINT32_MAX;
        // The callers test the room themselves, so a failed reallocation is not passed on.
        Reallocate(static_cast<unsigned>(newCapacity), true);
        FirstGrowthExact = false;
        GrowCheckCount = 0;
        return true;
    }

    unsigned MaximumSize() const { return Capacity; }

    // a to z to A to Z; nothing else changes.
    static CHAR FoldCase(CHAR c) { return (c >= CHAR('a') && c <= CHAR('z')) ? CHAR(c - 'a' + 'A') : c; }

    // Editing -----------------------------------------------------------------
    bool Remove(unsigned position, unsigned count)
    {
        if (ReadOnly || position > Length || count > Length - position) return false;
        Shift(Buffer + position, Buffer + position + count, Length - position - count);
        Length -= count;
        Terminate();
        return true;
    }

protected:
    static constexpr uint32_t MaximumQuantum = 64000;

    HCHARACTER_STORAGE(unsigned capacity, bool autoResize)
        : GrowQuantum(START_QUANTUM), GrowCheckCount(0), FirstGrowthExact(true), AutoResizeEnabled(autoResize),
          ReadOnly(false), Borrowed(false), Capacity(capacity), Buffer(NewBufferOrThrow(capacity)), Length(0)
    {}

    // With borrow and data, the caller's length characters themselves (capacity
    // exactly that); else a buffer of capacity holding a copy of them, or nothing
    // when data is null.
    HCHARACTER_STORAGE(const CHAR* data, unsigned length, unsigned capacity, bool autoResize, bool readOnly,
                       bool borrow)
        : GrowQuantum(START_QUANTUM), GrowCheckCount(0), FirstGrowthExact(true), AutoResizeEnabled(autoResize),
          ReadOnly(readOnly), Borrowed(borrow && data != nullptr), Capacity(capacity), Buffer(nullptr),
          Length(data != nullptr ? length : 0)
    {
        if (Borrowed) {
            // A view on the caller's memory: nothing is written into it here.
            Buffer = const_cast<CHAR*>(data);
            Capacity = length;
            return;
        }
        Buffer = NewBufferOrThrow(Capacity);
        Place(Buffer, data, Length);
    }

    ~HCHARACTER_STORAGE()
    {
        if (!Borrowed) delete[] Buffer;
    }

    // Asks the growth step for added more characters; true when they fit (no wrap).
    bool MakeRoom(unsigned added)
    {
        if (ReadOnly) return false;
        if (added > UINT32_MAX - Length) return false;
        AutoResize(Length + added);
        return added <= Capacity - Length;
    }

    // Writes the terminating zero where the buffer has room for it: a borrowed
    // buffer has exactly Capacity characters of the caller's memory.
    void Terminate()
    {
        if (!Borrowed || Length < Capacity) Buffer[Length] = 0;
    }

    // True when [data, data + length) lies inside this string's own buffer.
    bool Overlaps(const CHAR* data, unsigned length) const
    {
        if (data == nullptr || length == 0) return false;
        auto begin = reinterpret_cast<std::uintptr_t>(Buffer);
        auto end = begin + (size_t(Capacity) + 2) * sizeof(CHAR);
        auto p = reinterpret_cast<std::uintptr_t>(data);
        return p < end && p + size_t(length) * sizeof(CHAR) > begin;
    }

    // Grows the capacity to at least size with Reallocate alone (no growth rule).
    bool ReserveExactly(unsigned size)
    {
        if (ReadOnly) return false;
        if (size <= Capacity) return true;
        return Reallocate(size, false) && size <= Capacity;
    }

    // The bodies of Copy, Append, AppendChar, Insert and OverwriteRange over the
    // characters themselves. Characters from this string's own buffer are held
    // apart first: the growth step could free them.
    bool CopyCharacters(const CHAR* data, unsigned length)
    {
        if (ReadOnly) return false;
        if (Overlaps(data, length)) {
            std::vector<CHAR> held(data, data + length);
            return CopyCharacters(held.data(), length);
        }
        Length = 0;
        if (!MakeRoom(length)) {
            Terminate();
            return false;
        }
        Place(Buffer, data, length);
        Length = length;
        Terminate();
        return true;
    }

    bool AppendCharacters(const CHAR* data, unsigned length)
    {
        if (ReadOnly) return false;
        if (Overlaps(data, length)) {
            std::vector<CHAR> held(data, data + length);
            return AppendCharacters(held.data(), length);
        }
        if (!MakeRoom(length)) return false;
        Place(Buffer + Length, data, length);
        Length += length;
        Terminate();
        return true;
    }

    bool AppendRepeated(CHAR c, unsigned count)
    {
        if (!MakeRoom(count)) return false;
        for (unsigned i = 0; i < count; ++i)
            Buffer[Length + i] = c;
        Length += count;
        Terminate();
        return true;
    }

    // Nothing, unchanged, when read-only, position lies past the end, there is
    // nothing to insert or it does not fit.
    void InsertCharacters(const CHAR* data, unsigned count, unsigned position)
    {
        if (ReadOnly || position > Length || count == 0 || data == nullptr) return;
        if (Overlaps(data, count)) {
            std::vector<CHAR> held(data, data + count);
            InsertCharacters(held.data(), count, position);
            return;
        }
        if (!MakeRoom(count)) return;
        Shift(Buffer + position + count, Buffer + position, Length - position);
        Place(Buffer + position, data, count);
        Length += count;
        Terminate();
    }

    bool OverwriteCharacters(unsigned from, unsigned to, const CHAR* data, unsigned count)
    {
        if (ReadOnly) return false;
        const unsigned highest = from > to ? from : to;
        if (highest == UINT32_MAX) return false;
        if (Overlaps(data, count)) {
            std::vector<CHAR> held(data, data + count);
            return OverwriteCharacters(from, to, held.data(), count);
        }
        AutoResize(highest + 1);
        if (highest >= Capacity) return false;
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

    // The comparisons, with the reversed sign of the strings' own: 1 when this
    // string, from position, sorts before the other's length characters. An
    // equal prefix is 0; with whole, the shorter one then sorts first.
    int CompareCharacters(unsigned position, const CHAR* other, unsigned length, bool caseSensitive) const
    {
        if (position == 0 && Length == 0 && length == 0) return 0;
        if (position >= Length) return 1;
        if (length == 0) return -1;
        const unsigned n = length < Length - position ? length : Length - position;
        for (unsigned i = 0; i < n; ++i) {
            CHAR mine = Buffer[position + i];
            CHAR theirs = other[i];
            if (!caseSensitive) {
                mine = FoldCase(mine);
                theirs = FoldCase(theirs);
            }
            if (mine != theirs) return theirs > mine ? 1 : -1;
        }
        return 0;
    }

    int CompareWholeCharacters(const CHAR* other, unsigned length, bool caseSensitive) const
    {
        const int prefix = CompareCharacters(0, other, length, caseSensitive);
        if (prefix != 0) return prefix;
        if (length > Length) return 1;
        return length < Length ? -1 : 0;
    }

    static void Place(CHAR* to, const CHAR* from, unsigned count)
    {
        if (count > 0) std::memcpy(to, from, size_t(count) * sizeof(CHAR));
    }

    static void Shift(CHAR* to, const CHAR* from, unsigned count)
    {
        if (count > 0) std::memmove(to, from, size_t(count) * sizeof(CHAR));
    }

    uint32_t GrowQuantum;     // extra room of an automatic growth after the first
    uint32_t GrowCheckCount;  // growth requests since the last growth
    bool FirstGrowthExact;    // the next growth gives exactly the needed size
    bool AutoResizeEnabled;   // members may grow the buffer by themselves
    bool ReadOnly;            // every changing member fails
    bool Borrowed;            // Buffer is the caller's memory, never freed here
    uint32_t Capacity;        // characters Buffer can hold

public:
    CHAR* Buffer;     // owned: Capacity + 2 characters
    uint32_t Length;  // characters, never above Capacity

private:
    bool Replace(unsigned capacity, bool allowShrink, bool cleared)
    {
        if (capacity == Capacity || capacity < Length) return true;
        if (ReadOnly) return false;
        if (capacity < Capacity) {
            if (!allowShrink) return true;
            ResetGrowthParameters();
        }
        CHAR* fresh = cleared ? NewBuffer(capacity) : NewUnclearedBuffer(capacity);
        if (fresh == nullptr) return false;
        Place(fresh, Buffer, Length);
        if (!Borrowed) delete[] Buffer;
        Borrowed = false;
        Buffer = fresh;
        Capacity = capacity;
        Buffer[Length] = 0;
        return true;
    }

    // Owned buffers carry two characters past the capacity: room for the terminator.
    static CHAR* NewBuffer(uint32_t capacity) { return new (std::nothrow) CHAR[size_t(capacity) + 2](); }
    static CHAR* NewUnclearedBuffer(uint32_t capacity)
    {
        CHAR* buffer = new (std::nothrow) CHAR[size_t(capacity) + 2];
        if (buffer != nullptr) buffer[capacity] = buffer[size_t(capacity) + 1] = 0;
        return buffer;
    }

    static CHAR* NewBufferOrThrow(uint32_t capacity)
    {
        CHAR* buffer = NewBuffer(capacity);
        if (buffer == nullptr) throw std::bad_alloc();
        return buffer;
    }
};
