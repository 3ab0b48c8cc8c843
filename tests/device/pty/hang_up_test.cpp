// A cable pulled while the device object moves a block transfer: the transfer
// ends at once with its failure, instead of polling a dead line until its
// answer waits run out.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "devcomm/DeviceCommandHandler.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/SimFirmware.h"

using namespace device_pty;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

class HangUpOnPty : public DeviceOnPty {};

TEST_F(HangUpOnPty, AFirmwareDownloadEndsAtOnceWithItsFailureWhenTheCableIsPulled)
{
    Simulate(devsim::Profile::LoadNamed("matrix-app"));
    const CString settings = "COM3:115200,N,8,1";
    ASSERT_EQ(port.Open(settings), 0);
    HDEVICE_COMMAND_HANDLER* handler = device.GetCommandHandler();
    handler->ReplyTimeLimitMs = 3000;
    ASSERT_TRUE(handler->IdentifyDevice());
    // Real time from here: the host must be waiting for an answer when the cable goes.
    clock.reset();

    // The device stops answering after a few blocks; then its cable is pulled.
    devsim::FirmwareFaults faults;
    faults.transfer.silentAfterBlocks = 4;
    sim->Firmware().SetFaults(faults);
    Clock::time_point pulled{};
    std::thread cable([&] {
        if (!sim->Log().WaitFor("silent after block", 60s)) return;
        sim->HangUp();
        pulled = Clock::now();
    });

    const std::string image = fwimage::Build({.keywords = {"CORDED"}, .body = 100000});
    char message[200] = "";
    int status = -1;
    const double cpuBefore = ThreadCpuMs();
    const bool loaded = handler->DownloadApplication(fwimage::Data(image), fwimage::Size(image), message, 0, true, true,
                                                     false, false, false, &status);
    const Clock::time_point ended = Clock::now();
    const double cpu = ThreadCpuMs() - cpuBefore;
    cable.join();
    ASSERT_NE(pulled, Clock::time_point{}) << "the device never went silent";

    const auto afterPull = std::chrono::duration_cast<std::chrono::milliseconds>(ended - pulled);
    std::printf("download after the cable was pulled: %lld ms; the whole download took %.0f ms of CPU\n",
                static_cast<long long>(afterPull.count()), cpu);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(message, "HModem Download - Timeout while waiting for reader response");
    // The lost line is reported as a removed port, kept for the re-plug.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
    // Not one answer wait of the block transfer (6 s) sat out on the dead line,
    // let alone the retries after it.
    EXPECT_LT(afterPull, 6s);
}

}  // namespace
