#pragma once
// A simulated device on a pseudo-terminal. One thread reads what the host
// writes, checks the host's line settings against the device's own, cuts the
// bytes into frames, logs each frame and hands it to the handler of its kind;
// handlers answer through Send, which passes the fault injector and the line
// model on the way out. Everything a caller asks for (scan data, faults, a
// hang-up) runs on that thread too, so handlers see one consistent device.
//
// Serial-port settings that a frame's handler stored take effect once it has
// answered: the device then runs at its new rate and framing (SimSerialChange.h).
//
// To teach the simulator a new exchange, register a handler for its frame kind
// (On) or replace one of the core handlers set up in the constructor.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/devsim/FaultInjector.h"
#include "tools/devsim/FrameLog.h"
#include "tools/devsim/FrameReader.h"
#include "tools/devsim/LineSettings.h"
#include "tools/devsim/Profile.h"
#include "tools/devsim/PseudoTerminal.h"

namespace devsim {

class SimFirmware;

// What a device hears from a host at another rate: nothing it can use.
enum class WrongRate { Silent, Garbage };

struct SimulatorOptions {
    std::string linkPath;                   // a symbolic link to the terminal side, when not empty
    std::chrono::milliseconds idleGap{60};  // silence that ends a bare tag or raw bytes
    WrongRate wrongRate = WrongRate::Silent;
    uint32_t seed = 1;        // for faults and garbage
    FILE* echoLog = nullptr;  // also write the log here
    // The device's UART waits for the idle line after a framing error instead of
    // taking that error for the next start bit: characters that the host sends
    // back to back, shorter than the device's own, are misread after the first.
    bool uartWaitsForIdle = false;
    // How long Call waits for the simulator's thread to take a call.
    std::chrono::milliseconds callLimit{60000};
    // What the device sends takes the time a UART needs at the device's rate
    // (ten bit times a byte) instead of crossing the terminal at once: a long
    // reply arrives as a real line brings it, in many small pieces.
    bool holdsRate = false;
};

class DeviceSimulator {
public:
    using Handler = std::function<void(DeviceSimulator&, const Frame&)>;
    using Clock = std::chrono::steady_clock;

    explicit DeviceSimulator(Profile profile, SimulatorOptions options = {});
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    void Start();
    void Stop();

    // The path a host opens (the link when one was asked for).
    std::string HostPath() const;
    std::string TerminalPath() const;
    FrameLog& Log() { return m_log; }

    // Thread-safe requests, carried out on the simulator's thread.
    void SendScan(const std::string& text);  // text and the profile's suffix
    void SendBytes(const std::string& bytes);
    void SetFaults(const FaultSettings& faults);
    void HangUp();
    void Replug();  // a fresh pseudo-terminal at the same link path
    // Runs fn on the simulator's thread and waits for it; on the caller's own
    // thread once the simulator's has ended. A thread that takes no call within
    // the options' call limit (stuck in a frame's handler) fails the call with
    // std::runtime_error, fn not run, rather than holding the caller for ever.
    void Call(const std::function<void()>& fn);

    // Register before Start, or from a handler.
    void On(FrameKind kind, Handler handler);
    // The handler of a kind now, so that a new one can pass on what it does not take.
    Handler HandlerOf(FrameKind kind) const;

    // The device's side of firmware loads, which takes its frames first.
    SimFirmware& Firmware() { return *m_firmware; }

    // Sees what the host sends before the frame reader does, in the order the
    // filters were added, and returns what goes on: an exchange that takes binary
    // bytes (a loader's records, an image body) keeps them from being cut into
    // frames. Add before Start.
    using InputFilter = std::function<std::string(DeviceSimulator&, const std::string& bytes)>;
    void AddInputFilter(InputFilter filter);

    // For handlers (the simulator's thread): the device and its answer.
    Profile& Device() { return m_profile; }
    void Send(const std::string& bytes);

    // For an exchange that takes the line over on the simulator's thread (a
    // block transfer): what the host sends, waiting at most timeout for it, and
    // bytes sent and flushed at once. Both pass the line model and the faults;
    // neither is logged byte by byte.
    std::string ReadNow(size_t max, std::chrono::milliseconds timeout);
    void SendNow(const std::string& bytes);

    // A device that restarts: until then it takes no frame and sends nothing
    // (simulator's thread).
    void QuietUntil(Clock::time_point until) { m_quietUntil = until.time_since_epoch().count(); }
    bool IsQuiet() const { return Clock::now().time_since_epoch().count() < m_quietUntil.load(); }

    // For a test clock that skips the time a host spends waiting on a silent
    // line (any thread): whether the device now waits for the host with no timer
    // of its own running but a restart's (no output due, no frame timed, no task;
    // not started or stopped), a count that grows whenever it wakes, and the
    // bytes it has read from the host and written to it. A clock that skips a
    // span brings the end of a restart as much nearer. A device that is not
    // running (not started, or stopped) reads nothing the host sends.
    bool IsWaitingForHost() const { return m_waitingForHost.load(); }
    bool IsRunning() const { return m_running.load(); }
    // Whether the device is working on what it read (its thread runs, neither
    // waiting for the line nor sleeping through a device delay): a test clock
    // holds still meanwhile, as a real device's answer does not wait for a
    // thread to be scheduled.
    bool IsWorking() const { return m_working.load(); }
    // A device delay (storing firmware) on the simulator's thread, which a
    // test clock waits in real time.
    void Delay(Clock::duration span);
    // Host bytes at the terminal that the device has yet to read.
    size_t PendingFromHost() const;
    uint64_t Activity() const { return m_activity.load(); }
    uint64_t BytesFromHost() const { return m_bytesFromHost.load(); }
    uint64_t BytesToHost() const { return m_bytesToHost.load(); }
    void ShortenQuiet(Clock::duration span) { m_quietUntil -= span.count(); }

    // Host bytes the device understood, in order (up to a few MiB), and their count.
    std::string Received() const;
    uint64_t ReceivedCount() const { return m_receivedCount; }

private:
    void Run();
    void RunTasks();
    void ReadHost(Clock::time_point now);
    // What the device's UART makes of n bytes from the host; kept in Received.
    std::string Understand(const uint8_t* bytes, size_t n, Clock::time_point now);
    // What the host's UART will see of bytes the device sends.
    std::string OnTheWire(const std::string& bytes);
    void Dispatch(const Frame& frame);
    // Queues bytes on their way to the host, due from at (faults and the held rate applied).
    void Queue(const std::string& wire, Clock::time_point at);
    void FlushOutput(Clock::time_point now);
    // The host's settings now, or nullopt when they cannot be read.
    std::optional<LineSettings> HostLine(ErrorHandling* handling);
    std::string Garbage(size_t n);

    Profile m_profile;
    SimulatorOptions m_options;
    std::unique_ptr<PseudoTerminal> m_pty;
    FrameLog m_log;
    FrameReader m_reader;
    FaultInjector m_faults;
    std::vector<Handler> m_handlers;
    std::unique_ptr<SimFirmware> m_firmware;
    std::vector<InputFilter> m_inputFilters;
    std::deque<TimedByte> m_output;
    Clock::time_point m_lineFree{};  // when the held line has sent the last queued byte
    std::optional<LineSettings> m_lastHostLine;
    Clock::duration m_answerLateBy{};  // while a handler answers a frame that the faults hold back
    uint32_t m_garbageState;
    std::atomic<Clock::rep> m_quietUntil{0};
    std::atomic<bool> m_waitingForHost{true};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_working{false};
    std::atomic<uint64_t> m_activity{0};
    std::atomic<uint64_t> m_bytesFromHost{0};
    std::atomic<uint64_t> m_bytesToHost{0};

    int m_wake = -1;  // eventfd: a task or stop is waiting
    std::mutex m_taskMutex;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_tasks;  // each with its call's number
    uint64_t m_lastTask = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_receivedMutex;
    std::string m_received;
    std::atomic<uint64_t> m_receivedCount{0};
    mutable std::mutex m_pathMutex;
};

}  // namespace devsim
