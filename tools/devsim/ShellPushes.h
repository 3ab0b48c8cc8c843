#pragma once
// What an imager sends the program's shell on its own, outside the tagged
// commands' frames or inside them:
//
//   raw push     "]!!)" type "bT(", 28 field characters (width and height in
//                four digits each, then left, top, right, bottom and step),
//                then the picture: type 0 packed bits (most significant bit
//                first, 1 white), 1 run lengths, 8 the TDX nibble code
//   JPEG push    the JPEG file, then the device's trailer "IMGSHP6F" ACK "."
//   decode       the items of a DECRES: AID, CID, HOSTACK, WCHAR, and its data
//                (UTF-16LE with WCHAR); a host asked for it answers DECACK
//
// Built from the device's own coders (ImageShipper, SimImageReceive), not the host's.
#include <cstddef>
#include <optional>
#include <string>

#include "tools/devsim/ImageShipper.h"

namespace devsim {

// A pixel at or above 128 counts as white in the 1-bit types. With cutAfter,
// the data stops after that many bytes (the header stays whole).
std::string ShellRawPush(int type, const Picture& picture, int left = 0, int top = 0, int step = 1,
                         std::optional<size_t> cutAfter = std::nullopt);

// whole false: the file stops halfway, without its end marker, and no trailer follows.
std::string ShellJpegPush(const Picture& picture, bool whole = true);
// The trailer alone.
std::string ShellJpegTrailer();

struct DecodeResult {
    std::string aimId;
    std::string codeId;
    std::string data;  // as text; sent as UTF-16LE when wide
    bool hostAck = false;
    bool wide = false;
};
// The items and payload of DECRES (no GS: the tagged sender adds it).
std::string DecodeResultItems(const DecodeResult& result);
std::string DecodeResultPayload(const DecodeResult& result);

}  // namespace devsim
