// What the command handler does with the reports of its dispatcher, driven
// through its own reader as the device sends them: activity reports before and
// during an application download, forwarded decode results, unrecognised
// commands, and the reports it lets fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "tests/devcomm/ApplicationSink.h"
#include "tests/devcomm/DispatcherSinks.h"
#include "tests/devcomm/support/TestLink.h"
#include "wstrings/HWString.h"

using dispatchtest::Command;
using dispatchtest::Quoted;
using handlertest::RecordingApplication;

namespace {

// Records the activity code at every progress report and status text, but
// for the dispatcher's own of receiving the report.
struct ProgressLink : TestLink {
    using TestLink::SetProgressLevel;
    std::vector<std::string> Seen;
    void SetProgressLevel(int level, int maximum) override
    {
        if (ActivityCode == activity::ActivityStatus) return;
        Seen.push_back(std::to_string(ActivityCode) + " progress " + std::to_string(level) + "/" +
                       std::to_string(maximum));
    }
    void UpdateDownloadStatus(HWSTRING* text) override
    {
        std::string narrow;
        for (unsigned i = 0; i < text->Length; ++i)
            narrow += static_cast<char>(text->Buffer[i]);
        Seen.push_back(std::to_string(ActivityCode) + " text " + narrow);
    }
};

std::string Report(int activity, int processed, int total, const std::string& text)
{
    return Command("ACTSTA", std::to_string(activity) + "ACTIVITY" + std::to_string(processed) + "PROCESSED" +
                                 std::to_string(total) + "TOTAL" + Quoted(text, "RFSCAN"));
}

struct Callbacks : ::testing::Test {
    ProgressLink link;
    RecordingApplication app;
    HDEVICE_COMMAND_HANDLER handler{&link, &link, nullptr, &app};

    void Device(const std::string& bytes)
    {
        link.Feed(bytes);
        handler.ProcessPendingInput();
    }
};

TEST_F(Callbacks, ActivityReportsGoToTheApplicationUntilADownloadStarts)
{
    Device(Report(1, 5, 10, "Storing"));
    EXPECT_EQ(app.activities, (std::vector<std::string>{"Storing"}));
    EXPECT_TRUE(link.Seen.empty());
    EXPECT_TRUE(handler.ActivityReportSeen);
    EXPECT_EQ(Bytes(handler.LastActivityText()), "Storing");
    EXPECT_TRUE(handler.IsActivityTextShown());
}

TEST_F(Callbacks, DuringADownloadReportsShowAsProgressAndEachTextOnce)
{
    handler.ApplicationDownloadStarted = true;
    link.ActivityCode = activity::ApplicationCode;
    Device(Report(1, 5, 10, "Storing") + Report(0, 7, 10, "Storing") + Report(2, 9, 10, "Verify"));
    EXPECT_TRUE(app.activities.empty());
    EXPECT_EQ(link.Seen, (std::vector<std::string>{
                             "36 text Storing",
                             "36 progress 5/10",
                             "35 progress 7/10",
                             "35 text Verify",
                             "35 progress 9/10",
                         }));
    EXPECT_EQ(link.ActivityCode, activity::ApplicationCode);
    EXPECT_TRUE(handler.ActivityReportSeen);
}

TEST_F(Callbacks, DecodeResultsAndAcknowledgementsReachTheApplication)
{
    Device(Command("DECRES", Quoted("d", "CID"), "0123") + Command("DECACK", ""));
    EXPECT_EQ(app.decodeResults, (std::vector<std::string>{"0123"}));
    EXPECT_EQ(app.acknowledgements, (std::vector<std::string>{"DECACK"}));
}

TEST_F(Callbacks, SystemAndMenuRequestsReachNeitherTheApplicationNorTheDevice)
{
    struct DeviceSink final : HREADER_DATA_SINK {
        int calls = 0;
        void DataReceived(HSTRING*) override { ++calls; }
        void CalibrationReceived(int*, std::span<char>, int, HTAG_CALIBRATION*) override { ++calls; }
    } device;
    HDEVICE_COMMAND_HANDLER h(&link, &link, &device, &app);
    link.Feed(Command("GETSYS", "") + Command("MNUCMD", "", "232200."));
    h.ProcessPendingInput();
    EXPECT_TRUE(app.others.empty());
    EXPECT_TRUE(app.raw.empty());
    EXPECT_EQ(device.calls, 0);
}

TEST_F(Callbacks, AnUnrecognisedCommandGoesOnWithACopyAndTheLockComesBack)
{
    const std::string frame = Command("ABCDEF", "5X", "payload");
    Device(frame);
    ASSERT_EQ(app.unrecognised.size(), 1u);
    EXPECT_EQ(app.unrecognised[0], "ABCDEF|" + frame + "|" + frame);
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_GT(link.DeepestLock, 0);
}

TEST_F(Callbacks, WithoutAnApplicationEverythingEndsQuietly)
{
    HDEVICE_COMMAND_HANDLER h(&link, &link);
    link.Feed("data" + Report(1, 1, 2, "x") + Command("DECRES", "", "d") + Command("ABCDEF", "", "") +
              std::string("]!!)8bU(") + "0002000100000000000100000001" + "ab");
    h.ProcessPendingInput();
    EXPECT_EQ(link.PendingInput(), 0u);
    EXPECT_TRUE(h.ActivityReportSeen);
}

}  // namespace
