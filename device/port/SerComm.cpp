#include "device/port/SerComm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "devcomm/WireConstants.h"
#include "device/port/DeviceClock.h"
#include "device/port/DeviceReplies.h"
#include "device/port/PortList.h"
#include "device/port/SerCommPlatform.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessageBoxes.h"
#include "services/MessagePump.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CSerComm, CObject)

namespace {

constexpr const char* kPortUnavailable =
    "Comm port unavailable, please ensure no other devices (i.e. printers) are using it";
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr DWORD kMaxReadWaitMs = 600;
// A settle that keeps its input reads in slices, so window messages are handled between them.
constexpr long kSettleReadSliceMs = 10;
constexpr const char* kLocalPrefix = "\\\\.\\";  // \\.\ of port names from COM10 on

long ElapsedMs(CDeviceClock::TimePoint since) { return static_cast<long>(DeviceClock().ElapsedMs(since)); }

// The write time-out: 50 ms per byte and 1000 ms.
int WriteTimeoutMs(size_t bytes)
{
    long long ms = 1000 + 50LL * static_cast<long long>(bytes);
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The device file a path names now, through any links; the path itself when it names none.
CString DeviceTarget(const CString& path)
{
    std::error_code ec;
    auto target = std::filesystem::canonical(static_cast<const char*>(path), ec);
    return ec ? path : CString(target.c_str());
}

}  // namespace

int FindPortColon(const CString& text)
{
    if (text.GetLength() > 0 && text[0] == '/') {
        CString head = text.Left(text.GetLength() - 6);
        int colon = head.ReverseFind(':');
        if (colon >= 0) return colon;
    }
    return text.Find(':');
}

int ParseSettingsText(const CString& text, SerCommSettingsText* out)
{
    int colon = FindPortColon(text);
    if (colon < 0) return -2;
    const int length = text.GetLength();
    out->port = text.Left(colon);
    CString rate = text.Mid(colon + 1, length - colon - 1 - 6);
    out->rate = std::strtol(rate, nullptr, 10);
    char bits = text.GetAt(length - 3);
    out->dataBits = bits >= '0' && bits <= '9' ? bits - '0' : -1;
    char parity = text.GetAt(length - 5);
    out->parity = parity == 'E' || parity == 'O' || parity == 'M' || parity == 'S' ? parity : 'N';
    out->stopBits = text.GetAt(length - 1) == '2' ? 2 : 1;
    // A negative rate is as meaningless as 0.
    return out->rate <= 0 ? -1 : 0;
}

bool PortNameMatches(const CString& reportedName, const CString& keptSettings)
{
    CString name = reportedName;
    int open = name.Find('('), close = name.ReverseFind(')');
    if (open >= 0 && close > open) name = name.Mid(open + 1, close - open - 1);
    if (keptSettings.Left(4) == kLocalPrefix && name.Left(4) != kLocalPrefix) name = kLocalPrefix + name;
    int colon = FindPortColon(keptSettings);
    return colon >= 0 && name == keptSettings.Left(colon);
}

CSerComm::CSerComm()
{
    m_monitor.wake = sercomm_os::CreateWake();
    if (m_monitor.wake < 0) throw std::system_error(errno, std::generic_category(), "serial monitor wake");
    m_monitor.messageWord = this;
    // Starts paused and with notification off.
    m_thread = std::thread(SerCommMonitorThread, &m_monitor);
}

CSerComm::~CSerComm()
{
    Close();
    m_monitor.exit = true;
    RequestMonitor();
    // The monitor waits on nothing but the port and the wake, so it ends.
    m_thread.join();
    sercomm_os::CloseWake(m_monitor.wake);
}

// Settings text ------------------------------------------------------------------

CString& CSerComm::FormatSettings(CString& out, long rate, char parity, int dataBits, int stopBits, int port) const
{
    if (port < 0) port = m_portNumber;
    out.Format(port < 10 ? "COM%d:%ld,%c,%d,%d" : "\\\\.\\COM%d:%ld,%c,%d,%d", port, rate, parity, dataBits, stopBits);
    return out;
}

BOOL CSerComm::GetSettings(CString& out) const
{
    if (m_fd < 0) return FALSE;
    out = m_settingsText;
    return TRUE;
}

bool CSerComm::RateAllowed(long rate) const
{
    if (rate <= 0) return false;
    if (m_maxRate >= 0 && rate > m_maxRate) return false;
    if (m_minRate >= 0 && rate < m_minRate) return false;
    return true;
}

CString CSerComm::ResolvePort(const CString& port)
{
    if (port.GetLength() > 0 && port[0] == '/') return port;
    CString name = port.Left(4) == kLocalPrefix ? port.Mid(4) : port;
    if (name.Left(3).CompareNoCase("COM") != 0 || name.GetLength() < 4 || name.GetLength() > 7) return CString();
    int n = 0;
    for (int i = 3; i < name.GetLength(); ++i) {
        if (name[i] < '0' || name[i] > '9') return CString();
        n = n * 10 + (name[i] - '0');
    }
    if (n < 1) return CString();
    auto device = m_portDevices.find(n);
    if (device != m_portDevices.end()) return device->second;
    if (n > m_ports.GetSize()) EnumeratePorts();  // it may have been plugged in since
    return n <= m_ports.GetSize() ? m_ports[n - 1] : CString();
}

int CSerComm::OpenDevice(const CString& port)
{
    m_refusal = PortRefusal{};
    m_refusal.port = port;
    CString path = ResolvePort(port);
    m_refusal.device = path;
    if (path.IsEmpty()) {
        m_refusal.kind = PortRefusal::Kind::Absent;
        return -2;
    }
    int fd = -1;
    sercomm_os::OpenFailure why;
    const sercomm_os::OpenResult result = sercomm_os::OpenPort(path, &fd, &why);
    m_refusal.error = why.error;
    switch (result) {
    case sercomm_os::OpenResult::Opened:
        m_refusal = PortRefusal{};
        m_fd = fd;
        m_devicePath = path;
        m_deviceTarget = DeviceTarget(path);
        return 0;
    case sercomm_os::OpenResult::Busy:
        m_refusal.kind = PortRefusal::Kind::Held;
        m_refusal.holderPid = why.holderPid;
        m_refusal.holderProgram = why.holderProgram.c_str();
        return -3;
    case sercomm_os::OpenResult::NoSuchPort: m_refusal.kind = PortRefusal::Kind::Absent; break;
    case sercomm_os::OpenResult::Denied: m_refusal.kind = PortRefusal::Kind::Denied; break;
    case sercomm_os::OpenResult::NotSerial: m_refusal.kind = PortRefusal::Kind::NotSerial; break;
    case sercomm_os::OpenResult::Failed: m_refusal.kind = PortRefusal::Kind::Failed; break;
    }
    return -2;
}

int CSerComm::Open(CString settings, BOOL rtsHandshake, BOOL ctsFlow, BOOL replaceErrors, BOOL keepBuffers)
{
    // A text refused before the device is touched changes nothing: an open port
    // keeps its line and the settings text that describes it.
    SerCommSettingsText parsed;
    int result = ParseSettingsText(settings, &parsed);
    if (result != 0) return result;
    if (!RateAllowed(parsed.rate)) return -1;

    // A port kept for its device's return stays kept through an open that
    // finds that device still absent (a search, a load's reconnection).
    const CString kept = m_replugText;
    const BOOL reopenPending = m_reopenPending;
    m_settingsText.Empty();
    m_replugText.Empty();
    m_reopenPending = FALSE;
    m_portGone = FALSE;
    m_refusal = PortRefusal{};

    // An open handle is reused and only reconfigured, unless the text names another device.
    if (m_fd >= 0 && DeviceTarget(ResolvePort(parsed.port)) != m_deviceTarget) Close();
    if (m_fd < 0) {
        result = OpenDevice(parsed.port);
        if (result != 0) {
            Close();
            if (m_refusal.kind == PortRefusal::Kind::Absent && KeepsForReplug(kept, parsed.port)) {
                m_replugText = kept;
                m_reopenPending = reopenPending;
            }
            // Held by another program or another port object of ours: nothing is left open.
            if (result == -3 && !m_refusalsQuiet) ShowMessageBox(DescribeRefusal(m_refusal));
            return result;
        }
    }
    sercomm_os::Line line;
    if (!sercomm_os::ReadLine(m_fd, &line)) {
        m_refusal.kind = PortRefusal::Kind::NotSerial;
        m_refusal.port = parsed.port;
        m_refusal.device = m_devicePath;
        Close();
        if (!m_refusalsQuiet) ShowMessageBox(kPortUnavailable);
        return -3;
    }
    if (!keepBuffers) {
        WaitAndPurgeInput(0);
        FlushOutput();
    }
    result = ApplySettings(parsed, parsed.port, rtsHandshake, ctsFlow, replaceErrors);
    // The driver refused part of the line, which leaves it in no known state: an
    // open port without a settings text would be one nobody can describe.
    if (result != 0) {
        Close();
        return result;
    }
    m_settingsText = settings;
    if (parsed.port.Left(1) == "/") NumberOpenedPath();
    return 0;
}

bool CSerComm::KeepsForReplug(const CString& kept, const CString& port)
{
    SerCommSettingsText keptParsed;
    if (kept.IsEmpty() || ParseSettingsText(kept, &keptParsed) != 0) return false;
    const CString device = ResolvePort(port);
    return !device.IsEmpty() && ResolvePort(keptParsed.port) == device;
}

bool CSerComm::IsOpenDevice(const CString& path) const
{
    return !path.IsEmpty() && (path == m_devicePath || DeviceTarget(path) == m_deviceTarget);
}

void CSerComm::NumberOpenedPath()
{
    CString name;
    name.Format("COM%d", m_portNumber);
    if (m_portNumber > 0 && IsOpenDevice(ResolvePort(name))) return;
    for (const auto& [n, device] : m_portDevices) {
        if (IsOpenDevice(device)) {
            m_portNumber = n;
            return;
        }
    }
    // The list holds the open path itself, so an entry is found unless a named device claims its number.
    EnumeratePorts();
    for (int i = 0; i < m_ports.GetSize(); ++i) {
        if (!m_portDevices.contains(i + 1) && IsOpenDevice(m_ports[i])) {
            m_portNumber = i + 1;
            return;
        }
    }
}

int CSerComm::ApplySettings(const SerCommSettingsText& parsed, const CString& portName, BOOL rtsHandshake, BOOL ctsFlow,
                            BOOL replaceErrors)
{
    m_replugText.Empty();
    m_reopenPending = FALSE;
    if (!RateAllowed(parsed.rate)) return -1;
    if (m_fd < 0) {
        int result = OpenDevice(portName);
        if (result != 0) {
            Close();
            return -2;
        }
    }
    // The event mask, queue sizes and time-outs (-4, -5, -7) have no POSIX
    // counterpart: reads and writes keep their time-outs with poll.
    sercomm_os::Line line;
    line.rate = parsed.rate;
    line.parity = parsed.parity;
    line.dataBits = parsed.dataBits;
    line.stopBits = parsed.stopBits;
    // Without DTR flow in the driver, DTR handshake becomes RTS/CTS hardware flow.
    line.hardwareFlow = ctsFlow || m_dtrMode == 2;
    line.checkParity = parsed.parity != 'N';
    if (!sercomm_os::WriteLine(m_fd, line)) return -6;
    // Framing detection reads errored bytes as 0x1F whenever it probes a parity.
    m_replaceErrors = replaceErrors;
    m_replaceMarks = replaceErrors || line.checkParity;
    sercomm_os::SetModemLines(m_fd, m_dtrMode != 0, rtsHandshake);
    m_raw.clear();

    WaitAndPurgeInput(0);
    FlushOutput();
    m_monitor.portFd = m_fd;
    if (!m_monitorHeld) ResumeMonitor();
    return 0;
}

void CSerComm::Close()
{
    PauseMonitor();
    // Paused, the monitor no longer waits on the port; it must not find the number again.
    m_monitor.portFd = -1;
    if (m_fd >= 0) sercomm_os::ClosePort(m_fd);
    m_fd = -1;
    m_settingsText.Empty();
    m_raw.clear();
}

BOOL CSerComm::ProbePort(int port)
{
    CString settings;
    FormatSettings(settings, 9600, 'N', 8, 1, port);
    const BOOL quiet = m_refusalsQuiet;
    m_refusalsQuiet = TRUE;
    int result = Open(settings, TRUE, FALSE, FALSE, FALSE);
    m_refusalsQuiet = quiet;
    Close();
    return result == 0;
}

// Data transfer --------------------------------------------------------------------

void CSerComm::LosePort()
{
    // Reported as a removed port: the settings are kept for the re-plug, the port closed.
    CString kept = m_settingsText;
    Close();
    m_replugText = kept;
    m_portGone = FALSE;
}

DWORD CSerComm::WriteBlock(const uint8_t* data, DWORD length, bool clearsReopenFlag)
{
    if (m_portGone || length == 0 || m_fd < 0) return 0;
    sercomm_os::Io io = sercomm_os::WriteAll(m_fd, data, length, WriteTimeoutMs(length));
    if (io.count > 0) DeviceClock().BytesSent(io.count);
    if (io.count == length) {
        if (clearsReopenFlag) m_writeReopenTried = FALSE;
        return length;
    }
    if (io.lost) {
        LosePort();
        return static_cast<DWORD>(io.count);
    }
    if (io.count > 0) {
        m_writeReopenTried = FALSE;
        return static_cast<DWORD>(io.count);
    }
    // Nothing went out in the time allowed: treat the port as lost and open it once more.
    CString kept = m_settingsText;
    Close();
    if (!m_writeReopenTried) Open(kept, TRUE, FALSE, FALSE, FALSE);
    m_writeReopenTried = TRUE;
    return 0;
}

DWORD CSerComm::WriteByte(BYTE b) { return WriteBlock(&b, 1, true); }

DWORD CSerComm::Write(const void* data, DWORD length)
{
    return data ? WriteBlock(static_cast<const uint8_t*>(data), length, false) : 0;
}

DWORD CSerComm::WriteString(const CString& text)
{
    return WriteBlock(reinterpret_cast<const uint8_t*>(static_cast<const char*>(text)),
                      static_cast<DWORD>(text.GetLength()), false);
}

DWORD CSerComm::DecodeMarks(uint8_t* out, DWORD count)
{
    // PARMRK form: 0xFF 0xFF is a real 0xFF, 0xFF 0x00 x an errored x.
    DWORD n = 0;
    size_t i = 0;
    while (n < count && i < m_raw.size()) {
        uint8_t b = m_raw[i];
        if (b != 0xFF) {
            out[n++] = b;
            ++i;
        } else if (i + 1 >= m_raw.size()) {
            break;
        } else if (m_raw[i + 1] == 0xFF) {
            out[n++] = 0xFF;
            i += 2;
        } else if (m_raw[i + 1] == 0x00) {
            if (i + 2 >= m_raw.size()) break;
            out[n++] = m_replaceMarks ? wire::ParityErrorByte : m_raw[i + 2];
            i += 3;
        } else {
            out[n++] = b;
            ++i;
        }
    }
    m_raw.erase(m_raw.begin(), m_raw.begin() + static_cast<long>(i));
    return n;
}

DWORD CSerComm::Read(void* buffer, DWORD count, DWORD timeoutMs)
{
    if (timeoutMs > kMaxReadWaitMs) timeoutMs = kMaxReadWaitMs;
    if (m_portGone || count == 0 || m_fd < 0 || !buffer) return 0;
    const auto start = DeviceClock().Now();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    DWORD got = 0;
    // A byte 0xFF arrives doubled (and an errored byte as three) under PARMRK, so
    // the bytes taken from the driver may decode to fewer than were asked for:
    // then the read goes on for the rest within the same time-out. A hang-up on
    // the way keeps what was decoded before it.
    while (got < count) {
        const DWORD want = count - got;
        long queued = 0;
        while (true) {
            long q = sercomm_os::QueuedInput(m_fd);
            if (q < 0) {
                LosePort();
                return got;
            }
            queued = q + static_cast<long>(m_raw.size());
            if (queued >= static_cast<long>(want)) break;
            long left = static_cast<long>(timeoutMs) - ElapsedMs(start);
            if (left <= 0) break;
            if (queued == 0) {
                if (DeviceClock().WaitInput(m_fd, static_cast<int>(std::min(left, 10L))) == sercomm_os::Wait::Lost) {
                    LosePort();
                    return got;
                }
            } else {
                DeviceClock().Sleep(1);
            }
        }
        if (queued == 0) break;
        // Take what the driver holds (at most want more bytes, and the two that may
        // complete a mark at their end, or a lone 0xFF would read as nothing), then decode.
        // Bytes already taken count towards that, so the kept bytes never grow past it.
        long fromPort = std::min<long>(queued - static_cast<long>(m_raw.size()),
                                       static_cast<long>(want) + 2 - static_cast<long>(m_raw.size()));
        if (fromPort > 0) {
            size_t had = m_raw.size();
            m_raw.resize(had + static_cast<size_t>(fromPort));
            sercomm_os::Io io = sercomm_os::ReadSome(m_fd, m_raw.data() + had, static_cast<size_t>(fromPort));
            m_raw.resize(had + io.count);
            if (io.lost) {
                LosePort();
                return got;
            }
        }
        const DWORD decoded = DecodeMarks(out + got, want);
        got += decoded;
        if (decoded > 0) DeviceClock().BytesReceived(decoded);
        const long left = static_cast<long>(timeoutMs) - ElapsedMs(start);
        if (left <= 0) break;
        // Only the start of a marked byte so far: wait for the rest of it.
        if (decoded == 0 && fromPort <= 0 &&
            DeviceClock().WaitInput(m_fd, static_cast<int>(std::min(left, 10L))) == sercomm_os::Wait::Lost) {
            LosePort();
            return got;
        }
    }
    return got;
}

DWORD CSerComm::ReadArrived(void* buffer, DWORD count, DWORD timeoutMs)
{
    const DWORD first = Read(buffer, std::min<DWORD>(count, 1), timeoutMs);
    if (first == 0 || count <= 1) return first;
    return first + Read(static_cast<uint8_t*>(buffer) + 1, count - 1, 0);
}

DWORD CSerComm::ReadQueued(void* buffer)
{
    if (m_portGone || m_fd < 0) return 0;
    long q = sercomm_os::QueuedInput(m_fd);
    if (q < 0) {
        LosePort();
        return 0;
    }
    q += static_cast<long>(m_raw.size());
    return Read(buffer, static_cast<DWORD>(std::min<long>(q, kInputQueueSize)), 1);
}

DWORD CSerComm::GetOutputQueueCount() const
{
    if (m_portGone || m_fd < 0) return 0;
    long q = sercomm_os::QueuedOutput(m_fd);
    return q > 0 ? static_cast<DWORD>(q) : 0;
}

BOOL CSerComm::FlushOutput()
{
    if (m_portGone || m_fd < 0) return FALSE;
    return sercomm_os::DrainOutput(m_fd, WriteTimeoutMs(GetOutputQueueCount()));
}

BOOL CSerComm::WaitAndPurgeInput(DWORD ms)
{
    if (m_fd < 0 || m_portGone) return FALSE;
    const auto start = DeviceClock().Now();
    while (true) {
        PumpPendingMessages();
        if (m_fd < 0 || m_portGone || g_bEscapeAbort) break;
        if (ElapsedMs(start) >= static_cast<long>(ms)) break;
        DeviceClock().Sleep(1);
    }
    if (m_fd < 0 || m_portGone) return FALSE;
    return PurgeInput();
}

std::string CSerComm::WaitAndReadInput(DWORD ms)
{
    std::string got;
    const auto start = DeviceClock().Now();
    do {
        PumpPendingMessages();
        char piece[256];
        const long left = std::max<long>(static_cast<long>(ms) - ElapsedMs(start), 0);
        got.append(piece, Read(piece, sizeof piece, static_cast<DWORD>(std::min<long>(left, kSettleReadSliceMs))));
    } while (IsOpen() && !g_bEscapeAbort && ElapsedMs(start) < static_cast<long>(ms));
    return got;
}

BOOL CSerComm::DrainAndPurgeInput(DWORD quietMs, DWORD limitMs)
{
    if (m_fd < 0 || m_portGone) return FALSE;
    const auto start = DeviceClock().Now();
    BYTE piece[256];
    std::string dropped;
    while (ElapsedMs(start) < static_cast<long>(limitMs)) {
        const DWORD got = Read(piece, sizeof piece, quietMs);
        dropped.append(reinterpret_cast<const char*>(piece), got);
        if (got == 0 || m_fd < 0 || m_portGone) break;
    }
    m_inputThrownAway += InputThatIsNoReply(dropped).size();
    if (m_fd < 0 || m_portGone) return FALSE;
    return PurgeInput();
}

BOOL CSerComm::PurgeInput()
{
    // Taken before the flush, so that the device's late replies among them are
    // not counted as input thrown away.
    std::string dropped(m_raw.begin(), m_raw.end());
    m_raw.clear();
    uint8_t piece[1024];
    while (dropped.size() < static_cast<size_t>(kInputQueueSize)) {
        const sercomm_os::Io io = sercomm_os::ReadSome(m_fd, piece, sizeof piece);
        dropped.append(reinterpret_cast<const char*>(piece), io.count);
        if (io.count == 0 || io.lost) break;
    }
    m_inputThrownAway += InputThatIsNoReply(dropped).size();
    DeviceClock().InputPurged();
    const long purged = sercomm_os::PurgeInput(m_fd);
    if (purged > 0) m_inputThrownAway += static_cast<unsigned long long>(purged);
    return purged >= 0;
}

// Line settings --------------------------------------------------------------------

int CSerComm::GetBaudRate() const
{
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return -1;
    return static_cast<int>(line.rate);
}

BOOL CSerComm::SetDataBits(int bits)
{
    if (bits == 0 || (m_maxDataBits >= 0 && bits > m_maxDataBits) || (m_minDataBits >= 0 && bits < m_minDataBits))
        return FALSE;
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return FALSE;
    line.dataBits = bits;
    return sercomm_os::WriteLine(m_fd, line);
}

int CSerComm::GetDataBits() const
{
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return -1;
    return line.dataBits;
}

BOOL CSerComm::SetParity(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'N' && letter != 'E' && letter != 'O' && letter != 'M' && letter != 'S') return FALSE;
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return FALSE;
    line.parity = letter;
    line.checkParity = letter != 'N';
    if (!sercomm_os::WriteLine(m_fd, line)) return FALSE;
    m_replaceMarks = m_replaceErrors || line.checkParity;
    return TRUE;
}

char CSerComm::GetParity() const
{
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return static_cast<char>(0xFF);
    return line.parity;
}

BOOL CSerComm::SetStopBits(int n)
{
    if (n != 1 && n != 2) return FALSE;
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return FALSE;
    line.stopBits = n;
    return sercomm_os::WriteLine(m_fd, line);
}

int CSerComm::GetStopBits() const
{
    sercomm_os::Line line;
    if (m_fd < 0 || !sercomm_os::ReadLine(m_fd, &line)) return -1;
    return line.stopBits == 1 ? 1 : 2;
}

// Port list ------------------------------------------------------------------------

void CSerComm::EnumeratePorts()
{
    CStringArray named;
    for (const auto& [n, path] : m_portDevices)
        named.Add(path);
    int colon = FindPortColon(m_settingsText);
    if (colon > 0 && m_settingsText[0] == '/') named.Add(m_settingsText.Left(colon));
    m_portInfo = ListSerialPorts(named);
    m_ports.RemoveAll();
    for (const SerialPortInfo& port : m_portInfo)
        m_ports.Add(port.path);
}

BOOL CSerComm::GetPortInfo(SerialPortInfo& out, int index) const
{
    if (index < 0 || index >= static_cast<int>(m_portInfo.size())) return FALSE;
    out = m_portInfo[static_cast<size_t>(index)];
    return TRUE;
}

CString CSerComm::GetPortDevice(int n)
{
    CString name;
    name.Format("COM%d", n);
    return ResolvePort(name);
}

BOOL CSerComm::GetPortName(char* out, int index) const
{
    if (!out || index < 0 || index >= m_ports.GetSize()) return FALSE;
    const CString& name = m_ports[index];
    int n = std::min(name.GetLength(), 99);
    for (int i = 0; i < n; ++i)
        out[i] = name[i];
    out[n] = '\0';
    return TRUE;
}

BOOL CSerComm::GetPortName(CString& out, int index) const
{
    if (index < 0 || index >= m_ports.GetSize()) return FALSE;
    out = m_ports[index];
    return TRUE;
}

void CSerComm::SetPortDevice(int n, const CString& path)
{
    if (path.IsEmpty())
        m_portDevices.erase(n);
    else
        m_portDevices[n] = path;
}

// Removal and arrival --------------------------------------------------------------

bool CSerComm::Matches(LPCSTR name, const CString& kept) const
{
    if (!name) return false;
    if (PortNameMatches(name, kept)) return true;
    // A device path reported for the port: the name it was opened by, or the device behind it.
    return name[0] == '/' && (m_devicePath == name || DeviceTarget(name) == m_deviceTarget);
}

BOOL CSerComm::OnPortRemoved(LPCSTR name)
{
    if (m_fd < 0 || !Matches(name, m_settingsText)) return FALSE;
    m_portGone = FALSE;
    CString kept = m_settingsText;
    Close();
    m_replugText = kept;
    return TRUE;
}

BOOL CSerComm::MarkPortGone(LPCSTR name)
{
    if (m_fd < 0 || !Matches(name, m_settingsText)) return FALSE;
    m_portGone = TRUE;
    return TRUE;
}

BOOL CSerComm::ReopenKept()
{
    CString kept = m_replugText;
    if (Open(kept, TRUE, FALSE, FALSE, TRUE) == 0) return TRUE;
    m_replugText = kept;
    m_reopenPending = TRUE;
    return FALSE;
}

BOOL CSerComm::OnPortArrival(LPCSTR name)
{
    if (m_fd >= 0 || m_replugText.Find(':') < 0 || !name) return FALSE;
    int colon = FindPortColon(m_replugText);
    bool match = PortNameMatches(name, m_replugText) ||
                 (name[0] == '/' && (ResolvePort(m_replugText.Left(colon)) == name || m_devicePath == name));
    return match ? ReopenKept() : FALSE;
}

BOOL CSerComm::OnDevNodesChanged()
{
    if (m_fd >= 0 || !m_reopenPending) return FALSE;
    return ReopenKept();
}

// Monitor --------------------------------------------------------------------------

namespace {
std::atomic<unsigned long> g_missedAcknowledgements{0};
}  // namespace

unsigned long CSerComm::MissedAcknowledgements() { return g_missedAcknowledgements.load(); }

void CSerComm::RequestMonitor()
{
    uint64_t seq;
    {
        std::lock_guard lock(m_monitor.ackMutex);
        seq = ++m_monitor.requested;
    }
    sercomm_os::SignalWake(m_monitor.wake);
    std::unique_lock lock(m_monitor.ackMutex);
    // After 5 s the caller goes on regardless; the miss is only counted.
    if (!m_monitor.ackChanged.wait_for(lock, std::chrono::milliseconds(kAcknowledgeMs),
                                       [&] { return m_monitor.acknowledged >= seq; }))
        ++g_missedAcknowledgements;
}

void CSerComm::Acknowledge(MonitorBlock* block)
{
    {
        std::lock_guard lock(block->ackMutex);
        block->acknowledged = block->requested;
    }
    block->ackChanged.notify_all();
}

void CSerComm::StartNotification(QObject* window)
{
    m_monitor.target = window;
    m_monitor.notify = true;
    RequestMonitor();
}

void CSerComm::PauseMonitor()
{
    m_monitor.paused = true;
    RequestMonitor();
}

void CSerComm::ResumeMonitor()
{
    m_monitor.paused = false;
    // Bytes taken from the driver but not yet read are waiting characters too.
    m_monitor.buffered = !m_raw.empty();
    RequestMonitor();
}

void CSerComm::SerCommMonitorThread(MonitorBlock* block)
{
    bool posted = false;
    auto post = [&] {
        if (QObject* target = block->target.load()) {
            block->eventMask = EV_RXCHAR;
            PostMessage(target, WM_SERCOMM_DATA, reinterpret_cast<WPARAM>(block->messageWord),
                        reinterpret_cast<LPARAM>(&block->eventMask));
        }
        posted = true;
    };
    auto mayPost = [&] { return !block->paused && block->notify; };

    while (!block->exit) {
        const int fd = block->portFd;
        const bool issued = mayPost() && !posted && fd >= 0;
        sercomm_os::MonitorWait w = sercomm_os::WaitPortOrWake(issued ? fd : -1, block->wake);
        if (w.wake) {
            sercomm_os::DrainWake(block->wake);
            posted = false;
            Acknowledge(block);
            // Characters still queued (or a port that went away) are announced at once.
            const int now = block->portFd;
            if (!block->exit && mayPost() && now >= 0 && (sercomm_os::QueuedInput(now) != 0 || block->buffered)) post();
            continue;
        }
        if (w.port && !posted && mayPost()) post();
    }
    Acknowledge(block);
}
