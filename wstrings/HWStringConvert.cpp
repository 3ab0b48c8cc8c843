/*
 * Converts between 16-bit strings and byte strings or raw bytes, by narrowing, widening or
 * UTF-16LE pairs. Each ranged conversion checks its range, gathers the result in a temporary in
 * the range's direction, and passes it to PutCharacters or PutIntoHSTRING, which do the writing.
 * Their replace argument is what separates Copy from Append. Whole-string forms handle an empty
 * source themselves, because a range that includes both ends cannot describe zero characters.
 */
#include "wstrings/HWString.h"

#include "strings/HString.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The indexes of a valid range in its order: upwards, or downwards when to < from.
template <typename Visit>
void ForEachIndex(unsigned from, unsigned to, Visit visit)
{
    if (from <= to) {
        for (unsigned i = from; i <= to; ++i) {
            visit(i);
            // Leaves before ++i could wrap to 0: with to at UINT32_MAX the loop condition alone
            // would never turn false.
            if (i == to) break;
        }
    } else {
        for (unsigned i = from + 1; i-- > to;)
            visit(i);
    }
}

// Each character of a valid range as its low byte.
std::vector<unsigned char> LowBytes(const char16_t* characters, unsigned from, unsigned to)
{
    // Whatever lies above the low byte is lost without a sign: 0x0141 becomes 0x41.
    std::vector<unsigned char> bytes;
    ForEachIndex(from, to, [&](unsigned i) { bytes.push_back(characters[i] & 0xFF); });
    return bytes;
}

// Each character of a valid range as two bytes, low byte first.
std::vector<unsigned char> PairBytes(const char16_t* characters, unsigned from, unsigned to)
{
    // A downward range reverses the characters, not the bytes within them: "ab" from 1 to 0 gives
    // 62 00 61 00.
    std::vector<unsigned char> bytes;
    ForEachIndex(from, to, [&](unsigned i) {
        bytes.push_back(characters[i] & 0xFF);
        bytes.push_back(characters[i] >> 8);
    });
    return bytes;
}

// Each byte of a valid range as one character.
std::u16string Widened(const unsigned char* bytes, unsigned from, unsigned to)
{
    // The bytes are unsigned, so 0xE9 widens to 0x00E9 with no sign extension.
    std::u16string characters;
    ForEachIndex(from, to, [&](unsigned i) { characters.push_back(bytes[i]); });
    return characters;
}

// UTF-16LE pairs of a valid byte range; a downward range takes the pairs from its
// end backwards, each still low byte first. An odd last byte is dropped.
std::u16string PairsOf(const unsigned char* data, unsigned from, unsigned to)
{
    // Halving rounds down, which drops the odd byte: 0 to 4 is five bytes and gives two pairs, at
    // 0 and 2.
    const unsigned count = ((from > to ? from - to : to - from) + 1) / 2;
    std::u16string characters;
    characters.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
        // Going down, the low byte is the one before the current end: 5 to 0 reads pairs at 4, 2
        // and 0, and 4 to 0 reads them at 3 and 1, dropping byte 0. A one-byte range has count 0,
        // so from - 1 is not evaluated for from 0.
        const size_t low = from <= to ? size_t(from) + 2 * size_t(k) : size_t(from) - 1 - 2 * size_t(k);
        characters.push_back(static_cast<char16_t>(data[low] | (data[low + 1] << 8)));
    }
    return characters;
}

}  // namespace

// Ways in -----------------------------------------------------------------------

bool HWSTRING::PutCharacters(const char16_t* characters, unsigned count, bool replace)
{
    // Tested first, so a read-only string is not even terminated anew.
    if (ReadOnly) return false;
    // Emptying first means the room needed is count alone, and that a failed replacement leaves
    // the string empty. A failed append keeps its old length.
    if (replace) Length = 0;
    // Compared by subtraction because Length + count could wrap and pass as a small size.
    if (count > UINT32_MAX - Length || !ReserveExactly(Length + count)) {
        Terminate();
        return false;
    }
    // Empty sources pass a null pointer with count 0, which memcpy must not be given. The memory
    // copied must not overlap Buffer; the temporaries made by the callers ensure that.
    if (count > 0) std::memcpy(Buffer + Length, characters, size_t(count) * sizeof(char16_t));
    Length += count;
    Terminate();
    return true;
}

// Used when a range is refused: the contents stay, and a read-only destination is not written to.
void HWSTRING::TerminateHSTRING(HSTRING* destination)
{
    if (!destination->ReadOnly) destination->Terminate();
}

bool HWSTRING::PutIntoHSTRING(HSTRING* destination, const unsigned char* bytes, unsigned count, bool replace)
{
    HSTRING& d = *destination;
    if (d.ReadOnly) return false;
    // As in PutCharacters, a replacement that then fails leaves the destination empty.
    if (replace) d.Length = 0;
    if (count > UINT32_MAX - d.Length) {
        d.Terminate();
        return false;
    }
    const unsigned needed = d.Length + count;
    // Capacity is tested again after Reallocate, so its success alone is not taken as enough room
    // for the memcpy below.
    if (needed > d.Capacity && (!d.Reallocate(needed, false) || needed > d.Capacity)) {
        d.Terminate();
        return false;
    }
    if (count > 0) std::memcpy(d.Buffer + d.Length, bytes, count);
    // Length changes only once the bytes are in place.
    d.Length = needed;
    d.Terminate();
    return true;
}

// To HSTRING --------------------------------------------------------------------

bool HWSTRING::AppendToHSTRING(HSTRING* destination, unsigned from, unsigned to) const
{
    if (!RangeIsValid(from, to)) {
        TerminateHSTRING(destination);
        return false;
    }
    const std::vector<unsigned char> bytes = LowBytes(Buffer, from, to);
    return PutIntoHSTRING(destination, bytes.data(), unsigned(bytes.size()), false);
}

bool HWSTRING::AppendToHSTRING(HSTRING* destination) const
{
    // Length - 1 would wrap to UINT32_MAX here and be refused as a range, whereas appending
    // nothing should succeed.
    if (Length == 0) return PutIntoHSTRING(destination, nullptr, 0, false);
    return AppendToHSTRING(destination, 0, Length - 1);
}

bool HWSTRING::CopyToHSTRING(HSTRING* destination, unsigned from, unsigned to) const
{
    // A refused range leaves the old contents in place, unlike a failure to grow, which comes
    // after the destination has been emptied.
    if (!RangeIsValid(from, to)) {
        TerminateHSTRING(destination);
        return false;
    }
    const std::vector<unsigned char> bytes = LowBytes(Buffer, from, to);
    return PutIntoHSTRING(destination, bytes.data(), unsigned(bytes.size()), true);
}

bool HWSTRING::CopyToHSTRING(HSTRING* destination) const
{
    // Copying an empty string empties the destination.
    if (Length == 0) return PutIntoHSTRING(destination, nullptr, 0, true);
    return CopyToHSTRING(destination, 0, Length - 1);
}

bool HWSTRING::AppendBytesToHSTRING(HSTRING* destination, unsigned from, unsigned to) const
{
    // Two bytes a character must still count in 32 bits.
    if (!RangeIsValid(from, to) || RangeLength(from, to) > UINT32_MAX / 2) {
        TerminateHSTRING(destination);
        return false;
    }
    // Three characters become six bytes, so the destination's Length grows by twice the range.
    const std::vector<unsigned char> bytes = PairBytes(Buffer, from, to);
    return PutIntoHSTRING(destination, bytes.data(), unsigned(bytes.size()), false);
}

bool HWSTRING::AppendBytesToHSTRING(HSTRING* destination) const
{
    if (Length == 0) return PutIntoHSTRING(destination, nullptr, 0, false);
    return AppendBytesToHSTRING(destination, 0, Length - 1);
}

// From HSTRING and from bytes ---------------------------------------------------

bool HWSTRING::AppendFromHSTRING(const HSTRING* source, unsigned from, unsigned to)
{
    // The range is measured against the source's Length, not this string's.
    if (!RangeIsValid(from, to, source->Length)) {
        if (!ReadOnly) Terminate();
        return false;
    }
    const std::u16string characters = Widened(source->Buffer, from, to);
    return PutCharacters(characters.data(), unsigned(characters.size()), false);
}

bool HWSTRING::CopyFromHSTRING(const HSTRING* source, unsigned from, unsigned to)
{
    if (!RangeIsValid(from, to, source->Length)) {
        if (!ReadOnly) Terminate();
        return false;
    }
    const std::u16string characters = Widened(source->Buffer, from, to);
    return PutCharacters(characters.data(), unsigned(characters.size()), true);
}

bool HWSTRING::CopyFromHSTRING(const HSTRING* source)
{
    // An empty source empties this string and succeeds, unless it is read-only.
    if (source->Length == 0) return PutCharacters(nullptr, 0, true);
    return CopyFromHSTRING(source, 0, source->Length - 1);
}

bool HWSTRING::AppendFromBytes(const unsigned char* data, unsigned size, unsigned from, unsigned to)
{
    if (data == nullptr || !RangeIsValid(from, to, size)) {
        if (!ReadOnly) Terminate();
        return false;
    }
    // A one-byte range is valid but holds no pair, so nothing is appended and the result is still
    // true.
    const std::u16string characters = PairsOf(data, from, to);
    return PutCharacters(characters.data(), unsigned(characters.size()), false);
}

bool HWSTRING::CopyFromBytes(const unsigned char* data, unsigned size, unsigned from, unsigned to)
{
    if (data == nullptr || !RangeIsValid(from, to, size)) {
        if (!ReadOnly) Terminate();
        return false;
    }
    // Here a one-byte range replaces the contents with nothing, leaving an empty string.
    const std::u16string characters = PairsOf(data, from, to);
    return PutCharacters(characters.data(), unsigned(characters.size()), true);
}

bool HWSTRING::CopyFromBytes(const unsigned char* data, unsigned size)
{
    // Tested before the null check in the ranged form, so null data with size 0 is accepted as
    // empty.
    if (size == 0) return PutCharacters(nullptr, 0, true);
    return CopyFromBytes(data, size, 0, size - 1);
}

bool HWSTRING::CopyFromBytes(const HSTRING* source, unsigned from, unsigned to)
{
    // The source's Length and both indexes count bytes: six bytes give three characters.
    return CopyFromBytes(source->Buffer, source->Length, from, to);
}

bool HWSTRING::CopyFromBytes(const HSTRING* source) { return CopyFromBytes(source->Buffer, source->Length); }
