#include "devcomm/HImage.h"

#include <cstdio>

#include "devcomm/BitmapImage.h"
#include "devcomm/ImageCodecs.h"
#include "devcomm/TiffImage.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "strings/JpegCodec.h"

namespace {

constexpr int kCodedThreshold = 128;

int JpegMethod(bool fastDct) { return fastDct ? COMPRESSION_JPEG_FAST_DCT : COMPRESSION_JPEG_SLOW_DCT; }

}  // namespace

HIMAGE::HIMAGE() : HTAG_IMAGE_SHIP(wire::command::IMGSHP, nullptr, nullptr, nullptr) { Reset(); }

HIMAGE::HIMAGE(const unsigned char* pixels, int width, int height) : HIMAGE()
{
    OutputWidth = width;
    OutputHeight = height;
    L = 0;
    R = width - 1;
    T = 0;
    B = height - 1;
    if (ValidateAllParameters() == wire::status::Success && pixels != nullptr &&
        image_codec::SizeAllowed(width, height))
        Pixels.Copy(pixels, unsigned(width) * unsigned(height));
}

void HIMAGE::Binarize(HSTRING* source, HSTRING* target, int, int, bool)
{
    target->Length = 0;
    if (!target->Reallocate(source->Length, false) || target->MaximumSize() < source->Length) return;
    for (uint32_t i = 0; i < source->Length; ++i)
        target->Buffer[i] = source->Buffer[i] >= Threshold ? 0xFF : 0x00;
    target->Length = source->Length;
    target->Buffer[target->Length] = 0;
}

void HIMAGE::BinarizeForFormat(HSTRING* source, HSTRING* target, int width, int height, bool flag)
{
    Binarize(source, target, width, height, flag);
}

void HIMAGE::Reset()
{
    OutputWidth = 0;
    OutputHeight = 0;
    JpegSmoothing = 0;
    DecodeSmoothing = true;
    FastDct = true;
    ResetParameters();
}

bool HIMAGE::Decode() { return DecodeData(this, FastDct, DecodeSmoothing); }

bool HIMAGE::AdoptFileSize(HSTRING* pixels, int fileWidth, int fileHeight)
{
    const bool sized = OutputWidth > 0 && OutputHeight > 0;
    const int padded = (OutputWidth + 7) & ~7;
    if (sized && fileHeight == OutputHeight && fileWidth == padded && fileWidth != OutputWidth &&
        uint64_t(fileWidth) * uint64_t(fileHeight) == pixels->Length) {
        // Rows padded to whole bytes (our Group 4 files): keep the image's columns.
        const uint32_t w = uint32_t(OutputWidth);
        for (uint32_t y = 0; y < uint32_t(OutputHeight); ++y)
            for (uint32_t x = 0; x < w; ++x)
                pixels->Buffer[y * w + x] = pixels->Buffer[y * uint32_t(fileWidth) + x];
        pixels->Length = w * uint32_t(OutputHeight);
        pixels->Buffer[pixels->Length] = 0;
        return true;
    }
    OutputWidth = fileWidth;
    OutputHeight = fileHeight;
    return uint64_t(fileWidth) * uint64_t(fileHeight) == pixels->Length;
}

bool HIMAGE::DecodeData(HIMAGE* image, bool fastDct, bool smoothing)
{
    HIMAGE& im = *image;
    HBITSTRING& pixels = im.Pixels;
    const int format = im.F;
    bool ok = false;
    switch (format) {
    case wire::image_ship::Coded:
    case wire::image_ship::RunLength: {
        int depth = format == wire::image_ship::RunLength ? 1 : im.D;
        int width = im.OutputWidth, height = im.OutputHeight;
        int left, top, right, bottom, step;
        bool coded = true;
        HBITSTRING copy(pixels.Length + 1, true);
        copy.Copy(&pixels);
        ok = DecodeWireImage(&copy, &pixels, &coded, &width, &height, &depth, &left, &top, &right, &bottom, &step);
        im.D = depth;
        im.OutputWidth = width;
        im.OutputHeight = height;
        break;
    }
    case wire::image_ship::TiffPlain:
    case wire::image_ship::TiffGroup4:
    case wire::image_ship::TiffGrey: {
        HSTRING copy(&pixels, true, false);
        int width, height, bits, compression;
        ok = ReadTiffImage(&copy, &pixels, &width, &height, &bits, &compression, nullptr);
        if (ok) {
            im.D = bits;  // the file knows its depth better than F does
            ok = im.AdoptFileSize(&pixels, width, height);
        }
        break;
    }
    case wire::image_ship::PackedBits: {
        HSTRING copy(&pixels, true, false);
        // Rows that did not come are not made up.
        ok = image_codec::UnpackBits(copy.Buffer, copy.Length, 0, im.OutputWidth, im.OutputHeight, 0xFF, 0x00, -1,
                                     &pixels);
        break;
    }
    case wire::image_ship::OneBytePerPixel: ok = true; break;
    case wire::image_ship::Jpeg: {
        int width = 0, height = 0;
        // A stream that ended early is no picture: the library fills the rows that did not come.
        bool endedEarly = false;
        ok = JpegDecompress(&pixels, JpegMethod(fastDct), &width, &height, smoothing, &endedEarly) && !endedEarly &&
             im.AdoptFileSize(&pixels, width, height);
        if (ok) im.D = 8;
        break;
    }
    case wire::image_ship::Bitmap: {
        HBITSTRING copy(pixels.Length + 1, true);
        copy.Copy(&pixels);
        int width, height, depth;
        ok = DecodeBitmap(&copy, &pixels, &width, &height, &depth);
        // A pushed bitmap arrives without a window: it brings its own size.
        if (ok && im.OutputWidth == 0 && im.OutputHeight == 0) {
            im.OutputWidth = width;
            im.OutputHeight = height;
            im.D = depth;
        }
        ok = ok && width == im.OutputWidth && height == im.OutputHeight && depth == im.D;
        break;
    }
    case wire::image_ship::Deflate: {
        const uint64_t expected = uint64_t(im.OutputWidth) * uint64_t(im.OutputHeight);
        const bool sized = image_codec::SizeAllowed(im.OutputWidth, im.OutputHeight);
        ok = DecompressString(&pixels, COMPRESSION_ZLIB_HUFFMAN_ONLY, smoothing, sized ? int(expected) : 0) &&
             (!sized || pixels.Length == expected);
        break;
    }
    default: return false;
    }
    pixels.ResetBitPointer();
    // Whatever the encoding, a decoded image is exactly its pixels: callers
    // index width x height bytes.
    ok = ok && im.OutputWidth > 0 && im.OutputHeight > 0 &&
         uint64_t(im.OutputWidth) * uint64_t(im.OutputHeight) == pixels.Length;
    if (ok) im.F = wire::image_ship::OneBytePerPixel;
    return ok;
}

bool HIMAGE::EncodeInto(int format, HBITSTRING* out)
{
    const int width = OutputWidth, height = OutputHeight;
    if (uint64_t(width < 0 ? 0 : width) * uint64_t(height < 0 ? 0 : height) != Pixels.Length) return false;
    HSTRING binary(0, true);
    auto binarized = [&]() -> HSTRING* {
        Binarize(&Pixels, &binary, width, height, false);
        return &binary;
    };
    switch (format) {
    case wire::image_ship::Coded:
        return EncodeCoded(out, D == 1 ? binarized() : &Pixels, width, height, D, kCodedThreshold);
    case wire::image_ship::TiffPlain:
        return EncodeTiff(out, binarized(), width, height, false, false, "", false, kCodedThreshold);
    case wire::image_ship::TiffGroup4:
        return EncodeTiff(out, binarized(), width, height, false, true, "", false, kCodedThreshold);
    case wire::image_ship::TiffGrey:
        return EncodeTiff(out, &Pixels, width, height, true, false, "", false, kCodedThreshold);
    case wire::image_ship::PackedBits: return image_codec::PackBits(&Pixels, width, height, Threshold, true, out);
    case wire::image_ship::Jpeg:
    case wire::image_ship::Deflate: {
        const int method = format == wire::image_ship::Jpeg ? JpegMethod(FastDct) : COMPRESSION_ZLIB_HUFFMAN_ONLY;
        return out->Copy(&Pixels) && CompressString(out, method, width, width, height, J, JpegSmoothing);
    }
    case wire::image_ship::RunLength:
        BinarizeForFormat(&Pixels, &binary, width, height, false);
        return EncodeCoded(out, &binary, width, height, 1, kCodedThreshold);
    case wire::image_ship::Bitmap:
        return EncodeBitmap(out, D == 1 ? binarized() : &Pixels, width, height, D, kCodedThreshold);
    default: return false;
    }
}

bool HIMAGE::Encode(int format)
{
    if (format < wire::image_ship::Coded || format > wire::image_ship::Deflate ||
        F != wire::image_ship::OneBytePerPixel)
        return false;
    if (format == wire::image_ship::OneBytePerPixel) return true;
    // Into scratch first: a failed encoding leaves the pixels and F as they were.
    HBITSTRING encoded(0, true);
    if (!EncodeInto(format, &encoded)) return false;
    // With the room in place, the copy cannot fail half-way.
    if (!Pixels.Reallocate(encoded.Length, false) || Pixels.MaximumSize() < encoded.Length || !Pixels.Copy(&encoded))
        return false;
    Pixels.ResetBitPointer();
    F = format;
    return true;
}

bool HIMAGE::EncodeTdxData(HBITSTRING* output, HSTRING* pixels, int width, int height)
{
    if (width < 0 || width > 9999 || height < 0 || height > 9999) return false;
    if (!EncodeCoded(output, pixels, width, height, 8, kCodedThreshold)) return false;
    char size[9];
    std::snprintf(size, sizeof size, "%04d%04d", width, height);
    const unsigned before = output->Length;
    output->Insert(size, 8, 0);
    return output->Length == before + 8;
}
