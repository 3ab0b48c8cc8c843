// Binary firmware images for the download tests, laid out as a matrix
// imager's images are: lead bytes, the 24-byte marker block, the 32-bit word
// after it, then for application images N bytes counted from that word (the
// keyword table starts there) and a body of pseudo-random bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devcomm/FirmwareImage.h"

namespace fwimage {

struct Layout {
    bool boot = false;
    bool alternativeMarker = false;  // "MOCF" in place of the application marker block
    bool noMarker = false;
    std::size_t lead = 40;
    // Application: N, the distance from its word to the keyword table (at
    // least 4, its own word); boot code: the device type.
    std::uint32_t word = 8;
    std::vector<std::string> keywords{};
    std::size_t body = 3000;
    std::uint32_t seed = 7;
};

inline void PutWord(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string Build(const Layout& layout)
{
    std::string out(layout.lead, '\x5A');
    const unsigned char* marker = layout.boot ? BootMarkerBlock : ApplicationMarkerBlock;
    if (layout.alternativeMarker)
        out += std::string("MOCF") + std::string(FirmwareMarkerSize - 4, '\0');
    else if (!layout.noMarker)
        out.append(reinterpret_cast<const char*>(marker), FirmwareMarkerSize);
    else
        out += std::string(FirmwareMarkerSize, '\x11');
    PutWord(out, layout.word);
    if (!layout.boot && layout.word >= 4 && layout.word < 4096) {
        out.append(layout.word - 4, '\xEE');
        PutWord(out, 0x12345678);
        PutWord(out, 0xFFFFFFFF);
        PutWord(out, static_cast<std::uint32_t>(layout.keywords.size()));
        for (const std::string& keyword : layout.keywords) {
            PutWord(out, static_cast<std::uint32_t>(keyword.size() + 1));
            out += keyword;
            out.push_back('\0');
        }
    }
    std::uint32_t state = layout.seed;
    for (std::size_t i = 0; i < layout.body; ++i) {
        state = state * 1664525u + 1013904223u;
        out.push_back(static_cast<char>(((i / 7) + (state >> 28)) & 0xFF));
    }
    return out;
}

inline const unsigned char* Data(const std::string& image)
{
    return reinterpret_cast<const unsigned char*>(image.data());
}

inline int Size(const std::string& image) { return static_cast<int>(image.size()); }

}  // namespace fwimage
