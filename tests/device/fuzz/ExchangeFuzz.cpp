// The fuzz entry for whole exchanges with a device: identification, reading the
// settings model and writing a configuration, by a plain, an imaging or a matrix
// device object over the scripted port (the device's bytes split at 0xA5 into
// what arrives at each look at the line). Whatever the device sends, the
// exchange ends, and it lowers everything it raised: the received-data lock,
// the wait cursor and the busy mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "device/kinds/ImageDevice.h"
#include "device/kinds/MatrixDevice.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/CStringArray.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "tests/device/fuzz/FuzzApplication.h"
#include "tests/device/fuzz/ScriptedPort.h"

namespace {

constexpr int kPort = 3;

std::unique_ptr<CDevice> MakeDevice(unsigned kind)
{
    switch (kind % 3) {
    case 0: return std::make_unique<CDevice>();
    case 1: return std::make_unique<CImageDevice>();
    default: return std::make_unique<CMatrixDevice>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An operation byte, a configuration text up to a 0 byte (written settings
    // only), the device's bytes.
    if (size < 1) return 0;
    device_fuzz::StartApplication();
    const unsigned operation = data[0] & 3;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    CString configuration;
    if (operation == 2) {
        const size_t end = rest.find('\0');
        configuration = CString(rest.substr(0, end).c_str());
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    CSerComm port;
    port.SetPortNumber(kPort);
    port.SetPortDevice(kPort, "/dev/scripted");
    g_bEscapeAbort = 0;
    scripted_port::Load(scripted_port::Split(rest, char(0xA5)));
    if (port.Open("COM3:9600,N,8,1") != 0) std::abort();
    std::unique_ptr<CDevice> device = MakeDevice(data[0] >> 2);
    device->SetSerComm(&port);
    switch (operation) {
    case 1: device->ReadSettings(nullptr, nullptr, nullptr); break;
    case 2: {
        CStringArray nakTags, enqTags, otherTags;
        device->WriteSettings(configuration, &nakTags, &enqTags, &otherTags, nullptr);
        break;
    }
    default: device->IdentifyDevice(); break;
    }
    QCoreApplication::sendPostedEvents();
    if (device->GetProcessReceivedDataLockSemaphore() != 0 || GetWaitCursorCount() != 0 || device->IsBusy())
        std::abort();
    device->SetSerComm(nullptr);
    port.Close();
    g_bEscapeAbort = 0;
    return 0;
}
