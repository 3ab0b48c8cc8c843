#include "device/data/DeviceName.h"

#include <algorithm>
#include <cstdlib>

#include "device/kinds/ImageDevice.h"
#include "device/kinds/KestrelMaskDevice.h"
#include "device/kinds/MatrixDevice.h"
#include "device/kinds/MatrixRFBaseDevice.h"
#include "device/kinds/RFBaseDevice.h"
#include "device/kinds/RFScannerDevice.h"
#include "device/object/Device.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"
#include "framework/CArchive.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_SERIAL_CLASS(CDeviceName, CObject, 0)

namespace {

// The columns of the device data file, in their order in a line.
const char* const kColumns[] = {"DeviceID", "Product Name", "Base Number", "Runtime Class",
                                "Use Cts",  "Linear",       "Visible",     "ProdID"};

// The device classes a row may name. Each entry's runtime class is set once the
// class exists: referring to it here keeps the class's object file, and so its
// registration by name, in every program that links the device library, which
// a static library would otherwise leave out. A class without an entry yet is
// found by its registered name alone.
struct DeviceClassEntry {
    const char* name;
    const CRuntimeClass* linked;
};
const DeviceClassEntry kDeviceClasses[] = {
    {"CImageDevice", ORV_RUNTIME_CLASS(CImageDevice)},
    {"CDevice", ORV_RUNTIME_CLASS(CDevice)},
    {"CRFScannerDevice", ORV_RUNTIME_CLASS(CRFScannerDevice)},
    {"CRFBaseDevice", ORV_RUNTIME_CLASS(CRFBaseDevice)},
    {"CKestrelMaskDevice", ORV_RUNTIME_CLASS(CKestrelMaskDevice)},
    {"CMatrixDevice", ORV_RUNTIME_CLASS(CMatrixDevice)},
    {"CMatrixRFBaseDevice", ORV_RUNTIME_CLASS(CMatrixRFBaseDevice)},
};

const CRuntimeClass* DeviceClassNamed(const CString& name)
{
    for (const DeviceClassEntry& entry : kDeviceClasses) {
        if (name != entry.name) continue;  // exact, case-sensitive
        return entry.linked ? entry.linked : CRuntimeClass::FromName(entry.name);
    }
    return nullptr;
}

// The leading number of a text, as the identification forms read revisions.
int NumberIn(const CString& text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace

// The settings model's entry classes, which the device archive creates by
// name; referring to them here keeps their registration in every program, as
// for the device classes above.
extern const CRuntimeClass* const g_SettingsEntryClasses[] = {
    ORV_RUNTIME_CLASS(CPreSufEntry),
    ORV_RUNTIME_CLASS(CFormatKeyEntry),
};

CDataFileReader& DeviceDataFile()
{
    static CDataFileReader reader;
    return reader;
}

CDeviceName::CDeviceName() = default;

CDeviceName::CDeviceName(const CString& text) { ParseIdentification(text); }

CDeviceName::CDeviceName(const CDeviceName& other) : CObject() { *this = other; }

CDeviceName& CDeviceName::operator=(const CDeviceName& other)
{
    if (this == &other) return *this;
    m_BaseNumber = other.m_BaseNumber;
    m_Revision = other.m_Revision;
    m_ProdID = other.m_ProdID;
    FindRow();
    FindDeviceID();
    return *this;
}

BOOL CDeviceName::LoadDeviceDataFile(const CString& path)
{
    CStringArray columns;
    for (const char* column : kColumns)
        columns.Add(column);
    CDataFileReader& reader = DeviceDataFile();
    if (!reader.SetUp(path, columns, ",")) return FALSE;
    return reader.Load() == CDataFileReader::loadOk;
}

void CDeviceName::ParseIdentification(const CString& text)
{
    if (text.Find("QZ") >= 0 && text.Find('-') >= 0) {
        // The device's reply: the tag, "QZ", 8 base-number characters, "-" and
        // a 3-digit revision.
        const int tag = text.Find("REV_QZ");
        const CString rest = tag >= 0 ? text.Mid(tag + 6) : text.Mid(text.Find("QZ"));
        const int p = rest.Find("QZ");
        m_BaseNumber = rest.Mid(p + 2, 8);
        m_Revision = NumberIn(rest.Mid(p + 11, 3));
    } else if (text.Left(1) == ":" && text.Find('-') == 10 && text.GetLength() >= 14) {
        m_BaseNumber = text.Mid(2, 8);
        m_Revision = NumberIn(text.Mid(11, 3));
    } else {
        // A firmware file: its title, after the folder and before the first ".".
        int slash = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
        CString title = text.Mid(slash + 1);
        if (const int dot = title.Find('.'); dot >= 0) title = title.Left(dot);
        if (NumberIn(title) == 0) {
            m_BaseNumber = title;
            return;
        }
        m_BaseNumber = title.Left(1) + kFileBaseInfix + title.Mid(1, 4);
        m_Revision = NumberIn(title.Right(3));
    }
    FindRow();
    FindDeviceID();
}

BOOL CDeviceName::FindRow()
{
    // A name that matches no row must not keep an earlier product's row, whose
    // flags and class would then be taken for this device's.
    m_Row = -1;
    const CDataFileReader& reader = DeviceDataFile();
    for (int row = 0; row < reader.GetRowCount(); ++row) {
        CString base, prodID;
        reader.GetField(row, "Base Number", base);
        if (base.Mid(2) != m_BaseNumber) continue;
        reader.GetField(row, "ProdID", prodID);
        if (prodID == "?" || m_ProdID == "?") {
            m_Row = row;
            continue;
        }
        const int match = ProdIDsMatch(m_ProdID, prodID);
        if (match == 2) {
            m_Row = row;
            break;
        }
        if (match == 1) m_Row = row;
    }
    return m_Row != -1;
}

int CDeviceName::ProdIDsMatch(const CString& a, const CString& b)
{
    CString x = a, y = b;
    x.TrimLeft();
    x.TrimRight();
    y.TrimLeft();
    y.TrimRight();
    int result = x.GetLength() == y.GetLength() ? 2 : 1;
    const int shorter = std::min(x.GetLength(), y.GetLength());
    for (int i = 0; i < shorter; ++i)
        if (x[i] != y[i] && x[i] != '?' && y[i] != '?') result = 0;
    return result;
}

int CDeviceName::FindDeviceID()
{
    if (m_Row == -1 && !FindRow()) {
        m_DeviceID = -1;
        return -1;
    }
    CString id;
    DeviceDataFile().GetField(m_Row, "DeviceID", id);
    m_DeviceID = NumberIn(id);
    return m_DeviceID;
}

const CRuntimeClass* CDeviceName::GetDeviceClass()
{
    FindRow();
    FindDeviceID();
    for (;;) {
        CString className;
        DeviceDataFile().GetField(m_Row, "Runtime Class", className);
        if (const CRuntimeClass* rc = DeviceClassNamed(className)) return rc;
        // The chosen row stands as it is: searching again by its base number
        // could land on another row of the same base.
        if (!ChooseDevice()) return nullptr;
    }
}

BOOL CDeviceName::ChooseDevice()
{
    IOperationWindows* windows = GetOperationWindows();
    const int row = windows ? windows->ChooseDevice() : -1;
    if (row < 0) return FALSE;
    CDataFileReader& reader = DeviceDataFile();
    CString base, id;
    reader.GetField(row, "ProdID", m_ProdID);
    reader.GetField(row, "Base Number", base);
    m_BaseNumber = base.Mid(2);
    m_Revision = kNoRevision;
    reader.GetField(row, "DeviceID", id);
    m_DeviceID = NumberIn(id);
    m_Row = row;
    return TRUE;
}

BOOL CDeviceName::RowFlag(const char* column) const
{
    CString value;
    if (!DeviceDataFile().GetField(m_Row, column, value)) return FALSE;
    return value.CompareNoCase("Y") == 0;
}

BOOL CDeviceName::UsesCts() const { return RowFlag("Use Cts"); }

BOOL CDeviceName::IsLinear() const { return RowFlag("Linear"); }

void CDeviceName::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << m_BaseNumber << static_cast<int32_t>(m_Revision) << static_cast<int32_t>(m_Row)
                << static_cast<int32_t>(m_DeviceID) << m_ProdID;
        return;
    }
    int32_t revision = 0, row = 0, deviceID = 0;
    archive >> m_BaseNumber >> revision >> row >> deviceID >> m_ProdID;
    m_Revision = revision;
    m_Row = row;
    m_DeviceID = deviceID;
    FindRow();
}
