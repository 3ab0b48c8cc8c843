// Identification of each simulated product on a real pseudo-terminal: the
// host's command handler over the serial port class, the simulator's own frame
// log as the record of what the host asked, in what order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/MenuResponder.h"
#include "tools/orv-identify/SerialLink.h"

using devsim::DeviceSimulator;
using devsim::Frame;
using devsim::FrameKind;
using devsim::Profile;
using Frames = std::vector<std::string>;

namespace {

// "host menu: <SYN>M<CR>MNUBEP0!" -> "M:MNUBEP0!", "host status: ..." -> "C".
Frames HostFrames(const DeviceSimulator& sim)
{
    // Pairs the start of a log line with its short form. The status frame carries no text, so its
    // short form is complete by itself.
    const std::pair<std::string, std::string> kinds[] = {
        {"host menu: <SYN>M<CR>", "M:"},
        {"host Y: <SYN>Y<CR>", "Y:"},
        {"host non-menu: <SYN>N", "N:"},
        {"host status: <SYN>C<CR>", "C"},
    };
    Frames out;
    // The const_cast lets callers pass a const simulator; the log is only read here.
    for (const std::string& line : const_cast<DeviceSimulator&>(sim).Log().Lines()) {
        for (const auto& [prefix, shortName] : kinds)
            if (line.rfind(prefix, 0) == 0) {
                std::string rest = line.substr(prefix.size());
                // Removes the four characters of "<CR>" from the end, so "host non-menu:
                // <SYN>N,DEVICETYPE<CR>" becomes "N:,DEVICETYPE".
                if (shortName == "N:" && rest.size() >= 4 && rest.ends_with("<CR>")) rest.resize(rest.size() - 4);
                out.push_back(shortName == "C" ? "C" : shortName + rest);
            }
        // Keeps host frames that match no row, marked "other:", so an unexpected frame makes the
        // comparison fail instead of vanishing. Lines beginning "host line" are left out.
        if (line.rfind("host ", 0) == 0 && line.find(": ") != std::string::npos && line.rfind("host line", 0) != 0 &&
            std::none_of(std::begin(kinds), std::end(kinds),
                         [&](const auto& k) { return line.rfind(k.first, 0) == 0; }))
            out.push_back("other:" + line);
    }
    return out;
}

// Runs a handler over a real port to a simulated product. The handler holds a pointer to the link,
// and the link is opened on the simulator's path, so Start builds them in that order and TearDown
// undoes it in reverse.
struct Identified : ::testing::Test {
    std::unique_ptr<DeviceSimulator> sim;
    CSerialLink link{nullptr};
    std::unique_ptr<HDEVICE_COMMAND_HANDLER> handler;

    void Start(const std::string& profile, const std::function<void(DeviceSimulator&)>& adjust = {})
    {
        Profile p = Profile::LoadNamed(profile);
        // Read before the profile is moved into the simulator, since its contents cannot be relied
        // on afterwards.
        long rate = static_cast<long>(p.line.rate);
        sim = std::make_unique<DeviceSimulator>(std::move(p));
        // An empty function converts to false, so the default changes nothing. The adjustment
        // comes before Start, so it is in place for the first frame.
        if (adjust) adjust(*sim);
        sim->Start();
        ASSERT_EQ(link.Open(sim->HostPath(), rate), 0);
        handler = std::make_unique<HDEVICE_COMMAND_HANDLER>(&link, &link);
    }

    void TearDown() override
    {
        // The handler goes first because it uses the link, and the port is closed before the
        // simulator behind it stops.
        handler.reset();
        link.Close();
        // The pointer is still null if loading the profile threw an exception.
        if (sim) sim->Stop();
    }
};

// The complete series in order: the status frame, MNUBEP0!, the questions, and MNUBEP1! at the
// end. The vectors are compared whole, so a repeated, missing or swapped question fails the test.
const Frames AppMatrixSeries = {"C",          "M:MNUBEP0!", "M:MATCMD?.", "M:REV_QZ?.",    "M:P_NAME?.",
                                "M:IMGSHP?.", "M:AZTENA?.", "M:PDFENA?.", "N:,DEVICETYPE", "Y:TABRIN?.",
                                "Y:SCRIPT?.", "Y:P_NAME?.", "M:CURTBL*.", "M:LSTSCN.",     "M:SIZROM?.",
                                "M:SIZRAM?.", "M:MSZAPP?.", "M:MSZBOT?.", "M:MNUBEP1!"};

TEST_F(Identified, ApplicationMatrixImager)
{
    Start("matrix-app");
    EXPECT_TRUE(handler->IdentifyDevice());
    EXPECT_EQ(HostFrames(*sim), AppMatrixSeries);
    // One identification must raise one detection, however many questions it took.
    EXPECT_EQ(link.Detections(), 1);
    EXPECT_TRUE(handler->SupportsMatrixCommands(false));
    EXPECT_TRUE(handler->SupportsImageShip(false));
    EXPECT_TRUE(handler->SupportsAztecSymbols(false));
    // Reads the buffer as a C string, so the text must end with a zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->Revision().Buffer)), "40101150-003");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->ProductName().Buffer)), "IT4600");
    EXPECT_EQ(handler->ScannerAddressCount(), 0);
    // Whatever the handler locked during the questions must be released again by the end.
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Identified, BootModeMatrixImager)
{
    Start("matrix-boot");
    EXPECT_TRUE(handler->IdentifyDevice());
    // Differs from the application series by lacking the three Y questions after DEVICETYPE; the
    // order of the others is unchanged.
    EXPECT_EQ(HostFrames(*sim), (Frames{"C", "M:MNUBEP0!", "M:MATCMD?.", "M:REV_QZ?.", "M:P_NAME?.", "M:IMGSHP?.",
                                        "M:AZTENA?.", "M:PDFENA?.", "N:,DEVICETYPE", "M:CURTBL*.", "M:LSTSCN.",
                                        "M:SIZROM?.", "M:SIZRAM?.", "M:MSZAPP?.", "M:MSZBOT?.", "M:MNUBEP1!"}));
    EXPECT_EQ(link.Detections(), 1);
    EXPECT_TRUE(handler->SupportsMatrixCommands(false));
    // IMGSHP and AZTENA were asked here too, so these results come from the device's replies and
    // not from skipped questions.
    EXPECT_FALSE(handler->SupportsImageShip(false));
    EXPECT_FALSE(handler->SupportsAztecSymbols(false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->Revision().Buffer)), "40100990-001");
}

TEST_F(Identified, PlainImager)
{
    Start("imager-plain");
    EXPECT_TRUE(handler->IdentifyDevice());
    // Without matrix commands the series is shorter: P_NAME, DEVICETYPE, the Y questions and the
    // four size questions are not asked.
    EXPECT_EQ(HostFrames(*sim), (Frames{"C", "M:MNUBEP0!", "M:MATCMD?.", "M:REV_QZ?.", "M:IMGSHP?.", "M:AZTENA?.",
                                        "M:PDFENA?.", "M:CURTBL*.", "M:LSTSCN.", "M:MNUBEP1!"}));
    EXPECT_EQ(link.Detections(), 1);
    EXPECT_FALSE(handler->SupportsMatrixCommands(false));
    EXPECT_TRUE(handler->SupportsImageShip(false));
    EXPECT_FALSE(handler->SupportsAztecSymbols(false));
    // The quoted revision keeps the text from its first digit, without the quote.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->Revision().Buffer)), "31205410-007");
    EXPECT_EQ(handler->ProductName().Length, 0u);  // no product table row to name it
}

// With a wake-up before every frame, every question of the series is preceded
// by the device's status frame, and the series still succeeds once.
TEST_F(Identified, WakeBeforeEveryFrame)
{
    Start("matrix-app");
    handler->WakeupOnEveryCommand = true;
    // Called in place of IdentifyDevice, yet it has to run the whole series, as the checks below
    // show.
    EXPECT_TRUE(handler->WakeupDevice());
    Frames frames = HostFrames(*sim);
    Frames questions;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] != "C") {
            questions.push_back(frames[i]);
            // Ends the test before i - 1 could wrap round to a huge index, should the first frame
            // be a question.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(frames[i - 1], "C") << frames[i];
        }
    // Skips the leading "C", because the loop has removed all status frames from the questions.
    Frames expected(AppMatrixSeries.begin() + 1, AppMatrixSeries.end());
    EXPECT_EQ(questions, expected);
    EXPECT_EQ(link.Detections(), 1);
}

// A mandatory question that goes unanswered fails the identification and
// leaves the beeper off: "MNUBEP1!" never goes out.
TEST_F(Identified, AFailedMandatoryStepFailsIt)
{
    // The replacement answers menu commands as usual but stays silent on AZTENA?., which comes
    // after IMGSHP?. in the series.
    Start("matrix-app", [](DeviceSimulator& s) {
        s.On(FrameKind::Menu, [](DeviceSimulator& d, const Frame& f) {
            if (f.text != "AZTENA?.") d.Send(devsim::AnswerMenuCommand(d.Device(), f.text));
        });
    });
    handler->ReplyTimeLimitMs = 1000;  // the unanswered question costs one to two seconds
    EXPECT_FALSE(handler->IdentifyDevice());
    Frames frames = HostFrames(*sim);
    // Calling back() on an empty vector is undefined, so the test must stop here in that case.
    ASSERT_FALSE(frames.empty());
    // Nothing may follow the unanswered question, which also rules out the closing MNUBEP1!.
    EXPECT_EQ(frames.back(), "M:AZTENA?.");
    EXPECT_EQ(link.Detections(), 0);
    // IMGSHP was answered before the failure, and that result is kept although the identification
    // as a whole failed.
    EXPECT_TRUE(handler->SupportsImageShip(false));
    EXPECT_FALSE(handler->SupportsAztecSymbols(false));
    // The failing path must release the lock and end the identifying state just as the successful
    // one does.
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_FALSE(handler->IsIdentifying());
}

// Captures standard output alone, so the redirections in the command decide what the caller sees.
// If the command cannot be started, the result is empty.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 512> buf{};
    // Appends the number of bytes read, as the buffer is not zero-terminated, and stops when a
    // read yields nothing.
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        out.append(buf.data(), n);
    // Waits for the child to exit, so the port is no longer in use by the tool when the next
    // command runs.
    pclose(p);
    return out;
}

TEST(IdentifyTool, PrintsTheIdentity)
{
    Profile p = Profile::LoadNamed("matrix-app");
    // Built from a copy of the profile and started before the tool, which needs the host path on
    // its command line.
    DeviceSimulator sim(p);
    sim.Start();
    std::string tool = std::string(ORV_BINARY_DIR) + "/orv-identify";
    std::string out = RunCommand(tool + " " + sim.HostPath() + " 115200 2>/dev/null");
    EXPECT_NE(out.find("Device identified on " + sim.HostPath() + " at 115200"), std::string::npos) << out;
    EXPECT_NE(out.find("Product name:      IT4600"), std::string::npos) << out;
    EXPECT_NE(out.find("Revision:          40101150-003"), std::string::npos) << out;
    EXPECT_NE(out.find("Matrix commands:   yes"), std::string::npos) << out;
    EXPECT_NE(out.find("Image ship:        yes"), std::string::npos) << out;
    EXPECT_NE(out.find("Aztec symbols:     yes"), std::string::npos) << out;

    // The frame log on standard error shows each frame and its reply.
    std::string log = RunCommand(tool + " " + sim.HostPath() + " 115200 2>&1 >/dev/null");
    // The order of the redirections matters: 2>&1 first points standard error at the pipe, then
    // standard output goes to /dev/null. Reversed, both would be discarded. This is a second run
    // of the tool, so the simulator must serve a new identification after the first.
    EXPECT_NE(log.find("host    [SYN]M[ CR]MNUBEP0!"), std::string::npos) << log;
    EXPECT_NE(log.find("device  MATCMD1[ACK]."), std::string::npos) << log;
    EXPECT_NE(log.find("device detected"), std::string::npos) << log;
    sim.Stop();
}

}  // namespace
