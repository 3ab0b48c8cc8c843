#pragma once
// One numbering of compression methods for everything that compresses: block
// transfer payloads (the method travels in the transfer header), shipped and pushed
// images, JPEG uploads and compiled script images. CompressString and
// DecompressString replace a string's contents by their compressed or restored form.
//
// Each call initialises its own codec state, so calls do not share anything.

#include <cstdint>

class HSTRING;

// A plain int on every interface that carries it.
enum COMPRESSION_METHOD {
    COMPRESSION_NONE = 0,               // the data unchanged
    COMPRESSION_LZSS = 1,               // u32 LE length, LZSS bit stream
    COMPRESSION_HUFFMAN = 2,            // u32 LE length, u32 LE stride, adaptive Huffman of the deltas
    COMPRESSION_JPEG_SLOW_DCT = 3,      // baseline grey JPEG, slow integer DCT
    COMPRESSION_JPEG_FAST_DCT = 4,      // the same with the fast integer DCT
    COMPRESSION_JPEG_DEFAULT_DCT = 5,   // handled exactly as 3
    COMPRESSION_ZLIB = 6,               // zlib stream, level 9, default strategy
    COMPRESSION_ZLIB_HUFFMAN_ONLY = 7,  // zlib stream, level 9, Huffman only; restored like 6
    COMPRESSION_LZO = 8,                // LZO1X-999 block, optimised
};

// Restored data that grows with what the stream says (deflate and LZO without an
// expected size, JPEG images by their header) stops here: outside data must not be
// able to ask for any amount of memory.
constexpr uint32_t COMPRESSION_MAXIMUM_RESTORED_SIZE = 64u << 20;

// With the defaults: stride 640 (method 2); a 480 x 640 image, quality 80, smoothing 0
// (methods 3 to 5). The uncompressed form of the JPEG methods is 8-bit grey pixels,
// rows from the top, nothing between rows.
bool CompressString(HSTRING* data, int method);
// stride serves method 2; width, height, quality (0 to 100) and smoothing (0 to 100)
// the JPEG methods; the other methods ignore them. False when the codec fails or the
// string cannot take the result; the contents are then undefined, except that the
// JPEG methods keep the pixels. Method 0 succeeds untouched; unknown codes fail
// untouched.
bool CompressString(HSTRING* data, int method, int stride, int width, int height, int quality, int smoothing);

// *width and *height (either may be null) are set to 0 first and receive the size of
// a decoded JPEG image; smoothing switches on the JPEG decoder's block smoothing.
// expectedSize, when above 0, is the exact room of the restored data for methods 6, 7
// and 8 (a stream that needs more fails); 0 or less lets the room grow as needed, up
// to COMPRESSION_MAXIMUM_RESTORED_SIZE. After a failure the contents are undefined.
bool DecompressString(HSTRING* data, int method, int* width, int* height, bool smoothing, int expectedSize);
bool DecompressString(HSTRING* data, int method, bool smoothing, int expectedSize);
