#pragma once
// The call contract of the barcode decoder library libimgread32.so, which the
// program loads by name at start-up (dlopen) and binds by these three names.
// Our library is a stand-in for the maker's closed decoder, over zxing-cpp.
#include "framework/Types.h"

extern "C" {
// Decodes the first symbol found in width x height gray pixels of bits bits
// (only 8 is read), top row first, rows of width bytes. The symbol's bytes as
// it holds them (ISO 8859-1 unless the symbol says otherwise) go into
// result, a buffer of 4096 bytes, zero-terminated; the number of characters
// written (0 when nothing decodes; at most 4095).
__attribute__((visibility("default"))) int qzDecode(int width, int height, const BYTE* pixels, int bits, char* result);
// Milliseconds the last qzDecode took.
__attribute__((visibility("default"))) int qzGetDecodeTime();
// The decoder's revision text, zero-terminated, into a buffer of 100 bytes.
__attribute__((visibility("default"))) void qzGetDecoderRevString(char* text);

using QzDecodeFn = int (*)(int width, int height, const BYTE* pixels, int bits, char* result);
using QzGetDecodeTimeFn = int (*)();
using QzGetDecoderRevStringFn = void (*)(char* text);
}

inline constexpr int kQzResultBytes = 4096;
inline constexpr int kQzRevisionBytes = 100;
