// Firmware downloads against the simulated matrix imager on a real
// pseudo-terminal: the host's handler and block transfer on one side, the
// device's own reading of the image, its storing and its faults on the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/FirmwareDownload.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/tools/devsim/PtyLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimFirmware.h"
#include "wstrings/HWString.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::FirmwareFaults;
using devsim::FirmwareLoad;
using devsim::Profile;

namespace {

// The pty link, with what the storing device's activity reports showed.
struct FlashLink : PtyLink {
    using PtyLink::PtyLink;
    using HTRANSFER_STATUS::SetProgressLevel;
    std::vector<std::string> shown;
    std::vector<std::pair<int, int>> levels;

    void UpdateDownloadStatus(HWSTRING* text) override
    {
        std::string narrow;
        for (unsigned i = 0; text && i < text->Length; ++i)
            narrow += static_cast<char>(text->Buffer[i] & 0xFF);
        shown.push_back(narrow);
    }
    void SetProgressLevel(int level, int maximum) override { levels.emplace_back(level, maximum); }
};

struct Flashing : ::testing::Test {
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<FlashLink> link;
    std::unique_ptr<HDEVICE_COMMAND_HANDLER> handler;
    char message[200] = "";
    int status = -1;

    void Start(const std::string& profile)
    {
        sim = std::make_unique<DeviceSimulator>(Profile::LoadNamed(profile));
        sim->Start();
        link = std::make_unique<FlashLink>(sim->HostPath());
        ASSERT_TRUE(link->Ok());
        handler = std::make_unique<HDEVICE_COMMAND_HANDLER>(link.get(), link.get());
        // The waits a silent device makes the host sit out: shorter than the
        // defaults, yet seconds longer than a busy machine keeps a live device waiting.
        handler->ReplyTimeLimitMs = 3000;
        handler->StorageWaitSeconds = 6;
    }

    void TearDown() override
    {
        handler.reset();
        link.reset();
        if (sim) sim->Stop();
    }

    bool Application(const std::string& image, bool ignoreApplicationType = false, bool ignoreDeviceType = false,
                     bool delayedReset = false)
    {
        return handler->DownloadApplication(fwimage::Data(image), fwimage::Size(image), message, 6, true, true,
                                            ignoreApplicationType, ignoreDeviceType, delayedReset, &status);
    }

    std::string Setting(const char* tag)
    {
        std::string value;
        sim->Call([&] { value = sim->Device().settings.Value(*sim->Device().Find(tag)); });
        return value;
    }
};

const std::string CordedImage = fwimage::Build({.keywords = {"CORDED"}, .body = 60000});

TEST_F(Flashing, ApplicationSurvivesASpoiltBlock)
{
    Start("matrix-app");
    FirmwareFaults faults;
    faults.transfer.flipByteInBlock = {3};
    sim->Firmware().SetFaults(faults);

    EXPECT_TRUE(Application(CordedImage, false, false, /*delayedReset*/ true)) << message;
    EXPECT_STREQ(message, "Successfully flashed ");
    EXPECT_EQ(status, 1 | firmware::DelayedResetAcknowledged);

    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    const FirmwareLoad load = sim->Firmware().Loads().at(0);
    EXPECT_EQ(load.target, "NEWAPP");
    EXPECT_EQ(load.refusal, "");
    EXPECT_EQ(load.transfer.data, CordedImage);
    EXPECT_EQ(load.transfer.method, 6u);
    EXPECT_GE(load.transfer.naks, 1u);  // the spoilt block was refused and sent again
    EXPECT_EQ(load.reports, 2u);
    EXPECT_EQ(load.acknowledgements, 1u);
    EXPECT_FALSE(link->Retries.empty());
    // The reports while it stored were shown as the download's progress.
    EXPECT_EQ(link->shown, std::vector<std::string>{"Storing application"});
    EXPECT_NE(std::find(link->levels.begin(), link->levels.end(), std::pair{2, 3}), link->levels.end());
    // The device's settings are what they were before the load.
    EXPECT_EQ(Setting("ASYSTA"), "0");
    EXPECT_EQ(Setting("232WRD"), "2");  // the profile's own word format, N,8,1
    EXPECT_TRUE(sim->Firmware().DelayedResetAsked());
    EXPECT_EQ(link->GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Flashing, BootCodeSurvivesALostAcknowledgement)
{
    Start("matrix-app");
    const std::string image = fwimage::Build({.boot = true, .word = 12, .body = 30000});
    FirmwareFaults faults;
    faults.transfer.dropAckOfBlock = {2};
    sim->Firmware().SetFaults(faults);

    EXPECT_TRUE(handler->DownloadBootCode(fwimage::Data(image), fwimage::Size(image), message, 0,
                                          /*waitForCompletion*/ true, false))
        << message;
    EXPECT_STREQ(message, "Successfully flashed ");
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    const FirmwareLoad load = sim->Firmware().Loads().at(0);
    EXPECT_EQ(load.target, "NEWBOOT");
    EXPECT_EQ(load.refusal, "");
    EXPECT_EQ(load.transfer.data, image);
    EXPECT_GE(load.transfer.repeats, 1u);  // the block whose ACK was lost came again
    EXPECT_EQ(load.acknowledgements, 1u);
}

TEST_F(Flashing, RefusedBeforeAnythingIsSent)
{
    Start("matrix-app");
    fwimage::Layout large{.keywords = {"CORDED"}};
    large.body = 1572865 - fwimage::Build(large).size() + large.body;
    EXPECT_FALSE(Application(fwimage::Build(large)));
    EXPECT_STREQ(message, "Application is too large; must not be greater than 1572864 bytes");
    EXPECT_EQ(status, 0);

    // The device takes the corded kind (mask 11); a radio base image is not for it.
    EXPECT_FALSE(Application(fwimage::Build({.keywords = {"RFBASE"}})));
    EXPECT_STREQ(message, "Application type doesn't match binary code");

    const std::string otherType = fwimage::Build({.boot = true, .word = 7});
    EXPECT_FALSE(
        handler->DownloadBootCode(fwimage::Data(otherType), fwimage::Size(otherType), message, 0, true, false));
    EXPECT_STREQ(message, "Device type doesn't match binary code");

    EXPECT_TRUE(sim->Firmware().Loads().empty());
    EXPECT_EQ(Setting("ASYSTA"), "0");
}

TEST_F(Flashing, StoringRefusedFailsWhateverTheIgnoreFlags)
{
    Start("matrix-app");
    FirmwareFaults faults;
    faults.nakStoring = true;
    sim->Firmware().SetFaults(faults);
    EXPECT_FALSE(Application(fwimage::Build({.keywords = {"RFBASE"}}), /*ignoreApplicationType*/ true));
    EXPECT_STREQ(message, "Application storage failed");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Setting("ASYSTA"), "0");

    // An image the device itself cannot use: its N does not fit. The host was
    // told to ignore that; the device is not.
    EXPECT_FALSE(Application(fwimage::Build({.word = 50000, .body = 2000}), false, /*ignoreDeviceType*/ true));
    EXPECT_STREQ(message, "Application storage failed");
    ASSERT_TRUE(sim->Firmware().WaitForLoads(2, 5s));
    EXPECT_EQ(sim->Firmware().Loads().at(1).refusal, "image body does not fit");
}

TEST_F(Flashing, BootCodeIsNotTakenByBootCode)
{
    Start("matrix-boot");
    const std::string image = fwimage::Build({.boot = true, .word = 12});
    EXPECT_FALSE(handler->DownloadBootCode(fwimage::Data(image), fwimage::Size(image), message, 0, true, false));
    EXPECT_STREQ(message, "Device type doesn't match binary code");
    EXPECT_TRUE(sim->Firmware().Loads().empty());
}

TEST_F(Flashing, DeviceThatStopsAnsweringAfterTheTransfer)
{
    Start("matrix-app");
    FirmwareFaults faults;
    faults.silentAfterTransfer = true;
    sim->Firmware().SetFaults(faults);
    EXPECT_FALSE(Application(CordedImage));
    EXPECT_STREQ(message, "HModem Download - Timeout waiting for device to complete storage");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(link->GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Flashing, BootCodeTakesAnApplicationAndRestartsIntoIt)
{
    Start("matrix-boot");
    FirmwareFaults faults;
    faults.rebootAfterStoring = true;
    sim->Firmware().SetFaults(faults);
    // From boot code an image with BOOTACK is acknowledged twice.
    const std::string image = fwimage::Build({.keywords = {"CORDED", "BOOTACK"}, .body = 20000});
    EXPECT_TRUE(Application(image)) << message;
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    EXPECT_EQ(sim->Firmware().Loads().at(0).acknowledgements, 2u);
    // Nothing was put back: the device restarts, and is asked afresh once it is up.
    EXPECT_EQ(Setting("ASYSTA"), "1");
    std::this_thread::sleep_for(sim->Firmware().restartTime + 500ms);
    int kind = -1, type = -1;
    EXPECT_TRUE(handler->QueryDeviceType(&kind, &type));
    EXPECT_EQ(kind, 0);  // the application runs
    EXPECT_EQ(type, 12);
}

}  // namespace
