#pragma once
// A cordless device on the simulator with its loader, its fast link and its
// radio identity, for the flash tests: every menu command is logged, and a test
// may take a command over before the device sees it.
#include <fstream>
#include <mutex>

#include "devcomm/WireConstants.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tests/framework/TempDir.h"
#include "tools/devsim/SimConnection.h"
#include "tools/devsim/SimHexLoader.h"
#include "tools/devsim/SimRadio.h"

namespace device_pty {

using Strings = std::vector<std::string>;
inline const std::string kUnlock(wire::agreed::RadioUnlockCommand);

class RadioOnPty : public DeviceOnPty {
public:
    // Returns true when it answered (or swallowed) the command itself.
    using Intercept = std::function<bool(devsim::DeviceSimulator&, const devsim::Frame&)>;

    void StartRadio(devsim::Profile profile)
    {
        Simulate(std::move(profile), [this](devsim::DeviceSimulator& s) {
            link = std::make_unique<devsim::SimConnection>(s, 115200);
            loader = std::make_unique<devsim::SimHexLoader>(s);
            radio = std::make_unique<devsim::SimRadio>(s, *loader);
            auto next = s.HandlerOf(devsim::FrameKind::Menu);
            s.On(devsim::FrameKind::Menu, [this, next](devsim::DeviceSimulator& simulator, const devsim::Frame& f) {
                Intercept take;
                {
                    std::lock_guard lock(mutex);
                    commands.push_back(f.text);
                    take = intercept;
                }
                if (take && take(simulator, f)) return;
                next(simulator, f);
            });
        });
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    }
    // Answers the item with ENQ: how a device refuses a value.
    static void Refuse(devsim::DeviceSimulator& sim, const devsim::Frame& f)
    {
        sim.Send(f.text.substr(0, f.text.size() - 1) + "\x05" + f.text.back());
    }
    static bool IsWriteOf(const devsim::Frame& f, const char* tag)
    {
        return f.text.rfind(tag, 0) == 0 && f.text.find('?') == std::string::npos;
    }

protected:
    void SetIntercept(Intercept take)
    {
        std::lock_guard lock(mutex);
        intercept = std::move(take);
    }
    Strings Commands()
    {
        std::lock_guard lock(mutex);
        return commands;
    }
    // The commands after the device restarted from its firmware load: the
    // last count of them.
    Strings Last(size_t count)
    {
        const Strings all = Commands();
        return Strings(all.end() - std::min(count, all.size()), all.end());
    }
    void StopRadio()
    {
        port.Close();
        sim.reset();
        radio.reset();
        loader.reset();
        link.reset();
        std::lock_guard lock(mutex);
        commands.clear();
        intercept = {};
    }

    // An Intel-hex file of a few records under the name given (its title names
    // the product and revision it is for).
    std::string Firmware(const std::string& name)
    {
        std::string text;
        for (int r = 0; r < 8; ++r) {
            unsigned sum = 16 + 0x01 + (r * 16);
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, ":10%04X00", 0x0100 + r * 16);
            text += buffer;
            for (int i = 0; i < 16; ++i) {
                const unsigned b = (r * 29 + i * 7) & 0xFF;
                std::snprintf(buffer, sizeof buffer, "%02X", b);
                text += buffer;
                sum += b;
            }
            std::snprintf(buffer, sizeof buffer, "%02X\r\n", unsigned(-int(sum)) & 0xFF);
            text += buffer;
        }
        text += ":00000001FF\r\n";
        // A folder of this process's own (tests run side by side), removed when
        // the process ends.
        static const TempDir folder;
        const std::string path = (folder.Path() / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::unique_ptr<devsim::SimConnection> link;
    std::unique_ptr<devsim::SimHexLoader> loader;
    std::unique_ptr<devsim::SimRadio> radio;
    std::mutex mutex;
    Strings commands;
    Intercept intercept;
};

// A flash test of one cordless kind on an object of the kind's own class (the
// test's member), flashed through CDevice as the firmware load calls it.
class RadioFlashOnPty : public RadioOnPty {
protected:
    // The kind: the simulator's profile, the product the device object is
    // known as, and the name of a firmware file for it.
    struct Product {
        const char* profile;
        const char* baseNumber;
        int revision;
        const char* firmware;
    };

    RadioFlashOnPty(CDevice& flashedDevice, Product flashedProduct)
        : radioDevice(flashedDevice), radioProduct(flashedProduct)
    {}
    void SetUp() override
    {
        RadioOnPty::SetUp();
        DeviceTestSeam::DeviceStatusCode(radioDevice) = 0xCE01;
        DeviceTestSeam::DeviceName(radioDevice).m_BaseNumber = radioProduct.baseNumber;
        DeviceTestSeam::DeviceName(radioDevice).m_Revision = radioProduct.revision;
    }
    void TearDown() override
    {
        RadioOnPty::TearDown();
        EXPECT_EQ(radioDevice.GetProcessReceivedDataLockSemaphore(), 0);
    }
    void Start(int silenceMs = 2000)
    {
        devsim::Profile profile = devsim::Profile::LoadNamed(radioProduct.profile);
        profile.radio.silenceMs = silenceMs;
        StartRadio(std::move(profile));
        radioDevice.SetSerComm(&port);
    }
    // The product's firmware file, written anew.
    std::string FirmwareFile() { return Firmware(radioProduct.firmware); }
    BOOL Flash(const std::string& path, CString& message)
    {
        return radioDevice.FlashFirmwareFile(path.c_str(), message);
    }
    BOOL Flash(CString& message) { return Flash(FirmwareFile(), message); }

    CDevice& radioDevice;
    const Product radioProduct;
};

}  // namespace device_pty
