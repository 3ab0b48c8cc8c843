#include "strings/Compression.h"

#include <zlib.h>

#include "strings/HString.h"
#include "strings/HuffmanCodec.h"
#include "strings/JpegCodec.h"
#include "strings/LzoCodec.h"
#include "strings/LzssCodec.h"
#include "strings/ZlibCodec.h"

namespace {

constexpr int kDefaultStride = 640;
constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 640;
constexpr int kDefaultQuality = 80;
constexpr int kDefaultSmoothing = 0;
constexpr int kZlibLevel = 9;

}  // namespace

bool CompressString(HSTRING* data, int method)
{
    return CompressString(data, method, kDefaultStride, kDefaultWidth, kDefaultHeight, kDefaultQuality,
                          kDefaultSmoothing);
}

bool CompressString(HSTRING* data, int method, int stride, int width, int height, int quality, int smoothing)
{
    switch (method) {
    case COMPRESSION_NONE: return true;
    case COMPRESSION_LZSS: return LzssCompress(data);
    case COMPRESSION_HUFFMAN: return HuffmanCompress(data, stride);
    case COMPRESSION_JPEG_SLOW_DCT:
    case COMPRESSION_JPEG_FAST_DCT:
    case COMPRESSION_JPEG_DEFAULT_DCT: return JpegCompress(data, width, height, quality, method, smoothing);
    case COMPRESSION_ZLIB: return ZlibCompress(data, kZlibLevel, Z_DEFAULT_STRATEGY);
    case COMPRESSION_ZLIB_HUFFMAN_ONLY: return ZlibCompress(data, kZlibLevel, Z_HUFFMAN_ONLY);
    case COMPRESSION_LZO: return LzoCompress(data);
    default: return false;
    }
}

bool DecompressString(HSTRING* data, int method, int* width, int* height, bool smoothing, int expectedSize)
{
    int ignoredWidth = 0, ignoredHeight = 0;
    if (width == nullptr) width = &ignoredWidth;
    if (height == nullptr) height = &ignoredHeight;
    *width = 0;
    *height = 0;
    switch (method) {
    case COMPRESSION_NONE: return true;
    case COMPRESSION_LZSS: return LzssDecompress(data);
    case COMPRESSION_HUFFMAN: return HuffmanDecompress(data);
    case COMPRESSION_JPEG_SLOW_DCT:
    case COMPRESSION_JPEG_FAST_DCT:
    case COMPRESSION_JPEG_DEFAULT_DCT: return JpegDecompress(data, method, width, height, smoothing);
    case COMPRESSION_ZLIB:
    case COMPRESSION_ZLIB_HUFFMAN_ONLY: return ZlibDecompress(data, expectedSize);
    case COMPRESSION_LZO: return LzoDecompress(data, expectedSize);
    default: return false;
    }
}

bool DecompressString(HSTRING* data, int method, bool smoothing, int expectedSize)
{
    return DecompressString(data, method, nullptr, nullptr, smoothing, expectedSize);
}
