// What a binary matrix-imager firmware image says about itself: the marker block
// that tells application images from boot code, and the keyword table of
// application images (how to load the image, which product kind it is for).
// Read-only over the image bytes; nothing here reads outside [image, image + size).
#pragma once

#include <cstddef>

// The 24-byte marker blocks: name, NULs, "DEVICETYPE", two NULs.
inline constexpr std::size_t FirmwareMarkerSize = 24;
extern const unsigned char ApplicationMarkerBlock[FirmwareMarkerSize];
extern const unsigned char BootMarkerBlock[FirmwareMarkerSize];

// Offset just after the first application marker block, or -1. A block that
// begins exactly 24 bytes before the end is not looked at.
int FindBinaryMarker(const unsigned char* image, int size);

// True when the application image's keyword table holds keyword (letters folded,
// lengths compared); position is then the offset of its text. A table or entry
// that would reach past the end of the image holds no keyword.
bool FindFirmwareKeyword(const unsigned char* image, int size, const char* keyword, unsigned int* position);

bool HasRamOnlyKeyword(const unsigned char* image, int size);
bool HasBootAckKeyword(const unsigned char* image, int size);

// False, outputs untouched, without an application marker block. Otherwise the
// first kind keyword of the table order, or kind 0 with masks matching every device.
bool GetFirmwareKind(const unsigned char* image, int size, int* kind, unsigned int* typeMask, unsigned int* secondMask);
