// Settings written to the device simulator on a pty in groups of up to ten, and
// its answers sorted by status byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "tests/support/StringItems.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/MenuResponder.h"

using devsim::DeviceSimulator;
using devsim::Frame;
using devsim::FrameKind;

namespace {

int argc = 1;
char name[] = "settings_write_test";
char* argv[] = {name, nullptr};

class SettingsWriteOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        devsim::SimulatorOptions options;
        options.linkPath =
            (std::filesystem::temp_directory_path() / ("orv-write-" + std::to_string(getpid()))).string();
        sim = std::make_unique<DeviceSimulator>(devsim::Profile::LoadNamed("corded-9600"), options);
        sim->On(FrameKind::Menu, [this](DeviceSimulator& s, const Frame& f) {
            commands.push_back(f.text);
            if (f.text == "silent.") return;  // a device that does not answer
            s.Send(devsim::AnswerMenuCommand(s.Device(), f.text));
        });
        sim->Start();
        ASSERT_EQ(port.Open(CString((sim->HostPath() + ":9600,N,8,1").c_str())), 0);
        device.SetSerComm(&port);
    }
    void TearDown() override
    {
        sim->Stop();  // its thread writes commands, which goes first
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    std::string Value(const char* tag)
    {
        const auto* s = sim->Device().settings.Find(tag);
        return s ? sim->Device().settings.Value(*s) : "<none>";
    }

    DeviceBoxRecorder boxes;
    std::unique_ptr<DeviceSimulator> sim;
    std::vector<std::string> commands;  // written by the simulator's thread, read once it has stopped
    CSerComm port;
    CDevice device;
};

}  // namespace

TEST_F(SettingsWriteOnPty, GroupsWrittenAndRefusalsListedByTag)
{
    // Twelve settings: ten in the first command, two in the second. C39ENA 7 is
    // outside its range, XYZABC unknown to the device.
    const CString configuration("BEPLVL0;PDFENA0;C39ENA7;C39SSX1;XYZABC1;C12ENA0;UPAENA0;MNUBEP0;232STP1;232PAR3;"
                                "232WRD0;BEPLVL2.");
    CString replies;
    BOOL all = TRUE;
    CStringArray groups = CDevice::SplitSettingGroups(configuration);
    ASSERT_EQ(groups.GetSize(), 2);
    for (int g = 0; g < groups.GetSize(); ++g)
        all = device.SendOneSetting(groups[g], replies) && all;
    EXPECT_TRUE(all);
    // The pty orders its answers, not its memory: what the simulator's thread
    // wrote is read after it has been joined.
    sim->Stop();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "BEPLVL0;PDFENA0;C39ENA7;C39SSX1;XYZABC1;C12ENA0;UPAENA0;MNUBEP0;232STP1;232PAR3.");
    EXPECT_EQ(commands[1], "232WRD0;BEPLVL2.");

    CStringArray nakTags, enqTags, otherTags;
    CDevice::ParseWriteReplies(replies, &nakTags, &enqTags, &otherTags);
    EXPECT_EQ(Items(nakTags), std::vector<std::string>{"XYZABC"});
    EXPECT_EQ(Items(enqTags), std::vector<std::string>{"C39ENA"});
    EXPECT_TRUE(Items(otherTags).empty());

    // What was accepted took effect in order; what was refused left the value alone.
    EXPECT_EQ(Value("PDFENA"), "0");
    EXPECT_EQ(Value("C39SSX"), "1");
    EXPECT_EQ(Value("C39ENA"), "1");
    EXPECT_EQ(Value("BEPLVL"), "2");
    EXPECT_EQ(Value("232PAR"), "3");
}

TEST_F(SettingsWriteOnPty, UnansweredCommandPutsItsTagsAmongTheOthers)
{
    CString replies;
    CString answered("BEPLVL1");
    CString silent("silent");
    EXPECT_TRUE(device.SendOneSetting(answered, replies));
    EXPECT_EQ(answered, CString("BEPLVL1."));
    EXPECT_FALSE(device.SendOneSetting(silent, replies));
    CString last("PDFENA9.");
    EXPECT_TRUE(device.SendOneSetting(last, replies));

    CStringArray nakTags, enqTags, otherTags;
    CDevice::ParseWriteReplies(replies, &nakTags, &enqTags, &otherTags);
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_EQ(Items(enqTags), std::vector<std::string>{"PDFENA"});
    EXPECT_EQ(Items(otherTags), std::vector<std::string>{"silent"});
}
