// One snapshot from the Device menu to the image window, against the simulated
// matrix imager on a pseudo-terminal: the region and resolution chosen from the
// menu, SnapShot arming the capture, the user's trigger pull, the device's
// shipped picture, and the bitmap window holding exactly the pixels it sent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/ShellImagesOnPty.h"
#include "tests/device/VirtualClock.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/SimCapture.h"

using namespace orv::res;

namespace {

class SnapshotRoad : public ShellImagesOnPty {
protected:
    void TearDown() override
    {
        ShellImagesOnPty::TearDown();
        m_capture.reset();
    }
    std::unique_ptr<devsim::SimCapture> m_capture;
};

TEST_F(SnapshotRoad, MenuTriggerShipAndTheWindowShowsTheDevicesPixels)
{
    Start("matrix-115200");
    // The connection's short reply limits (the status reply's 100 ms) on a busy machine.
    device_test::VirtualClock clock(&m_sim);
    const devsim::Picture picture = Pattern(64, 48);
    // The capture side answers menu commands: it is taken on where the device runs.
    m_sim->Call([&] { m_capture = std::make_unique<devsim::SimCapture>(*m_sim, picture); });
    m_frame->OnAutoBaudDetect();
    ASSERT_TRUE(m_app->m_serComm.IsOpen());

    struct Case {
        UINT resolution, depth;
        int step;
        bool binary;
    } cases[] = {
        {ID_HALF_RESOLUTION, ID_GRAY_SCALE_IMAGE, 2, false},
        {ID_FULL_RESOLUTION, ID_BLACK_WHITE_IMAGE, 1, true},
    };
    MessageBoxRecorder boxes;
    ASSERT_TRUE(m_frame->SendCommand(ID_LARGE_CENTER_REGION));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(m_frame->SendCommand(c.resolution));
        ASSERT_TRUE(m_frame->SendCommand(c.depth));
        const int shipped = m_capture->ImagesShipped();
        ASSERT_TRUE(m_frame->SendCommand(ID_SNAPSHOT));
        ASSERT_TRUE(m_app->m_pDevice->GetCommandHandler()->IsCaptureArmed());
        m_capture->PullTrigger();

        // The large centre of 64 x 48 is columns 8..55 and rows 6..41.
        const devsim::Picture sent = devsim::PictureWindow(picture, 8, 6, 55, 41, c.step, c.binary);
        // With New Window off the one bitmap window takes each new picture.
        auto shown = [&]() -> CDib* {
            CDib* dib = Bitmaps() == 1 ? Bitmap(0)->GetDib() : nullptr;
            return dib && dib->GetSize().cx == sent.width && dib->GetSize().cy == sent.height ? dib : nullptr;
        };
        ASSERT_TRUE(Until([&] { return shown() != nullptr; }))
            << "shipped " << m_capture->ImagesShipped() << ", windows " << Bitmaps();
        EXPECT_EQ(m_capture->ImagesShipped(), shipped + 1);
        EXPECT_EQ(GrayPixels(shown()), sent.pixels);
        EXPECT_TRUE(boxes.Calls().empty());
        // The picture has come: SnapShot is offered again.
        m_frame->OnIdleUpdate();
        EXPECT_FALSE(m_app->m_pDevice->GetCommandHandler()->IsCaptureArmed());
        EXPECT_TRUE(m_frame->FindCommandAction(ID_SNAPSHOT)->isEnabled());
    }
}

}  // namespace
