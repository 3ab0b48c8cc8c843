// A cable pulled while the device object moves a block transfer: the transfer
// ends at once with its failure, instead of polling a dead line until its
// answer waits run out.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/TagDispatcher.h"
#include "strings/HString.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/SimFirmware.h"
#include "tools/devsim/SimScripts.h"
#include "tools/devsim/SimTaggedTransfer.h"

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

// The device stops answering part way through a block transfer; then its
// cable is pulled. Run measures the operation and logs how long it went on
// after the pull and the CPU time it took.
class HangUpOnPty : public DeviceOnPty {
protected:
    template <typename Operation>
    bool Run(Operation operation)
    {
        // Real time from here: the host must be waiting for an answer when the cable goes.
        clock.reset();
        Clock::time_point pulled{};
        std::thread cable([&] {
            if (!sim->Log().WaitFor("silent after block", 60s)) return;
            sim->HangUp();
            pulled = Clock::now();
        });
        const double cpuBefore = ThreadCpuMs();
        const bool done = operation();
        const Clock::time_point ended = Clock::now();
        const double cpu = ThreadCpuMs() - cpuBefore;
        cable.join();
        EXPECT_NE(pulled, Clock::time_point{}) << "the device never went silent";
        // The host may notice the hang-up before the pull's time is taken.
        afterPull = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(ended - pulled), 0ms);
        std::printf("%s after the cable was pulled: %lld ms; it took %.0f ms of CPU in all\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                    static_cast<long long>(afterPull.count()), cpu);
        // The lost line is reported as a removed port, kept for the re-plug.
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.GetReplugSettings(), settings);
        return done;
    }
    void OpenPort()
    {
        ASSERT_EQ(port.Open(settings), 0);
        device.GetCommandHandler()->ReplyTimeLimitMs = 3000;
    }

    void TearDown() override
    {
        // The simulator's thread ends before the transfer and script handlers it calls go.
        if (sim) sim->Stop();
        DeviceOnPty::TearDown();
    }

    const CString settings = "COM3:115200,N,8,1";
    std::chrono::milliseconds afterPull{};
    std::unique_ptr<devsim::SimTaggedTransfer> transfer;
    std::unique_ptr<devsim::SimScripts> scripts;
};

// Not one answer wait of the block transfer (6 s) is sat out on the dead line,
// let alone the retries after it.
constexpr auto kAnswerWait = 6s;

TEST_F(HangUpOnPty, AFirmwareDownloadEndsAtOnceWithItsFailure)
{
    Simulate(devsim::Profile::LoadNamed("matrix-app"));
    OpenPort();
    HDEVICE_COMMAND_HANDLER* handler = device.GetCommandHandler();
    ASSERT_TRUE(handler->IdentifyDevice());
    devsim::FirmwareFaults faults;
    faults.transfer.silentAfterBlocks = 4;
    sim->Firmware().SetFaults(faults);

    const std::string image = fwimage::Build({.keywords = {"CORDED"}, .body = 100000});
    char message[200] = "";
    int downloadStatus = -1;
    EXPECT_FALSE(Run([&] {
        return handler->DownloadApplication(fwimage::Data(image), fwimage::Size(image), message, 0, true, true, false,
                                            false, false, &downloadStatus);
    }));
    EXPECT_EQ(downloadStatus, 0);
    EXPECT_STREQ(message, "HModem Download - Timeout while waiting for reader response");
    EXPECT_LT(afterPull, kAnswerWait);
}

TEST_F(HangUpOnPty, AScriptStoreEndsAtOnceWithItsFailure)
{
    Simulate(devsim::Profile::LoadNamed("matrix-115200"), [&](devsim::DeviceSimulator& s) {
        transfer = std::make_unique<devsim::SimTaggedTransfer>(s);
        scripts = std::make_unique<devsim::SimScripts>(s, *transfer);
    });
    OpenPort();
    devsim::HModemFaults faults;
    faults.silentAfterBlocks = 3;
    transfer->SetFaults(faults);

    // Bytes that do not compress, so the store takes many blocks.
    std::string bytes(40000, '\0');
    uint32_t x = 12345;
    for (char& c : bytes)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    HSTRING image(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), true,
                  false, false);
    char result[200] = "";
    EXPECT_FALSE(Run([&] {
        return device.GetCommandHandler()->Dispatcher()->SendMainScript("pulled.ksl", 0, &image, result, 5, 0);
    }));
    EXPECT_STREQ(result, "HModem Download - Timeout while waiting for receiver response\r\n");
    EXPECT_LT(afterPull, kAnswerWait);
}

}  // namespace
