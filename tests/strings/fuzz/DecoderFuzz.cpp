// One decoder of the compression methods on arbitrary input (FUZZ_METHOD picks it).
// Besides staying within bounds, the lossless decoders must agree with their
// encoders: whatever a stream restores to compresses and restores to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "strings/Compression.h"
#include "strings/HString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    int expectedSize = 0;
    if (FUZZ_METHOD == COMPRESSION_ZLIB || FUZZ_METHOD == COMPRESSION_LZO) {
        // The first two bytes choose a fixed room (or none) for the restored data.
        if (size < 2) return 0;
        expectedSize = (data[0] << 8 | data[1]) & 0x7FFF;
        data += 2;
        size -= 2;
    }
    HSTRING stream(data, unsigned(size), true, false, false);
    int width = 0, height = 0;
    if (!DecompressString(&stream, FUZZ_METHOD, &width, &height, size % 2 == 0, expectedSize)) return 0;
    if (FUZZ_METHOD == COMPRESSION_JPEG_SLOW_DCT) {
        if (stream.Length != uint64_t(width) * uint64_t(height)) std::abort();
        return 0;
    }
    if (expectedSize > 0 && stream.Length > unsigned(expectedSize)) std::abort();
    HSTRING restored(&stream, true, false);
    if (!CompressString(&stream, FUZZ_METHOD)) {
        // Only deflate may refuse: its room of 3/2 is too small for short inputs.
        if (FUZZ_METHOD != COMPRESSION_ZLIB) std::abort();
        return 0;
    }
    if (!DecompressString(&stream, FUZZ_METHOD, false, 0) || stream.Length != restored.Length ||
        std::memcmp(stream.Buffer, restored.Buffer, stream.Length) != 0)
        std::abort();
    return 0;
}
