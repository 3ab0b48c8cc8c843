// The imager object's part in captures against the simulated imagers on a pty:
// a picture that arrives, by request or pushed, ends the capture that waited
// for it, and its status box shows for a snapshot but not for preview frames.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "devcomm/ActivityScope.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/kinds/ImageDevice.h"
#include "device/port/SerComm.h"
#include "framework/qt/MessageBox.h"
#include "memblock/GlobalMemory.h"
#include "services/MessagePump.h"
#include "services/qt/ProgressWindow.h"
#include "tests/devcomm/ApplicationSink.h"
#include "tests/device/HangUpClock.h"
#include "tests/device/OffscreenPty.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"
#include "tools/devsim/SimCapture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the image status boxes that show.
struct ShownBoxes : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CProgressWindow*>(watched)) ++count;
        return false;
    }
};

class ImagerCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { offscreen_pty::StartApplication(); }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        qApp->installEventFilter(&shown);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&shown);
        if (sim) sim->Stop();
        g_bEscapeAbort = 0;
    }
    void Start(const std::string& profile)
    {
        devsim::Profile p = devsim::Profile::LoadNamed(profile);
        const int rate = int(p.line.rate);
        devsim::SimulatorOptions options;
        options.linkPath = (fs::temp_directory_path() / ("orv-imgcap-" + std::to_string(getpid()))).string();
        sim = std::make_unique<devsim::DeviceSimulator>(std::move(p), options);
        capture = std::make_unique<devsim::SimCapture>(*sim, picture);
        sim->Start();
        ASSERT_EQ(port.Open(CString((sim->HostPath() + ":" + std::to_string(rate) + ",N,8,1").c_str())), 0);
        imager.SetSerComm(&port);
        ASSERT_TRUE(Handler()->IdentifyDevice());
    }
    HDEVICE_COMMAND_HANDLER* Handler() { return imager.GetCommandHandler(); }
    // Reads what the device sends as the application's reader would, until done.
    bool ReadUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Handler()->ProcessPendingInput();
        }
        return true;
    }
    // The picture's window, 1 for a pixel of 128 and above.
    std::vector<uint8_t> BinaryWindow(int left, int top, int right, int bottom) const
    {
        std::vector<uint8_t> out;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                out.push_back(picture.pixels[size_t(y) * picture.width + x] >= 128 ? 1 : 0);
        return out;
    }

    devsim::Picture picture = devsim::LoadNamedPicture("card-64x48.pgm");
    ShownBoxes shown;
    MessageBoxRecorder boxes;
    handlertest::RecordingApplication app;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<devsim::SimCapture> capture;
    CSerComm port;
    CImageDevice imager{&app, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// The application's parser reads the pushed header and asks the imager object
// for the pixels; the capture that waited is over.
TEST_F(ImagerCapture, AnImageReceivedOnRequestEndsTheWaitingCapture)
{
    Start("imager-plain");
    ASSERT_TRUE(Handler()->CaptureImage(8, 40, 4, 36, 1, 1, false));
    ASSERT_TRUE(Handler()->IsCaptureArmed());
    capture->PullTrigger();

    char header[37] = {};
    ASSERT_EQ(port.Read(header, 36, 3000), 36u);
    ASSERT_EQ(std::string(header, 8), "]!!)1bU(");
    int width = 0, height = 0;
    HGLOBAL block = imager.ReceiveImage(header + 8, 0, &width, &height, FALSE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    const auto* pixels = static_cast<const uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 32 * 32), BinaryWindow(8, 4, 40, 36));
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_FALSE(Handler()->IsCaptureArmed());
}

// A picture the handler takes in itself (activity 5) shows the image status
// box as "ShowGauge" asks and ends the capture either way; transfers of other
// kinds leave it armed.
TEST_F(ImagerCapture, APushedImageEndsTheCaptureWithOrWithoutItsBox)
{
    Start("imager-plain");
    for (int showBox : {1, 0}) {
        SCOPED_TRACE(showBox);
        shown.count = 0;
        imager.m_bShowTransferBox = showBox;
        const size_t before = app.images.size();
        ASSERT_TRUE(Handler()->CaptureImage(0, 64, 0, 48, 1, 8, false));
        capture->PullTrigger();
        ASSERT_TRUE(ReadUntil([&] { return app.images.size() > before; }));
        EXPECT_EQ(app.images.back().width, 64);
        EXPECT_FALSE(Handler()->IsCaptureArmed());
        EXPECT_EQ(shown.count, showBox);
    }

    struct Case {
        int activity;
        bool disarms;
    } cases[] = {{activity::ImageSending, true}, {activity::ImageArriving, true}, {activity::FileStore, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Handler()->CaptureImage(0, 64, 0, 48, 1, 8, false));
        {
            HACTIVITY_SCOPE transfer(&imager, c.activity);
        }
        EXPECT_EQ(Handler()->IsCaptureArmed(), !c.disarms) << c.activity;
    }
    Handler()->AbortImage();
}

// Preview frames follow one another without a box; a snapshot of the same
// imager afterwards has one.
TEST_F(ImagerCapture, PreviewFramesShowNoBox)
{
    Start("matrix-115200");
    app.onImage = [&] {
        if (app.images.size() == 3) Handler()->SetPreviewMode(false, 2, 6, 30, false);
    };
    ASSERT_TRUE(Handler()->SetPreviewMode(true, 2, 6, 30, false));
    ASSERT_TRUE(ReadUntil([&] { return app.images.size() >= 3; }));
    ReadUntil([] { return false; }, 1s);
    EXPECT_EQ(app.images.size(), 3u);
    EXPECT_EQ(shown.count, 0);

    app.onImage = nullptr;
    ASSERT_TRUE(Handler()->CaptureImage(0, 64, 0, 48, 2, 8, false));
    capture->PullTrigger();
    ASSERT_TRUE(ReadUntil([&] { return app.images.size() >= 4; }));
    EXPECT_EQ(shown.count, 1);
}

// The start of a JPEG and then its body without end, 100 bytes every 20 ms,
// from a thread of the device's own until it goes or has sent 1500 of them
// (30 s at the least).
class EndlessJpeg {
public:
    explicit EndlessJpeg(devsim::DeviceSimulator& sim)
        : m_talker([this, &sim] {
              sim.SendBytes("\xFF\xD8\xFF\xE0");
              for (int i = 0; i < 1500 && !m_stop; ++i) {
                  sim.SendBytes(std::string(100, 'j'));
                  std::this_thread::sleep_for(20ms);
              }
              m_ended = !m_stop;
          })
    {}
    bool Ended() const { return m_ended; }
    ~EndlessJpeg()
    {
        m_stop = true;
        m_talker.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::thread m_talker;
};

// Whether a picture from the from-th on was handed on as good.
bool AnyGoodImage(const handlertest::RecordingApplication& app, size_t from = 0)
{
    for (size_t i = from; i < app.images.size(); ++i)
        if (app.images[i].status == wire::status::Success) return true;
    return false;
}

// A pushed JPEG that never ends: ESC (Stop Reader) ends the read, a hang-up
// ends it at once; neither gives a picture, and the port takes the next push
// whole.
TEST_F(ImagerCapture, AnEndlessJpegPushEndsAtEscOrAtAHangUp)
{
    Start("imager-plain");
    const auto nextPushArrivesWhole = [&] {
        const size_t before = app.images.size();
        capture->Push(6);
        ASSERT_TRUE(ReadUntil([&] { return app.images.size() > before; }));
        EXPECT_EQ(app.images.back().status, wire::status::Success);
        EXPECT_EQ(app.images.back().width, 64);
        EXPECT_EQ(app.images.back().height, 48);
    };
    {
        EndlessJpeg stream(*sim);
        const auto start = std::chrono::steady_clock::now();
        SetMessagePump([&] {
            if (std::chrono::steady_clock::now() - start > 400ms) g_bEscapeAbort = 1;
        });
        ASSERT_TRUE(ReadUntil([&] { return g_bEscapeAbort != 0; }, 10s));
        SetMessagePump({});
        // ESC, not the stream's end, ended the read.
        EXPECT_FALSE(stream.Ended());
    }
    EXPECT_FALSE(AnyGoodImage(app));
    g_bEscapeAbort = 0;
    ReadUntil([] { return false; }, 1s);  // what was left of the stream
    nextPushArrivesWhole();

    const size_t beforeHangUp = app.images.size();
    {
        EndlessJpeg stream(*sim);
        device_test::HangUpClock clock;
        std::thread hangUp([&] {
            std::this_thread::sleep_for(400ms);
            sim->HangUp();
            clock.HungUp();
        });
        ReadUntil([&] { return !port.IsOpen(); }, 10s);
        hangUp.join();
        EXPECT_FALSE(port.IsOpen());
        // Not a read waited out on the dead port.
        EXPECT_LE(clock.WaitsRunOut(), 1);
    }
    EXPECT_FALSE(AnyGoodImage(app, beforeHangUp));
    sim->Replug();
    ASSERT_TRUE(port.OnPortArrival(sim->HostPath().c_str()));
    nextPushArrivesWhole();
}

}  // namespace
