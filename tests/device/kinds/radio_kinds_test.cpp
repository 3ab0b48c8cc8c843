// The cordless kinds without a device: their classes by name, the auxiliary
// split of a configuration, their texts and the lock release.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/kinds/ImageDevice.h"
#include "device/kinds/RFBaseDevice.h"
#include "device/kinds/RFScannerDevice.h"
#include "device/settings/DeviceSetting.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/SplitCase.h"

namespace {

TEST(RadioKinds, CreatedByNameWithTheirDeclaredBases)
{
    struct Case {
        const char* name;
        const CRuntimeClass* base;
    } cases[] = {
        {"CRFDevice", ORV_RUNTIME_CLASS(CDevice)},
        {"CRFScannerDevice", ORV_RUNTIME_CLASS(CRFDevice)},
        {"CRFBaseDevice", ORV_RUNTIME_CLASS(CRFDevice)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRuntimeClass* runtime = CRuntimeClass::FromName(c.name);
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->m_pBaseClass, c.base);
        EXPECT_EQ(runtime->m_wSchema, 0u);
        // Null sinks throughout: the object is whole and goes again cleanly.
        std::unique_ptr<CObject> object(runtime->CreateObject());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_TRUE(object->IsKindOf(ORV_RUNTIME_CLASS(CDevice)));
        EXPECT_FALSE(object->IsKindOf(ORV_RUNTIME_CLASS(CImageDevice)));
        EXPECT_NE(dynamic_cast<CRFDevice*>(object.get()), nullptr);
    }
    // The scanner is no base station, and the other way round.
    std::unique_ptr<CObject> scanner(CRuntimeClass::CreateObject("CRFScannerDevice"));
    EXPECT_FALSE(scanner->IsKindOf(ORV_RUNTIME_CLASS(CRFBaseDevice)));
    EXPECT_FALSE(CRFBaseDevice().IsKindOf(ORV_RUNTIME_CLASS(CRFScannerDevice)));
}

const SplitCase kSplitCases[] = {
    {"aux settings in tag order", "AUXLEN8;BEPLVL1;AUXPAR3;AUXBDR9;AUXSTP1;C39ENA0.", "BEPLVL1;C39ENA0.",
     "AUXBDR9;AUXPAR3;AUXSTP1;AUXLEN8;", "", TRUE, 115200, 'M', 8, 1},
    {"parity code outside the table", "AUXPAR7;BEPLVL1.", "BEPLVL1.", "AUXPAR7;", "", TRUE, 1200, 'O', 7, 2},
    {"every parity letter", "AUXPAR4.", "", "AUXPAR4;", "", TRUE, 1200, 'S', 7, 2},
    {"rate code outside the table", "AUXBDR10;AUXSTPtwo.", "", "AUXBDR10;AUXSTPtwo;", "", TRUE, 1200, 'O', 7, 2},
    {"terminal taken first", "BEPLVL1;TERMID130;AUXBDR5.", "BEPLVL1.", "AUXBDR5;", "TERMID130.", TRUE, 9600, 'O', 7, 2},
    // The main port's settings are ordinary settings for these kinds.
    {"serial tags stay", "232BAD5;232WRD2;BEPLVL1.", "232BAD5;232WRD2;BEPLVL1.", "", "", FALSE, 1200, 'O', 7, 2},
    {"tag inside a value is no setting", "PRECA2AUXBDR5;BEPLVL1.", "PRECA2AUXBDR5;BEPLVL1.", "", "", FALSE, 1200, 'O',
     7, 2},
    {"only the first of a tag", "AUXBDR5;AUXBDR7.", "AUXBDR7.", "AUXBDR5;", "", TRUE, 9600, 'O', 7, 2},
};

TEST(RadioKinds, AuxiliarySplitTable)
{
    Exposed<CRFBaseDevice> device;
    // Through the table of virtual operations, as the configuration writer calls it.
    for (const auto& c : kSplitCases)
        ExpectSplit(device, c);
}

std::unique_ptr<CObject> BaseIdSetting(std::initializer_list<const char*> values, const char* tag = "baseid")
{
    auto setting = std::make_unique<CDeviceSetting>();
    setting->m_Tag = tag;
    setting->m_CurrentValues.RemoveAll();
    for (const char* v : values)
        setting->m_CurrentValues.Add(v);
    return setting;
}

TEST(RadioKinds, DefaultsAndUnlinkTexts)
{
    const std::string end(1, '\x82');
    Exposed<CRFScannerDevice> scanner;
    CDevice& device = scanner;  // through the table of virtual operations
    CString text;

    scanner.m_nCurrentTable = 3;
    device.GetDefaultsText(&text);
    EXPECT_EQ(std::string(text), "~DEFALT." + end + "~GRPSEL3." + end);

    device.GetUnlinkText(&text);
    EXPECT_EQ(std::string(text), "~BASEID." + end + "~REMOVE." + end);

    // The first setting of that tag, whatever its case, in the current table.
    scanner.m_Settings.push_back(BaseIdSetting({"11", "22", "33", "44"}, "BEPLVL"));
    scanner.m_Settings.push_back(BaseIdSetting({"A0", "A1", "A2", "A3"}));
    scanner.m_Settings.push_back(BaseIdSetting({"B0", "B1", "B2", "B3"}, "BASEID"));
    device.GetUnlinkText(&text);
    EXPECT_EQ(std::string(text), "~BASEIDA3." + end + "~REMOVE." + end);
    // A table the setting has no value for gives no value.
    scanner.m_nCurrentTable = 7;
    device.GetUnlinkText(&text);
    EXPECT_EQ(std::string(text), "~BASEID." + end + "~REMOVE." + end);
}

TEST(RadioKinds, TableOperationsWithoutTheDevice)
{
    CRFBaseDevice base;
    CDevice& device = base;  // through the table of virtual operations
    EXPECT_TRUE(device.HasSeveralTables());
    // The scanner keeps the device object's single table.
    CRFScannerDevice scanner;
    EXPECT_FALSE(static_cast<CDevice&>(scanner).HasSeveralTables());
    EXPECT_EQ(static_cast<CDevice&>(scanner).ReadTableCount(FALSE), 1);
    EXPECT_EQ(base.ReadTableCount(TRUE), 9);
    // No port: the query fails, the kind's maximum stands.
    EXPECT_EQ(base.ReadTableCount(FALSE), 9);
    EXPECT_TRUE(base.HasSeveralTables());
    EXPECT_TRUE(base.SelectTable(5, FALSE));
    EXPECT_EQ(base.GetCurrentTable(), 5);
    // The firmware selection is the device object's own, which needs the port.
    CString message;
    EXPECT_FALSE(base.SelectAndFlashFirmware(message));
    EXPECT_EQ(message, CString("Failed to flash file into device\r\nUnable to open the comm port"));
}

TEST(RadioKinds, ReleaseReceiveLockStopsAtZero)
{
    CRFDevice device;
    device.IncrementProcessReceivedDataLockSemaphore();
    device.IncrementProcessReceivedDataLockSemaphore();
    EXPECT_TRUE(device.ReleaseReceiveLock("ignored", 7));
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 1);
    EXPECT_TRUE(device.ReleaseReceiveLock("", 0));
    EXPECT_TRUE(device.ReleaseReceiveLock("", 0));
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
}

}  // namespace
