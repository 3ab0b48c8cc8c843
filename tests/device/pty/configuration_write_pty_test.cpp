// A whole configuration written to the device simulator on a pty: the ordinary
// settings in commands of ten, the blocks of the settings model, the serial
// settings and the search for the device at its new rate and framing, the
// terminal setting last, and the tags the device refused.
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/kinds/ImageDevice.h"
#include "device/kinds/MatrixDevice.h"
#include "device/ui/WidgetForms.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tests/support/StringItems.h"
#include "tools/devsim/MenuResponder.h"

using namespace device_pty;

namespace {

// Twenty-three switches T01ENA .. T23ENA at 1, the terminal, the serial
// settings at 9600,N,8,1, the blocks and their enable settings.
std::string WriteProfile()
{
    std::string settings = "232BAD = 5\n232WRD = 2\nBEPLVL = 1\nTERMID = 0\nPRE_EN = 1\nSUF_EN = 1\nDFM_EN = 0\n"
                           "PREBK2 = 994A4B\nSUFBK2 = 990D\nDFMBK3 =\n";
    std::string ranges = "[Ranges]\n232BAD = 0-9\n232WRD = 0-14\nBEPLVL = 0-2\nTERMID = 0-255\n";
    for (int i = 1; i <= 23; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "T%02dENA", i);
        settings += std::string(tag) + " = 1\n";
        ranges += std::string(tag) + " = 0|1\n";
    }
    return ProfileText("9600,N,8,1", "CE01", "31205370-012", settings + ranges);
}

// Every level the received-data lock counter takes.
template <class Base>
class LockWatching : public Base {
public:
    std::vector<int> levels;
    void ReceivedDataLockSemaphoreWasChanged() override
    {
        Base::ReceivedDataLockSemaphoreWasChanged();
        levels.push_back(this->GetProcessReceivedDataLockSemaphore());
    }
};

// The menu commands the device heard, each with the line it was running at.
struct Heard {
    std::string text;
    std::string line;
    bool operator==(const Heard&) const = default;
};

class ConfigurationWrite : public DeviceOnPty {
protected:
    void SetUp() override
    {
        DeviceOnPty::SetUp();
        QObject::connect(&bar, &QProgressBar::valueChanged, [this](int v) { positions.push_back(v); });
    }
    void TearDown() override
    {
        if (sim) sim->Stop();
        DeviceOnPty::TearDown();
    }
    // The simulator records every menu command; one whose text is in silent
    // goes unanswered, and after one in lose the device stops answering at all.
    void Start(const std::string& profile)
    {
        Simulate(devsim::Profile::Parse(profile, "write"), [this](devsim::DeviceSimulator& s) {
            s.On(devsim::FrameKind::Menu, [this](devsim::DeviceSimulator& simulator, const devsim::Frame& f) {
                {
                    std::lock_guard lock(mutex);
                    heard.push_back({f.text, simulator.Device().line.ToText()});
                }
                if (f.text == silent) return;
                simulator.Send(devsim::AnswerMenuCommand(simulator.Device(), f.text));
                if (f.text == lose) {
                    devsim::FaultSettings faults;
                    faults.silent = true;
                    simulator.SetFaults(faults);
                }
            });
        });
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    }
    std::vector<Heard> TakeHeard()
    {
        std::lock_guard lock(mutex);
        std::vector<Heard> out;
        out.swap(heard);
        return out;
    }
    std::vector<std::string> HeardTexts()
    {
        std::vector<std::string> texts;
        for (const Heard& h : TakeHeard())
            texts.push_back(h.text);
        return texts;
    }
    std::string Value(const char* tag)
    {
        std::string value;
        sim->Call([&] { value = sim->Device().settings.Value(*sim->Device().Find(tag)); });
        return value;
    }
    std::string SimLine()
    {
        std::string line;
        sim->Call([&] { line = sim->Device().line.ToText(); });
        return line;
    }
    BOOL Write(CDevice& target, const std::string& configuration)
    {
        return DeviceWriteSettings(target, configuration.c_str(), &nakTags, &enqTags, &otherTags, &bar);
    }

    std::mutex mutex;
    std::vector<Heard> heard;
    std::string silent, lose;
    std::vector<int> positions;
    CStringArray nakTags, enqTags, otherTags;
};

}  // namespace

TEST_F(ConfigurationWrite, SettingsInTensThenTheModelsBlocksThenTheTerminalLast)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    ASSERT_TRUE(device.IdentifyDevice());
    ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));
    ASSERT_EQ(device.m_bPreSufBlocks, 1);
    // The device's blocks change behind the model's back; the write puts back what the model holds.
    sim->Call([&] {
        sim->Device().settings.SetValue("PREBK2", "");
        sim->Device().settings.SetValue("SUFBK2", "991B|");
    });
    TakeHeard();
    positions.clear();

    // Every other switch goes to 0; the terminal stands among them.
    std::string configuration, left;
    for (int i = 1; i <= 23; ++i) {
        char setting[16];
        std::snprintf(setting, sizeof setting, "T%02dENA%d", i, i % 2);
        configuration += std::string(setting) + (i == 23 ? "." : ";");
        left += std::string(setting) + (i == 23 ? "." : ";");
        if (i == 12) configuration += "TERMID130;";
    }
    EXPECT_TRUE(Write(device, configuration));

    std::vector<std::string> groups;
    for (size_t start = 0, count = 0, i = 0; i < left.size(); ++i) {
        if (left[i] == ';') ++count;
        if (count == 10 || i == left.size() - 1) {
            groups.push_back(left.substr(start, i - start) + ".");
            start = i + 1;
            count = 0;
        }
    }
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(HeardTexts(), (std::vector<std::string>{"mnubep0!", groups[0], groups[1], groups[2], "PRECA2.", "SUFCA2.",
                                                      "PREBK2994a4b.", "SUFBK2990d.", "PRE_EN1.", "SUF_EN1.", "DFMCA3.",
                                                      "DFM_EN0.", "TERMID130.", "mnubep1!"}));
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_TRUE(Items(enqTags).empty());
    EXPECT_TRUE(Items(otherTags).empty());
    EXPECT_EQ(Value("T01ENA"), "1");
    EXPECT_EQ(Value("T02ENA"), "0");
    EXPECT_EQ(Value("T23ENA"), "1");
    EXPECT_EQ(Value("TERMID"), "130");
    EXPECT_EQ(Value("PREBK2"), "994a4b|");
    EXPECT_EQ(Value("SUFBK2"), "990d|");
    EXPECT_EQ(Value("MNUBEP"), "1");

    // The bar: the group ends, then one step per block command.
    const int n = static_cast<int>(left.size());
    EXPECT_EQ(bar.maximum(), n + n / 10);
    const int firstEnd = static_cast<int>(groups[0].size()) - 1;
    const int secondEnd = firstEnd + static_cast<int>(groups[1].size());
    std::vector<int> expected{0, firstEnd, secondEnd, n - 1};
    for (int k = 0; k < 8; ++k)
        expected.push_back(n + 1 + k);
    EXPECT_EQ(positions, expected);
}

TEST_F(ConfigurationWrite, SerialChangeIsFollowedBySearchingTheDeviceAtItsNewFraming)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    // 57600 baud, even parity, seven data bits: a new rate and word length.
    EXPECT_TRUE(Write(device, "BEPLVL0;232BAD8;TERMID130;232WRD3;T01ENA0."));

    const std::vector<Heard> all = TakeHeard();
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(std::vector<Heard>(all.begin(), all.begin() + 3),
              (std::vector<Heard>{
                  {"mnubep0!", "9600,N,8,1"}, {"BEPLVL0;T01ENA0.", "9600,N,8,1"}, {"232BAD8;232WRD3.", "9600,N,8,1"}}));
    // Between them the device was identified where it now runs.
    EXPECT_EQ(std::vector<Heard>(all.end() - 2, all.end()),
              (std::vector<Heard>{{"TERMID130.", "57600,E,7,1"}, {"mnubep1!", "57600,E,7,1"}}));
    EXPECT_EQ(SimLine(), "57600,E,7,1");
    EXPECT_EQ(std::string(Settings()), "COM3:57600,E,7,1");
    EXPECT_EQ(DetectedNotices(), 1);
    EXPECT_EQ(Value("232BAD"), "8");
    EXPECT_EQ(Value("TERMID"), "130");
    EXPECT_EQ(Value("BEPLVL"), "0");
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_TRUE(Items(enqTags).empty());
    EXPECT_TRUE(Items(otherTags).empty());

    // The device answers at its new settings only.
    CString reply;
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    EXPECT_FALSE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
    ASSERT_EQ(port.Open("COM3:57600,E,7,1"), 0);
    EXPECT_TRUE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
    EXPECT_EQ(std::string(reply), "BEPLVL0\x06.");
}

TEST_F(ConfigurationWrite, RefusedAndUnansweredTagsAreListed)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    // Eleven ordinary settings: BEPLVL out of range, NOSUCH unknown; the second
    // command (T09ENA alone) gets no answer. The rate code and the terminal are
    // out of range too, so the device stays where it is and is found there.
    std::string configuration = "BEPLVL7;NOSUCH1;T01ENA0;232BAD12;T02ENA0;T03ENA0;T04ENA0;T05ENA0;T06ENA0;"
                                "T07ENA0;T08ENA0;TERMID999;T09ENA0.";
    silent = "T09ENA0.";
    EXPECT_FALSE(Write(device, configuration));

    EXPECT_EQ(Items(nakTags), std::vector<std::string>{"NOSUCH"});
    EXPECT_EQ(Items(enqTags), (std::vector<std::string>{"BEPLVL", "232BAD", "TERMID"}));
    EXPECT_EQ(Items(otherTags), std::vector<std::string>{"T09ENA"});
    EXPECT_EQ(Value("BEPLVL"), "1");
    EXPECT_EQ(Value("T08ENA"), "0");
    EXPECT_EQ(Value("TERMID"), "0");
    EXPECT_EQ(SimLine(), "9600,N,8,1");
    EXPECT_EQ(std::string(Settings()), "COM3:9600,N,8,1");
}

TEST_F(ConfigurationWrite, ADeviceThatIsNotFoundAgainFailsTheWrite)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    lose = "232BAD9.";
    EXPECT_FALSE(Write(device, "T01ENA0;232BAD9;TERMID5."));
    // Searched everywhere, not found: the port is closed, and the terminal
    // setting could not go out.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Value("232BAD"), "9");
    EXPECT_EQ(Value("TERMID"), "0");
    EXPECT_EQ(Items(otherTags), std::vector<std::string>{"TERMID"});
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_TRUE(Items(enqTags).empty());
}

TEST_F(ConfigurationWrite, TheImagerWrapsTheWriteInItsOwnMenuBeepSwitch)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    CImageDevice imager;
    imager.SetSerComm(&port);
    EXPECT_TRUE(Write(imager, "T01ENA0;T02ENA0."));
    EXPECT_EQ(HeardTexts(),
              (std::vector<std::string>{"mnubep0!", "mnubep0!", "T01ENA0;T02ENA0.", "mnubep1!", "mnubep1!"}));
    EXPECT_EQ(imager.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_EQ(Value("T02ENA"), "0");
}

TEST_F(ConfigurationWrite, OnlyARateCodeSendsNoGroupThenTheSettingAndTheSearch)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    EXPECT_TRUE(Write(device, "232BAD7."));
    const std::vector<Heard> all = TakeHeard();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], (Heard{"mnubep0!", "9600,N,8,1"}));
    EXPECT_EQ(all[1], (Heard{"232BAD7.", "9600,N,8,1"}));
    EXPECT_EQ(all.back(), (Heard{"mnubep1!", "38400,N,8,1"}));
    EXPECT_EQ(std::string(Settings()), "COM3:38400,N,8,1");
    EXPECT_EQ(bar.maximum(), 0);  // nothing left to write in groups
}

TEST_F(ConfigurationWrite, TheLockIsHeldFromFirstToLastCommand)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    LockWatching<CDevice> watched;
    watched.SetSerComm(&port);
    EXPECT_TRUE(Write(watched, "T01ENA0;T02ENA0;T03ENA1."));
    // Raised once for the write, the counter comes back to 0 only at its end.
    ASSERT_FALSE(watched.levels.empty());
    EXPECT_EQ(watched.levels.front(), 1);
    EXPECT_EQ(watched.levels.back(), 0);
    EXPECT_EQ(std::count(watched.levels.begin(), watched.levels.end(), 0), 1);
}

TEST_F(ConfigurationWrite, TheMatrixImagerLetsTheMonitorRunBetweenItsCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start(WriteProfile()));
    LockWatching<CMatrixDevice> matrix;
    matrix.SetSerComm(&port);
    EXPECT_TRUE(Write(matrix, "T01ENA0;T02ENA0;TERMID9."));
    // The base's steps, without the imager's extra beep switch.
    EXPECT_EQ(HeardTexts(), (std::vector<std::string>{"mnubep0!", "T01ENA0;T02ENA0.", "TERMID9.", "mnubep1!"}));
    // Back to 0 after each of its four exchanges.
    EXPECT_EQ(std::count(matrix.levels.begin(), matrix.levels.end(), 0), 4);
    EXPECT_EQ(matrix.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_EQ(Value("TERMID"), "9");
}
