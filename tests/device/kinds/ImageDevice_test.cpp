// The imager's run-length expansion and its status box for image transfers of
// the library, offscreen.
#include "device/kinds/ImageDevice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <vector>

#include "device/ui/StepProgressDlg.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"
#include "services/ProgressDlg.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/ui/DeviceWindowsTestMain.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Runs(int value, int n) { return Bytes(size_t(n), BYTE(value)); }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A leading 1 writes no pixel and says that the first run is of 0 pixels; a first byte of 0 or 2
// is itself part of a run of 1 pixels. The value changes after each run, except that a 0 byte
// stands for 255 pixels and the run goes on in the next byte. So 2, 0, 1, 3 gives two 1s, 255 + 1
// = 256 0s and three 1s.
TEST(ImageDevice, RunLengthsDecompact)
{
    struct Case {
        Bytes runs;
        Bytes pixels;
    } cases[] = {
        {{0, 5, 3}, Join({Runs(1, 255), Runs(1, 5), Runs(0, 3)})},
        {{1, 4, 2}, Join({Runs(0, 4), Runs(1, 2)})},
        {{2, 0, 1, 3}, Join({Runs(1, 2), Runs(0, 255), Runs(0, 1), Runs(1, 3)})},
        {{1, 0, 0, 255, 1}, Join({Runs(0, 765), Runs(1, 1)})},
    };
    CImageDevice device;
    for (const Case& c : cases) {
        // The ten spare bytes hold 0xAA, which is no pixel value, so a write past the end shows.
        Bytes out(c.pixels.size() + 10, 0xAA);
        device.DecompactRunLengths(out.data(), c.runs.data(), unsigned(c.runs.size()), unsigned(c.pixels.size()),
                                   FALSE);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.pixels.size()), c.pixels);
        // Writing stops at the size given.
        EXPECT_EQ(Bytes(out.begin() + c.pixels.size(), out.end()), Runs(0xAA, 10));
    }
    // Two 0 bytes ask for 510 pixels where 5 are allowed, so the limit has to cut inside the first
    // run.
    Bytes small(7, 0xAA);
    const Bytes runs = {0, 0};
    device.DecompactRunLengths(small.data(), runs.data(), 2, 5, TRUE);
    EXPECT_EQ(small, Join({Runs(1, 5), Runs(0xAA, 2)}));
}

// Asked anew at each use, since the pointer is null again after CloseDownloadStatus and a kept
// copy would be stale.
CProgressDlg* Box(const CImageDevice& device) { return device.m_pImageStatusBox; }

TEST(ImageDevice, ImageTransfersShowTheirOwnStatusBox)
{
    CImageDevice device;
    // Both directions run on one device, so the second round also needs the first to have closed
    // properly.
    for (int code : {activity::ImageArriving, activity::ImageSending}) {
        const bool arriving = code == activity::ImageArriving;
        device.ActivityCode = code;
        device.PrepareDownloadStatus(nullptr);
        ASSERT_NE(Box(device), nullptr);
        ASSERT_TRUE(Box(device)->IsWindowVisible());
        EXPECT_EQ(Box(device)->GetWindowText(),
                  CString(arriving ? "Uploading image from the device..." : "Downloading image to the device..."));
        // The first call brings the total, which goes into the title and becomes the top of the
        // gauge; 500 of 2000 then reads 25 percent.
        EXPECT_TRUE(device.MayContinue(0, 2000, false));
        EXPECT_EQ(Box(device)->GetWindowText(), CString(arriving ? "Uploading 2000 byte image from the device..."
                                                                 : "Downloading 2000 byte image to the device..."));
        EXPECT_EQ(Box(device)->m_Gauge.GetUpper(), 2000);
        EXPECT_TRUE(device.MayContinue(500, 2000, false));
        EXPECT_EQ(Box(device)->m_Gauge.GetPercent(), 25);
        EXPECT_TRUE(device.MayContinue(500, 2000, true));  // a poll moves nothing
        EXPECT_EQ(Box(device)->m_Gauge.GetPercent(), 25);
        // The -1 leaves the total of 2000 standing, as 1500 then reads 75 percent.
        device.SetProgressLevel(1500, -1);
        EXPECT_EQ(Box(device)->m_Gauge.GetPercent(), 75);
        device.DownloadStep(2);  // nothing for image transfers
        EXPECT_EQ(DeviceTestSeam::StepWindow(device), nullptr);

        // Cancel in the box and ESC both stop the transfer.
        Box(device)->m_bCancelled = TRUE;
        EXPECT_FALSE(device.MayContinue(1, 2000, false));
        // Cleared so that the next refusal can come only from ESC.
        Box(device)->m_bCancelled = FALSE;
        g_bEscapeAbort = 1;
        EXPECT_FALSE(device.MayContinue(1, 2000, false));
        // The flag is global: left set, it would stop the second round and reach into later tests.
        g_bEscapeAbort = 0;

        device.CloseDownloadStatus();
        EXPECT_EQ(Box(device), nullptr);
    }

    // Without the flag the box exists but shows nothing.
    device.m_bShowTransferBox = 0;
    device.ActivityCode = activity::ImageArriving;
    device.PrepareDownloadStatus(nullptr);
    ASSERT_NE(Box(device), nullptr);
    EXPECT_FALSE(Box(device)->IsCreated());
    EXPECT_TRUE(device.MayContinue(10, 100, false));
    // Still needed, as the box object exists even when no window was created for it.
    device.CloseDownloadStatus();
    EXPECT_EQ(Box(device), nullptr);
}

TEST(ImageDevice, OtherActivitiesKeepTheDeviceWindows)
{
    CImageDevice device;
    device.ActivityCode = activity::ScriptStore;
    device.PrepareDownloadStatus(nullptr);
    EXPECT_EQ(Box(device), nullptr);
    auto* window = dynamic_cast<CStepProgressDlg*>(DeviceTestSeam::StepWindow(device));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FromQString(window->windowTitle()), CString("Writing Script"));
    // The step text takes its byte count from the total given in this call.
    EXPECT_TRUE(device.MayContinue(0, 300, false));
    EXPECT_EQ(window->m_StepLabels[1]->text(), QString("Writing Script File to Device (300 bytes)"));
    device.CloseDownloadStatus();
    EXPECT_EQ(DeviceTestSeam::StepWindow(device), nullptr);
}

}  // namespace
