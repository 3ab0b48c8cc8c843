// The image kinds' and the mask loader's replaced operations that need no
// device: the line-priority list by firmware revision, the compatibility rules
// over the product tables, and the imager's fixed loader link.
#include <gtest/gtest.h>

#include <memory>

#include "device/kinds/FamilyCompatibility.h"
#include "device/kinds/ImageDevice.h"
#include "device/kinds/KestrelMaskDevice.h"
#include "device/kinds/MatrixDevice.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"
#include "framework/qt/MainWindow.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

std::unique_ptr<CDeviceSetting> Setting(const char* tag, int minimum, int maximum)
{
    auto setting = std::make_unique<CDeviceSetting>();
    setting->m_Tag = tag;
    setting->m_nMinimum = minimum;
    setting->m_nMaximum = maximum;
    setting->m_AllowedValues.Add("9");
    return setting;
}

std::vector<std::string> Values(const CDeviceSetting& setting)
{
    std::vector<std::string> values;
    for (const CString& value : setting.m_AllowedValues)
        values.emplace_back(static_cast<const char*>(value));
    return values;
}

// The reading fails here (no port), and the model it leaves is still listed.
TEST(ImageKinds, LinePriorityListedBeforeRevision16)
{
    using Values_ = std::vector<std::string>;
    struct Case {
        int revision;
        int minimum, maximum;
        Values_ values;
        int listedMinimum, listedMaximum;
    } cases[] = {
        {12, 1, 4, {"1", "2", "3", "4"}, 0, 0},
        {15, 3, 3, {"3"}, 0, 0},
        {0, 5, 2, {}, 0, 0},  // an empty range lists nothing
        {16, 1, 4, {"9"}, 1, 4},
        {CDeviceName::kNoRevision, 1, 4, {"9"}, 1, 4},
        {-1, 1, 4, {"9"}, 1, 4},                    // taken as unsigned: far above 16
        {12, 0, 2000000000, {"9"}, 0, 2000000000},  // no device means that many values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "revision " << c.revision << " range " << c.minimum << "-" << c.maximum);
        Exposed<CMatrixDevice> device;  // the image kinds share the reading
        device.m_DeviceName.m_Revision = c.revision;
        device.m_Settings.push_back(Setting("linpri", c.minimum, c.maximum));
        device.m_Settings.push_back(Setting("LINPRX", 1, 4));
        EXPECT_FALSE(device.ReadSettings(nullptr, nullptr, nullptr));
        const CDeviceSetting& priority = *device.Setting(0);
        EXPECT_EQ(Values(priority), c.values);
        EXPECT_EQ(priority.m_nMinimum, c.listedMinimum);
        EXPECT_EQ(priority.m_nMaximum, c.listedMaximum);
        // Only the line-priority tag.
        EXPECT_EQ(Values(*device.Setting(1)), Values_{"9"});
        EXPECT_EQ(device.Setting(1)->m_nMaximum, 4);
    }
}

CDeviceName Name(const char* base, int revision)
{
    CDeviceName name;
    name.m_BaseNumber = base;
    name.m_Revision = revision;
    return name;
}

TEST(ImageKinds, ImageFamilyCompatibility)
{
    struct Case {
        const char* own;
        int ownRevision;
        const char* other;
        int otherRevision;
        bool accepted;
    } cases[] = {
        // Banded numbers: both revisions on one side of the threshold.
        {"31205380", 12, "31205380", 19, true},
        {"31205380", 20, "31205380", 35, true},
        {"31205380", 12, "31205380", 20, false},
        {"31205380", 25, "31205380", 12, false},
        {"31205380", CDeviceName::kNoRevision, "31205380", 12, false},
        {"31205380", 12, "31205390", 12, false},
        // The bridge releases install on older devices only.
        {"40101150", 3, "40101150", 99, true},
        {"40101150", 3, "40101150", 100, true},
        {"40101150", 3, "40101150", 104, true},
        {"40101150", 3, "40101150", 105, false},
        {"40101150", 100, "40101150", 99, false},
        {"40101150", 101, "40101150", 104, true},
        // Other devices: the same base number, whatever the revisions.
        {"40101160", 3, "40101160", 300, true},
        {"40101160", 3, "40101150", 3, false},
        // The device object's table of pairs plays no part.
        {"31205370", 12, "31205390", 12, false},
        // Every image device takes the common number and the family prefix,
        // even where its bands refuse.
        {"31205380", 12, "40100990", 500, true},
        {"40101150", 3, "40100990", 1, true},
        {"40101160", 3, "imager_app", CDeviceName::kNoRevision, true},
        {"31205380", 25, "IMx", 1, true},
        {"31205380", 25, "XIM", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << "-" << c.ownRevision << " takes " << c.other << "-"
                                        << c.otherRevision);
        CImageDevice imager;
        CMatrixDevice matrix;
        for (CDevice* device : {static_cast<CDevice*>(&imager), static_cast<CDevice*>(&matrix)}) {
            DeviceTestSeam::DeviceName(*device).m_BaseNumber = c.own;
            DeviceTestSeam::DeviceName(*device).m_Revision = c.ownRevision;
            CDeviceName other = Name(c.other, c.otherRevision);
            EXPECT_EQ(bool(device->IsCompatible(&other)), c.accepted) << device->GetRuntimeClass()->m_lpszClassName;
        }
    }
}

TEST(ImageKinds, MaskLoaderCompatibility)
{
    struct Case {
        int loaderRevision;
        const char* other;
        bool accepted;
    } cases[] = {
        {1, "40101171", true},
        {1, "40101172", false},
        {2, "40101172", true},
        {3, "40101173", true},
        {3, "40101170", false},
        {4, "40101170", true},
        {4, "40101175", true},
        {4, "40101173", false},
        {0, "40101171", false},
        {0, "40101175", true},
        {CDeviceName::kNoRevision, "40101170", true},
        // The device object's rule first: the loader's own base number.
        {2, "40101177", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "revision " << c.loaderRevision << " takes " << c.other);
        Exposed<CKestrelMaskDevice> loader;
        loader.m_DeviceName.m_BaseNumber = "40101177";
        loader.m_DeviceName.m_Revision = c.loaderRevision;
        CDeviceName other = Name(c.other, 1);
        EXPECT_EQ(bool(loader.IsCompatible(&other)), c.accepted);
    }
}

// The fixed link is the imagers' own for status 0xFEFF; the port need not be
// open, no byte is sent.
TEST(ImageKinds, FixedLoaderLinkForStatusFEFF)
{
    struct Case {
        bool imager;
        int status;
        CString switchCommand, portSettings;
    } cases[] = {
        {true, 0xFEFF,
         "\x16"
         "A\r",
         "COM3:115200,N,8,1"},
        {false, 0xFEFF,
         "\x16"
         "A\r",
         "COM3:38400,N,8,1"},
        {true, 0xEEEF,
         "\x16"
         "A\r",
         "COM3:115200,N,8,1"},
    };
    CSerComm port;
    port.SetPortNumber(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imager << " " << std::hex << c.status);
        CImageDevice imager;
        CDevice plain;
        CDevice& device = c.imager ? static_cast<CDevice&>(imager) : plain;
        device.SetSerComm(&port);
        DeviceTestSeam::DeviceStatusCode(device) = c.status;
        CString switchCommand, portSettings, endCommand = "left over";
        ASSERT_TRUE(device.GetFlashLinkSettings(switchCommand, portSettings, endCommand));
        EXPECT_EQ(switchCommand, c.switchCommand);
        EXPECT_EQ(portSettings, c.portSettings);
        EXPECT_EQ(endCommand, CString());
    }
    Exposed<CImageDevice> unattached;
    unattached.m_nDeviceStatusCode = 0xFEFF;
    CString a, b, c;
    EXPECT_FALSE(unattached.GetFlashLinkSettings(a, b, c));
}

}  // namespace
