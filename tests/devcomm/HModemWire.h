// The block transfer's wire form, written out by hand for the tests: what a
// sender puts on the line and how to read back what one wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "strings/Crc16.h"

namespace hmwire {

inline const std::string ACK = "\x06";
inline const std::string NAK = "\x15";
inline const std::string ESC = "\x1B";
inline const std::string EOT = "\x04";
inline const std::string START = "C";
inline const std::string LEAD{"\x00", 1};
inline const std::string RECOVERY = "\x03";

inline unsigned Crc(const std::string& bytes)
{
    return CalculateCrc16(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline std::string CrcBytes(const std::string& bytes)
{
    unsigned crc = Crc(bytes);
    return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
}

inline std::string Le(uint32_t value, unsigned width)
{
    std::string out;
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline std::string Item(unsigned tag, uint32_t value, unsigned length = 4)
{
    return Le(tag, 2) + Le(length, 2) + Le(value, length < 4 ? length : 4) +
           std::string(length > 4 ? length - 4 : 0, '\0');
}

// 128 item bytes (items, then zeros) and their CRC.
inline std::string HeaderBlock(const std::string& items)
{
    std::string block = items.substr(0, 128);
    block.resize(128, '\0');
    return block + CrcBytes(block);
}

inline std::string StandardHeader(uint32_t padded, uint32_t length, uint32_t method, uint32_t options = 1)
{
    return HeaderBlock(Item(100, padded) + Item(101, length) + Item(200, method) + Item(300, options));
}

// One data block; data is padded with zeros to size.
inline std::string Block(unsigned number, const std::string& data, unsigned size)
{
    std::string payload = data.substr(0, size);
    payload.resize(size, '\0');
    std::string out;
    out.push_back(size == 128 ? '\x01' : '\x02');
    out.push_back(static_cast<char>(number & 0xFF));
    out.push_back(static_cast<char>(255 - (number & 0xFF)));
    return out + payload + CrcBytes(payload);
}

// The blocks a sender with 1024-byte blocks makes of data, numbered from first.
inline std::string Blocks(const std::string& data, unsigned first = 1)
{
    std::string out;
    unsigned number = first;
    for (size_t at = 0; at < data.size(); ++number) {
        size_t left = data.size() - at;
        unsigned size = left <= 128 ? 128 : 1024;
        out += Block(number, data.substr(at, size), size);
        at += size;
    }
    return out;
}

struct WrittenBlock {
    unsigned number;
    unsigned complement;
    unsigned size;
    std::string data;
    bool crcGood;
};

// A write that holds one whole block, read back; false for anything else.
inline bool ParseBlock(const std::string& write, WrittenBlock* block)
{
    if (write.size() != 133 && write.size() != 1029) return false;
    unsigned size = write.size() == 133 ? 128 : 1024;
    if (static_cast<unsigned char>(write[0]) != (size == 128 ? 0x01 : 0x02)) return false;
    block->number = static_cast<unsigned char>(write[1]);
    block->complement = static_cast<unsigned char>(write[2]);
    block->size = size;
    block->data = write.substr(3, size);
    block->crcGood = write.substr(3 + size) == CrcBytes(block->data);
    return true;
}

// Some bytes that compress well and some that do not, so tests see both.
inline std::string Sample(size_t length, uint32_t seed = 7)
{
    std::string out(length, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<char>((i / 64) % 2 ? (state >> 16) : (i % 251));
    }
    return out;
}

}  // namespace hmwire
