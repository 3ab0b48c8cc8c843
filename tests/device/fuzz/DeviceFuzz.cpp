#include "tests/device/fuzz/DeviceFuzz.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devcomm/WireConstants.h"
#include "device/kinds/ImageDevice.h"
#include "device/port/FramingDecision.h"
#include "device/port/SerComm.h"
#include "tests/device/fuzz/ScriptedPort.h"

namespace {

const char kParities[] = {'N', 'E', 'O', 'M', 'S'};

// Four reply bytes read at one of the port's framings: a decision names a
// framing that exists.
void Framing(const uint8_t* data, size_t size)
{
    if (size < 5) return;
    std::array<uint8_t, 4> reply{};
    std::memcpy(reply.data(), data + 1, 4);
    const char parity = kParities[data[0] % 5];
    const int bits = data[0] & 0x80 ? 8 : 7;
    DeviceFraming framing{'?', 0};
    if (!DecideFraming(reply, parity, bits, framing)) return;
    if (std::memchr(kParities, framing.parity, sizeof kParities) == nullptr ||
        (framing.dataBits != 7 && framing.dataBits != 8))
        std::abort();
}

// Run bytes into a picture of the size the first two bytes give: it never
// writes past that size, and every pixel is 0 or 1.
void RunLengths(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    static CImageDevice device;
    const unsigned pixels = 1u + ((unsigned(data[0]) << 8) | data[1]);
    // Guard bytes after the picture catch a write past its end.
    std::vector<BYTE> out(pixels + 16, 0xAA);
    device.DecompactRunLengths(out.data(), data + 2, unsigned(size - 2), pixels, FALSE);
    for (unsigned i = 0; i < pixels + 16; ++i) {
        const BYTE b = out[i];
        if (i < pixels ? (b != 0 && b != 1 && b != 0xAA) : b != 0xAA) std::abort();
    }
}

// What the driver's marked bytes (PARMRK) stand for, read by rule: 0xFF 0xFF is
// 0xFF, 0xFF 0x00 x an errored x, any other 0xFF itself; a mark cut by the end
// of the line is nothing yet.
std::string Unmarked(const std::string& raw, bool replaceMarks)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (uint8_t(raw[i]) != 0xFF) {
            out += raw[i];
        } else if (i + 1 == raw.size()) {
            break;
        } else if (uint8_t(raw[i + 1]) == 0xFF) {
            out += raw[++i];
        } else if (raw[i + 1] == 0) {
            if (i + 2 == raw.size()) break;
            out += replaceMarks ? char(wire::ParityErrorByte) : raw[i + 2];
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Driver bytes in chunks (split at 0xA5) through the port's reads, counts taken
// from the first bytes: the reads deliver exactly what the marks stand for, in
// order, and never more than asked.
void Marks(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    const bool replace = data[0] & 1;
    const DWORD counts[] = {DWORD(data[0] >> 1 | 1), DWORD(data[1] | 1)};
    const std::string raw(reinterpret_cast<const char*>(data + 2), size - 2);
    static CSerComm port;
    port.Close();
    scripted_port::Load(scripted_port::Split(raw, char(0xA5)), false);
    if (port.Open("/dev/scripted:9600,N,8,1", TRUE, FALSE, replace ? TRUE : FALSE) != 0) std::abort();
    std::string delivered;
    std::string stream;
    for (const std::string& chunk : scripted_port::Split(raw, char(0xA5)))
        stream += chunk;
    for (size_t turn = 0, idle = 0; idle < 2; ++turn) {
        const DWORD want = counts[turn % 2];
        std::vector<uint8_t> buffer(want + 8, 0xEE);
        const DWORD got = port.Read(buffer.data(), want, 1);
        if (got > want || buffer[want] != 0xEE) std::abort();
        delivered.append(reinterpret_cast<const char*>(buffer.data()), got);
        idle = got == 0 && scripted_port::Exhausted() ? idle + 1 : 0;
    }
    if (delivered != Unmarked(stream, replace)) std::abort();
    port.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] & 1)
        RunLengths(data + 1, size - 1);
    else if (data[0] & 2)
        Marks(data + 1, size - 1);
    else
        Framing(data + 1, size - 1);
    return 0;
}
