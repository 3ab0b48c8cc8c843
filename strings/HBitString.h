#pragma once
// HBITSTRING: an HSTRING with a bit cursor. Fields are written and read most
// significant bit first, packed from the top bit of each byte down, so a field may
// straddle bytes. The codecs and the image coders keep their streams in one.
//
// A writer's Length is always the number of bytes it has touched: the byte index,
// plus one when the current byte already holds bits. Unwritten bits are 0.

#include <cstdint>

#include "strings/HString.h"

class HBITSTRING : public HSTRING {
public:
    // A fixed-size bit string: automatic growth off. Because the growth step refuses
    // any request that is not below the capacity, it holds at most capacity - 1 bytes.
    explicit HBITSTRING(unsigned capacity);
    HBITSTRING(unsigned capacity, bool autoResize);
    ~HBITSTRING();

    void ResetBitPointer();  // cursor to bit 0 of byte 0; contents stay
    bool Clear();            // cursor reset and contents emptied

    // Writes the low count bits of value (count 0 to 32). False, with nothing written
    // and the cursor unmoved, when the string cannot take them.
    bool AppendBits(uint32_t value, unsigned count);
    // Reads count bits (0 to 32). When fewer remain inside Length, Overrun is set,
    // the cursor stays and the result has all 32 bits set.
    uint32_t GetBits(unsigned count);  // inline below: the decoders call it per bit

    void FillToByteBoundary(bool bitValue);  // writer: completes the current byte
    void SkipToByteBoundary();               // reader: to the start of the next byte
    bool AtEnd() const;                      // the cursor has passed the last byte

    uint32_t ByteIndex;  // byte that holds the cursor
    uint32_t BitMask;    // the cursor's bit in that byte: 0x80 first, down to 0x01
    uint32_t BitsUsed;   // bits of the current byte already passed (0 to 7)
    bool Overrun;        // a read asked for more bits than there are; kept until reset

private:
    // Bytes a field of count bits ends in, counted from byte 0.
    uint64_t BytesThrough(unsigned count) const { return uint64_t(ByteIndex) + (uint64_t(BitsUsed) + count + 7) / 8; }
};

inline uint32_t HBITSTRING::GetBits(unsigned count)
{
    if (count == 1 && ByteIndex < Length) {  // the decoders' tree walks, bit by bit
        const uint32_t bit = (Buffer[ByteIndex] & BitMask) != 0;
        if (++BitsUsed == 8) {
            ++ByteIndex;
            BitsUsed = 0;
        }
        BitMask = 0x80u >> BitsUsed;
        return bit;
    }
    if (count > 32 || BytesThrough(count) > Length) {
        Overrun = true;
        return 0xFFFFFFFFu;
    }
    uint32_t result = 0;
    while (count > 0) {
        const unsigned left = 8 - BitsUsed;
        const unsigned take = left < count ? left : count;
        const uint32_t bits = (uint32_t(Buffer[ByteIndex]) >> (left - take)) & ((1u << take) - 1);
        result = (result << take) | bits;
        count -= take;
        BitsUsed += take;
        if (BitsUsed == 8) {
            ++ByteIndex;
            BitsUsed = 0;
        }
    }
    BitMask = 0x80u >> BitsUsed;
    return result;
}
