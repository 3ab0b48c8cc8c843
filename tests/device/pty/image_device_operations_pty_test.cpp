// The imager's identification and settings reading against the simulator on a
// pty: the image-size questions after the device object's identification, and
// the line-priority list of an older firmware in a real reading.
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "device/kinds/ImageDevice.h"
#include "device/settings/DeviceSetting.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/FrameLog.h"

using namespace device_pty;

namespace {

// Both revisions get the same profile apart from the revision digits, with linpri given as the
// range 1-4, so a difference in how the line priority is read can only come from the revision.
std::string ImagerProfile(const std::string& revision)
{
    return "[Device]\nProductName = IT3800\nRevision = 31205380-" + revision +
           "\nLineSettings = 9600,N,8,1\nMatrix = 0\nStatusCode = CE00\n"
           "[Settings]\nMNUBEP = 1\nlinpri = 2\nBEPLVL = 1\n[Ranges]\nlinpri = 1-4\nBEPLVL = 0-2\n";
}

class ImagerOnPty : public DeviceOnPty {
protected:
    void Start(const std::string& revision)
    {
        Simulate(ImagerProfile(revision));
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
        imager.SetSerComm(&port);
        imager.GetCommandHandler()->ReplyTimeLimitMs = 3000;
    }
    // Compares tags without regard to case, so "LINPRI" finds a setting tagged "linpri". Gives
    // null when no tag matches, hence the null checks before a result is used.
    const CDeviceSetting* Find(const char* tag) const
    {
        for (size_t i = 0; i < imager.m_Settings.size(); ++i)
            if (imager.Setting(i)->m_Tag.CompareNoCase(tag) == 0) return imager.Setting(i);
        return nullptr;
    }
    void TearDown() override
    {
        // Holds after every test, the failed identification included: a lock count that has not
        // returned to zero fails the test.
        EXPECT_EQ(imager.GetProcessReceivedDataLockSemaphore(), 0);
        DeviceOnPty::TearDown();
    }

    Exposed<CImageDevice> imager;
};

TEST_F(ImagerOnPty, IdentificationAsksForTheImageSize)
{
    Start("012");
    ASSERT_TRUE(imager.IdentifyDevice());
    EXPECT_EQ(imager.m_DeviceName.m_BaseNumber, CString("31205380"));
    // The revision is compared as a decimal number: "012" is 12, its leading zero dropped.
    EXPECT_EQ(imager.m_DeviceName.m_Revision, 12);
    // Unknown to this imager: refused, and the identification still stands.
    EXPECT_TRUE(sim->Log().Contains("IMGMXX?."));
}

TEST_F(ImagerOnPty, NoImageSizeQuestionsWhenIdentificationFails)
{
    Start("012");
    devsim::FaultSettings silent;
    silent.silent = true;
    sim->SetFaults(silent);
    g_bEscapeAbort = 1;  // no chooser
    EXPECT_FALSE(imager.IdentifyDevice());
    // Searched without the "?." ending, so the command in any form would fail the test.
    EXPECT_FALSE(sim->Log().Contains("IMGMXX"));
}

TEST_F(ImagerOnPty, OlderFirmwareReadsTheLinePriorityAsAList)
{
    // A values count of 0 means the setting stays a range. For "012" the range 1-4 is expected as
    // four listed values with both bounds 0; for "016" as no list and the bounds 1 and 4.
    struct Case {
        const char* revision;
        int values;
        int minimum, maximum;
    } cases[] = {
        {"012", 4, 0, 0},
        {"016", 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        Start(c.revision);
        ASSERT_TRUE(imager.IdentifyDevice());
        ASSERT_TRUE(imager.ReadSettings(nullptr, nullptr, nullptr));
        const CDeviceSetting* priority = Find("LINPRI");
        ASSERT_NE(priority, nullptr);
        ASSERT_EQ(priority->m_AllowedValues.GetSize(), c.values);
        // The listed values are text counted from 1: index 0 holds "1" and index 3 holds "4".
        for (int i = 0; i < c.values; ++i)
            EXPECT_EQ(priority->m_AllowedValues[i], CString(std::to_string(i + 1).c_str()));
        EXPECT_EQ(priority->m_nMinimum, c.minimum);
        EXPECT_EQ(priority->m_nMaximum, c.maximum);
        // Other ranges stay ranges.
        ASSERT_NE(Find("BEPLVL"), nullptr);
        EXPECT_EQ(Find("BEPLVL")->m_nMaximum, 2);
        // The next pass opens the port again on a new simulator but keeps the same imager, so a
        // line priority list left over from "012" would fail the "016" pass.
        port.Close();
        sim.reset();
    }
}

}  // namespace
