#include "devcomm/ImageWireHeader.h"

#include <cstdio>
#include <cstring>

#include "devcomm/WireConstants.h"

namespace image_wire {

namespace {

constexpr unsigned kFieldsOffset = 8;
constexpr unsigned kFieldWidth = 4;
constexpr unsigned kFieldCount = 7;

bool FieldFits(int value) { return value >= 0 && value <= 9999; }

}  // namespace

bool ReadHeaderStart(const unsigned char* data, uint32_t length, IMAGE_WIRE_HEADER* header)
{
    const auto mark = wire::image::HeaderMark;
    if (length < kFieldsOffset || std::memcmp(data, mark.data(), mark.size()) != 0) return false;
    if ((data[4] != '1' && data[4] != '8') || data[5] != 'b' || (data[6] != 'T' && data[6] != 'U') || data[7] != '(')
        return false;
    header->Depth = data[4] - '0';
    header->Coded = data[6] == 'T';
    return true;
}

bool ReadHeaderFields(const unsigned char* data, uint32_t length, IMAGE_WIRE_HEADER* header)
{
    if (length < wire::image::HeaderSize) return false;
    int fields[kFieldCount];
    for (unsigned f = 0; f < kFieldCount; ++f) {
        int value = 0;
        for (unsigned i = 0; i < kFieldWidth; ++i) {
            const unsigned char c = data[kFieldsOffset + f * kFieldWidth + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        fields[f] = value;
    }
    header->Width = fields[0];
    header->Height = fields[1];
    header->Left = fields[2];
    header->Top = fields[3];
    header->Right = fields[4];
    header->Bottom = fields[5];
    header->Step = fields[6];
    return true;
}

bool AppendHeader(const IMAGE_WIRE_HEADER& header, HSTRING* out)
{
    const int fields[kFieldCount] = {header.Width, header.Height, header.Left, header.Top,
                                     header.Right, header.Bottom, header.Step};
    for (int value : fields)
        if (!FieldFits(value)) return false;
    if (header.Depth < 0 || header.Depth > 9) return false;
    char text[wire::image::HeaderSize + 1];
    const int n = std::snprintf(text, sizeof text, "]!!)%db%c(%04d%04d%04d%04d%04d%04d%04d", header.Depth,
                                header.Coded ? 'T' : 'U', fields[0], fields[1], fields[2], fields[3], fields[4],
                                fields[5], fields[6]);
    if (n != int(wire::image::HeaderSize)) return false;
    return out->Append(text, unsigned(n));
}

}  // namespace image_wire
