#pragma once
// What follows the start of a picture the device pushes on its own, read the
// same way by the command handler and by the application's input parser (the
// start itself is the recogniser's, devcomm/StartSequences.h):
//
//   raw image:  28 characters in one read: width and height (four digits
//               each), left, top, right, bottom and step (four characters
//               each); then the pixels: the coded ones are read here, with
//               each receiver's rule for a picture that stops coming.
//   JPEG:       the file after its FF D8 FF E0, then a trailer holding
//               "IMGSHP"; read in chunks up to the chunk that holds it.
//
// The two callers read the JPEG stream with different waits and look for the
// trailer in different places; PUSHED_JPEG_READING holds those differences.
//
//   push_wire::PUSHED_HEADER header;
//   if (push_wire::ReadHeader(read, &header) == push_wire::HeaderRead::Whole) ...

#include <cstddef>
#include <cstdint>
#include <functional>

#include "devcomm/ImageWireHeader.h"
#include "strings/HString.h"

namespace push_wire {

// Reads up to count bytes into into, waiting at most timeoutMs for them; how
// many came.
using ReadBytes = std::function<unsigned(unsigned char* into, unsigned count, unsigned timeoutMs)>;

// --- The raw image's header ---------------------------------------------------

inline constexpr unsigned HeaderFieldsLength = 28;
inline constexpr unsigned HeaderReadMs = 200;
inline constexpr unsigned SizeTextLength = 8;

// The fields of the image wire header behind its start; Depth and Coded stay
// as they are, the start was the recogniser's.
struct PUSHED_HEADER : IMAGE_WIRE_HEADER {
    char Text[HeaderFieldsLength + 1] = {};  // the characters as they came
};

enum class HeaderRead {
    Whole,
    Short,    // fewer than 28 characters came; they are lost
    BadSize,  // the size's eight characters are not all digits
};

// The size needs all eight of its characters digits: it is split into width
// and height by place, so a shorter number would give a picture of another
// size. Every other field reads as atoi reads its four characters: leading
// blanks, a sign, then digits up to the first other character; no digits read
// 0. (A tagged command's raw form asks for all 28 digits:
// image_wire::ReadHeaderFields.)
HeaderRead ParseHeader(const unsigned char* text, PUSHED_HEADER* header);
// One read of the 28 characters, waiting HeaderReadMs, then ParseHeader.
HeaderRead ReadHeader(const ReadBytes& read, PUSHED_HEADER* header);

// --- The coded raw image's pixels -----------------------------------------------

// Each of the two receivers of a coded raw image ends one that stops coming by
// its own rule, and keeps it:
enum class CodedEnd {
    // The command handler's (HDEVICE_COMMAND_HANDLER::ReceivePushedImage): every
    // byte, a group's further ones too, is awaited in reads of CodedByteWaitMs
    // until the line has been silent for 2 s.
    AfterTwoSilentSeconds,
    // The device object's, for the application (CImageDevice::ReceiveImage): one
    // read of CodedByteWaitMs without its byte ends the picture, and so does a
    // group that took that long.
    AfterOneSilentRead,
};

inline constexpr unsigned CodedByteWaitMs = 500;
inline constexpr unsigned CodedSilenceMs = 2000;

// The line as the coded reader sees it, with the receiver's own clock.
struct CODED_LINE {
    // One byte, waiting up to timeoutMs: 1 when it came, 0 when none did, -1
    // when the line failed (no more will come).
    std::function<int(unsigned char* byte, unsigned timeoutMs)> ReadByte;
    std::function<void()> RestartClock;
    std::function<unsigned long long()> ElapsedMs;  // since RestartClock
};

enum class CodedRead {
    Whole,    // the pixels expected were counted
    Silent,   // the bytes stopped coming before that
    Cut,      // a group's further byte did not come, or the room ran out
    Stopped,  // the caller's hook said stop
};

// Called after each whole group with the bytes held and the pixels counted so
// far; false stops the picture.
using CodedGroupTaken = std::function<bool(size_t held, uint64_t pixels)>;

// Reads groups until pixels are counted. depth 8: nibble-delta groups of two
// pixels, a byte whose high nibble is 8 followed by one more, and by a third
// when that one's low nibble is 8; a first byte whose low nibble alone is 8 by
// one more; the bytes kept as they came. depth 1: run bytes, kept, each its
// value in pixels (0 counting 255). depth 0: each byte expanded to eight bytes
// 0 or 1, most significant bit first. No more than room bytes are written to
// out; *held says how many were.
CodedRead ReadCodedPixels(const CODED_LINE& line, CodedEnd end, int depth, uint64_t pixels, unsigned char* out,
                          size_t room, size_t* held, const CodedGroupTaken& taken);

// --- The JPEG stream ------------------------------------------------------------

inline constexpr unsigned char JpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
inline constexpr unsigned JpegChunk = 5000;

struct PUSHED_JPEG_READING {
    unsigned ChunkWaitMs;
    // The trailer must start within the chunk's last TrailerWindow bytes (the
    // whole of a shorter chunk); 0 looks through the whole chunk.
    unsigned TrailerWindow;
    bool TrailerAnyCase;
    // Past this many bytes the stream is read to its end and dropped.
    unsigned MaximumLength;
};

enum class JpegEnd {
    Trailer,  // the chunk that held the trailer was the last
    Silence,  // a read brought nothing
    Stopped,  // the caller's chunk hook said stop
};

// Called after each chunk is taken: its length, the bytes held now, and
// whether it held the trailer. False stops the stream.
using JpegChunkTaken = std::function<bool(unsigned length, unsigned held, bool trailer)>;

// data starts as JpegStart and gathers the chunks, trailers included; when
// the stream passed the maximum, *tooLong is set and data keeps only what came
// before the chunk that passed it.
JpegEnd ReadJpegStream(const ReadBytes& read, const PUSHED_JPEG_READING& reading, const JpegChunkTaken& taken,
                       HSTRING* data, bool* tooLong);

// Whether a stream brought its end-of-image marker (FF D9) after its start.
bool HasEndOfImage(const HSTRING& data);
// The 8-bit grey pixels of a stream: false unless it ended with its marker,
// decodes, and gives a size within the coders' bound. A stream cut short
// still decodes (grey below the cut), which is why the marker is asked for.
bool DecodeJpeg(const HSTRING& data, HSTRING* pixels, int* width, int* height);

}  // namespace push_wire
