#include "devcomm/PushedImageWire.h"

#include <cstring>
#include <vector>

#include "devcomm/ImageCodecs.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"

namespace push_wire {

namespace {

constexpr unsigned FieldWidth = 4;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The blanks a C reader of numbers skips.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// As atoi reads the field's four characters: leading blanks, a sign, then
// digits up to the first other character.
int PositionField(const unsigned char* field)
{
    unsigned i = 0;
    while (i < FieldWidth && IsBlank(field[i]))
        ++i;
    const bool negative = i < FieldWidth && field[i] == '-';
    if (i < FieldWidth && (field[i] == '-' || field[i] == '+')) ++i;
    int value = 0;
    for (; i < FieldWidth && IsDigit(field[i]); ++i)
        value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

// The trailer starting within the chunk's window, whole within the chunk.
bool HoldsTrailer(const unsigned char* chunk, unsigned length, const PUSHED_JPEG_READING& reading)
{
    const std::string_view trailer = wire::command::IMGSHP;
    const unsigned from =
        reading.TrailerWindow > 0 && length > reading.TrailerWindow ? length - reading.TrailerWindow : 0;
    for (unsigned i = from; i + trailer.size() <= length; ++i) {
        unsigned k = 0;
        while (k < trailer.size()) {
            unsigned char c = chunk[i + k];
            if (reading.TrailerAnyCase && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            if (c != static_cast<unsigned char>(trailer[k])) break;
            ++k;
        }
        if (k == trailer.size()) return true;
    }
    return false;
}

}  // namespace

HeaderRead ParseHeader(const unsigned char* text, PUSHED_HEADER* header)
{
    std::memcpy(header->Text, text, HeaderFieldsLength);
    header->Text[HeaderFieldsLength] = 0;
    int size = 0;
    for (unsigned i = 0; i < SizeTextLength; ++i) {
        if (!IsDigit(text[i])) return HeaderRead::BadSize;
        size = size * 10 + (text[i] - '0');
    }
    header->Width = size / 10000;
    header->Height = size % 10000;
    int* const positions[] = {&header->Left, &header->Top, &header->Right, &header->Bottom, &header->Step};
    const unsigned char* field = text + SizeTextLength;
    for (int* position : positions) {
        *position = PositionField(field);
        field += FieldWidth;
    }
    return HeaderRead::Whole;
}

HeaderRead ReadHeader(const ReadBytes& read, PUSHED_HEADER* header)
{
    unsigned char text[HeaderFieldsLength] = {};
    if (read(text, HeaderFieldsLength, HeaderReadMs) < HeaderFieldsLength) return HeaderRead::Short;
    return ParseHeader(text, header);
}

CodedRead ReadCodedPixels(const CODED_LINE& line, CodedEnd end, int depth, uint64_t pixels, unsigned char* out,
                          size_t room, size_t* held, const CodedGroupTaken& taken)
{
    *held = 0;
    // The next byte as the end rule waits for it; false when it did not come.
    auto await = [&](unsigned char* byte) {
        while (true) {
            const int got = line.ReadByte(byte, CodedByteWaitMs);
            if (got > 0) {
                if (end == CodedEnd::AfterTwoSilentSeconds) line.RestartClock();
                return true;
            }
            if (end == CodedEnd::AfterOneSilentRead || got < 0 || line.ElapsedMs() >= CodedSilenceMs) return false;
        }
    };
    // One more byte of a group, kept.
    auto further = [&]() {
        unsigned char byte;
        if (*held >= room || !await(&byte)) return false;
        out[(*held)++] = byte;
        return true;
    };
    line.RestartClock();
    uint64_t counted = 0;
    while (true) {
        if (end == CodedEnd::AfterOneSilentRead) line.RestartClock();
        if (*held >= room) return CodedRead::Cut;
        unsigned char first;
        if (!await(&first)) return CodedRead::Silent;
        bool whole = true;
        if (depth == 8) {
            out[(*held)++] = first;
            if ((first >> 4) == 8) {
                whole = further();
                if (whole && (out[*held - 1] & 0x0F) == 8) whole = further();
            } else if ((first & 0x0F) == 8) {
                whole = further();
            }
            counted += 2;
        } else if (depth == 1) {
            out[(*held)++] = first;
            counted += first ? first : 255;
        } else {
            for (int bit = 7; bit >= 0 && *held < room; --bit)
                out[(*held)++] = (first >> bit) & 1;
            counted += 8;
        }
        if (!whole) return CodedRead::Cut;
        if (taken && !taken(*held, counted)) return CodedRead::Stopped;
        if (counted >= pixels) return CodedRead::Whole;
        if (end == CodedEnd::AfterOneSilentRead && line.ElapsedMs() >= CodedByteWaitMs) return CodedRead::Silent;
    }
}

JpegEnd ReadJpegStream(const ReadBytes& read, const PUSHED_JPEG_READING& reading, const JpegChunkTaken& taken,
                       HSTRING* data, bool* tooLong)
{
    data->Copy(JpegStart, sizeof JpegStart);
    *tooLong = false;
    std::vector<unsigned char> chunk(JpegChunk);
    while (true) {
        const unsigned length = read(chunk.data(), JpegChunk, reading.ChunkWaitMs);
        if (length == 0) return JpegEnd::Silence;
        if (!*tooLong && data->Length + length > reading.MaximumLength) *tooLong = true;
        if (!*tooLong) data->Append(chunk.data(), length);
        const bool trailer = HoldsTrailer(chunk.data(), length, reading);
        if (taken && !taken(length, data->Length, trailer)) return JpegEnd::Stopped;
        if (trailer) return JpegEnd::Trailer;
    }
}

bool HasEndOfImage(const HSTRING& data)
{
    for (unsigned i = sizeof JpegStart; i + 1 < data.Length; ++i)
        if (data.Buffer[i] == 0xFF && data.Buffer[i + 1] == 0xD9) return true;
    return false;
}

bool DecodeJpeg(const HSTRING& data, HSTRING* pixels, int* width, int* height)
{
    *width = *height = 0;
    if (!HasEndOfImage(data)) return false;
    pixels->Copy(&data);
    return DecompressString(pixels, COMPRESSION_JPEG_SLOW_DCT, width, height, false, 0) &&
           image_codec::SizeAllowed(*width, *height) && pixels->Length == unsigned(*width) * unsigned(*height);
}

}  // namespace push_wire
