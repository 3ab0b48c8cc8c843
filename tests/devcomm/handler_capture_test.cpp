// Snapshots, triggers, power hold, the largest image size and preview on the
// virtual-clock link: the exact command texts, the matrix imager's trigger
// sequence, and which images reach the application while preview runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "tests/devcomm/ApplicationSink.h"
#include "tests/devcomm/DispatcherSinks.h"
#include "tests/devcomm/HandlerTestDevice.h"
#include "tests/devcomm/support/TestLink.h"

using handlertest::RecordingApplication;
using Frames = std::vector<std::string>;

namespace {

const std::string ACK = "\x06";

struct Capture : ::testing::Test {
    TestLink link;
    RecordingApplication app;
    HDEVICE_COMMAND_HANDLER handler{&link, &link, nullptr, &app};
    HandlerTestDevice device;

    void SetUp() override { device.Attach(link); }

    // Identified as a matrix imager, a plain imager with image ship, or a scanner.
    void Identify(bool matrix, bool imageShip = true)
    {
        device.Settings = {{"REV_QZ", "40101150-003"}, {"PDFENA", "1"}};
        if (matrix)
            device.Settings.insert(
                {{"MATCMD", "1"}, {"P_NAME", "IT4600"}, {"AZTENA", "1"}, {"TABRIN", "0"}, {"SCRIPT", "0"}});
        if (imageShip) device.Settings["IMGSHP"] = "1";
        device.Replies["TRGMOD$!"] = "TRGMOD0!";
        ASSERT_TRUE(handler.IdentifyDevice());
        ASSERT_EQ(handler.SupportsMatrixCommands(false), matrix);
        device.Frames.clear();
        link.ClearWritten();
    }

    void Device(const std::string& bytes)
    {
        link.Feed(bytes);
        handler.ProcessPendingInput();
    }

    std::string ShippedImage() const { return dispatchtest::Command("IMGSHP", "0L1R0B0T8D1S5F", "\x10\x20"); }
};

TEST_F(Capture, APlainImagerIsToldTheWholeCapture)
{
    Identify(false);
    EXPECT_TRUE(handler.CaptureImage(0, 640, 0, 480, 1, 8, true));
    EXPECT_EQ(device.Commands(), (Frames{"M:pwr_on1!", "M:IMGCAP0L0T640R480B1S1A8D!"}));
    EXPECT_TRUE(handler.IsCaptureArmed());

    struct Case {
        int left, right, top, bottom, subsample, depth;
        bool aimer;
        const char* command;
    };
    const Case cases[] = {
        {-1, 640, 0, 480, 1, 8, true, "M:IMGCAP0T640R480B1S1A8D!"},
        {0, 640, 0, 480, 1, 0, false, "M:IMGCAP0L0T640R480B1S0A!"},
        {10, -1, -1, 20, 0, 1, false, "M:IMGCAP10L20B0A1D!"},
    };
    for (const Case& c : cases) {
        device.Frames.clear();
        EXPECT_TRUE(handler.CaptureImage(c.left, c.right, c.top, c.bottom, c.subsample, c.depth, c.aimer));
        EXPECT_EQ(device.Commands().back(), c.command);
    }
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Capture, TheMatrixTriggerSequence)
{
    Identify(true);
    EXPECT_TRUE(handler.CaptureImage(0, 640, 0, 480, 1, 8, true));
    EXPECT_EQ(device.Commands(), (Frames{"M:TRGMOD$!", "M:TRGMOD5;TSTAOF!", "M:TSTAON!"}));
    EXPECT_EQ(Bytes(handler.SavedTriggerMode()), "TRGMOD0!");
    EXPECT_TRUE(handler.IsCaptureArmed());

    // The device reports its trigger; the snapshot is posted, not awaited.
    device.Frames.clear();
    Device(dispatchtest::Command("TRGEVT", "0T"));
    EXPECT_EQ(device.Commands(), (Frames{"M:TSTAOF!", "M:TRGMOD0!", "M:IMGSNP1L1P,SHP8F0L0T639R479B1S8D."}));
    EXPECT_FALSE(handler.IsCaptureArmed());
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);

    // A second trigger with nothing armed sends nothing.
    device.Frames.clear();
    Device(dispatchtest::Command("TRGEVT", "1T"));
    EXPECT_TRUE(device.Commands().empty());

    // Without the aimer, and with sides left to the device.
    EXPECT_TRUE(handler.CaptureImage(-1, 0, 5, 100, 0, 0, false));
    handler.TriggerEvent(0);
    EXPECT_EQ(device.Commands(),
              (Frames{"M:TRGMOD$!", "M:TRGMOD5;TSTAOF!", "M:TSTAOF!", "M:TRGMOD0!", "M:IMGSNP1L1P,SHP8F5T99B."}));
}

TEST_F(Capture, ACaptureFailsWithoutImageShipOrAnAnswer)
{
    Identify(false, false);
    EXPECT_FALSE(handler.CaptureImage(0, 640, 0, 480, 1, 8, true));
    EXPECT_FALSE(handler.AbortImage());
    EXPECT_FALSE(handler.PowerHoldOn());
    EXPECT_TRUE(device.Frames.empty());

    Identify(true);
    device.Silent.insert("M:TRGMOD$!");
    EXPECT_FALSE(handler.CaptureImage(0, 640, 0, 480, 1, 8, true));
    EXPECT_FALSE(handler.IsCaptureArmed());
    EXPECT_EQ(device.Commands(), (Frames{"M:TRGMOD$!"}));
}

TEST_F(Capture, AbortingACapture)
{
    Identify(true);
    EXPECT_TRUE(handler.AbortImage());
    EXPECT_TRUE(device.Frames.empty());
    handler.CaptureImage(0, 640, 0, 480, 1, 8, false);
    device.Frames.clear();
    EXPECT_TRUE(handler.AbortImage());
    EXPECT_EQ(device.Commands(), (Frames{"M:TSTAOF!", "M:TRGMOD0!"}));
    EXPECT_FALSE(handler.IsCaptureArmed());

    Identify(false);
    handler.CaptureImage(0, 640, 0, 480, 1, 8, false);
    device.Silent.insert("M:IMGABT.");
    EXPECT_FALSE(handler.AbortImage());
    EXPECT_TRUE(handler.IsCaptureArmed());
    device.Silent.clear();
    EXPECT_TRUE(handler.AbortImage());
    EXPECT_FALSE(handler.IsCaptureArmed());
}

TEST_F(Capture, SoftwareTriggers)
{
    Identify(true);
    EXPECT_TRUE(handler.TriggerOn());
    EXPECT_TRUE(handler.TriggerOff());
    EXPECT_EQ(link.Writes(), (std::vector<std::string>{"\x16T\r", "\x16U\r"}));
    link.PortAssigned = false;
    EXPECT_TRUE(handler.TriggerOn());
    EXPECT_FALSE(handler.TriggerOff());
    link.PortAssigned = true;

    // An imager that takes the character it names as its trigger.
    Identify(false);
    device.Replies["trg_on?!"] = "trg_on22" + ACK + "!";
    EXPECT_TRUE(handler.TriggerOn());
    EXPECT_EQ(device.Commands(), (Frames{"M:MNUBEP0!", "M:TRGSER1!", "M:trg_on?!", "M:MNUBEP1!", "raw:\x16"}));
    device.Frames.clear();
    device.Replies["trgoff?!"] = "trgoff2x" + ACK + "!";
    EXPECT_FALSE(handler.TriggerOff());
    EXPECT_EQ(device.Commands(), (Frames{"M:MNUBEP0!", "M:TRGSER1!", "M:trgoff?!", "M:MNUBEP1!"}));

    // A scanner without image ship takes the trigger frames.
    Identify(false, false);
    EXPECT_TRUE(handler.TriggerOn());
    EXPECT_EQ(link.Writes(), (std::vector<std::string>{"\x16T\r"}));
}

TEST_F(Capture, PowerHold)
{
    Identify(false);
    EXPECT_TRUE(handler.PowerHoldOn());
    EXPECT_TRUE(handler.PowerHoldOff());
    EXPECT_EQ(device.Commands(), (Frames{"M:pwr_on1!", "M:pwr_on0!"}));
    device.Silent.insert("M:pwr_on1!");
    EXPECT_FALSE(handler.PowerHoldOn());
}

TEST_F(Capture, TheLargestImage)
{
    Identify(false);
    device.Settings["IMGMXX"] = " 640";
    device.Settings["IMGMXY"] = "480";
    int width = -1, height = -1;
    EXPECT_TRUE(handler.GetMaxImageSize(&width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(device.Commands(), (Frames{"M:IMGMXX?.", "M:IMGMXY?."}));

    device.Silent.insert("M:IMGMXY?.");
    EXPECT_FALSE(handler.GetMaxImageSize(&width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 0);
}

TEST_F(Capture, ARadioBaseAsksItsScannersAgainWithTheBareQuestion)
{
    device.Replies["LSTSCN."] = "LSTSCN"
                                "0001\x1E"
                                "0002" +
                                ACK + ".";
    device.Replies["IMGMXX?."] = "IMGMXX" + ACK + ".";
    device.Replies["IMGMXX."] = "IMGMXX1280" + ACK + ".";
    device.Replies["IMGMXY?."] = "IMGMXY" + ACK + ".";
    device.Silent.insert("M:IMGMXY.");
    Identify(false);
    ASSERT_EQ(handler.ScannerAddressCount(), 2);
    int width = 0, height = 0;
    const uint64_t start = link.NowMs();
    EXPECT_FALSE(handler.GetMaxImageSize(&width, &height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(device.Commands(), (Frames{"M:IMGMXX?.", "M:IMGMXX.", "M:IMGMXY?.", "M:IMGMXY."}));
    // The unanswered retry gave up after its one-second limit, not five.
    EXPECT_LT(link.NowMs() - start, 3000u);
    EXPECT_EQ(handler.ReplyTimeLimitMs, 5000);
}

TEST_F(Capture, PreviewCommands)
{
    Identify(true);
    struct Case {
        int subsample, format, quality;
        bool test;
        const char* posted;
    };
    const Case cases[] = {
        {4, 6, 30, false, "M:IMGSNP1U1P;IMGSHP4S6F30J."},
        {4, 6, 30, true, "M:IMGTST4S6F30J."},
        {4, -1, 30, false, "M:IMGSNP1U1P;IMGSHP4S."},
        {0, 5, 0, false, "M:IMGSNP1U1P;IMGSHP5F0J."},
    };
    for (const Case& c : cases) {
        device.Frames.clear();
        EXPECT_TRUE(handler.SetPreviewMode(true, c.subsample, c.format, c.quality, c.test));
        EXPECT_TRUE(handler.IsPreviewMode());
        // The switch identifies the device afresh before it asks.
        EXPECT_EQ(device.Commands().front(), "M:MNUBEP0!");
        EXPECT_EQ(device.Commands().back(), c.posted);
    }
    EXPECT_TRUE(handler.SetPreviewMode(false, 4, 6, 30, false));
    EXPECT_FALSE(handler.IsPreviewMode());

    Identify(false);
    EXPECT_FALSE(handler.SetPreviewMode(true, 4, 6, 30, false));
    EXPECT_FALSE(handler.IsPreviewMode());
}

TEST_F(Capture, EveryPreviewImageAsksForTheNextUntilPreviewIsOff)
{
    Identify(true);
    ASSERT_TRUE(handler.SetPreviewMode(true, 4, 5, 30, false));
    for (int i = 0; i < 3; ++i) {
        device.Frames.clear();
        Device(ShippedImage());
        EXPECT_EQ(device.Commands(), (Frames{"M:IMGSNP1U1P;IMGSHP4S5F30J."})) << i;
    }
    EXPECT_EQ(app.images.size(), 3u);
    EXPECT_EQ(app.images[0].decoded, "\x10\x20");

    // Switched off with a request outstanding: the image on its way is dropped.
    handler.SetPreviewMode(false, 4, 6, 30, false);
    device.Frames.clear();
    Device(ShippedImage());
    EXPECT_EQ(app.images.size(), 3u);
    EXPECT_TRUE(device.Commands().empty());

    // An image nobody asked for still reaches the application.
    Device(ShippedImage());
    EXPECT_EQ(app.images.size(), 4u);
}

}  // namespace
