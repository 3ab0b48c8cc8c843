// The device object's runtime class, its initial state and its archive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/CArchive.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/ArchiveBytes.h"

namespace {

using archivebytes::Load;
using archivebytes::Str;
using archivebytes::Store;
using archivebytes::U32;

// A device with every archived field set.
void Fill(Exposed<CDevice>& device)
{
    // The values set here differ from the initial ones that ExpectUntouched checks (status 0,
    // table 0 of 1, wakeup "0D"), so a load that wrongly kept part of a file would show.
    device.m_nDeviceStatusCode = 0xFEFF;
    device.m_nCurrentTable = 2;
    device.m_nTableCount = 3;
    device.m_WakeupByteText = "1B";
    device.m_bPreSufBlocks = 1;
    device.m_SymbologyCodes.Add("A");
    // Two entries of different lengths prove that the entry count and each string's own length are
    // stored separately.
    device.m_SymbologyCodes.Add("BB");
    device.m_SymbologyNames.Add("Code 39");
    device.m_TerminalNumbers.Add("003");
    device.m_TerminalNames.Add("IBM PC AT");
    device.m_DeviceName.m_BaseNumber = "31205370";
    device.m_DeviceName.m_Revision = 12;
    // A negative number checks the sign: -1 must come out as the four bytes 0xFFFFFFFF.
    device.m_DeviceName.m_Row = -1;
    device.m_DeviceName.m_DeviceID = 7;
    device.m_DeviceName.m_ProdID = "LS38";
}

// The same device, byte by byte as the format lays it out.
std::string FilledBytes()
{
    // Four 32-bit numbers fill offsets 0 to 15, beginning with the version, 32. "1B" takes one
    // length byte and two characters at 16 to 18, and the flag ends at 22. Tests below patch bytes
    // at fixed offsets, so a change here moves those too.
    std::string b = U32(32) + U32(0xFEFF) + U32(2) + U32(3) + Str("1B") + U32(1);
    b += U32(0);  // settings
    // Fill leaves these lists empty, so each is just a zero count of four bytes; the first lies at
    // offset 27.
    for (int i = 0; i < 9; ++i)
        b += U32(0);  // prefix and suffix lists
    b += U32(0);      // the auxiliary port's
    for (int i = 0; i < 9; ++i)
        b += U32(0);                                                          // data-format lists
    b += U32(0);                                                              // the auxiliary port's
    b += U32(2) + Str("A") + Str("BB");                                       // symbology codes
    b += U32(1) + Str("Code 39");                                             // symbology names
    b += U32(1) + Str("003");                                                 // terminal numbers
    b += U32(1) + Str("IBM PC AT");                                           // terminal names
    b += Str("31205370") + U32(12) + U32(0xFFFFFFFF) + U32(7) + Str("LS38");  // identity
    return b;
}

// Expects the state a device has before any load. It serves both for a fresh object and after a
// refused or failed load, where a single changed field means that part of the file got through.
void ExpectUntouched(const CDevice& d)
{
    // Takes a member pointer named through Exposed, so that a plain CDevice can be inspected too;
    // decltype(auto) passes on exactly the type that Field returns, reference included.
    auto field = [&d](auto member) -> decltype(auto) { return DeviceTestSeam::Field(d, member); };
    EXPECT_EQ(field(&Exposed<CDevice>::m_nDeviceStatusCode), 0);
    EXPECT_EQ(field(&Exposed<CDevice>::m_nCurrentTable), 0);
    EXPECT_EQ(field(&Exposed<CDevice>::m_nTableCount), 1);
    EXPECT_EQ(field(&Exposed<CDevice>::m_WakeupByteText), CString("0D"));
    EXPECT_EQ(field(&Exposed<CDevice>::m_bPreSufBlocks), 0);
    EXPECT_EQ(field(&Exposed<CDevice>::m_SymbologyCodes).GetSize(), 0);
    EXPECT_EQ(field(&Exposed<CDevice>::m_TerminalNames).GetSize(), 0);
    EXPECT_TRUE(field(&Exposed<CDevice>::m_DeviceName).m_BaseNumber.IsEmpty());
}

}  // namespace

TEST(DeviceObject, CreatedByNameWithItsInitialState)
{
    const CRuntimeClass* rc = CRuntimeClass::FromName("CDevice");
    ASSERT_EQ(rc, ORV_RUNTIME_CLASS(CDevice));
    EXPECT_EQ(rc->m_wSchema, 0x80000001u);  // schema 1, versionable
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CDevice"));
    // Fatal on failure, because the static_cast below is valid only for an object that really is a
    // CDevice.
    ASSERT_TRUE(object && object->IsKindOf(ORV_RUNTIME_CLASS(CDevice)));
    auto* device = static_cast<CDevice*>(object.get());
    ExpectUntouched(*device);
    EXPECT_EQ(device->GetSerComm(), nullptr);
    EXPECT_EQ(DeviceTestSeam::StepWindow(*device), nullptr);
    EXPECT_EQ(DeviceTestSeam::Field(*device, &Exposed<CDevice>::m_bCIDNEW), 0);
    EXPECT_EQ(DeviceTestSeam::ProgressPosition(*device), 0u);
    EXPECT_EQ(DeviceTestSeam::ProgressTotal(*device), 0u);
    EXPECT_FALSE(device->UsesCts());
    EXPECT_EQ(device->GetTableCount(), 1);
    EXPECT_EQ(device->GetCurrentTable(), 0);
    EXPECT_EQ(device->ActivityCode, 0);
    EXPECT_EQ(device->GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_EQ(device->ReadTimeout, 1000u);
    EXPECT_EQ(device->MaximumCommandLength, 8388608u);
    // The library receives the three interface parts of one object.
    EXPECT_NE(static_cast<HREADER_DATA_SINK*>(device), nullptr);
    // Going from one interface part back to the whole object must give the same address the test
    // started from.
    EXPECT_EQ(dynamic_cast<CDevice*>(static_cast<HTRANSFER_STATUS*>(device)), device);
}

TEST(DeviceObject, OwnsACommandHandlerOverItsOwnInterfaces)
{
    // Dynamic creation: a handler all the same, with no application sinks.
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CDevice"));
    auto* created = static_cast<CDevice*>(object.get());
    HDEVICE_COMMAND_HANDLER* handler = created->GetCommandHandler();
    ASSERT_NE(handler, nullptr);
    // The casts select the device's own base parts, so equality means the handler talks to this
    // very device and not to another link or sink.
    EXPECT_EQ(handler->Link(), static_cast<HCOMM*>(created));
    EXPECT_EQ(handler->Status(), static_cast<HTRANSFER_STATUS*>(created));
    EXPECT_EQ(handler->DeviceDataSink(), static_cast<HREADER_DATA_SINK*>(created));
    EXPECT_EQ(handler->ApplicationMessageSink(), nullptr);
    // Without a port the handler's exchanges fail and leave the device's lock as it was.
    HSTRING value;
    EXPECT_FALSE(handler->QueryMenuSetting("REV_QZ", &value, false, true));
    EXPECT_FALSE(handler->WakeupOnce());
    EXPECT_EQ(created->GetProcessReceivedDataLockSemaphore(), 0);

    // The application's message sink reaches the handler unchanged.
    struct Messages final : HREADER_MESSAGE_SINK {
    } messages;
    // The sink is declared before the device and so is destroyed after it, which keeps the
    // handler's pointer valid for the device's whole life.
    Exposed<CDevice> device(&messages, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(device.GetCommandHandler()->ApplicationMessageSink(), &messages);
    EXPECT_EQ(device.GetCommandHandler()->Link(), static_cast<HCOMM*>(&device));
}

TEST(DeviceArchive, StoresTheLayoutByteForByteAndReadsItBack)
{
    Exposed<CDevice> device;
    Fill(device);
    EXPECT_EQ(Store(device), FilledBytes());

    Exposed<CDevice> loaded;
    // Loads the hand-built bytes rather than the output of Store, so a mistake shared by writer
    // and reader can't cancel out.
    Load(loaded, FilledBytes());
    EXPECT_EQ(loaded.m_nDeviceStatusCode, 0xFEFF);
    EXPECT_EQ(loaded.GetCurrentTable(), 2);
    EXPECT_EQ(loaded.GetTableCount(), 3);
    EXPECT_EQ(loaded.m_WakeupByteText, CString("1B"));
    EXPECT_EQ(loaded.m_bPreSufBlocks, 1);
    // Must stop the test on a mismatch, since the next line indexes the second entry.
    ASSERT_EQ(loaded.m_SymbologyCodes.GetSize(), 2);
    EXPECT_EQ(loaded.m_SymbologyCodes[1], CString("BB"));
    EXPECT_EQ(loaded.m_SymbologyNames[0], CString("Code 39"));
    EXPECT_EQ(loaded.m_TerminalNumbers[0], CString("003"));
    EXPECT_EQ(loaded.m_TerminalNames[0], CString("IBM PC AT"));
    EXPECT_EQ(loaded.m_DeviceName.m_BaseNumber, CString("31205370"));
    EXPECT_EQ(loaded.m_DeviceName.m_Revision, 12);
    EXPECT_EQ(loaded.m_DeviceName.m_ProdID, CString("LS38"));
    // Storing again also covers the fields not compared one by one above, such as m_Row and
    // m_DeviceID.
    EXPECT_EQ(Store(loaded), FilledBytes());
}

TEST(DeviceArchive, LongStringsTakeTheWiderLengthForms)
{
    Exposed<CDevice> device;
    // 300 characters are more than a one-byte length can hold.
    device.m_WakeupByteText = CString(std::string(300, 'w').c_str());
    const std::string bytes = Store(device);
    // The string starts at offset 16, after the four leading numbers. The low byte comes first:
    // 0x2C + 0x01 * 256 = 300.
    EXPECT_EQ(bytes.substr(16, 3), std::string("\xFF\x2C\x01", 3));  // 0xFF, then 300 as 16 bits
    Exposed<CDevice> loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.m_WakeupByteText.GetLength(), 300);
}

TEST(DeviceArchive, AnotherVersionIsRefusedWithItsMessageAndChangesNothing)
{
    DeviceBoxRecorder boxes;
    std::string bytes = FilledBytes();
    // Only the version changes, from 32 to 31. The rest stays well formed, so nothing else can
    // cause the refusal.
    bytes.replace(0, 4, U32(31));
    Exposed<CDevice> device;
    // A refused version returns normally after its message, unlike the corrupt files below, which
    // throw.
    Load(device, bytes);
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{"The file to be loaded is not compatible with this version."});
    ExpectUntouched(device);
}

TEST(DeviceArchive, ACorruptFileIsReportedAndChangesNothing)
{
    DeviceBoxRecorder boxes;
    struct Case {
        const char* what;
        std::string bytes;
        CArchiveException::Cause cause;
    };
    const std::string good = FilledBytes();
    // Searching for the count together with "A" avoids the current table at offset 8, which is
    // also 2.
    const size_t symbologyCount = good.find(U32(2) + Str("A"));
    ASSERT_NE(symbologyCount, std::string::npos);
    std::string hugeCount = good;
    // The cause must be badFormat, not endOfFile: the count itself is rejected as impossible for
    // the file's size.
    hugeCount.replace(symbologyCount, 4, U32(0x7FFFFFFF));
    std::string hugeList = good;
    // Offset 27 is 16 for the numbers, 3 for "1B", 4 for the flag and 4 for the settings.
    hugeList.replace(27, 4, U32(1000000));  // the first prefix and suffix list
    // Cutting three bytes leaves the last string with its length of 4 but only the "L" of "LS38".
    // Cutting after the version makes the very next number run out.
    const Case cases[] = {
        {"a string count larger than the file", hugeCount, CArchiveException::badFormat},
        {"an entry count larger than the file", hugeList, CArchiveException::badFormat},
        {"cut inside the identity", good.substr(0, good.size() - 3), CArchiveException::endOfFile},
        {"cut after the version", good.substr(0, 4), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Exposed<CDevice> device;
        try {
            Load(device, c.bytes);
            // Doesn't end the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        // In the identity case nearly every field was readable before the cut, yet none may reach
        // the device: a load takes effect as a whole or not at all.
        ExpectUntouched(device);
    }
    // Corruption is reported by the exception alone; no message box may appear on this path.
    EXPECT_TRUE(boxes.Texts().empty());
}
