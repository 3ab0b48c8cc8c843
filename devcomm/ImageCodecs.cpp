/*
 * Converts between wire bytes and one-byte-per-pixel images. DecodeWireImage sorts input by its
 * leading mark: headerless data go straight to DecodeCoded, marked data are decoded as coded,
 * packed or plain bytes according to the header. DecodeCoded reserves the output before it picks
 * the nibble-delta or run-length decoder, and both of those write into the buffer without growing
 * it. EncodeCoded produces the two coded forms. A decoder that returns false may leave a partial
 * image, with Length giving the pixels made.
 */
#include "devcomm/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devcomm/ImageWireHeader.h"
#include "devcomm/WireConstants.h"

namespace image_codec {

bool SizeAllowed(int64_t width, int64_t height)
{
    // The sides are bounded before they are multiplied: each is at most 2^26, so the product stays
    // within 2^52 and cannot wrap in 64 bits.
    return width >= 1 && height >= 1 && width <= int64_t(MaximumPixels) && height <= int64_t(MaximumPixels) &&
           uint64_t(width) * uint64_t(height) <= MaximumPixels;
}

bool UnpackBits(const unsigned char* data, uint32_t length, uint32_t start, int width, int height, unsigned char one,
                unsigned char zero, int missing, HSTRING* out)
{
    if (!SizeAllowed(width, height)) return false;
    // Rounds up to whole bytes: a width of 10 takes 2 bytes, and the last 6 bits of each row are
    // skipped.
    const uint32_t rowBytes = (uint32_t(width) + 7) / 8;
    const uint32_t total = uint32_t(width) * uint32_t(height);
    out->Length = 0;
    if (!out->Reallocate(total, false) || out->MaximumSize() < total) return false;
    unsigned char* pixel = out->Buffer;
    for (uint32_t y = 0; y < uint32_t(height); ++y) {
        const uint64_t rowStart = uint64_t(start) + uint64_t(y) * rowBytes;
        for (uint32_t x = 0; x < uint32_t(width); ++x) {
            const uint64_t at = rowStart + x / 8;
            int bit;
            if (at < length) {
                bit = (data[at] >> (7 - x % 8)) & 1;
            } else if (missing < 0) {
                // Keeps the pixels made so far, possibly ending in the middle of a row, and
                // reports failure.
                out->Length = uint32_t(pixel - out->Buffer);
                out->Buffer[out->Length] = 0;
                return false;
            } else {
                bit = missing;
            }
            *pixel++ = bit ? one : zero;
        }
    }
    out->Length = total;
    out->Buffer[total] = 0;
    return true;
}

bool PackBits(const HSTRING* pixels, int width, int height, int threshold, bool oneAtOrAbove, HSTRING* out)
{
    if (!SizeAllowed(width, height) || uint64_t(width) * uint64_t(height) != pixels->Length) return false;
    const uint32_t rowBytes = (uint32_t(width) + 7) / 8;
    const uint32_t total = rowBytes * uint32_t(height);
    out->Length = 0;
    if (!out->Reallocate(total, false) || out->MaximumSize() < total) return false;
    const unsigned char* pixel = pixels->Buffer;
    unsigned char* row = out->Buffer;
    for (int y = 0; y < height; ++y, row += rowBytes) {
        for (uint32_t i = 0; i < rowBytes; ++i)
            row[i] = 0;
        // At width 10, pixel 9 sets bit 0x40 of the row's second byte. The row was zeroed first
        // because bits are only ever ORed in, which also leaves the padding at 0.
        for (int x = 0; x < width; ++x, ++pixel)
            if ((*pixel >= threshold) == oneAtOrAbove) row[x / 8] |= uint8_t(0x80u >> (x % 8));
    }
    out->Length = total;
    out->Buffer[total] = 0;
    return true;
}

// The bytes 1, 3, 0, 5 give 3 black pixels, then 255 + 5 white ones: the 0 keeps the colour, so
// the 5 extends the same run. The result is 263 if pixels asks for that many.
uint64_t ExpandRuns(const unsigned char* runs, uint32_t count, uint64_t pixels, unsigned char white,
                    unsigned char black, unsigned char* out, uint64_t room,
                    const std::function<void(uint32_t)>& eachRun)
{
    uint32_t i = 0;
    unsigned char colour = white;
    uint64_t made = 0;
    // A first byte of 1 is the marker of a black first run, no run itself.
    if (count > 0 && runs[0] == 1) {
        if (eachRun) eachRun(0);
        colour = black;
        i = 1;
    }
    for (; i < count && made < pixels; ++i) {
        if (eachRun) eachRun(i);
        const unsigned char b = runs[i];
        const unsigned run = b == 0 ? 255 : b;
        // Only the write is clipped to room. The count below takes the whole run, so a caller can
        // recognise an overshoot by a result larger than it asked for.
        if (made < room) std::memset(out + made, colour, size_t(std::min<uint64_t>(run, room - made)));
        made += run;
        if (b != 0) colour = colour == white ? black : white;
    }
    return made;
}

}  // namespace image_codec

namespace {

constexpr unsigned char kBlack = 0x00;
constexpr unsigned char kWhite = 0xFF;
constexpr unsigned kEscape = 8;

// Grows out to hold at least total bytes plus a run's overshoot, keeping its length.
bool Reserve(HSTRING* out, uint64_t total)
{
    // Checked before the narrowing cast, which would otherwise turn a huge request into a small
    // one.
    if (total > UINT32_MAX) return false;
    return out->Reallocate(unsigned(total), false) && out->MaximumSize() >= total;
}

// Needs room for total pixels in out already. The bytes 8A 53 F0 hold the codes 8, A, 5, 3, F, 0:
// the escape sets 0xA5, then +3, -1 and +0 give A8, A7, A7.
bool DecodeNibbleDelta(const unsigned char* data, uint32_t length, uint32_t total, HSTRING* out)
{
    unsigned char* pixel = out->Buffer;
    unsigned char* const end = pixel + total;
    unsigned value = 0;
    // Codes are counted in nibbles: nibble n is the high half of byte n / 2 when n is even.
    const uint64_t nibbles = uint64_t(length) * 2;
    uint64_t n = 0;
    auto code = [data](uint64_t at) -> unsigned {
        const unsigned char byte = data[at / 2];
        return (at % 2 == 0) ? unsigned(byte >> 4) : unsigned(byte & 15);
    };
    // Ends at the pixel count or at the end of the data, whichever comes first. Surplus codes are
    // ignored, among them the padding and line end that EncodeCoded appends.
    while (pixel < end && n < nibbles) {
        const unsigned c = code(n++);
        if (c == kEscape) {
            // An escape without both of its value codes yields no pixel, so the length test at the
            // end fails.
            if (nibbles - n < 2) break;
            value = (code(n) << 4) | code(n + 1);
            n += 2;
        } else if (c < kEscape) {
            value = (value + c) & 0xFF;
        } else {
            // The sum may wrap below zero as unsigned, but the mask still gives the right byte: 2
            // with code 9 becomes 251.
            value = (value + c - 16) & 0xFF;
        }
        *pixel++ = static_cast<unsigned char>(value);
    }
    out->Length = uint32_t(pixel - out->Buffer);
    out->Buffer[out->Length] = 0;
    return out->Length == total;
}

bool DecodeRunLength(const unsigned char* data, uint32_t length, uint32_t total, HSTRING* out)
{
    // A run that passes the end is still written whole (at most 255 bytes past
    // total, which Reserve allowed for); the image then fails its size check.
    const uint64_t written =
        image_codec::ExpandRuns(data, length, total, kWhite, kBlack, out->Buffer, uint64_t(total) + 255);
    out->Length = uint32_t(written);
    out->Buffer[written] = 0;
    return written == total;
}

}  // namespace

bool DecodeCoded(HBITSTRING* input, HSTRING* output, int width, int height, int depth, int start)
{
    // A refusal here leaves output untouched; the later ones come after it has been emptied.
    if (width < 1 || height < 1 || input->Length == 0 || (depth != 8 && depth != 1)) return false;
    output->Length = 0;
    output->Buffer[0] = 0;
    if (!image_codec::SizeAllowed(width, height) || start < 0) return false;
    const uint32_t total = uint32_t(width) * uint32_t(height);
    if (!Reserve(output, uint64_t(total) + 255)) return false;
    // A start past the end is clamped, so the subtraction below cannot wrap; the decoder then sees
    // no data and fails on the pixel count.
    const uint32_t from = std::min<uint32_t>(uint32_t(start), input->Length);
    const unsigned char* data = input->Buffer + from;
    const uint32_t length = input->Length - from;
    return depth == 8 ? DecodeNibbleDelta(data, length, total, output) : DecodeRunLength(data, length, total, output);
}

bool DecodeWireImage(HBITSTRING* input, HSTRING* output, bool* coded, int* width, int* height, int* depth, int* left,
                     int* top, int* right, int* bottom, int* step)
{
    // Data without the mark are headerless code, however short: the code of a
    // small image takes fewer bytes than a header would.
    const uint32_t headerSize = wire::image::HeaderSize;
    const auto mark = wire::image::HeaderMark;
    const bool marked = input->Length >= mark.size() && std::memcmp(input->Buffer, mark.data(), mark.size()) == 0;
    if (!marked) {
        *coded = true;
        // Width, height and depth must be set by the caller on this path, and the window and step
        // are left as they were.
        return DecodeCoded(input, output, *width, *height, *depth, 0);
    }

    IMAGE_WIRE_HEADER header;
    if (!image_wire::ReadHeaderStart(input->Buffer, input->Length, &header) ||
        !image_wire::ReadHeaderFields(input->Buffer, input->Length, &header))
        return false;
    constexpr int kLargestSide = 2048;
    // Tested before any header value is handed out, so an oversized image leaves the caller's
    // variables unchanged. Failures further down happen after they were overwritten.
    if (header.Width > kLargestSide || header.Height > kLargestSide) return false;
    *depth = header.Depth;
    *coded = header.Coded;
    *width = header.Width;
    *height = header.Height;
    *left = header.Left;
    *top = header.Top;
    *right = header.Right;
    *bottom = header.Bottom;
    *step = header.Step;

    if (header.Coded) return DecodeCoded(input, output, header.Width, header.Height, header.Depth, int(headerSize));
    output->Length = 0;
    output->Buffer[0] = 0;
    if (header.Width < 1 || header.Height < 1) return false;
    // Missing bits are not filled in (-1), so a body that is too short fails.
    if (header.Depth == 1)
        return image_codec::UnpackBits(input->Buffer, input->Length, headerSize, header.Width, header.Height, kWhite,
                                       kBlack, -1, output);
    // Cannot overflow: both sides are at most 2048 here. Bytes beyond total are accepted and not
    // copied.
    const uint32_t total = uint32_t(header.Width) * uint32_t(header.Height);
    if (total > input->Length - headerSize) return false;
    return output->Copy(input->Buffer + headerSize, total);
}

bool EncodeCoded(HBITSTRING* output, HSTRING* pixels, int width, int height, int depth, int threshold)
{
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) != pixels->Length || (depth != 8 && depth != 1))
        return false;
    output->Clear();
    const unsigned char* p = pixels->Buffer;
    const uint32_t count = pixels->Length;
    std::vector<unsigned char> code;

    if (depth == 8) {
        // The worst case is an escape for every pixel, three codes or one and a half bytes each,
        // plus the closing bytes.
        code.reserve(size_t(count) * 3 / 2 + 4);
        bool high = true;  // the next code goes into the high half of a fresh byte
        // The high half is written with the low half zero, so the second code can simply be ORed
        // in.
        auto put = [&code, &high](unsigned c) {
            if (high)
                code.push_back(static_cast<unsigned char>(c << 4));
            else
                code.back() |= static_cast<unsigned char>(c & 15);
            high = !high;
        };
        // Any pixel minus 1000 is at most -745, far outside the delta range.
        int previous = 1000;  // the first pixel is always escaped
        for (uint32_t i = 0; i < count; ++i) {
            const int v = p[i];
            const int d = v - previous;
            // A difference of -8 must be escaped, because its low four bits are 8, the escape code
            // itself. -3 becomes 13, which decodes as 13 - 16. Differences are not wrapped: 250 to
            // 2 counts as -248 and is escaped.
            if (d > -8 && d < 8) {
                put(unsigned(d) & 15);
            } else {
                put(kEscape);
                put(unsigned(v) >> 4);
                put(unsigned(v) & 15);
            }
            previous = v;
        }
        // Fills the open low half. Followed by the line end this would read as another escape, so
        // decoding relies on stopping at the pixel count.
        if (!high) put(kEscape);
        code.push_back(wire::CR);
        code.push_back(wire::LF);
    } else {
        auto black = [threshold](unsigned char v) { return int(v) < threshold; };
        // There is a first pixel to read, since the size check above ensured at least one.
        bool colour = black(p[0]);
        uint32_t i = 0;
        bool first = true;
        if (colour) code.push_back(1);
        while (i < count) {
            uint32_t run = 0;
            while (i < count && black(p[i]) == colour) {
                ++run;
                ++i;
            }
            // A lone white pixel first would be written as the byte 1, the black marker.
            if (first && !colour && run == 1) return false;
            first = false;
            // Using run - 1 keeps the closing byte in 1 to 255, so it never becomes a 0 that would
            // hold the colour. A run of 255 is the single byte 255, 256 is 0, 1 and 600 is 0, 0,
            // 90.
            const uint32_t zeros = (run - 1) / 255;
            code.insert(code.end(), zeros, 0);
            code.push_back(static_cast<unsigned char>(run - 255 * zeros));
            colour = !colour;
        }
    }
    if (code.size() > UINT32_MAX) return false;
    return output->Copy(code.data(), unsigned(code.size()));
}
