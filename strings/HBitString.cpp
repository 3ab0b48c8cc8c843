#include "strings/HBitString.h"

#include <algorithm>

HBITSTRING::HBITSTRING(unsigned capacity) : HBITSTRING(capacity, false) {}

HBITSTRING::HBITSTRING(unsigned capacity, bool autoResize) : HSTRING(capacity, autoResize)
{
    ResetBitPointer();
    Buffer[0] = 0;
}

HBITSTRING::~HBITSTRING() = default;

void HBITSTRING::ResetBitPointer()
{
    ByteIndex = 0;
    BitMask = 0x80;
    BitsUsed = 0;
    Overrun = false;
}

bool HBITSTRING::Clear()
{
    ResetBitPointer();
    return Copy("");
}

bool HBITSTRING::AppendBits(uint32_t value, unsigned count)
{
    if (count > 32) return false;
    // The room test comes first, so that a refused write touches no byte (a
    // read-only string's growth step refuses every request).
    const uint64_t needed = BytesThrough(count);
    if (needed > UINT32_MAX || !AutoResize(unsigned(needed)) || MaximumSize() < needed) return false;

    if (count > 0 && BitsUsed == 0) Buffer[ByteIndex] = 0;
    while (count > 0) {
        const unsigned room = 8 - BitsUsed;
        const unsigned take = std::min(room, count);
        const uint32_t bits = (value >> (count - take)) & ((1u << take) - 1);
        Buffer[ByteIndex] |= uint8_t(bits << (room - take));
        count -= take;
        BitsUsed += take;
        if (BitsUsed == 8) {
            ++ByteIndex;
            Buffer[ByteIndex] = 0;  // an owned buffer has two bytes past the capacity
            BitsUsed = 0;
        }
    }
    BitMask = 0x80u >> BitsUsed;
    Length = ByteIndex + (BitsUsed != 0 ? 1 : 0);
    Buffer[Length] = 0;
    return true;
}

void HBITSTRING::FillToByteBoundary(bool bitValue)
{
    if (ReadOnly) return;
    if (BitsUsed != 0) {
        const uint8_t rest = uint8_t((1u << (8 - BitsUsed)) - 1);
        if (bitValue)
            Buffer[ByteIndex] |= rest;
        else
            Buffer[ByteIndex] &= uint8_t(~rest);
        ++ByteIndex;
        Buffer[ByteIndex] = 0;
        BitMask = 0x80;
        BitsUsed = 0;
    }
    Length = ByteIndex;
}

void HBITSTRING::SkipToByteBoundary()
{
    if (BitsUsed != 0) {
        ++ByteIndex;
        BitMask = 0x80;
        BitsUsed = 0;
    }
}

bool HBITSTRING::AtEnd() const { return ByteIndex >= Length; }
