#include "devcomm/TiffImage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "devcomm/Group4Encoder.h"
#include "devcomm/ImageCodecs.h"

namespace {

enum Type : uint16_t { Ascii = 2, Short = 3, Long = 4, Rational = 5 };

enum Tag : uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    Photometric = 262,
    FillOrder = 266,
    ImageDescription = 270,
    StripOffsets = 273,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    XResolution = 282,
    YResolution = 283,
    T6Options = 293,
    ResolutionUnit = 296,
    DataEnd = 34171,  // private: the offset just past the strip
};

constexpr uint32_t kDirectoryOffset = 8;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kResolution = 300;
constexpr uint32_t kT6OptionsWritten = 32;
constexpr int kNoCompression = 1;
constexpr int kGroup4 = 4;

bool AppendEntry(HSTRING* out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    return out->AppendShort(tag, 2) && out->AppendShort(type, 2) && out->AppendLong(count, 4) &&
           out->AppendLong(value, 4);
}

uint32_t Get16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t Get32(const unsigned char* p) { return Get16(p) | Get16(p + 2) << 16; }

// A memory file for libtiff's client interface; read-only.
struct MemoryFile {
    const unsigned char* data;
    toff_t size;
    toff_t position;
};

tsize_t MemoryRead(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->size) return 0;
    const toff_t n = std::min<toff_t>(toff_t(size), file->size - file->position);
    std::memcpy(buffer, file->data + file->position, size_t(n));
    file->position += n;
    return tsize_t(n);
}

tsize_t MemoryWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->size;
    const toff_t at = base + offset;
    if (at > file->size) return toff_t(-1);
    file->position = at;
    return at;
}

int MemoryClose(thandle_t) { return 0; }

toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

// libtiff's fax decoder goes on after the strip's end, filling the rows that
// did not come; it warns, and the warning tells us the rows are not there.
int NoteEndOfStrip(TIFF*, void* endedEarly, const char*, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::strstr(text, "Premature EOF") != nullptr) *static_cast<bool*>(endedEarly) = true;
    return 0;  // libtiff's own handler reports it as well
}

// Decodes a Group 4 strip into height rows of (width + 7) / 8 bytes, 1 bits for
// black runs, through libtiff's fax decoder. The strip is wrapped in a minimal
// file of our own, so that only its width, height and bytes reach libtiff.
// False also when the strip ends before the last row.
bool DecodeGroup4(const unsigned char* strip, uint32_t stripLength, uint32_t width, uint32_t height,
                  std::vector<unsigned char>* rows)
{
    HSTRING file(stripLength + 256, true);
    const uint32_t entries = 9;
    const uint32_t stripOffset = kDirectoryOffset + 2 + entries * kEntrySize + 4;
    bool ok = WriteTiffHeader(&file) && file.AppendShort(entries, 2) &&
              AppendEntry(&file, ImageWidth, Long, 1, width) && AppendEntry(&file, ImageLength, Long, 1, height) &&
              AppendEntry(&file, BitsPerSample, Short, 1, 1) && AppendEntry(&file, Compression, Short, 1, kGroup4) &&
              AppendEntry(&file, Photometric, Short, 1, 0) && AppendEntry(&file, FillOrder, Short, 1, 1) &&
              AppendEntry(&file, StripOffsets, Long, 1, stripOffset) &&
              AppendEntry(&file, RowsPerStrip, Long, 1, height) &&
              AppendEntry(&file, StripByteCounts, Long, 1, stripLength) && file.AppendLong(0, 4) &&
              file.Length == stripOffset && file.Append(strip, stripLength);
    if (!ok) return false;

    MemoryFile memory{file.Buffer, file.Length, 0};
    bool endedEarly = false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return false;
    TIFFOpenOptionsSetWarningHandlerExtR(options, NoteEndOfStrip, &endedEarly);
    TIFF* tif = TIFFClientOpenExt("group 4 strip", "rm", &memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                  MemorySize, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return false;
    const size_t rowBytes = (size_t(width) + 7) / 8;
    rows->assign(rowBytes * height, 0);
    const tmsize_t got = TIFFReadEncodedStrip(tif, 0, rows->data(), tmsize_t(rows->size()));
    TIFFClose(tif);
    return got >= 0 && !endedEarly;
}

struct Directory {
    int64_t width = -1;
    int64_t height = -1;
    int64_t bitsPerSample = -1;
    int64_t compression = -1;
    int64_t photometric = 1;
    bool fillOrderOne = false;
    bool fillOrderSeen = false;
    int64_t stripOffset = -1;
    int64_t rowsPerStrip = -1;
    bool optionsBad = false;
    bool unitBad = false;
    bool resolutionBad = false;
    bool descriptionBad = false;
    uint32_t descriptionAt = 0;
    uint32_t descriptionCount = 0;
    bool descriptionSeen = false;
};

bool ResolutionIs300(const unsigned char* file, uint32_t length, uint32_t at)
{
    return uint64_t(at) + 8 <= length && Get32(file + at) == kResolution && Get32(file + at + 4) == 1;
}

// Reads the entries; false for an entry of the accepted tags with a type or count
// outside the subset, or a directory that runs off the file.
bool ReadDirectory(const unsigned char* f, uint32_t length, uint32_t offset, Directory* d)
{
    if (offset < kDirectoryOffset || uint64_t(offset) + 2 > length) return false;
    const uint32_t count = Get16(f + offset);
    uint32_t read = 0;
    for (uint64_t at = uint64_t(offset) + 2;; at += kEntrySize) {
        if (uint64_t(at) + 4 > length) return false;
        const uint32_t tag = Get16(f + at);
        const uint32_t type = Get16(f + at + 2);
        if (tag == 0 && type == 0) break;
        if (read == count || uint64_t(at) + kEntrySize > length) return false;
        ++read;
        const uint32_t n = Get32(f + at + 4);
        const uint32_t value = Get32(f + at + 8);
        // Sizes and offsets may be SHORT or LONG, as TIFF writers choose by value.
        const bool sizeType = type == Long || type == Short;
        auto one = [&](bool typeOk) { return typeOk && n == 1; };
        switch (tag) {
        case ImageWidth:
            if (!one(sizeType)) return false;
            d->width = value;
            break;
        case ImageLength:
            if (!one(sizeType)) return false;
            d->height = value;
            break;
        case BitsPerSample:
            if (!one(type == Short)) return false;
            d->bitsPerSample = value;
            break;
        case Compression:
            if (!one(type == Short)) return false;
            d->compression = value;
            break;
        case Photometric:
            if (!one(type == Short)) return false;
            d->photometric = value;
            break;
        case FillOrder:
            if (!one(type == Short)) return false;
            d->fillOrderSeen = true;
            d->fillOrderOne = value == 1;
            break;
        case ImageDescription:
            if (type != Ascii) return false;
            d->descriptionSeen = true;
            d->descriptionCount = n;
            if (n <= 4) {
                d->descriptionAt = uint32_t(at + 8);
            } else {
                d->descriptionAt = value;
                d->descriptionBad = uint64_t(value) + n > length;
            }
            break;
        case StripOffsets:
            if (!one(sizeType)) return false;
            d->stripOffset = value;
            break;
        case RowsPerStrip:
            if (!one(sizeType)) return false;
            d->rowsPerStrip = value;
            break;
        case StripByteCounts:
            if (!one(sizeType)) return false;
            break;
        case XResolution:
        case YResolution:
            if (!one(type == Rational)) return false;
            d->resolutionBad |= !ResolutionIs300(f, length, value);
            break;
        case T6Options:
            if (!one(type == Long)) return false;
            // 0 (no options) is what other writers put; ours writes 32.
            d->optionsBad = value != kT6OptionsWritten && value != 0;
            break;
        case ResolutionUnit:
            if (!one(type == Short)) return false;
            d->unitBad = value != 1;
            break;
        case DataEnd:
            if (!one(type == Long)) return false;
            break;
        default: break;
        }
    }
    return read == count;
}

}  // namespace

bool WriteTiffHeader(HSTRING* out)
{
    return out->Append("II") && out->AppendShort(42, 2) && out->AppendLong(kDirectoryOffset, 4);
}

bool WriteTiffDirectory(int width, int height, int dataLength, bool grey, bool group4, const char* description,
                        HSTRING* out, bool extraTag)
{
    group4 = group4 && !grey;
    extraTag = extraTag && group4;
    const uint32_t descriptionCount = description != nullptr ? uint32_t(std::strlen(description)) + 1 : 0;
    const bool descriptionInline = descriptionCount < 5;
    const uint32_t n = 12 + (group4 ? 1 : 0) + (extraTag ? 1 : 0) + (description ? 1 : 0);
    const uint32_t xResolutionAt = 14 + kEntrySize * n;
    const uint32_t yResolutionAt = 22 + kEntrySize * n;
    const uint32_t afterResolutions = 30 + kEntrySize * n;
    const uint32_t stripOffset = afterResolutions + (description && !descriptionInline ? descriptionCount : 0);
    const uint32_t declaredWidth = group4 ? (uint32_t(width) + 7) & ~7u : uint32_t(width);

    bool ok = WriteTiffHeader(out) && out->AppendShort(uint16_t(n), 2) &&
              AppendEntry(out, ImageWidth, Long, 1, declaredWidth) &&
              AppendEntry(out, ImageLength, Long, 1, uint32_t(height)) &&
              AppendEntry(out, BitsPerSample, Short, 1, grey ? 8 : 1) &&
              AppendEntry(out, Compression, Short, 1, group4 ? kGroup4 : kNoCompression) &&
              AppendEntry(out, Photometric, Short, 1, grey ? 1 : 0) && AppendEntry(out, FillOrder, Short, 1, 1);
    if (ok && description != nullptr) {
        if (descriptionInline) {
            unsigned char inlineText[4] = {0, 0, 0, 0};
            std::memcpy(inlineText, description, descriptionCount - 1);
            ok = out->AppendShort(ImageDescription, 2) && out->AppendShort(Ascii, 2) &&
                 out->AppendLong(descriptionCount, 4) && out->Append(inlineText, 4);
        } else {
            ok = AppendEntry(out, ImageDescription, Ascii, descriptionCount, afterResolutions);
        }
    }
    ok = ok && AppendEntry(out, StripOffsets, Long, 1, stripOffset) &&
         AppendEntry(out, RowsPerStrip, Long, 1, uint32_t(height)) &&
         AppendEntry(out, StripByteCounts, Long, 1, uint32_t(dataLength)) &&
         AppendEntry(out, XResolution, Rational, 1, xResolutionAt) &&
         AppendEntry(out, YResolution, Rational, 1, yResolutionAt);
    if (ok && group4) ok = AppendEntry(out, T6Options, Long, 1, kT6OptionsWritten);
    ok = ok && AppendEntry(out, ResolutionUnit, Short, 1, 1);
    if (ok && extraTag) ok = AppendEntry(out, DataEnd, Long, 1, stripOffset + uint32_t(dataLength));
    ok = ok && out->AppendLong(0, 4) && out->AppendLong(kResolution, 4) && out->AppendLong(1, 4) &&
         out->AppendLong(kResolution, 4) && out->AppendLong(1, 4);
    if (ok && description != nullptr && !descriptionInline)
        ok = out->Append(reinterpret_cast<const unsigned char*>(description), descriptionCount);
    return ok;
}

bool EncodeTiff(HSTRING* out, HSTRING* pixels, int width, int height, bool grey, bool group4, const char* description,
                bool extraTag, int threshold)
{
    out->Length = 0;
    out->Buffer[0] = 0;
    if (!image_codec::SizeAllowed(width, height) || uint64_t(width) * uint64_t(height) != pixels->Length) return false;
    if (grey)
        return WriteTiffDirectory(width, height, int(pixels->Length), true, false, description, out, extraTag) &&
               out->Append(pixels);

    // Group 4 codes whole bytes per row: the declared width is rounded up and the
    // padding bits (0, white) become pixels of the file.
    HSTRING rows(0, true);
    if (!image_codec::PackBits(pixels, width, height, threshold, false, &rows)) return false;
    if (!group4)
        return WriteTiffDirectory(width, height, int(rows.Length), false, false, description, out, extraTag) &&
               out->Append(&rows);
    const uint32_t codedWidth = (uint32_t(width) + 7) & ~7u;
    if (codedWidth > 0xFFFF || uint32_t(height) > 0xFFFF) return false;
    HSTRING coded(rows.Length / 2 + 1024, true);
    if (!G4Encode(rows.Buffer, rows.Length, uint16_t(codedWidth), uint16_t(height), &coded)) return false;
    return WriteTiffDirectory(width, height, int(coded.Length), false, true, description, out, extraTag) &&
           out->Append(&coded);
}

bool ReadTiffImage(HSTRING* data, HSTRING* out, int* width, int* height, int* bitsPerSample, int* compression,
                   HSTRING* description)
{
    *width = *height = *bitsPerSample = *compression = -1;
    const unsigned char* f = data->Buffer;
    const uint32_t length = data->Length;
    // We write the directory at offset 8; other writers (libtiff's among them)
    // put it after the strip, so any offset inside the file is read.
    if (length < kDirectoryOffset || f[0] != 'I' || f[1] != 'I' || Get16(f + 2) != 42) return false;
    Directory d;
    if (!ReadDirectory(f, length, Get32(f + 4), &d)) return false;
    *width = int(std::min<int64_t>(d.width, INT32_MAX));
    *height = int(std::min<int64_t>(d.height, INT32_MAX));
    *bitsPerSample = int(std::min<int64_t>(d.bitsPerSample, INT32_MAX));
    *compression = int(std::min<int64_t>(d.compression, INT32_MAX));

    if (!image_codec::SizeAllowed(d.width, d.height) ||
        (d.rowsPerStrip > 0 && d.rowsPerStrip < d.height) ||  // more is one strip too
        (d.bitsPerSample != 1 && d.bitsPerSample != 8) ||
        (d.compression != kNoCompression && d.compression != kGroup4) ||
        (d.compression == kGroup4 && d.bitsPerSample != 1) || (d.photometric != 0 && d.photometric != 1) ||
        !d.fillOrderSeen || !d.fillOrderOne || d.optionsBad || d.unitBad || d.resolutionBad || d.descriptionBad ||
        d.stripOffset < 0 || d.stripOffset > length)
        return false;
    if (description != nullptr) {
        description->Length = 0;
        if (d.descriptionSeen) {
            uint32_t n = d.descriptionCount;
            while (n > 0 && f[d.descriptionAt + n - 1] == 0)
                --n;  // the terminating zero, and inline padding
            if (!description->Copy(f + d.descriptionAt, n)) return false;
        }
    }

    const uint32_t w = uint32_t(d.width);
    const uint32_t h = uint32_t(d.height);
    const uint32_t stripOffset = uint32_t(d.stripOffset);
    if (d.bitsPerSample == 8) {
        if (uint64_t(w) * h > length - stripOffset) return false;
        return out->Copy(f + stripOffset, w * h);
    }
    const unsigned char one = d.photometric == 1 ? 0xFF : 0x00;
    const unsigned char zero = d.photometric == 1 ? 0x00 : 0xFF;
    if (d.compression == kGroup4) {
        std::vector<unsigned char> rows;
        if (!DecodeGroup4(f + stripOffset, length - stripOffset, w, h, &rows)) return false;
        return image_codec::UnpackBits(rows.data(), uint32_t(rows.size()), 0, int(w), int(h), one, zero, 1, out);
    }
    return image_codec::UnpackBits(f, length, stripOffset, int(w), int(h), one, zero, -1, out);
}
