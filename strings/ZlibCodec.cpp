#include "strings/ZlibCodec.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "strings/Compression.h"
#include "strings/HString.h"

namespace {

// Sets the string to the bytes produced so far (they are already in its buffer).
void KeepProduced(HSTRING* data, uint64_t produced)
{
    data->Length = uint32_t(produced);
    data->Buffer[data->Length] = 0;
}

}  // namespace

bool ZlibCompress(HSTRING* data, int level, int strategy)
{
    const std::vector<uint8_t> input(data->Buffer, data->Buffer + data->Length);
    const uint64_t room = uint64_t(input.size()) * 3 / 2;
    if (room > UINT32_MAX || !data->Copy("") || !data->Reallocate(unsigned(room), true) || data->MaximumSize() < room)
        return false;

    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = data->Buffer;
    stream.avail_out = uInt(room);
    const int result = deflate(&stream, Z_FINISH);
    const uint64_t produced = room - stream.avail_out;
    const int ended = deflateEnd(&stream);
    KeepProduced(data, produced);
    return result == Z_STREAM_END && ended == Z_OK;
}

bool ZlibDecompress(HSTRING* data, int expectedSize)
{
    const std::vector<uint8_t> input(data->Buffer, data->Buffer + data->Length);
    const bool fixedRoom = expectedSize > 0;
    const uint64_t step = uint64_t(input.size()) * 3;
    uint64_t room = fixedRoom ? uint64_t(expectedSize) : std::min<uint64_t>(step, COMPRESSION_MAXIMUM_RESTORED_SIZE);
    if (room > COMPRESSION_MAXIMUM_RESTORED_SIZE || !data->Copy("") || !data->Reallocate(unsigned(room), true) ||
        data->MaximumSize() < room)
        return false;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = data->Buffer;
    stream.avail_out = uInt(room);
    for (;;) {
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        const uint64_t produced = room - stream.avail_out;
        if (result == Z_STREAM_END) {
            KeepProduced(data, produced);
            return inflateEnd(&stream) == Z_OK;
        }
        if (result == Z_OK && stream.avail_out == 0 && !fixedRoom && room < COMPRESSION_MAXIMUM_RESTORED_SIZE) {
            // At least doubling, so that a highly compressed stream costs few copies.
            room = std::min<uint64_t>(room + std::max(step, room), COMPRESSION_MAXIMUM_RESTORED_SIZE);
            KeepProduced(data, produced);
            if (!data->Reallocate(unsigned(room), true) || data->MaximumSize() < room) break;
            stream.next_out = data->Buffer + produced;
            stream.avail_out = uInt(room - produced);
            continue;
        }
        if (result != Z_OK || stream.avail_out == 0)
            break;  // an error, or the room is used up (fixed room, or the cap)
    }
    KeepProduced(data, room - stream.avail_out);
    inflateEnd(&stream);
    return false;
}
