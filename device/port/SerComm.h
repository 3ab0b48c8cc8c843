#pragma once
// One serial port and its monitor thread. The monitor tells one window, by
// posting WM_SERCOMM_DATA, that received characters wait; everything else
// (opening from a settings text, reading, writing, line settings, the port
// list, closing and re-opening around a re-plug) runs on the caller's thread,
// which is the user-interface thread.
//
// The hand-over rule: at most one WM_SERCOMM_DATA is outstanding. After posting
// the monitor only waits for a flag change; the receiver reads what it wants and
// calls ResumeMonitor, which posts again at once when characters are still queued.
//
// Settings text: "<port>:<rate>,<parity>,<data bits>,<stop bits>". The port is
// "COMn" or "\\.\COMn" (the device set for n with SetPortDevice, else entry n of the
// port list), or a device path starting with "/". Opens take UUCP locks (PortLock.h).
#include <QObject>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/port/PortList.h"
#include "device/port/PortRefusal.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/Types.h"

// The parts of a settings text, as Open reads them.
struct SerCommSettingsText {
    CString port;   // before the ':'
    long rate = 0;  // the decimal number between the ':' and the last six characters
    char parity = 'N';
    int dataBits = 8;  // -1 when the third character from the end is no digit
    int stopBits = 1;
};

// 0, or -2 (no ':') or -1 (rate not above 0), as Open reports them.
int ParseSettingsText(const CString& text, SerCommSettingsText* out);
// Where the port part ends: the first ':', or for a device path the last ':'
// before the rate (some /dev names hold a ':'); -1 when there is none.
int FindPortColon(const CString& text);

// Whether a port removal or arrival report names the kept port: the name
// reduced to what stands between its first '(' and last ')', with "\\.\" put in
// front when the kept text has it, equals the kept text's port part.
bool PortNameMatches(const CString& reportedName, const CString& keptSettings);

class CSerComm : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CSerComm)

public:
    static constexpr std::array<int, 13> kProbeRates = {921600, 460800, 230400, 115200, 57600, 38400, 19200,
                                                        9600,   4800,   2400,   1200,   600,   300};
    static constexpr DWORD kInputQueueSize = 32000;
    static constexpr int kAcknowledgeMs = 5000;

    CSerComm();
    ~CSerComm() override;
    CSerComm(const CSerComm&) = delete;
    CSerComm& operator=(const CSerComm&) = delete;

    // Settings text.
    CString& FormatSettings(CString& out, long rate, char parity, int dataBits, int stopBits, int port = -1) const;
    BOOL GetSettings(CString& out) const;
    int Open(CString settings, BOOL rtsHandshake = TRUE, BOOL ctsFlow = FALSE, BOOL replaceErrors = FALSE,
             BOOL keepBuffers = FALSE);
    void Close();
    // Opens and closes the port once; a refusal shows no box (GetRefusal says it).
    BOOL ProbePort(int port);
    BOOL IsOpen() const { return m_fd >= 0; }
    // Why the last open failed at the device (absent, denied, held); Kind::None
    // after an open that reached it. An open shows a box of its own only for a
    // port another program holds, and none while refusals are quiet: a
    // connection that says the reason once itself keeps them quiet.
    const PortRefusal& GetRefusal() const { return m_refusal; }
    void SetRefusalsQuiet(BOOL quiet) { m_refusalsQuiet = quiet; }

    // Data transfer; each returns 0 when the port is closed or gone.
    DWORD WriteByte(BYTE b);
    DWORD Write(const void* data, DWORD length);
    DWORD WriteString(const CString& text);
    DWORD Read(void* buffer, DWORD count, DWORD timeoutMs);
    // Up to count bytes: waits at most timeoutMs for the first, then takes what
    // has arrived with it, so a poll for a reply of unknown length returns once
    // the reply is in instead of at its time-out.
    DWORD ReadArrived(void* buffer, DWORD count, DWORD timeoutMs);
    // Every byte now queued; the buffer holds kInputQueueSize bytes.
    DWORD ReadQueued(void* buffer);
    DWORD GetOutputQueueCount() const;
    BOOL FlushOutput();
    BOOL WaitAndPurgeInput(DWORD ms);
    // The settle of WaitAndPurgeInput that keeps what arrives instead: what came
    // within ms, window messages handled meanwhile; ESC or a closed port ends it.
    std::string WaitAndReadInput(DWORD ms);
    // Reads and drops what arrives until the line has been quiet for quietMs
    // (at most limitMs in all), then purges.
    BOOL DrainAndPurgeInput(DWORD quietMs, DWORD limitMs);
    // Bytes of input that purges and drains have thrown away unread since the
    // port object was made: a caller compares two readings to tell whether
    // anything the device sent in between went unread.
    unsigned long long InputThrownAway() const { return m_inputThrownAway; }

    // Line settings: FALSE or -1 when the port is closed or its state unreadable.
    int GetBaudRate() const;
    BOOL SetDataBits(int bits);
    int GetDataBits() const;
    BOOL SetParity(char letter);
    char GetParity() const;  // 0xFF when closed
    BOOL SetStopBits(int n);
    int GetStopBits() const;  // -1 when closed

    // Port list (PortList.h): the ports present in their order, then the devices
    // that "Com%dDevice" settings name.
    void EnumeratePorts();
    int GetPortCount() const { return m_ports.GetSize(); }
    // Copies at most 99 characters and the terminating zero; FALSE for an index outside the list.
    BOOL GetPortName(char* out, int index) const;
    BOOL GetPortName(CString& out, int index) const;
    // What the system knows of entry index; FALSE for an index outside the list.
    BOOL GetPortInfo(SerialPortInfo& out, int index) const;
    // The device that "COMn" names now (its setting's, else its entry of the
    // list), without opening it; empty when it names none.
    CString GetPortDevice(int n);
    // The device that "COMn" names, in place of entry n of the port list (the
    // simulator's terminal, say); an empty path forgets it.
    void SetPortDevice(int n, const CString& path);

    // Port removal and arrival.
    BOOL OnPortRemoved(LPCSTR name);
    BOOL MarkPortGone(LPCSTR name);
    BOOL OnPortArrival(LPCSTR name);
    BOOL OnDevNodesChanged();
    BOOL IsPortGone() const { return m_portGone; }
    // The device went away (hung up, or reported gone or removed) and the port
    // has not been opened since: nothing more will arrive.
    BOOL IsPortLost() const { return m_portGone || (m_fd < 0 && !m_replugText.IsEmpty()); }
    // The settings kept for re-opening after the port went away; empty when none.
    const CString& GetReplugSettings() const { return m_replugText; }
    // The device file the port part named at the last open (kept after Close),
    // which the hot-plug watcher follows; empty before the first open.
    const CString& GetDevicePath() const { return m_devicePath; }

    // Monitor control; each waits up to 5 s for the monitor to take note.
    void StartNotification(QObject* window);
    // The waits of monitor control in this process that ran out their 5 s, so
    // that a test can hold that none did.
    static unsigned long MissedAcknowledgements();
    void PauseMonitor();
    void ResumeMonitor();
    BOOL IsMonitorPaused() const { return m_monitor.paused.load(); }
    // Held by the device object for the length of an exchange: an open then leaves the monitor paused.
    void SetMonitorHeld(BOOL held) { m_monitorHeld = held; }
    BOOL IsMonitorHeld() const { return m_monitorHeld; }

    // Filled by the application from its settings ("Com%dMaxBaud", "Com%dMinBaud",
    // "DTRConfiguration", "Com Port").
    void SetRateLimits(int minimum, int maximum)
    {
        m_minRate = minimum;
        m_maxRate = maximum;
    }
    void SetDataBitLimits(int minimum, int maximum)
    {
        m_minDataBits = minimum;
        m_maxDataBits = maximum;
    }
    void SetDTRMode(int mode) { m_dtrMode = mode; }  // 0 off, 1 on, 2 handshake
    int GetDTRMode() const { return m_dtrMode; }
    // An open by device path moves it to the number that names that device.
    void SetPortNumber(int port) { m_portNumber = port; }
    int GetPortNumber() const { return m_portNumber; }

private:
    // Throws away what is unread, counted; the port is open.
    BOOL PurgeInput();

    // What the monitor thread shares with the caller's side, and nothing more.
    struct MonitorBlock {
        int wake = -1;
        std::mutex ackMutex;
        std::condition_variable ackChanged;
        uint64_t requested = 0;  // under ackMutex
        uint64_t acknowledged = 0;
        std::atomic<int> portFd{-1};
        std::atomic<QObject*> target{nullptr};
        void* messageWord = nullptr;
        std::atomic<bool> exit{false};
        std::atomic<bool> paused{true};
        std::atomic<bool> notify{false};
        std::atomic<bool> buffered{false};  // read-ahead bytes wait on the caller's side
        uint32_t eventMask = 0;             // sent as the second parameter; receivers do not use it
    };
    static void SerCommMonitorThread(MonitorBlock* block);
    static void Acknowledge(MonitorBlock* block);
    void RequestMonitor();

    int ApplySettings(const SerCommSettingsText& parsed, const CString& portName, BOOL rtsHandshake, BOOL ctsFlow,
                      BOOL replaceErrors);
    // Opens the port part's device into m_fd: 0, -2 (not opened) or -3 (held by
    // another program); m_refusal says why.
    int OpenDevice(const CString& port);
    bool RateAllowed(long rate) const;
    // The device path a settings port part names, or empty when it names none.
    CString ResolvePort(const CString& port);
    // Whether kept, a re-plug text, names the device of port.
    bool KeepsForReplug(const CString& kept, const CString& port);
    bool IsOpenDevice(const CString& path) const;
    // After an open by device path: the port number becomes the one whose "COMn"
    // names that device, so that texts formatted for the current port reach it.
    void NumberOpenedPath();
    DWORD WriteBlock(const uint8_t* data, DWORD length, bool clearsReopenFlag);
    // Read or write found the device gone: report it as a removed port.
    void LosePort();
    bool Matches(LPCSTR name, const CString& kept) const;
    BOOL ReopenKept();
    DWORD DecodeMarks(uint8_t* out, DWORD count);

    MonitorBlock m_monitor;
    std::thread m_thread;
    BOOL m_monitorHeld = FALSE;
    BOOL m_portGone = FALSE;
    BOOL m_refusalsQuiet = FALSE;
    PortRefusal m_refusal;

    CStringArray m_ports;
    std::vector<SerialPortInfo> m_portInfo;
    std::map<int, CString> m_portDevices;
    int m_maxRate = -1;
    int m_minRate = -1;
    int m_maxDataBits = -1;
    int m_minDataBits = -1;
    int m_dtrMode = 0;
    int m_portNumber = 0;

    int m_fd = -1;
    CString m_settingsText;
    CString m_devicePath;    // what the open port part resolved to
    CString m_deviceTarget;  // the device file behind it when it was opened
    CString m_replugText;
    BOOL m_reopenPending = FALSE;
    BOOL m_writeReopenTried = FALSE;
    bool m_replaceErrors = false;
    bool m_replaceMarks = false;  // a marked (errored) byte is delivered as 0x1F
    std::vector<uint8_t> m_raw;   // received bytes not yet decoded (a mark split across reads)
    unsigned long long m_inputThrownAway = 0;
};
