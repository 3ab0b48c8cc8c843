#include "tests/device/fuzz/DeviceFuzz.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/FramingDecision.h"
#include "device/ImageDevice.h"

namespace {

const char kParities[] = {'N', 'E', 'O', 'M', 'S'};

// Four reply bytes read at one of the port's framings: a decision names a
// framing that exists.
void Framing(const uint8_t* data, size_t size)
{
    if (size < 5)
        return;
    std::array<uint8_t, 4> reply{};
    std::memcpy(reply.data(), data + 1, 4);
    const char parity = kParities[data[0] % 5];
    const int bits = data[0] & 0x80 ? 8 : 7;
    DeviceFraming framing{'?', 0};
    if (!DecideFraming(reply, parity, bits, framing))
        return;
    if (std::memchr(kParities, framing.parity, sizeof kParities) == nullptr ||
        (framing.dataBits != 7 && framing.dataBits != 8))
        std::abort();
}

// Run bytes into a picture of the size the first two bytes give: it never
// writes past that size, and every pixel is 0 or 1.
void RunLengths(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    static CImageDevice device;
    const unsigned pixels = 1u + ((unsigned(data[0]) << 8) | data[1]);
    // Guard bytes after the picture catch a write past its end.
    std::vector<BYTE> out(pixels + 16, 0xAA);
    device.DecompactRunLengths(out.data(), data + 2, unsigned(size - 2), pixels, FALSE);
    for (unsigned i = 0; i < pixels + 16; ++i) {
        const BYTE b = out[i];
        if (i < pixels ? (b != 0 && b != 1 && b != 0xAA) : b != 0xAA)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        RunLengths(data + 1, size - 1);
    else
        Framing(data + 1, size - 1);
    return 0;
}
