#include "strings/LzoCodec.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <vector>

#include "strings/Compression.h"
#include "strings/HString.h"

bool LzoCompress(HSTRING* data)
{
    if (lzo_init() != LZO_E_OK) return false;
    const lzo_uint length = data->Length;
    // The library's worst case, which for small inputs is more than 3/2 of them.
    std::vector<lzo_byte> block(length + length / 16 + 64 + 3);
    std::vector<lzo_byte> work(LZO1X_999_MEM_COMPRESS);
    lzo_uint blockLength = block.size();
    if (lzo1x_999_compress(data->Buffer, length, block.data(), &blockLength, work.data()) != LZO_E_OK) return false;

    // The optimiser decompresses the block once; it gets a room of its own, so a
    // string that cannot take the block keeps its bytes.
    std::vector<lzo_byte> scratch(std::max<lzo_uint>(length, 1));
    lzo_uint restored = length;
    if (lzo1x_optimize(block.data(), blockLength, scratch.data(), &restored, nullptr) != LZO_E_OK || restored != length)
        return false;
    if (data->MaximumSize() < blockLength && !data->Reallocate(unsigned(blockLength + 2), true)) return false;
    return data->Copy(block.data(), unsigned(blockLength));
}

bool LzoDecompress(HSTRING* data, int expectedSize)
{
    if (lzo_init() != LZO_E_OK) return false;
    const bool fixedRoom = expectedSize > 0;
    uint64_t room = fixedRoom ? uint64_t(expectedSize) : uint64_t(data->Length) * 5 / 2;
    room = std::min<uint64_t>(room, COMPRESSION_MAXIMUM_RESTORED_SIZE);
    if (fixedRoom && uint64_t(expectedSize) > COMPRESSION_MAXIMUM_RESTORED_SIZE) return false;
    for (;;) {
        std::vector<lzo_byte> output(std::max<uint64_t>(room, 1));
        lzo_uint produced = lzo_uint(room);
        const int result = lzo1x_decompress_safe(data->Buffer, data->Length, output.data(), &produced, nullptr);
        if (result == LZO_E_OK || result == LZO_E_INPUT_NOT_CONSUMED)
            return data->Copy(output.data(), unsigned(produced));
        if (result != LZO_E_OUTPUT_OVERRUN || fixedRoom || room >= COMPRESSION_MAXIMUM_RESTORED_SIZE) return false;
        room = std::min<uint64_t>(std::max<uint64_t>(room * 2, 64), COMPRESSION_MAXIMUM_RESTORED_SIZE);
    }
}
