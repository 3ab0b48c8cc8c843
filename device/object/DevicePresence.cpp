// Whether the known device is still the one on the port, who the device is, its
// firmware revision, and which identities belong to its product family.
#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/data/CompatibilityTable.h"
#include "device/object/Device.h"
#include "device/object/MenuBeep.h"
#include "device/port/DeviceClock.h"
#include "device/port/DeviceReplies.h"
#include "device/port/SerComm.h"
#include "framework/ScopedValue.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "services/OperationReport.h"
#include "services/StatusBoxDlg.h"
#include "strings/ControlChars.h"
#include "strings/HString.h"

namespace {

constexpr DWORD kSettleMs = 200;
constexpr DWORD kReadSliceMs = 10;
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

// What arrives within waitMs, window messages handled meanwhile as a settle
// handles them.
std::string ReadFor(CSerComm& port, DWORD waitMs)
{
    std::string got;
    const auto start = DeviceClock().Now();
    do {
        PumpPendingMessages();
        char piece[256];
        const long long left = std::max<long long>(waitMs - DeviceClock().ElapsedMs(start), 0);
        const DWORD n = port.Read(piece, sizeof piece, static_cast<DWORD>(std::min<long long>(left, kReadSliceMs)));
        got.append(piece, n);
    } while (port.IsOpen() && !g_bEscapeAbort && DeviceClock().ElapsedMs(start) < waitMs);
    return got;
}

// Where a status reply (ACK NAK and two status bytes) begins in bytes, or npos.
size_t StatusReplyAt(const std::string& bytes)
{
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i]) == wire::ACK && static_cast<uint8_t>(bytes[i + 1]) == wire::NAK) return i;
    return std::string::npos;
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

bool CDevice::ExchangeStatusAmid(uint8_t reply[4], std::string& other)
{
    CString text;
    SerCommSettingsText parsed;
    if (!m_pSerComm || !m_pSerComm->GetSettings(text) || ParseSettingsText(text, &parsed) == -2) return false;
    CSerComm& port = *m_pSerComm;
    port.WriteByte(static_cast<BYTE>(HexTextToInt(m_WakeupByteText)));
    other += ReadFor(port, kSettleMs);
    CString frame;
    frame.Format("%c%c%c", wire::SYN, wire::frame::Wakeup, wire::CR);
    port.WriteString(frame);
    const long long waitMs = StatusReplyWaitAt(parsed.rate);
    std::string got;
    size_t at = std::string::npos;
    const auto start = DeviceClock().Now();
    while (at == std::string::npos && port.IsOpen() && DeviceClock().ElapsedMs(start) < waitMs) {
        got += ReadFor(port, kReadSliceMs);
        at = StatusReplyAt(got);
    }
    if (at == std::string::npos) {
        other += got;
        return false;
    }
    std::copy_n(got.begin() + static_cast<long>(at), 4, reply);
    other += got.substr(0, at) + got.substr(at + 4);
    m_nDeviceStatusCode = reply[2] * 256 + reply[3];
    return true;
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
    if (!(otherInput ? ExchangeStatusAmid(reply, other) : ExchangeStatus(reply))) {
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
        other += ReadFor(*m_pSerComm, kSettleMs);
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
