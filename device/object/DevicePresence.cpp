// Whether the known device is still the one on the port, who the device is, its
// firmware revision, and which identities belong to its product family.
#include <QCoreApplication>

#include <memory>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/data/CompatibilityTable.h"
#include "device/object/Device.h"
#include "device/object/MenuBeep.h"
#include "device/port/DeviceReplies.h"
#include "device/port/SerComm.h"
#include "framework/ScopedValue.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "services/OperationReport.h"
#include "services/StatusBoxDlg.h"
#include "strings/HString.h"

namespace {

constexpr DWORD kSettleMs = 200;
// Room for an answer that the capability series gave up on to arrive.
constexpr DWORD kLateAnswerSettleMs = 1000;

// The decimal number the whole text is; 0 for anything else.
int DecimalValue(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    if (text.IsEmpty() || text.GetLength() > 9) return 0;
    int value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The presence check's two-line box; none without a GUI application (a console
// tool checking a device).
std::unique_ptr<CStatusBoxDlg> ShowStatusBox()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || !application->inherits("QApplication")) return nullptr;
    auto box = std::make_unique<CStatusBoxDlg>(GetMainWindowOwner());
    box->SetMessages("Verifying device present...", "");
    box->ShowWindow(TRUE);
    return box;
}

}  // namespace

bool CDevice::QuerySetting(const char* tag, CString& value)
{
    HSTRING reply(120, true);
    // The status byte is kept to be looked at: only ACK is an answer. NAK (a tag
    // the device does not know) and ENQ end the reply as well, and would
    // otherwise pass for an empty value.
    if (!m_pCommandHandler->QueryMenuSetting(tag, &reply, true, true) || reply.Length == 0 ||
        reply.Buffer[reply.Length - 1] != wire::ACK)
        return false;
    value = CString(reinterpret_cast<const char*>(reply.Buffer), static_cast<int>(reply.Length - 1));
    return true;
}

BOOL CDevice::VerifyDevicePresent()
{
    if (m_bBusy) return FALSE;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    return CheckPresence();
}

BOOL CDevice::VerifyDevicePresent(const std::function<void(const CString&)>& otherInput)
{
    if (m_bBusy) return FALSE;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    return CheckPresence(&otherInput);
}

BOOL CDevice::CheckPresence(const std::function<void(const CString&)>* otherInput)
{
    if (!m_pSerComm || !m_pSerComm->IsOpen()) return FALSE;
    HRECEIVED_DATA_LOCK lock(this);
    // Owned here, so it goes on every way out.
    std::unique_ptr<CStatusBoxDlg> box = ShowStatusBox();
    std::string other;
    auto done = [&box, &other, otherInput]() {
        if (box) box->ShowWindow(FALSE);
        const std::string data = InputThatIsNoReply(other);
        if (otherInput && !data.empty()) (*otherInput)(CString(data.data(), static_cast<int>(data.size())));
    };

    uint8_t reply[4] = {};
    if (!ExchangeStatus(reply, 0, otherInput ? &other : nullptr)) {
        done();
        return FALSE;
    }
    BOOL present = FALSE;
    CString revision;
    if (reply[0] == wire::ACK && reply[1] == wire::NAK && QuerySetting("rev_qz.", revision)) {
        CDeviceName answering;
        CString prodID;
        if (QuerySetting("p_name.", prodID)) answering.m_ProdID = prodID;
        answering.ParseIdentification(revision);
        present = IsCompatible(&answering) && CDeviceName::ProdIDsMatch(m_DeviceName.m_ProdID, answering.m_ProdID);
    }
    if (otherInput)
        other += m_pSerComm->WaitAndReadInput(kSettleMs);
    else
        m_pSerComm->WaitAndPurgeInput(kSettleMs);
    done();
    return present && IdentifyCapabilities();
}

// The series' wake-up waits 300 ms for each of its bytes, which a loaded
// machine can miss; a device taken with the series broken off would be one
// that can do less than it can (every capability read as none).
bool CDevice::IdentifyCapabilities()
{
    if (m_pCommandHandler->IdentifyDevice()) return true;
    // What came too late for the first series is let in and thrown away, so
    // that the second reads its own answers.
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kLateAnswerSettleMs);
    return m_pCommandHandler->IdentifyDevice();
}

BOOL CDevice::IdentifyDevice()
{
    HRECEIVED_DATA_LOCK lock(this);
    CWaitCursor wait;
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kSettleMs);
    SetMenuBeep(*this, false);

    CString table;
    m_nCurrentTable = QuerySetting(wire::menu::CurrentTableRequest, table) ? DecimalValue(table) : 0;
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kSettleMs);

    CString revision;
    if (QuerySetting("rev_qz.", revision)) {
        // A device without a product name must not keep the previous device's.
        CString prodID;
        m_DeviceName.m_ProdID = QuerySetting("p_name.", prodID) ? prodID : CString();
        m_DeviceName.ParseIdentification(revision);
        m_bUsesCts = m_DeviceName.UsesCts();
        return TRUE;
    }
    if (g_bEscapeAbort) return FALSE;
    if (!m_DeviceName.ChooseDevice()) return FALSE;
    // The chosen product's row decides CTS as a reported one would.
    m_bUsesCts = m_DeviceName.UsesCts();
    return TRUE;
}

BOOL CDevice::ReportFirmwareRevision(CString& revision, IOperationReport* status)
{
    if (m_bBusy) return FALSE;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    if (!CheckPresence()) {
        CString settings;
        CStatusReport texts(status);
        // Stopped with ESC (1) still asks: the port is back at its settings.
        if (Search(&settings, &texts) == 0) return FALSE;
    }
    ReportStatus(status, "Determining device's firmware Revision");
    CWaitCursor wait;
    CString software, identification;
    if (!QuerySetting("rev_sw.", software) || !QuerySetting("rev_qz.", identification)) return FALSE;
    revision = software + identification;
    ReportStatus(status, "Firmware Rev: " + revision);
    return TRUE;
}

BOOL CDevice::IsCompatible(CDeviceName* other)
{
    if (!other) return FALSE;
    return BaseNumbersCompatible(m_DeviceName.m_BaseNumber, other->m_BaseNumber);
}
