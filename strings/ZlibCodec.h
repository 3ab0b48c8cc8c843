#pragma once
// Deflate (methods 6 and 7) over zlib: in-place wrappers on an HSTRING.

class HSTRING;

// A zlib stream (window bits 15, memory level 8) of the contents, in a room of 3/2 of
// the input; a stream that does not fit there (1 byte, or nothing, for instance)
// fails. strategy is zlib's (Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, ...).
bool ZlibCompress(HSTRING* data, int level, int strategy);
// expectedSize above 0: exactly that room, and a stream that needs more fails.
// Otherwise the room starts at 3 x the stream and grows, up to
// COMPRESSION_MAXIMUM_RESTORED_SIZE.
bool ZlibDecompress(HSTRING* data, int expectedSize);
