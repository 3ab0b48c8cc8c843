// Finding the device: its rate by trying every probe rate from the fastest down,
// its framing from how the status reply reads at 8 data bits with no parity and
// then with space parity (FramingDecision), and the fast link of its loader for
// flashing.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/port/DeviceClock.h"
#include "device/port/FramingDecision.h"
#include "device/port/SerComm.h"
#include "framework/gui/MainWindow.h"
#include "framework/ScopedValue.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "services/OperationReport.h"
#include "strings/ControlChars.h"

namespace {

constexpr int kBarMaximum = 200;
// One step per framing tried, so that the whole search (two framings at each
// rate) fits the bar.
constexpr int kBarStep = kBarMaximum / (2 * static_cast<int>(CSerComm::kProbeRates.size()));
constexpr DWORD kSettleMs = 200;
constexpr long kSlowRate = 600;
constexpr long kStatusFixedLink38400 = 0xFEFF;
constexpr long kStatusFixedLink115200 = 0xEEEF;
// The bits every device sets in its first status byte, whatever its data bits.
constexpr uint8_t kStatusFixedBits = 0x4E;
// How often a probe asks before a framing it read is given up.
constexpr int kFramingAttempts = 2;
// A reply looked for amid other input is looked for again this often.
constexpr DWORD kReplyReadSliceMs = 10;

// SYN, the frame letter, the rate when given, CR.
CString Frame(char letter, long rate = 0)
{
    CString text;
    if (rate > 0)
        text.Format("%c%c%ld%c", wire::SYN, letter, rate, wire::CR);
    else
        text.Format("%c%c%c", wire::SYN, letter, wire::CR);
    return text;
}

// The report's mouse hold, released at the latest when the search ends.
class MouseHold {
public:
    explicit MouseHold(IOperationReport* report) : m_report(report)
    {
        if (m_report) m_report->HoldMouse(true);
    }
    ~MouseHold() { Release(); }
    MouseHold(const MouseHold&) = delete;
    MouseHold& operator=(const MouseHold&) = delete;
    void Release()
    {
        if (m_report) m_report->HoldMouse(false);
        m_report = nullptr;
    }

private:
    IOperationReport* m_report;
};

// Opens a probe framing with errored bytes (parity or framing errors) delivered
// as 0x1F: the framing tables read them so, and at no parity the stop-bit
// errors of an 8-bit device with parity must not pass for its bytes.
bool OpenToProbe(CSerComm& port, const CString& settings) { return port.Open(settings, TRUE, FALSE, TRUE, FALSE) == 0; }

// The four bytes of a status reply within waitMs; a wait longer than the
// port's longest read is made of several reads.
bool ReadStatusReply(CSerComm& port, uint8_t reply[4], long long waitMs)
{
    const auto start = DeviceClock().Now();
    DWORD got = 0;
    do {
        const long long left = std::max(waitMs - DeviceClock().ElapsedMs(start), 0LL);
        got += port.Read(reply + got, 4 - got, static_cast<DWORD>(left));
    } while (got < 4 && port.IsOpen() && DeviceClock().ElapsedMs(start) < waitMs);
    return got == 4;
}

// Where a status reply (ACK NAK and two status bytes) begins in bytes, or npos.
size_t StatusReplyAt(const std::string& bytes)
{
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i]) == wire::ACK && static_cast<uint8_t>(bytes[i + 1]) == wire::NAK) return i;
    return std::string::npos;
}

// A status reply found among what arrives within waitMs; everything else goes to other.
bool ReadStatusReplyAmid(CSerComm& port, uint8_t reply[4], long long waitMs, std::string& other)
{
    std::string got;
    size_t at = std::string::npos;
    const auto start = DeviceClock().Now();
    while (at == std::string::npos && port.IsOpen() && DeviceClock().ElapsedMs(start) < waitMs) {
        got += port.WaitAndReadInput(kReplyReadSliceMs);
        at = StatusReplyAt(got);
    }
    if (at == std::string::npos) {
        other += got;
        return false;
    }
    std::copy_n(got.begin() + static_cast<long>(at), 4, reply);
    other += got.substr(0, at) + got.substr(at + 4);
    return true;
}

// A device whose framing was read from its reply asked once more at exactly
// that framing, errored bytes marked: the device has just answered, so the
// status frame goes without a wake-up and its settle. Clean means ACK, NAK and
// a first status byte with its fixed bits (0x4E, at seven data bits as at
// eight), none of them spoilt.
bool AnswersCleanly(CSerComm& port, DWORD waitMs)
{
    port.WriteString(Frame(static_cast<char>(wire::frame::Wakeup)));
    uint8_t reply[4] = {};
    return ReadStatusReply(port, reply, waitMs) && reply[0] == wire::ACK && reply[1] == wire::NAK &&
           (reply[2] & kStatusFixedBits) == kStatusFixedBits;
}

CString CheckingText(int port, long rate)
{
    CString text;
    text.Format("Checking COM%d at %ld Baud", port, rate);
    return text;
}

}  // namespace

int CDevice::Connect(CString* settings, IOperationReport* report)
{
    if (m_bBusy) return 0;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    CString scratch;
    return Search(settings ? settings : &scratch, report);
}

int CDevice::Search(CString* settings, IOperationReport* report)
{
    HRECEIVED_DATA_LOCK lock(this);
    MouseHold capture(report);
    if (!m_pSerComm) return 0;
    CSerComm& port = *m_pSerComm;

    CString previous;
    if (!port.GetSettings(previous)) previous.Empty();
    const int portNumber = port.GetPortNumber();
    if (!port.IsOpen() && !port.ProbePort(portNumber)) {
        ReportStatus(report, "Comm port is unavailable");
        return 0;
    }
    COperationBar bar(report);
    bar.Restart(kBarMaximum);
    capture.Release();

    // Back to where the search started: the previous settings, or closed.
    auto reopenPrevious = [&]() -> bool {
        if (previous.IsEmpty()) {
            port.Close();
            return false;
        }
        return port.Open(previous, TRUE, FALSE, FALSE, FALSE) == 0;
    };
    auto found = [&](bool markCts) {
        bar.Fill();
        port.GetSettings(*settings);
        if (markCts) *settings += " CTS";
        ReportStatus(report, kConnectedText + *settings);
    };

    int result = 0;
    m_bCapabilitiesUnread = false;
    // A device that answered but whose capabilities could not be read is here:
    // the slower rates would not find it, and taking it would offer a lesser one.
    CString unread;
    for (const int rate : CSerComm::kProbeRates) {
        if (result == 2 || g_bEscapeAbort || !unread.IsEmpty()) break;
        PumpPendingMessages();
        std::optional<CWaitCursor> wait(std::in_place);
        if (!MainWindowObject()) return 0;

        char parity = 'N';
        port.FormatSettings(*settings, rate, 'N', 8, 1, portNumber);
        if (OpenToProbe(port, *settings) && !g_bEscapeAbort) {
            bar.Step(kBarStep);
            port.WaitAndPurgeInput(0);
            ReportStatus(report, CheckingText(portNumber, rate));
            PumpPendingMessages();
            wait.reset();
            if (Probe(&parity)) {
                found(m_bUsesCts != 0);
                result = 2;
                continue;
            }
            if (m_bCapabilitiesUnread) port.GetSettings(unread);
        }
        if (g_bEscapeAbort || !unread.IsEmpty()) continue;

        bar.Step(kBarStep);
        port.FormatSettings(*settings, rate, 'S', 8, 1, portNumber);
        if (!OpenToProbe(port, *settings) || g_bEscapeAbort) continue;
        port.WaitAndPurgeInput(0);
        ReportStatus(report, CheckingText(portNumber, rate));
        wait.reset();
        if (Probe(&parity)) {
            // No " CTS" on this path: the device was told apart at space parity.
            found(false);
            result = 2;
            continue;
        }
        if (m_bCapabilitiesUnread) port.GetSettings(unread);
        port.GetSettings(*settings);
        reopenPrevious();
    }

    if (g_bEscapeAbort) {
        if (reopenPrevious()) ReportStatus(report, kConnectedText + previous);
        ReportStatus(report, "Ready");
        result = 1;
    } else if (result != 2) {
        ReportStatus(report, unread.IsEmpty() ? CString("Failed to Connect")
                                              : "Failed to Connect: the device at " + unread +
                                                    " did not answer its identification, asked twice");
        port.Close();
        result = 0;
    }
    return result;
}

// Long enough for the four status bytes at the slowest rates.
DWORD CDevice::StatusReplyWaitAt(long rate) const
{
    return rate <= kSlowRate ? static_cast<DWORD>(900 - rate) : m_nStatusReplyWaitMs;
}

bool CDevice::ExchangeStatus(uint8_t reply[4], DWORD waitMs, std::string* other)
{
    CString text;
    SerCommSettingsText parsed;
    if (!m_pSerComm || !m_pSerComm->GetSettings(text) || ParseSettingsText(text, &parsed) == -2) return false;
    CSerComm& port = *m_pSerComm;
    port.WriteByte(static_cast<BYTE>(HexTextToInt(m_WakeupByteText)));
    if (other)
        *other += port.WaitAndReadInput(kSettleMs);
    else
        port.WaitAndPurgeInput(kSettleMs);
    const CString frame = Frame(static_cast<char>(wire::frame::Wakeup));
    port.WriteString(frame);
    const long long replyWaitMs = waitMs ? waitMs : StatusReplyWaitAt(parsed.rate);
    if (!(other ? ReadStatusReplyAmid(port, reply, replyWaitMs, *other) : ReadStatusReply(port, reply, replyWaitMs)))
        return false;
    m_nDeviceStatusCode = reply[2] * 256 + reply[3];
    return true;
}

BOOL CDevice::ProbeDevice(char* parity)
{
    if (m_bBusy) return FALSE;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    return Probe(parity);
}

BOOL CDevice::Probe(char* parity)
{
    CString text;
    SerCommSettingsText parsed;
    if (!m_pSerComm || !m_pSerComm->GetSettings(text) || ParseSettingsText(text, &parsed) == -2) return FALSE;
    CSerComm& port = *m_pSerComm;
    HRECEIVED_DATA_LOCK lock(this);
    m_bCapabilitiesUnread = false;

    // The framing is read from how the reply arrived; a late reply of an
    // earlier probe (another rate or framing) may fit a row of the tables too.
    // So a framing is taken only once the device has answered cleanly at
    // exactly it; when it has not, the probe is asked once more.
    DeviceFraming framing{};
    CString deviceSettings;
    bool clean = false;
    for (int attempt = 0; attempt < kFramingAttempts && !clean; ++attempt) {
        if (attempt > 0) {
            // By way of no parity: a pseudo-terminal refuses one parity set
            // straight after another (a UART takes it either way).
            CString noParity;
            port.FormatSettings(noParity, parsed.rate, 'N', 8, parsed.stopBits, port.GetPortNumber());
            if (framing.parity != 'N' && parsed.parity != 'N' && !OpenToProbe(port, noParity)) return FALSE;
            if (!OpenToProbe(port, text)) return FALSE;
        }
        std::array<uint8_t, 4> reply{};
        if (!ExchangeStatus(reply.data())) return FALSE;
        if (!DecideFraming(reply, parsed.parity, parsed.dataBits, framing)) {
            port.WaitAndPurgeInput(kSettleMs);
            return FALSE;
        }
        if (parsed.dataBits == 8 && parsed.parity != 'N' && (framing.parity == 'S' || framing.parity == 'M'))
            framing = ConfirmAtNoParity(parsed, framing);
        port.FormatSettings(deviceSettings, parsed.rate, framing.parity, framing.dataBits, parsed.stopBits,
                            port.GetPortNumber());
        clean = OpenToProbe(port, deviceSettings) && AnswersCleanly(port, StatusReplyWaitAt(parsed.rate));
    }
    if (!clean) {
        port.WaitAndPurgeInput(kSettleMs);
        return FALSE;
    }
    if (parity) *parity = framing.parity;

    // Identified with errored bytes marked, so that an answer spoilt by the
    // line does not pass for the device's.
    const BOOL identified = IdentifyDevice();
    // Errored bytes read as 0x1F at a parity whatever the open asked; at no
    // parity they pass unchanged again. CTS flow only for a device that said
    // who it is and whose row asks for it.
    const bool cts = identified && m_DeviceName.UsesCts();
    if ((cts || framing.parity == 'N') && port.Open(deviceSettings, TRUE, cts, FALSE, FALSE) != 0) return FALSE;
    port.WaitAndPurgeInput(kSettleMs);
    if (!identified) return FALSE;
    m_bCapabilitiesUnread = !IdentifyCapabilities();
    return m_bCapabilitiesUnread ? FALSE : TRUE;
}

// At space parity the parity place of every character of a device with ten
// bits to a character (8 data bits, or 7 and parity) falls on its stop bit, so
// its reply reads as four errors, as a mark-parity device's does; the search
// only gets here with such a device when its answer at no parity came too late.
// Asked once more at no parity with a longer wait, it answers cleanly there,
// and that reading names its framing. A device that still gives no clean answer
// keeps the framing read at space parity, and the status code read there, until
// the exchange at that framing (Probe) says whether it holds. Only an S or M
// reading is asked again: an O or E reading mixes spoilt bytes with unspoilt
// ones, which the reply of such a device (spoilt in every byte) never does, so
// no answer at no parity could name another framing there.
DeviceFraming CDevice::ConfirmAtNoParity(const SerCommSettingsText& probe, const DeviceFraming& found)
{
    CSerComm& port = *m_pSerComm;
    const int statusCode = m_nDeviceStatusCode;
    CString noParity;
    port.FormatSettings(noParity, probe.rate, 'N', 8, probe.stopBits, port.GetPortNumber());
    std::array<uint8_t, 4> reply{};
    DeviceFraming clean{};
    if (OpenToProbe(port, noParity) && ExchangeStatus(reply.data(), m_nStatusRecheckWaitMs) &&
        DecideFraming(reply, 'N', 8, clean))
        return clean;
    m_nDeviceStatusCode = statusCode;
    return found;
}

BOOL CDevice::GetFlashLinkSettings(CString& switchCommand, CString& portSettings, CString& endCommand)
{
    if (m_bBusy || !m_pSerComm) return FALSE;
    const ScopedValue<BOOL> busy(m_bBusy, TRUE);
    HRECEIVED_DATA_LOCK lock(this);
    CSerComm& port = *m_pSerComm;
    const int portNumber = port.GetPortNumber();

    // Loaders with a fixed fast link switch to it by themselves.
    if (m_nDeviceStatusCode == kStatusFixedLink38400 || m_nDeviceStatusCode == kStatusFixedLink115200) {
        switchCommand = Frame(static_cast<char>(wire::frame::LinkFixed));
        port.FormatSettings(portSettings, m_nDeviceStatusCode == kStatusFixedLink115200 ? 115200 : 38400, 'N', 8, 1,
                            portNumber);
        endCommand.Empty();
        return TRUE;
    }
    endCommand = Frame(static_cast<char>(wire::frame::LinkEnd));
    for (const int rate : CSerComm::kProbeRates) {
        port.WriteString(Frame(static_cast<char>(wire::frame::LinkQuery), rate));
        BYTE answer = 0;
        if (port.Read(&answer, 1, m_nLoaderAnswerWaitMs) == 1 && answer == wire::ACK) {
            switchCommand = Frame(static_cast<char>(wire::frame::LinkSwitch), rate);
            port.FormatSettings(portSettings, rate, 'N', 8, 1, portNumber);
            return TRUE;
        }
    }
    return FALSE;
}
