/*
 * Builds the menu texts that reset a radio device or unlink it, and passes firmware selection and
 * lock release on to the base object. Both texts are put together for the current table at the
 * time of the call, so a table change makes an earlier text stale.
 */
#include "device/kinds/RFDevice.h"

#include "devcomm/WireConstants.h"
#include "device/settings/DeviceSetting.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFDevice, CDevice, 0)

namespace {

// Ends each command of the texts for the device's own menu.
constexpr char kCommandEnd = static_cast<char>(0x82);

}  // namespace

CRFDevice::CRFDevice() = default;

CRFDevice::CRFDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
                     HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink, HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink,
                     HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink)
    : CDevice(messageSink, scriptSink, handleCreateSink, handleDeleteSink, fileSink, codeSink)
{}

CRFDevice::~CRFDevice() = default;

BOOL CRFDevice::SelectAndFlashFirmware(CString& message)
{
    // The base call wants somewhere to put this flag; its value is dropped here.
    bool reconnect = false;
    return CDevice::SelectAndFlashFirmware(message, 0, &reconnect, false, true);
}

BOOL CRFDevice::ReleaseReceiveLock(CString, int)
{
    DecrementProcessReceivedDataLockSemaphore();
    return TRUE;
}

void CRFDevice::GetDefaultsText(CString* out)
{
    CString text;
    text.Format("~DEFALT.%c~GRPSEL%d.%c", kCommandEnd, GetCurrentTable(), kCommandEnd);
    *out = text;
}

void CRFDevice::GetUnlinkText(CString* out)
{
    CString baseId;
    for (size_t i = 0; i < m_Settings.size(); ++i) {
        const CDeviceSetting* setting = Setting(i);
        if (!setting || setting->m_Tag.CompareNoCase(wire::radio::kBaseIdTag) != 0) continue;
        const int table = GetCurrentTable();
        // A table outside the stored values leaves baseId empty, so the text starts "~BASEID."
        // with no value. The first matching setting ends the search either way.
        if (table >= 0 && table < setting->m_CurrentValues.GetSize()) baseId = setting->m_CurrentValues[table];
        break;
    }
    *out = CString("~") + wire::radio::kBaseIdTag + baseId + "." + kCommandEnd + "~REMOVE." + kCommandEnd;
}
