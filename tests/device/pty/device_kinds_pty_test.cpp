// The matrix kinds' own exchanges against the simulator on a pty: the base
// station's table range and table selection through the command handler, and
// the matrix imager's menu updates.
#include <chrono>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "device/kinds/MatrixRFBaseDevice.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/FrameLog.h"

using namespace device_pty;
using namespace std::chrono_literals;

namespace {

std::string BaseProfile(int tables, const std::string& settings = "")
{
    return "[Device]\nProductName = IT4620\nRevision = 40101160-004\nLineSettings = 115200,N,8,1\nMatrix = 1\n"
           "StatusCode = CE02\nDeviceType = APP,12\nTables = " +
           std::to_string(tables) + "\n[Settings]\nMATCMD = 1\nMNUBEP = 1\nMNUUPD = 1\nCURTBL = 0\n" + settings;
}

class MatrixKindsOnPty : public DeviceOnPty {
protected:
    void Start(int tables, const std::string& settings = "")
    {
        Simulate(BaseProfile(tables, settings));
        ASSERT_EQ(port.Open("COM3:115200,N,8,1"), 0);
        base.SetSerComm(&port);
        base.GetCommandHandler()->ReplyTimeLimitMs = 3000;
    }
    int SimTable()
    {
        int table = -1;
        sim->Call([&] { table = sim->Device().settings.CurrentTable(); });
        return table;
    }
    std::string SimValue(const char* tag)
    {
        std::string value;
        sim->Call([&] { value = sim->Device().settings.Value(*sim->Device().Find(tag)); });
        return value;
    }
    void TearDown() override
    {
        EXPECT_EQ(base.GetProcessReceivedDataLockSemaphore(), 0);
        DeviceOnPty::TearDown();
    }

    Exposed<CMatrixRFBaseDevice> base;
};

TEST_F(MatrixKindsOnPty, TableCountFromTheBasesRange)
{
    Start(4);
    base.m_nTableCount = 1;
    EXPECT_EQ(base.ReadTableCount(FALSE), 4);
    EXPECT_EQ(base.GetTableCount(), 4);
    EXPECT_TRUE(sim->Log().Contains("curtbl*."));
    // Asked for the default, the base is not asked.
    sim->Log().Clear();
    EXPECT_EQ(base.ReadTableCount(TRUE), 7);
    EXPECT_FALSE(sim->Log().Contains("curtbl"));
}

TEST_F(MatrixKindsOnPty, SilentBaseKeepsItsOwnTableCount)
{
    Start(4);
    devsim::FaultSettings silent;
    silent.silent = true;
    sim->SetFaults(silent);
    EXPECT_EQ(base.ReadTableCount(FALSE), 7);
    EXPECT_EQ(base.GetTableCount(), 7);
}

TEST_F(MatrixKindsOnPty, SelectTableSendsThroughTheHandlerUnlessOnlyRemembered)
{
    Start(4);
    EXPECT_TRUE(base.SelectTable(2, FALSE));
    EXPECT_EQ(base.GetCurrentTable(), 2);
    EXPECT_EQ(SimTable(), 2);

    sim->Log().Clear();
    EXPECT_TRUE(base.SelectTable(3, TRUE));
    EXPECT_EQ(base.GetCurrentTable(), 3);
    // Nothing went out: the next frame the simulator sees is the probe below.
    CString reply;
    ASSERT_TRUE(base.SendMenuCommand("CURTBL?.", reply, kAnswerWaitMs));
    const auto lines = sim->Log().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("CURTBL?."), std::string::npos) << lines.front();
    EXPECT_EQ(SimTable(), 2);

    // A table the base refuses is still taken as the current one.
    EXPECT_TRUE(base.SelectTable(8, FALSE));
    EXPECT_EQ(base.GetCurrentTable(), 8);
    EXPECT_EQ(SimTable(), 2);
}

TEST_F(MatrixKindsOnPty, MenuUpdatesOffAndOn)
{
    Start(1);
    base.SendMenuUpdateOff();
    EXPECT_EQ(SimValue("MNUUPD"), "0");
    base.SendMenuUpdateOn();
    EXPECT_EQ(SimValue("MNUUPD"), "1");
}

// Without a linear row the choice follows what the device said when the
// handler identified it: the tilde form only for matrix commands without Aztec.
TEST_F(MatrixKindsOnPty, DefaultsTextFollowsTheIdentifiedDevice)
{
    struct Case {
        const char* settings;
        CString text;
    } cases[] = {
        {"", "~DEFALT.\x82"},
        {"AZTENA = 1\nIMGSHP = 1\n", "DEFALT;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Start(1, c.settings);
        ASSERT_TRUE(base.GetCommandHandler()->IdentifyDevice());
        CString text;
        base.GetDefaultsText(&text);
        EXPECT_EQ(text, c.text);
        port.Close();
        sim.reset();
    }
}

}  // namespace
