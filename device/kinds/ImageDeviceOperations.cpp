// The device object's operations as the image kinds (the imager, the matrix
// imager and its base) replace them.
#include "device/kinds/ImageDevice.h"

#include "devcomm/DeviceCommandHandler.h"
#include "device/kinds/FamilyCompatibility.h"
#include "device/object/MenuBeep.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"

namespace {

// Before this firmware revision the device takes the line-priority setting as
// a list of values, not as a range.
constexpr unsigned kRangeLinePriorityRevision = 16;
constexpr const char* kLinePriorityTag = "LINPRI";

// The loader status whose link the imagers fix at 115200 baud.
constexpr int kStatusFixedLink = 0xFEFF;

}  // namespace

BOOL CImageDevice::IdentifyDevice()
{
    if (!CDevice::IdentifyDevice()) return FALSE;
    // Asked for the handler's sake; the sizes are not kept and the answer does
    // not count.
    GetCommandHandler()->GetMaxImageSize(nullptr, nullptr);
    return TRUE;
}

BOOL CImageDevice::ReadSettings(CDataFileReader* settingsTable, IOperationReport* report, CStringArray* skipPrefixes)
{
    const BOOL result = CDevice::ReadSettings(settingsTable, report, skipPrefixes);
    // Whether or not the reading succeeded: a failed one left the model as it was.
    if (static_cast<unsigned>(m_DeviceName.m_Revision) < kRangeLinePriorityRevision) ListLinePriorities();
    return result;
}

void CImageDevice::ListLinePriorities()
{
    for (size_t i = 0; i < m_Settings.size(); ++i) {
        CDeviceSetting* setting = Setting(i);
        if (setting->m_Tag.CompareNoCase(kLinePriorityTag) != 0) continue;
        const long long first = setting->m_nMinimum, last = setting->m_nMaximum;
        // A range no device means would fill the memory with its values.
        if (last - first + 1 > kMaxLinePriorities) continue;
        setting->m_AllowedValues.RemoveAll();
        for (long long value = first; value <= last; ++value) {
            CString text;
            text.Format("%lld", value);
            setting->m_AllowedValues.Add(text);
        }
        setting->m_nMinimum = 0;
        setting->m_nMaximum = 0;
    }
}

BOOL CImageDevice::IsCompatible(CDeviceName* other)
{
    return ImageFamilyAccepts(ImageFamily(), m_DeviceName.m_BaseNumber, m_DeviceName.m_Revision, other->m_BaseNumber,
                              other->m_Revision);
}

void CImageDevice::GetDefaultsText(CString* out) { *out = "DEFALT;"; }

BOOL CImageDevice::GetFlashLinkSettings(CString& switchCommand, CString& portSettings, CString& endCommand)
{
    if (m_nDeviceStatusCode != kStatusFixedLink)
        return CDevice::GetFlashLinkSettings(switchCommand, portSettings, endCommand);
    if (!m_pSerComm) return FALSE;
    switchCommand = "\x16"
                    "A\r";
    portSettings.Format("COM%d:115200,N,8,1", m_pSerComm->GetPortNumber());
    endCommand.Empty();
    return TRUE;
}

BOOL CImageDevice::WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                                 CStringArray* otherTags, IOperationReport* report)
{
    SetMenuBeep(*this, false);
    const BOOL result = CDevice::WriteSettings(configuration, nakTags, enqTags, otherTags, report);
    SetMenuBeep(*this, true);
    return result;
}
