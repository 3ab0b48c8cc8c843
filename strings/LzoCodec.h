#pragma once
// LZO1X (method 8) over liblzo2: in-place wrappers on an HSTRING.

class HSTRING;

// An LZO1X-999 block of the contents, then optimised. The output room is the
// library's worst case, so any input compresses (incompressible data grows a little).
bool LzoCompress(HSTRING* data);
// With the bounded decoder. expectedSize above 0: exactly that room, and a block that
// restores to more fails. Otherwise the room starts at 5/2 of the block and grows, up
// to COMPRESSION_MAXIMUM_RESTORED_SIZE.
bool LzoDecompress(HSTRING* data, int expectedSize);
