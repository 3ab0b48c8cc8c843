#include "device/object/Device.h"

#include "devcomm/DeviceCommandHandler.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "services/MessageBoxes.h"
#include "services/OperationWindows.h"

namespace {

// The schema flag of a class whose archive carries its own version number.
constexpr UINT kVersionableSchema = 0x80000000u;

}  // namespace

ORV_IMPLEMENT_SERIAL_CLASS(CDevice, CObject, kVersionableSchema | 1)

CDevice::CDevice() : CDevice(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

CDevice::CDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
                 HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink, HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink,
                 HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink)
{
    // Built once every field is set: the handler keeps the three interfaces of
    // this object from the start.
    m_pCommandHandler = std::make_unique<HDEVICE_COMMAND_HANDLER>(
        static_cast<HCOMM*>(this), static_cast<HTRANSFER_STATUS*>(this), static_cast<HREADER_DATA_SINK*>(this),
        messageSink, scriptSink, handleCreateSink, handleDeleteSink, fileSink, codeSink);
}

// Here, where the step window is a complete type. A window left open by an
// aborted transfer goes with the object; the lists go with their members, the
// command handler (declared first) after them.
CDevice::~CDevice()
{
    // The list entries first, the command handler last, whatever the fields' order.
    m_Settings.clear();
    for (EntryList& list : m_PreSufLists)
        list.clear();
    m_PreSufAux.clear();
    for (EntryList& list : m_DataFormatLists)
        list.clear();
    m_DataFormatAux.clear();
    m_pCommandHandler.reset();
}

namespace {

// The class names of the model's entries, as their archive creates them.
constexpr const char* kSettingClass = "CDeviceSetting";
constexpr const char* kPreSufClass = "CPreSufEntry";
constexpr const char* kDataFormatClass = "CFormatKeyEntry";

// What a loading archive still holds; its file is put back at the archive's
// position for the look.
uint64_t BytesLeft(CArchive& archive)
{
    archive.Flush();
    CFile* file = archive.GetFile();
    const uint64_t length = file->GetLength();
    const uint64_t position = file->GetPosition();
    return length > position ? length - position : 0;
}

// A count of items that take at least one byte each: more than the bytes left
// can hold is a corrupt file.
DWORD ReadCount(CArchive& archive)
{
    DWORD count = 0;
    archive >> count;
    if (count > BytesLeft(archive)) throw CArchiveException(CArchiveException::badFormat);
    return count;
}

void StoreList(CArchive& archive, CDevice::EntryList& list)
{
    archive << static_cast<DWORD>(list.size());
    for (auto& entry : list)
        entry->Serialize(archive);
}

CDevice::EntryList LoadList(CArchive& archive, const char* className)
{
    const DWORD count = ReadCount(archive);
    CDevice::EntryList list;
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<CObject> entry(CRuntimeClass::CreateObject(className));
        if (!entry) throw CArchiveException(CArchiveException::badFormat);
        entry->Serialize(archive);
        list.push_back(std::move(entry));
    }
    return list;
}

// Settings carry one value per table, so their archive form needs the count.
void StoreSettings(CArchive& archive, CDevice::EntryList& list, int tableCount)
{
    archive << static_cast<DWORD>(list.size());
    for (auto& entry : list)
        static_cast<CDeviceSetting*>(entry.get())->SerializeTables(archive, tableCount);
}

CDevice::EntryList LoadSettings(CArchive& archive, int tableCount)
{
    const DWORD count = ReadCount(archive);
    CDevice::EntryList list;
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<CObject> entry(CRuntimeClass::CreateObject(kSettingClass));
        if (!entry || !entry->IsKindOf(ORV_RUNTIME_CLASS(CDeviceSetting)))
            throw CArchiveException(CArchiveException::badFormat);
        static_cast<CDeviceSetting*>(entry.get())->SerializeTables(archive, tableCount);
        list.push_back(std::move(entry));
    }
    return list;
}

void StoreStrings(CArchive& archive, const CStringArray& strings)
{
    archive << static_cast<DWORD>(strings.GetSize());
    for (int i = 0; i < strings.GetSize(); ++i)
        archive << strings[i];
}

CStringArray LoadStrings(CArchive& archive)
{
    const DWORD count = ReadCount(archive);
    CStringArray strings;
    strings.SetSize(static_cast<int>(count));
    for (DWORD i = 0; i < count; ++i)
        archive >> strings[static_cast<int>(i)];
    return strings;
}

}  // namespace

void CDevice::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << kArchiveVersion << static_cast<DWORD>(m_nDeviceStatusCode) << static_cast<DWORD>(m_nCurrentTable)
                << static_cast<DWORD>(m_nTableCount) << m_WakeupByteText << static_cast<DWORD>(m_bPreSufBlocks);
        StoreSettings(archive, m_Settings, m_nTableCount);
        for (EntryList& list : m_PreSufLists)
            StoreList(archive, list);
        StoreList(archive, m_PreSufAux);
        for (EntryList& list : m_DataFormatLists)
            StoreList(archive, list);
        StoreList(archive, m_DataFormatAux);
        StoreStrings(archive, m_SymbologyCodes);
        StoreStrings(archive, m_SymbologyNames);
        StoreStrings(archive, m_TerminalNumbers);
        StoreStrings(archive, m_TerminalNames);
        m_DeviceName.Serialize(archive);
        return;
    }

    DWORD version = 0;
    archive >> version;
    if (version != kArchiveVersion) {
        ShowMessageBox(kIncompatibleFile);
        return;
    }
    // Everything is read aside first, so a file that breaks off or lies about a
    // count leaves the object as it was.
    DWORD statusCode = 0, currentTable = 0, tableCount = 0, preSufBlocks = 0;
    CString wakeupText;
    archive >> statusCode >> currentTable >> tableCount >> wakeupText >> preSufBlocks;
    // The model holds at most nine tables.
    if (tableCount > static_cast<DWORD>(kSettingsTables)) throw CArchiveException(CArchiveException::badFormat);
    EntryList settings = LoadSettings(archive, static_cast<int>(tableCount));
    EntryList preSuf[kSettingsTables];
    for (EntryList& list : preSuf)
        list = LoadList(archive, kPreSufClass);
    EntryList preSufAux = LoadList(archive, kPreSufClass);
    EntryList dataFormats[kSettingsTables];
    for (EntryList& list : dataFormats)
        list = LoadList(archive, kDataFormatClass);
    EntryList dataFormatAux = LoadList(archive, kDataFormatClass);
    CStringArray symbologyCodes = LoadStrings(archive);
    CStringArray symbologyNames = LoadStrings(archive);
    CStringArray terminalNumbers = LoadStrings(archive);
    CStringArray terminalNames = LoadStrings(archive);
    CDeviceName name;
    name.Serialize(archive);

    m_nDeviceStatusCode = static_cast<int>(statusCode);
    m_nCurrentTable = static_cast<int>(currentTable);
    m_nTableCount = static_cast<int>(tableCount);
    m_WakeupByteText = wakeupText;
    m_bPreSufBlocks = static_cast<int>(preSufBlocks);
    m_Settings = std::move(settings);
    for (int i = 0; i < kSettingsTables; ++i) {
        m_PreSufLists[i] = std::move(preSuf[i]);
        m_DataFormatLists[i] = std::move(dataFormats[i]);
    }
    m_PreSufAux = std::move(preSufAux);
    m_DataFormatAux = std::move(dataFormatAux);
    m_SymbologyCodes = symbologyCodes;
    m_SymbologyNames = symbologyNames;
    m_TerminalNumbers = terminalNumbers;
    m_TerminalNames = terminalNames;
    // The name as stored, its row looked up again in this program's data file.
    m_DeviceName.m_BaseNumber = name.m_BaseNumber;
    m_DeviceName.m_Revision = name.m_Revision;
    m_DeviceName.m_Row = name.m_Row;
    m_DeviceName.m_DeviceID = name.m_DeviceID;
    m_DeviceName.m_ProdID = name.m_ProdID;
}

// --- Operations the device kinds replace ---

void CDevice::SendMenuUpdateOff() {}

void CDevice::SendMenuUpdateOn() {}

int CDevice::ReadTableCount(BOOL)
{
    m_nTableCount = 1;
    return m_nTableCount;
}

BOOL CDevice::HasSeveralTables() { return FALSE; }

void CDevice::GetDefaultsText(CString* out) { *out = "~DEFALT.\x82"; }

void CDevice::GetUnlinkText(CString* out) { out->Empty(); }

void CDevice::GetMarkerText(CString* out) { *out = "\\[0x80]"; }
