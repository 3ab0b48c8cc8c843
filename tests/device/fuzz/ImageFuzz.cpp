// The fuzz entry for the image receiver: a size text and the device's bytes
// through CImageDevice::ReceiveImage over the scripted port, in each receive
// mode (packed bits, run lengths, nibble-delta code). A picture comes back only
// whole: its block holds the whole size, and in the pixel modes every pixel is
// 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/kinds/ImageDevice.h"
#include "device/port/SerComm.h"
#include "memblock/GlobalMemory.h"
#include "services/MessagePump.h"
#include "tests/device/fuzz/ScriptedPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A mode byte, eight characters of size text, the image bytes.
    if (size < 9) return 0;
    static const int kModes[] = {0, 1, 8};
    const int mode = kModes[data[0] % 3];
    const std::string sizeText(reinterpret_cast<const char*>(data + 1), 8);
    static CSerComm port;
    static CImageDevice device;
    port.Close();
    g_bEscapeAbort = 0;
    scripted_port::Load({std::string(reinterpret_cast<const char*>(data + 9), size - 9)});
    if (port.Open("/dev/scripted:115200,N,8,1") != 0) std::abort();
    device.SetSerComm(&port);
    int width = -1, height = -1;
    HGLOBAL block = device.ReceiveImage(sizeText.c_str(), mode, &width, &height, FALSE);
    if (block) {
        const size_t pixels = size_t(width) * size_t(height);
        if (width < 1 || height < 1 || GlobalSize(block) < pixels) std::abort();
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        if (mode != 8)
            for (size_t i = 0; i < pixels; ++i)
                if (bytes[i] > 1) std::abort();
        GlobalUnlock(block);
        GlobalFree(block);
    }
    device.SetSerComm(nullptr);
    port.Close();
    g_bEscapeAbort = 0;
    return 0;
}
