// Images the device pushes on its own after a capture: a raw image behind the
// "]!!)" start (its 28 field characters, then the pixels, coded or not), and a
// JPEG stream ended by the device's "IMGSHP" trailer. Each goes to the
// application's message sink as an HIMAGE: decoded and encoded back into the
// form it came in, or, when it stopped or does not decode, 0 x 0 with the bytes
// that came and the corrupt-image status. Nothing partial passes as good.
#include <cstring>
#include <functional>

#include "devcomm/ActivityScope.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HComm.h"
#include "devcomm/HImage.h"
#include "devcomm/ImageCodecs.h"
#include "devcomm/PushedImageWire.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"

namespace {

constexpr unsigned ChunkReadMs = 500;
constexpr unsigned RawChunk = 200;
constexpr unsigned CodedReport = 200;  // bytes between two progress reports
constexpr unsigned SilenceSeconds = 2;

constexpr unsigned JpegProgressStep = 10000;

constexpr const char* Received = "Image successfully received";

}  // namespace

bool HDEVICE_COMMAND_HANDLER::ReadPushed(HSTRING* into, unsigned count, unsigned timeoutMs)
{
    into->Copy("");
    const unsigned early = count < PushedBacklog.Length ? count : PushedBacklog.Length;
    if (early > 0) {
        into->Append(PushedBacklog.Buffer, early);
        PushedBacklog.Remove(0, early);
    }
    if (into->Length == count) return true;
    HSTRING rest(count - into->Length, true);
    const bool ok = LinkInterface->Read(&rest, count - into->Length, timeoutMs);
    into->Append(&rest);
    return ok;
}

unsigned HDEVICE_COMMAND_HANDLER::ReadPushedBytes(unsigned char* into, unsigned count, unsigned timeoutMs)
{
    HSTRING bytes(count, true);
    ReadPushed(&bytes, count, timeoutMs);
    std::memcpy(into, bytes.Buffer, bytes.Length);
    return bytes.Length;
}

bool HDEVICE_COMMAND_HANDLER::ReceivePushedImage(int depth, bool coded)
{
    if (depth != 0 && depth != 1 && depth != 8) return false;
    if (!LinkInterface) return true;
    HACTIVITY_SCOPE scope(StatusInterface, activity::ImageArriving);

    push_wire::PUSHED_HEADER header;
    // An incomplete or garbled header: nothing arrived that could be an image.
    if (push_wire::ReadHeader(std::bind_front(&HDEVICE_COMMAND_HANDLER::ReadPushedBytes, this), &header) !=
            push_wire::HeaderRead::Whole ||
        !image_codec::SizeAllowed(header.Width, header.Height))
        return true;
    const int width = header.Width, height = header.Height;
    const unsigned expected =
        coded || depth == 8 ? unsigned(width) * unsigned(height) : unsigned((width + 7) / 8) * unsigned(height);
    if (StatusInterface) StatusInterface->SetProgressLevel(0, int(expected));

    HIMAGE image;
    image.OutputWidth = width;
    image.OutputHeight = height;
    HBITSTRING& bytes = image.Pixels;
    bytes.Reallocate(expected + 8, false);
    bool stopped = false;   // an uncoded image stopped by the user ends without a word
    bool complete = false;  // everything expected arrived
    if (!coded) {
        image.F = depth == 8 ? wire::image_ship::OneBytePerPixel : wire::image_ship::PackedBits;
        image.D = depth == 8 ? 8 : 1;
        LinkInterface->ZeroElapsedTime();
        HSTRING chunk(RawChunk, true);
        while (bytes.Length < expected) {
            const unsigned left = expected - bytes.Length;
            const bool linked = ReadPushed(&chunk, left < RawChunk ? left : RawChunk, ChunkReadMs);
            if (chunk.Length > 0) {
                LinkInterface->ZeroElapsedTime();
                bytes.Append(&chunk);
            } else if (!linked || LinkInterface->ElapsedTime() > SilenceSeconds) {
                break;
            }
            if (StatusInterface && !StatusInterface->MayContinue(chunk.Length, expected)) {
                stopped = true;
                break;
            }
        }
        complete = bytes.Length == expected;
    } else {
        image.F = wire::image_ship::Coded;
        image.D = depth;
        HSTRING one(4, true);
        const push_wire::CODED_LINE line{
            .ReadByte =
                [this, &one](unsigned char* byte, unsigned timeoutMs) {
                    const bool linked = ReadPushed(&one, 1, timeoutMs);
                    if (one.Length == 1) *byte = one.Buffer[0];
                    return one.Length == 1 ? 1 : linked ? 0 : -1;
                },
            .RestartClock = [this] { LinkInterface->ZeroElapsedTime(); },
            .ElapsedMs = [this] { return 1000ull * LinkInterface->ElapsedTime(); },
        };
        size_t reported = 0;
        auto taken = [&](size_t held, uint64_t) {
            if (held - reported <= CodedReport) return true;
            const unsigned news = unsigned(held - reported);
            reported = held;
            return !StatusInterface || StatusInterface->MayContinue(news, expected);
        };
        // Each group takes at most three bytes for its two pixels, packed bits
        // eight for eight: the room is never what ends the picture.
        bytes.Reallocate(3 * (expected / 2 + 1) + 8, false);
        const size_t room = bytes.MaximumSize();
        size_t held = 0;
        const push_wire::CodedRead read = push_wire::ReadCodedPixels(line, push_wire::CodedEnd::AfterTwoSilentSeconds,
                                                                     depth, expected, bytes.Buffer, room, &held, taken);
        bytes.Length = unsigned(held);
        bytes.Buffer[held] = 0;
        if (StatusInterface) StatusInterface->SetProgressLevel(int(expected));
        // A coded image that ended early is decoded all the same: the decoder
        // decides whether what came is the whole picture.
        complete = read == push_wire::CodedRead::Whole || read == push_wire::CodedRead::Silent;
    }
    if (stopped) return true;

    bool decoded = false;
    int format = image.F;
    if (complete) {
        if (coded && depth == 0) {
            // Packed bits sent bit by bit: each byte already is one pixel.
            decoded = bytes.Length >= expected;
            if (decoded) {
                bytes.Length = expected;
                for (unsigned i = 0; i < expected; ++i)
                    bytes.Buffer[i] = bytes.Buffer[i] ? 0xFF : 0x00;
                image.F = wire::image_ship::OneBytePerPixel;
                format = wire::image_ship::PackedBits;
            }
        } else {
            decoded = HIMAGE::DecodeData(&image, true, true) && bytes.Length == unsigned(width) * unsigned(height);
        }
    }
    char text[64];
    int status = wire::status::Success;
    if (decoded) {
        HIMAGE result(bytes.Buffer, width, height);
        result.D = depth == 8 ? 8 : 1;
        decoded = result.Encode(format);
        if (decoded) {
            std::snprintf(text, sizeof text, "%s", Received);
            if (ApplicationMessages) ApplicationMessages->ImageReceived(&status, text, &result);
            return true;
        }
    }
    HIMAGE corrupt;
    corrupt.F = format;
    corrupt.Pixels.Copy(&bytes);
    status = wire::status::CorruptImage;
    std::snprintf(text, sizeof text, "Corrupt %s%simage", coded ? "TDX " : "", depth == 8 ? "grayscale " : "binary ");
    if (ApplicationMessages) ApplicationMessages->ImageReceived(&status, text, &corrupt);
    return true;
}

bool HDEVICE_COMMAND_HANDLER::ReceivePushedJpeg()
{
    if (!LinkInterface) return true;
    HIMAGE image;
    image.F = wire::image_ship::Jpeg;
    HBITSTRING& data = image.Pixels;
    {
        HACTIVITY_SCOPE scope(StatusInterface, activity::JpegPush);
        if (StatusInterface) StatusInterface->MayContinue(0, JpegProgressStep);
        unsigned total = JpegProgressStep;
        // Stop Reader ends a stream that never brings its trailer.
        auto taken = [&](unsigned length, unsigned held, bool) {
            const bool go = !StatusInterface || StatusInterface->MayContinue(length, total);
            while (held > total)
                total += JpegProgressStep;
            return go;
        };
        // A second's wait for each chunk; the trailer anywhere in a chunk, in any case.
        const push_wire::PUSHED_JPEG_READING reading{
            .ChunkWaitMs = 1000, .TrailerWindow = 0, .TrailerAnyCase = true, .MaximumLength = MaximumPushedJpegLength};
        bool tooLong = false;
        if (push_wire::ReadJpegStream(std::bind_front(&HDEVICE_COMMAND_HANDLER::ReadPushedBytes, this), reading, taken,
                                      &data, &tooLong) == push_wire::JpegEnd::Stopped)
            return true;
        ProcessPendingInput();

        HSTRING pixels(data.Length, true);
        int width = 0, height = 0;
        char text[64];
        int status = wire::status::Success;
        if (!tooLong && push_wire::DecodeJpeg(data, &pixels, &width, &height)) {
            HIMAGE result(pixels.Buffer, width, height);
            if (result.Encode(wire::image_ship::Jpeg)) {
                std::snprintf(text, sizeof text, "%s", Received);
                if (ApplicationMessages) ApplicationMessages->ImageReceived(&status, text, &result);
                return true;
            }
        }
        if (tooLong) data.Copy("");
        status = wire::status::CorruptImage;
        std::snprintf(text, sizeof text, "Corrupt JPEG image");
        if (ApplicationMessages) ApplicationMessages->ImageReceived(&status, text, &image);
    }
    return true;
}
