#include "tools/devsim/ShellPushes.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "devcomm/WireConstants.h"
#include "tools/devsim/SimImageReceive.h"
#include "tools/devsim/SimTagCommands.h"

namespace devsim {

std::string ShellRawPush(int type, const Picture& p, int left, int top, int step, std::optional<size_t> cutAfter)
{
    if (type != 0 && type != 1 && type != 8) throw std::invalid_argument("a raw push is of type 0, 1 or 8");
    std::vector<uint8_t> pixels = p.pixels;
    if (type != 8)
        for (uint8_t& v : pixels)
            v = v >= 128 ? 1 : 0;
    std::string data = SimImageReceive::EncodePush(type, pixels);
    if (cutAfter && *cutAfter < data.size()) data.resize(*cutAfter);
    char header[64];
    std::snprintf(header, sizeof header, "]!!)%dbT(%04d%04d%04d%04d%04d%04d%04d", type, p.width, p.height, left, top,
                  left + (p.width - 1) * step, top + (p.height - 1) * step, step);
    return header + data;
}

std::string ShellJpegTrailer() { return std::string(wire::menu::ImageShip) + "6F" + char(wire::ACK) + "."; }

std::string ShellJpegPush(const Picture& p, bool whole)
{
    std::string file = EncodePicture(p, 6);
    if (!whole) return file.substr(0, file.size() / 2);
    return file + ShellJpegTrailer();
}

std::string DecodeResultItems(const DecodeResult& r)
{
    return TextItem(r.aimId, wire::param::AID) + TextItem(r.codeId, wire::param::CID) +
           NumberItem(r.hostAck ? 1 : 0, wire::param::HOSTACK) + NumberItem(r.wide ? 1 : 0, wire::param::WCHAR);
}

std::string DecodeResultPayload(const DecodeResult& r)
{
    if (!r.wide) return r.data;
    std::string out;
    for (char c : r.data) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace devsim
