// The hot-plug watcher over a real pseudo-terminal: the simulator's link pulled
// and made again is a port removed and arriving, and the port re-opens by itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

#include "app/DeviceWatcher.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "tools/devsim/DeviceSimulator.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

int argc = 1;
char name[] = "DeviceWatcher_test";
char* argv[] = {name, nullptr};

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit.count()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

void Pump(std::chrono::milliseconds span)
{
    PumpUntil([] { return false; }, span);
}

std::string WakeUp(CSerComm& port)
{
    port.WriteString("\x16"
                     "C\r");
    std::string got;
    char buf[16];
    for (int i = 0; i < 30 && got.size() < 4; ++i)
        got.append(buf, port.Read(buf, 4 - DWORD(got.size()), 100));
    return got;
}

const std::string kStatus{"\x06\x15\xCE\x01", 4};

class DeviceWatcherOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("orv-watch-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        devsim::SimulatorOptions options;
        options.linkPath = (folder / "ttySIM0").string();
        sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed("corded-9600"), options);
        sim->Start();
        path = sim->HostPath();
        settings = CString((path + ":9600,N,8,1").c_str());
    }
    void TearDown() override
    {
        sim.reset();
        fs::remove_all(folder);
        EXPECT_TRUE(unexpectedBoxes.Texts().empty());
    }

    DeviceBoxRecorder unexpectedBoxes;
    fs::path folder;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::string path;
    CString settings;
};

}  // namespace

TEST_F(DeviceWatcherOnPty, RemovedAndRecreatedPortReopensWithoutTheUser)
{
    CSerComm port;
    ASSERT_EQ(port.Open(settings), 0);
    CDeviceWatcher watcher(&port);
    ASSERT_TRUE(watcher.IsWatching());
    watcher.FollowPort();

    // Another file coming and going beside the link is no port of ours.
    std::ofstream(folder / "unrelated").put('x');
    fs::remove(folder / "unrelated");
    Pump(200ms);
    EXPECT_TRUE(port.IsOpen());

    // Nothing reads or writes: only the watcher can tell that the link went.
    sim->HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !port.IsOpen(); }));
    EXPECT_EQ(port.GetReplugSettings(), settings);

    sim->Replug();
    ASSERT_TRUE(PumpUntil([&] { return port.IsOpen(); }));
    CString now;
    ASSERT_TRUE(port.GetSettings(now));
    EXPECT_EQ(now, settings);
    EXPECT_EQ(WakeUp(port), kStatus);

    // And once more: the watch outlives one re-plug.
    sim->HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !port.IsOpen(); }));
    sim->Replug();
    ASSERT_TRUE(PumpUntil([&] { return port.IsOpen(); }));
    EXPECT_EQ(WakeUp(port), kStatus);
}

TEST_F(DeviceWatcherOnPty, ADeviceBackBeforeItsFolderWasWatchedIsReopenedWhenFollowed)
{
    CSerComm port;
    ASSERT_EQ(port.Open(settings), 0);
    // The port finds the device gone by itself (a write to the hung-up line),
    // and the device is back before any watcher looked at its folder.
    sim->HangUp();
    EXPECT_EQ(port.WriteString("x"), 0u);
    ASSERT_FALSE(port.IsOpen());
    sim->Replug();

    CDeviceWatcher watcher(&port);
    EXPECT_FALSE(port.IsOpen());
    watcher.FollowPort();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(WakeUp(port), kStatus);
}

TEST_F(DeviceWatcherOnPty, ADeviceHeldElsewhereIsTriedOnceNotOnEveryPass)
{
    CSerComm port;
    ASSERT_EQ(port.Open(settings), 0);
    sim->HangUp();
    EXPECT_EQ(port.WriteString("x"), 0u);
    ASSERT_FALSE(port.IsOpen());
    sim->Replug();
    CSerComm other;  // another program has the device first
    ASSERT_EQ(other.Open(settings), 0);

    DeviceBoxRecorder boxes;
    CDeviceWatcher watcher(&port);
    for (int pass = 0; pass < 5; ++pass)
        watcher.FollowPort();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
}

TEST(DeviceWatcher, APortThatWasNeverOpenedIsLeftAlone)
{
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    CSerComm port;
    CDeviceWatcher watcher(&port);
    watcher.FollowPort();
    EXPECT_EQ(watcher.ProcessEvents(), 0);
    EXPECT_FALSE(port.IsOpen());
}
