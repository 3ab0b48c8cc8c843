// The device kinds without a device: creation by the names the product table
// uses, the declared bases that kind-of tests follow, and the operations that
// need no port (texts, table counts, remembering a table).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "device/data/DeviceName.h"
#include "device/kinds/ImageDevice.h"
#include "device/kinds/KestrelMaskDevice.h"
#include "device/kinds/MatrixDevice.h"
#include "device/kinds/MatrixRFBaseDevice.h"
#include "device/object/Device.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/framework/TempDir.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

const CString kTildeDefaults = "~DEFALT.\x82";

TEST(DeviceKinds, CreatedByNameWithTheirDeclaredBases)
{
    struct Case {
        const char* name;
        const char* declaredBase;
        bool kindOfImageDevice;
        bool kindOfMatrixDevice;
    } cases[] = {
        {"CImageDevice", "CDevice", true, false},
        {"CMatrixDevice", "CDevice", false, true},  // derives from the imager, declares CDevice
        {"CMatrixRFBaseDevice", "CMatrixDevice", false, true},
        {"CKestrelMaskDevice", "CDevice", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRuntimeClass* rc = CRuntimeClass::FromName(c.name);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(rc->m_wSchema, 0u);
        ASSERT_NE(rc->m_pBaseClass, nullptr);
        EXPECT_STREQ(rc->m_pBaseClass->m_lpszClassName, c.declaredBase);

        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(c.name));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_TRUE(object->IsKindOf(ORV_RUNTIME_CLASS(CDevice)));
        EXPECT_EQ(object->IsKindOf(ORV_RUNTIME_CLASS(CImageDevice)), c.kindOfImageDevice);
        EXPECT_EQ(object->IsKindOf(ORV_RUNTIME_CLASS(CMatrixDevice)), c.kindOfMatrixDevice);

        // Made with null sinks and no port: the operations that reach for the
        // device fail quietly instead of touching what is not there.
        auto* device = dynamic_cast<CDevice*>(object.get());
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->GetCommandHandler(), nullptr);
        device->SendMenuUpdateOff();
        device->SendMenuUpdateOn();
        EXPECT_TRUE(device->SelectTable(2, FALSE));
        CString text;
        device->GetDefaultsText(&text);
        EXPECT_FALSE(text.IsEmpty());
    }
}

// The product table's rows name the classes that drive them; each one is made.
TEST(DeviceKinds, EveryClassOfTheProductTableIsCreated)
{
    ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat"));
    for (const char* base : {"31205370", "31205380", "40101150", "40101160", "40101170"}) {
        SCOPED_TRACE(base);
        CDeviceName name;
        name.m_BaseNumber = base;
        ASSERT_TRUE(name.FindRow());
        CString className;
        DeviceDataFile().GetField(name.m_Row, "Runtime Class", className);
        const CRuntimeClass* rc = name.GetDeviceClass();
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(CString(rc->m_lpszClassName), className);
        std::unique_ptr<CObject> object(rc->CreateObject());
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsKindOf(ORV_RUNTIME_CLASS(CDevice)));
    }
}

TEST(DeviceKinds, FixedTexts)
{
    CDevice device;
    CImageDevice imager;
    CString text = "left over";
    device.GetDefaultsText(&text);
    EXPECT_EQ(text, kTildeDefaults);
    EXPECT_EQ(text.GetLength(), 9);  // 0x82 is one byte of the text
    imager.GetDefaultsText(&text);
    EXPECT_EQ(text, CString("DEFALT;"));
    text = "left over";
    imager.GetUnlinkText(&text);
    EXPECT_EQ(text, CString());
    imager.GetMarkerText(&text);
    EXPECT_EQ(text, CString("\\[0x80]"));
    EXPECT_EQ(text.GetLength(), 7);
}

// A product the data file marks linear gets the tilde form of the defaults
// command; others go by what the handler learnt of the device (nothing yet
// here, against the simulator in the pty tests).
TEST(DeviceKinds, MatrixDefaultsTextOfALinearRow)
{
    TempDir dir;
    const std::string path = dir.File("QZDevFil.dat");
    std::ofstream(path, std::ios::binary) << "5,Matrix Imager,QZ40101150,CMatrixDevice,N,N,Y,?\n"
                                             "6,Linear Matrix,QZ40101190,CMatrixDevice,N,Y,Y,?\n";
    ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(path.c_str()));
    struct Case {
        const char* base;
        CString text;
    } cases[] = {
        {"40101190", kTildeDefaults},
        {"40101150", "DEFALT;"},
    };
    for (const Case& c : cases) {
        CMatrixDevice matrix;
        CMatrixRFBaseDevice base;
        for (CDevice* device : {static_cast<CDevice*>(&matrix), static_cast<CDevice*>(&base)}) {
            DeviceTestSeam::DeviceName(*device).m_BaseNumber = c.base;
            DeviceTestSeam::DeviceName(*device).FindRow();
            CString text;
            device->GetDefaultsText(&text);
            EXPECT_EQ(text, c.text) << c.base << " " << device->GetRuntimeClass()->m_lpszClassName;
        }
    }
    ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat"));
}

TEST(DeviceKinds, TableCountsWithoutADevice)
{
    Exposed<CDevice> device;
    device.m_nTableCount = 5;
    EXPECT_EQ(device.ReadTableCount(FALSE), 1);
    EXPECT_EQ(device.GetTableCount(), 1);
    EXPECT_FALSE(device.HasSeveralTables());

    Exposed<CMatrixRFBaseDevice> base;
    EXPECT_TRUE(base.HasSeveralTables());
    EXPECT_EQ(base.ReadTableCount(TRUE), 7);
    base.m_nTableCount = 1;
    // No port: the query fails and the base's own count stands.
    EXPECT_EQ(base.ReadTableCount(FALSE), 7);
    EXPECT_EQ(base.GetTableCount(), 7);
    EXPECT_TRUE(base.SelectTable(5, TRUE));
    EXPECT_EQ(base.GetCurrentTable(), 5);
}

}  // namespace
