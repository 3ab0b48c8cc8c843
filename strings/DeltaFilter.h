#pragma once
// The delta filter in front of the adaptive Huffman coder: with the row length as
// stride, each byte of an 8-bit image becomes its difference from the byte one row
// above, which leaves mostly small values for the coder.
//
// Both work in place on the buffer and do nothing when stride < 1 or stride is
// beyond the length. Callers pass a string they may change.

class HSTRING;

// From index stride on: byte = (byte - unfiltered byte stride earlier) mod 256.
void DeltaEncode(HSTRING* data, int stride);
// The inverse: from index stride upwards, byte = (byte + restored byte stride earlier).
void DeltaDecode(HSTRING* data, int stride);
