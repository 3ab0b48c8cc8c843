/*
 * Converts between plain grey pixels, one byte each with the top row first and no row padding, and
 * uncompressed bitmap files of 1 or 8 bits per pixel. Encoding writes headers, a grey palette and
 * then the rows from the bottom up; decoding checks the headers and palette before it expands the
 * rows back. Both directions take row and palette sizes from the same helpers, so they agree on
 * the layout. At 1 bit the grey levels are reduced by a threshold, and decoding gives back only 0
 * and 255.
 */
#include "devcomm/BitmapImage.h"

#include <cstdint>

#include "devcomm/ImageCodecs.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54

// Rows are padded to a multiple of four bytes: a width of 10 takes 12 bytes at depth 8, and 2
// rounded up to 4 at depth 1.
uint32_t RowBytes(uint32_t width, int depth)
{
    const uint32_t bytes = depth == 8 ? width : (width + 7) / 8;
    return (bytes + 3) & ~3u;
}

uint32_t PaletteBytes(int depth)
{
    return 4u << depth;  // four bytes per entry, 2^depth entries
}

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the
// machine matters.
uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Get16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

bool EncodeBitmap(HBITSTRING* out, HSTRING* pixels, int width, int height, int depth, int threshold)
{
    // The product is taken in 64 bits so that it cannot wrap and match Length by chance.
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) != pixels->Length || (depth != 8 && depth != 1))
        return false;
    if (!image_codec::SizeAllowed(width, height)) return false;
    const uint32_t rowBytes = RowBytes(uint32_t(width), depth);
    const uint32_t palette = PaletteBytes(depth);
    // For 10 x 2 pixels this is 54 + 1024 + 24 = 1102 bytes at depth 8 and 54 + 8 + 8 = 70 at
    // depth 1.
    const uint64_t fileSize = uint64_t(kHeadersSize) + palette + uint64_t(rowBytes) * height;
    if (fileSize > UINT32_MAX) return false;
    const uint32_t colours = 1u << depth;

    out->Clear();
    // The rows below are written directly into the buffer, without Append, so the room for the
    // whole file must exist by now.
    if (!out->Reallocate(uint32_t(fileSize), false) || out->MaximumSize() < fileSize) return false;
    bool ok = out->Append("BM") && out->AppendLong(uint32_t(fileSize), 4) && out->AppendShort(0, 2) &&
              out->AppendShort(0, 2) && out->AppendLong(kHeadersSize + palette, 4) &&
              out->AppendLong(kInfoHeaderSize, 4) && out->AppendLong(uint32_t(width), 4) &&
              out->AppendLong(uint32_t(height), 4) && out->AppendShort(1, 2) && out->AppendShort(uint16_t(depth), 2) &&
              out->AppendLong(0, 4) && out->AppendLong(0, 4) && out->AppendLong(0, 4) && out->AppendLong(0, 4) &&
              out->AppendLong(colours, 4) && out->AppendLong(colours, 4);
    // At depth 8 entry i is grey level i, so pixels can be stored unchanged; at depth 1 entry 0 is
    // black and entry 1 white.
    for (uint32_t i = 0; ok && i < colours; ++i) {
        const unsigned char grey = depth == 8 ? static_cast<unsigned char>(i) : (i ? 0xFF : 0);
        const unsigned char entry[4] = {grey, grey, grey, 0};
        ok = out->Append(entry, 4);
    }
    if (!ok) return false;

    unsigned char* row = out->Buffer + out->Length;
    for (int y = height - 1; y >= 0; --y, row += rowBytes) {
        const unsigned char* source = pixels->Buffer + uint64_t(y) * uint32_t(width);
        // Clears the padding, and also the pixel bytes, because the 1-bit branch only sets bits.
        for (uint32_t i = 0; i < rowBytes; ++i)
            row[i] = 0;
        if (depth == 8) {
            for (int x = 0; x < width; ++x)
                row[x] = source[x];
        } else {
            // The leftmost pixel is the highest bit. With a threshold of 128, a 128 becomes white
            // and a 127 black.
            for (int x = 0; x < width; ++x)
                if (source[x] >= threshold) row[x / 8] |= uint8_t(0x80u >> (x % 8));
        }
    }
    out->Length = uint32_t(fileSize);
    out->Buffer[out->Length] = 0;
    return true;
}

// Width, height and depth are stored before they are checked, so after a false return they may
// hold refused values.
bool DecodeBitmap(HBITSTRING* file, HSTRING* out, int* width, int* height, int* depth)
{
    const unsigned char* f = file->Buffer;
    const uint32_t length = file->Length;
    // Guarantees that all header fields read below lie inside the file.
    if (length <= kHeadersSize) return false;
    *width = int(Get32(f + 18));
    *height = int(Get32(f + 22));
    *depth = int(Get16(f + 28));
    if (*depth != 1 && *depth != 8) return false;
    // A negative height (top row first) or width is outside the form, as is an
    // image too large to hold.
    if (!image_codec::SizeAllowed(*width, *height)) return false;
    const uint32_t rowBytes = RowBytes(uint32_t(*width), *depth);
    const uint32_t palette = PaletteBytes(*depth);
    const uint64_t offset = Get32(f + 10);
    // Summed in 64 bits, so a huge offset cannot wrap round and pass the length test.
    const uint64_t end = offset + uint64_t(rowBytes) * uint32_t(*height);
    if (end > length) return false;

    const uint32_t colours = 1u << *depth;
    const uint32_t fileSize = Get32(f + 2);
    const uint32_t used = Get32(f + 46);
    const uint32_t important = Get32(f + 50);
    // The size field may equal the end of the pixels or fall 40 short of it, so an end of 70
    // accepts 70 or 30. The offset may leave a gap after the palette but not overlap it, which
    // also keeps the palette reads within the file.
    if (f[0] != 'B' || f[1] != 'M' || (fileSize != end && uint64_t(fileSize) + 40 != end) || Get16(f + 6) != 0 ||
        Get16(f + 8) != 0 || offset < kHeadersSize + palette || Get32(f + 14) != kInfoHeaderSize ||
        Get16(f + 26) != 1 || Get32(f + 30) != 0 || (used != 0 && used != colours) ||
        (important != 0 && important != colours))
        return false;
    const unsigned char* entries = f + kHeadersSize;
    // Only black first and white second is accepted, since the 1-bit loop below turns bits into 0
    // and 255 without consulting the palette.
    if (*depth == 1) {
        const unsigned char* p = entries;
        const bool blackFirst = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
        const bool whiteSecond = p[4] > 254 && p[5] > 254 && p[6] > 254 && p[7] == 0;
        if (!blackFirst || !whiteSecond) return false;
    }
    // At 8 bits a stored value is an index into the palette. Writers keep
    // grey pictures in palettes other than the ramp (the grey levels in use,
    // in order), so each entry gives its grey level; an entry in colour has
    // none, and a pixel that uses one refuses the file.
    int grey[256];
    for (uint32_t i = 0; *depth == 8 && i < colours; ++i) {
        const unsigned char* entry = entries + 4 * i;  // blue, green, red, 0
        grey[i] = entry[0] == entry[1] && entry[1] == entry[2] ? entry[0] : -1;
    }

    const uint32_t w = uint32_t(*width);
    const uint32_t h = uint32_t(*height);
    const uint32_t total = w * h;
    // Length stays 0 until the last pixel is written, so a refusal halfway leaves out empty.
    out->Length = 0;
    if (!out->Reallocate(total, false) || out->MaximumSize() < total) return false;
    unsigned char* pixel = out->Buffer;
    for (uint32_t y = 0; y < h; ++y) {
        // Stored rows run bottom up: with two rows, output row 0 comes from the second stored one.
        const unsigned char* row = f + offset + uint64_t(h - 1 - y) * rowBytes;
        if (*depth == 8) {
            for (uint32_t x = 0; x < w; ++x) {
                if (grey[row[x]] < 0) return false;
                *pixel++ = static_cast<unsigned char>(grey[row[x]]);
            }
        } else {
            for (uint32_t x = 0; x < w; ++x)
                *pixel++ = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFF : 0x00;
        }
    }
    out->Length = total;
    out->Buffer[total] = 0;
    return true;
}
