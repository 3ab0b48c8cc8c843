/*
 * Finds the application marker in a firmware image and answers questions from the keyword table it
 * leads to. FindBinaryMarker gives the offset after the marker, and FindFirmwareKeyword follows
 * the distance stored there to the table and walks its entries. The load flags and the product
 * kind are lookups through that walk. Nothing is kept between calls, so each lookup scans the
 * image again from its start.
 */
#include "devcomm/FirmwareImage.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "strings/HString.h"

const unsigned char ApplicationMarkerBlock[FirmwareMarkerSize] = {
    'M', 'A', 'T', 'R', 'I', 'X', 'A', 'P', 'P', 0, 0, 0, 'D', 'E', 'V', 'I', 'C', 'E', 'T', 'Y', 'P', 'E', 0, 0};
const unsigned char BootMarkerBlock[FirmwareMarkerSize] = {'M', 'A', 'T', 'R', 'I', 'X', 'B', 'O', 'O', 'T', 0, 0,
                                                           'D', 'E', 'V', 'I', 'C', 'E', 'T', 'Y', 'P', 'E', 0, 0};

namespace {

// Offsets are 64-bit so that a hostile N or L cannot wrap past a bounds check.
bool ReadWord(const unsigned char* image, int size, std::uint64_t at, std::uint32_t* value)
{
    if (at + 4 > static_cast<std::uint64_t>(size)) return false;
    *value = static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
             static_cast<std::uint32_t>(image[at + 2]) << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24;
    return true;
}

struct KindRow {
    const char* keyword;
    int kind;
    unsigned int typeMask;
    unsigned int secondMask;
};

constexpr KindRow KindTable[] = {
    {"CORDED", 1, 0x11, 0x11},   {"RFBASE", 2, 0x22, 0x66},
    {"RFSCAN", 3, 0x44, 0x44},   {"PRODCFG", 4, 0xFFFFFFFF, 0xFFFFFFFF},
    {"AFCORDED", 5, 0x11, 0x11}, {"AFRFBASE", 6, 0x22, 0x66},
    {"AFRFSCAN", 7, 0x44, 0x44},
};

}  // namespace

int FindBinaryMarker(const unsigned char* image, int size)
{
    if (image == nullptr || size <= static_cast<int>(FirmwareMarkerSize)) return -1;
    // With size 100 the last start tried is 75, so the offset returned is below size.
    for (int start = 0; start < size - static_cast<int>(FirmwareMarkerSize); ++start) {
        if (std::memcmp(image + start, ApplicationMarkerBlock, FirmwareMarkerSize) == 0)
            return start + static_cast<int>(FirmwareMarkerSize);
    }
    return -1;
}

// The distance counts from its own position. With the marker at 0 it is read at 24; a distance of
// 100 puts the table at 124, its all-ones guard at 128, the count at 132 and the first entry's
// length at 136, with the text at 140.
bool FindFirmwareKeyword(const unsigned char* image, int size, const char* keyword, unsigned int* position)
{
    if (keyword == nullptr) return false;
    const int e = FindBinaryMarker(image, size);
    if (e < 0) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(size);
    std::uint32_t distance = 0;
    if (!ReadWord(image, size, static_cast<std::uint64_t>(e), &distance)) return false;
    const std::uint64_t q = static_cast<std::uint64_t>(e) + distance;
    std::uint32_t guard = 0;
    std::uint32_t count = 0;
    if (q + 12 > end || !ReadWord(image, size, q + 4, &guard) || guard != 0xFFFFFFFFu ||
        !ReadWord(image, size, q + 8, &count) || count == 0)
        return false;

    std::uint64_t at = q + 12;
    // A huge count does no harm to the loop's end: each entry moves at by at least 4, so the
    // bounds checks stop it at the end of the image.
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        std::uint32_t length = 0;
        if (!ReadWord(image, size, at, &length)) return false;
        at += 4;
        if (at + length > end) return false;
        // The text must end inside its own entry; one that does not names no keyword.
        const void* nul = std::memchr(image + at, 0, length);
        if (nul != nullptr) {
            const std::string text(reinterpret_cast<const char*>(image + at),
                                   static_cast<const unsigned char*>(nul) - (image + at));
            if (CompareStringsIgnoringCase(keyword, text.c_str(), true) == 0) {
                if (position != nullptr) *position = static_cast<unsigned int>(at);
                return true;
            }
        }
        // Steps by the stored length, not the text's, so bytes after the NUL are skipped.
        at += length;
    }
    return false;
}

bool HasRamOnlyKeyword(const unsigned char* image, int size)
{
    return FindFirmwareKeyword(image, size, "RAMONLY", nullptr);
}

bool HasBootAckKeyword(const unsigned char* image, int size)
{
    return FindFirmwareKeyword(image, size, "BOOTACK", nullptr);
}

bool GetFirmwareKind(const unsigned char* image, int size, int* kind, unsigned int* typeMask, unsigned int* secondMask)
{
    // Tells an image without a marker, which fails, from one that merely names no kind and keeps
    // the defaults below.
    if (FindBinaryMarker(image, size) < 0) return false;
    KindRow found{nullptr, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    for (const KindRow& row : KindTable) {
        if (FindFirmwareKeyword(image, size, row.keyword, nullptr)) {
            found = row;
            break;
        }
    }
    if (kind != nullptr) *kind = found.kind;
    if (typeMask != nullptr) *typeMask = found.typeMask;
    if (secondMask != nullptr) *secondMask = found.secondMask;
    return true;
}
