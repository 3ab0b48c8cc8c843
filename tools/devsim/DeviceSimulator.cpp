/*
 * Runs a device behind a pseudo-terminal in a single poll loop. Each turn of Run carries out
 * posted calls, then takes host bytes through Understand, the input filters and the frame reader,
 * and passes each finished frame to Dispatch, which offers it to the firmware side before the
 * handler of its kind. Answers take the way back through OnTheWire and Queue into m_output, whose
 * timed bytes FlushOutput writes once they are due. While the thread runs, other threads change
 * the device through Call; m_pathMutex guards the terminal against being replaced while they look
 * at it.
 */
#include "tools/devsim/DeviceSimulator.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/SimFirmware.h"
#include "tools/devsim/SimIdentity.h"
#include "tools/devsim/SimSerialChange.h"
#include "tools/devsim/UartModel.h"
#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

constexpr size_t kKeepReceived = 4u << 20;

void AnswerMenu(DeviceSimulator& sim, const Frame& frame) { sim.Send(AnswerMenuCommand(sim.Device(), frame.text)); }

void AnswerStatus(DeviceSimulator& sim, const Frame&)
{
    uint16_t code = sim.Device().statusCode;
    std::string reply{static_cast<char>(wire::ACK), static_cast<char>(wire::NAK), static_cast<char>(code >> 8),
                      static_cast<char>(code & 0xFF)};
    sim.Send(reply);
}

}  // namespace

// The handler table is indexed by frame kind and sized by Garbled, so a kind with a higher number
// would fall outside it. Members take the options from m_options, as the parameter has been moved
// from by then.
DeviceSimulator::DeviceSimulator(Profile profile, SimulatorOptions options)
    : m_profile(std::move(profile)), m_options(std::move(options)),
      m_pty(std::make_unique<PseudoTerminal>(m_options.linkPath)), m_reader(m_options.idleGap),
      m_faults(m_options.seed), m_handlers(static_cast<size_t>(FrameKind::Garbled) + 1),
      m_garbageState(m_options.seed * 2654435761u + 1)
{
    // Non-blocking, because RunTasks also reads it after the loop has ended, when no wake-up need
    // be pending.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    m_log.SetEcho(m_options.echoLog);
    // The core exchanges; the frames without a handler are only logged.
    On(FrameKind::Menu, AnswerMenu);
    On(FrameKind::Status, AnswerStatus);
    InstallIdentityAnswers(*this);  // the non-menu device type, and the Y channel
    m_firmware = std::make_unique<SimFirmware>(*this);
}

DeviceSimulator::~DeviceSimulator()
{
    // The thread polls and reads m_wake, so it has to be joined before the descriptor closes.
    Stop();
    close(m_wake);
}

void DeviceSimulator::Start()
{
    if (m_thread.joinable()) return;
    m_stop = false;
    m_waitingForHost = false;
    // Set before the thread exists: a Call made before Run gets going would otherwise take the
    // simulator for ended and run its function on the caller's thread.
    m_running = true;
    m_log.Add("device " + m_profile.productName + " (" + m_profile.name + ") at " + m_profile.line.ToText() + " on " +
              HostPath());
    m_thread = std::thread([this] { Run(); });
}

void DeviceSimulator::Stop()
{
    if (!m_thread.joinable()) return;
    // Set before the wake-up, so that the loop sees it when poll returns; poll may be waiting
    // without a timeout.
    m_stop = true;
    uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    m_thread.join();
}

std::string DeviceSimulator::HostPath() const
{
    std::lock_guard lock(m_pathMutex);
    return m_pty->HostPath();
}

std::string DeviceSimulator::TerminalPath() const
{
    std::lock_guard lock(m_pathMutex);
    return m_pty->TerminalPath();
}

void DeviceSimulator::On(FrameKind kind, Handler handler)
{
    m_handlers[static_cast<size_t>(kind)] = std::move(handler);
}

DeviceSimulator::Handler DeviceSimulator::HandlerOf(FrameKind kind) const
{
    return m_handlers[static_cast<size_t>(kind)];
}

void DeviceSimulator::AddInputFilter(InputFilter filter) { m_inputFilters.push_back(std::move(filter)); }

void DeviceSimulator::Call(const std::function<void()>& fn)
{
    // On the simulator's own thread a queued call would wait for itself, so a handler's call runs
    // at once.
    if (!m_thread.joinable() || std::this_thread::get_id() == m_thread.get_id()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    uint64_t id = 0;
    {
        std::lock_guard lock(m_taskMutex);
        id = ++m_lastTask;
        // The task refers to fn and done on the caller's stack. That holds because Call leaves
        // only after the task has run or has been taken off the queue.
        m_tasks.emplace_back(id, [&] {
            fn();
            done.set_value();
        });
    }
    uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    const auto limit = Clock::now() + m_options.callLimit;
    // Wakes every 50 ms to see whether the thread has ended or the limit has passed. The limit
    // covers the wait until the task is taken, not the time it runs.
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const bool ended = !m_running;
        if (!ended && Clock::now() < limit) continue;
        std::function<void()> task;
        {
            // Whoever removes the task under this lock owns it, so it cannot run both here and in
            // RunTasks. After a timeout it is already off the queue when the exception goes out,
            // and will not run later.
            std::lock_guard lock(m_taskMutex);
            auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [id](const auto& t) { return t.first == id; });
            // Taken already: the simulator's thread is running it.
            if (it == m_tasks.end()) continue;
            task = std::move(it->second);
            m_tasks.erase(it);
        }
        if (!ended)
            throw std::runtime_error("device simulator: its thread took no call for " +
                                     std::to_string(m_options.callLimit.count()) + " ms");
        task();
    }
}

void DeviceSimulator::SendScan(const std::string& text)
{
    Call([this, text] {
        m_log.Add("scan " + Readable(text));
        Send(text + m_profile.suffix);
    });
}

void DeviceSimulator::SendBytes(const std::string& bytes)
{
    Call([this, bytes] { Send(bytes); });
}

void DeviceSimulator::SetFaults(const FaultSettings& faults)
{
    Call([this, faults] {
        m_faults.Set(faults);
        m_log.Add("faults: drop " + std::to_string(faults.dropRate) + ", corrupt " +
                  std::to_string(faults.corruptRate) + ", delay " + std::to_string(faults.delayRate) + " x " +
                  std::to_string(faults.delay.count()) + " ms" + (faults.silent ? ", silent" : ""));
    });
}

void DeviceSimulator::HangUp()
{
    Call([this] {
        std::lock_guard lock(m_pathMutex);
        m_pty->HangUp();
        m_output.clear();
        m_log.Add("hung up");
    });
}

void DeviceSimulator::Replug()
{
    Call([this] {
        std::lock_guard lock(m_pathMutex);
        m_pty.reset();  // the old terminal goes before its link path is taken again
        m_pty = std::make_unique<PseudoTerminal>(m_options.linkPath);
        // A new reader drops a half-received frame, so that its bytes do not join the first ones
        // from the new terminal.
        m_reader = FrameReader(m_options.idleGap);
        m_output.clear();
        m_lastHostLine.reset();
        // Asks the terminal directly: this class's HostPath would lock m_pathMutex, which this
        // thread already holds.
        m_log.Add("plugged in on " + m_pty->HostPath());
    });
}

size_t DeviceSimulator::PendingFromHost() const
{
    std::lock_guard lock(m_pathMutex);
    int n = 0;
    if (!m_pty || m_pty->IsHungUp()) return 0;
    // A poll first has the kernel hand over what the host wrote and it still
    // holds in its own buffer, which FIONREAD does not count.
    pollfd p{m_pty->MasterFd(), POLLIN, 0};
    poll(&p, 1, 0);
    if (ioctl(m_pty->MasterFd(), FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<size_t>(n);
}

std::string DeviceSimulator::Received() const
{
    std::lock_guard lock(m_receivedMutex);
    return m_received;
}

// Gives nullopt both when the settings cannot be read, with handling left as it was, and when the
// rate is one no device uses, with handling set. A line is logged only when it differs from the
// last one seen.
std::optional<LineSettings> DeviceSimulator::HostLine(ErrorHandling* handling)
{
    auto t = m_pty->HostTermios();
    if (!t) return std::nullopt;
    if (handling) *handling = HostErrorHandling(*t);
    auto line = LineSettings::FromTermios(*t);
    if (line != m_lastHostLine) {
        m_log.Add("host line " + (line ? line->ToText() : std::string("at a rate no device uses")));
        m_lastHostLine = line;
    }
    return line;
}

std::string DeviceSimulator::Garbage(size_t n)
{
    std::string out(n, '\0');
    for (auto& c : out) {
        m_garbageState = m_garbageState * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly; the lowest
        // one just alternates. The state carries on between calls, so a seed gives one repeatable
        // stream.
        c = static_cast<char>(m_garbageState >> 24);
    }
    return out;
}

std::string DeviceSimulator::OnTheWire(const std::string& bytes)
{
    ErrorHandling handling = ErrorHandling::Pass;
    auto host = HostLine(&handling);
    std::string wire;
    if (!host || host->rate != m_profile.line.rate) {
        wire = Garbage(bytes.size());
    } else {
        for (char c : bytes)
            if (auto b = DeliverCharacter(static_cast<uint8_t>(c), m_profile.line, *host, handling))
                wire += static_cast<char>(*b);
    }
    return wire;
}

void DeviceSimulator::Send(const std::string& bytes)
{
    if (m_pty->IsHungUp() || bytes.empty() || IsQuiet()) return;
    m_log.Add("device: " + Readable(bytes));
    // The bytes are coded for the line as it is now, not as it is when they leave. m_answerLateBy
    // is above zero only while a handler answers a frame that is held back.
    Queue(OnTheWire(bytes), Clock::now() + m_answerLateBy);
}

void DeviceSimulator::Queue(const std::string& wire, Clock::time_point at)
{
    const size_t before = m_output.size();
    m_faults.Apply(wire, at, m_output);
    if (!m_options.holdsRate) return;
    // Ten bit times a byte: at 9600 this is about 1.04 ms, so 100 bytes take some 104 ms. Each new
    // byte below starts when it is due or when the line is free, whichever is later.
    const auto byteTime = std::chrono::nanoseconds(std::chrono::seconds(10)) / std::max(m_profile.line.rate, 1L);
    for (size_t i = before; i < m_output.size(); ++i) {
        m_lineFree = std::max(m_output[i].at, m_lineFree) + byteTime;
        m_output[i].at = m_lineFree;
    }
}

// Unlike Send, this neither checks for a restart nor adds the answer's lateness. It returns once
// the whole queue is written, bytes queued earlier included, or the terminal is hung up.
void DeviceSimulator::SendNow(const std::string& bytes)
{
    if (m_pty->IsHungUp() || bytes.empty()) return;
    Queue(OnTheWire(bytes), Clock::now());
    while (!m_output.empty() && !m_pty->IsHungUp()) {
        auto now = Clock::now();
        FlushOutput(now);
        if (m_output.empty()) break;
        auto due = std::chrono::ceil<std::chrono::milliseconds>(m_output.front().at - now).count();
        pollfd p{m_pty->MasterFd(), POLLOUT, 0};
        m_working = false;
        poll(&p, 1, static_cast<int>(std::clamp<long long>(due, 1, 50)));
        m_working = true;
    }
}

void DeviceSimulator::Delay(Clock::duration span)
{
    m_working = false;
    std::this_thread::sleep_for(span);
    m_working = true;
}

// Returns the first bytes understood, which may be fewer than max, or an empty string at the
// timeout or a hang-up. They go past the input filters and the frame reader. Queued output is
// still flushed, so the wait is cut to 10 ms while there is some.
std::string DeviceSimulator::ReadNow(size_t max, std::chrono::milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    uint8_t buf[4096];
    while (!m_pty->IsHungUp()) {
        FlushOutput(Clock::now());
        ssize_t n = read(m_pty->MasterFd(), buf, std::min(max, sizeof buf));
        auto now = Clock::now();
        if (n > 0) {
            m_bytesFromHost += static_cast<uint64_t>(n);
            std::string understood = Understand(buf, static_cast<size_t>(n), now);
            if (!understood.empty()) return understood;
            continue;
        }
        if (now >= end) break;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (!m_output.empty()) left = std::min<long long>(left, 10);
        pollfd p{m_pty->MasterFd(), POLLIN, 0};
        m_working = false;
        poll(&p, 1, static_cast<int>(std::max<long long>(left, 1)));
        m_working = true;
    }
    return {};
}

void DeviceSimulator::Dispatch(const Frame& frame)
{
    m_log.Add(std::string("host ") + FrameKindName(frame.kind) + ": " + Readable(frame.bytes));
    if (m_faults.Get().silent) return;
    if (IsQuiet()) {
        m_log.Add("restarting: frame ignored");
        return;
    }
    // A frame the firmware side takes ends here: no lateness is drawn for it and no handler sees
    // it.
    if (m_firmware->Take(frame)) return;
    m_answerLateBy = m_faults.LatenessOfAnswer(frame.kind);
    if (m_answerLateBy > Clock::duration::zero())
        m_log.Add("answer held back " +
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_answerLateBy).count()) +
                  " ms");
    if (const Handler& h = m_handlers[static_cast<size_t>(frame.kind)]) h(*this, frame);
    m_answerLateBy = Clock::duration::zero();
    // Serial settings take effect once their answer is on its way (already coded
    // at the old rate and framing).
    if (ApplyAcceptedSerialSettings(m_profile.settings, m_profile.line))
        m_log.Add("line now " + m_profile.line.ToText());
}

std::string DeviceSimulator::Understand(const uint8_t* buf, size_t n, Clock::time_point now)
{
    auto host = HostLine(nullptr);
    if (!host || host->rate != m_profile.line.rate) {
        // Another rate: the device's UART sees noise and framing errors, nothing to parse.
        m_log.Add("not understood at the host's rate: " + std::to_string(n) + " bytes");
        if (m_options.wrongRate == WrongRate::Garbage && !m_faults.Get().silent) Queue(Garbage(n), now);
        return {};
    }
    std::string understood;
    // A device's firmware takes a character whatever its parity or stop bit; that
    // is how it still answers a host probing at another framing.
    if (m_options.uartWaitsForIdle) {
        // What one read brings was sent back to back.
        for (const UartCharacter& c : ReceiveBackToBack(buf, n, *host, m_profile.line))
            understood += static_cast<char>(c.value);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (auto b = DeliverCharacter(buf[i], *host, m_profile.line, ErrorHandling::Pass))
                understood += static_cast<char>(*b);
    }
    m_receivedCount += understood.size();
    {
        std::lock_guard lock(m_receivedMutex);
        // Keeps the first bytes up to the cap: with room for 10 and 25 arriving, 10 are added. The
        // count above goes on growing.
        if (m_received.size() < kKeepReceived) m_received += understood.substr(0, kKeepReceived - m_received.size());
    }
    return understood;
}

void DeviceSimulator::ReadHost(Clock::time_point now)
{
    uint8_t buf[4096];
    // Reads until nothing is left, which relies on a non-blocking master descriptor. Filters run
    // in turn on each other's result, and also get the empty string when nothing was understood.
    while (true) {
        ssize_t n = read(m_pty->MasterFd(), buf, sizeof buf);
        if (n <= 0) return;
        m_bytesFromHost += static_cast<uint64_t>(n);
        std::string understood = Understand(buf, static_cast<size_t>(n), now);
        for (const InputFilter& filter : m_inputFilters)
            understood = filter(*this, understood);
        m_reader.Feed(reinterpret_cast<const uint8_t*>(understood.data()), understood.size(), now);
    }
}

void DeviceSimulator::FlushOutput(Clock::time_point now)
{
    if (m_pty->IsHungUp()) {
        m_output.clear();
        return;
    }
    std::string ready;
    for (const auto& tb : m_output) {
        // Stops at the first byte not yet due, even if a later one is, so bytes keep their order.
        if (tb.at > now) break;
        ready += static_cast<char>(tb.byte);
    }
    if (ready.empty()) return;
    ssize_t n = write(m_pty->MasterFd(), ready.data(), ready.size());
    if (n > 0) {
        m_bytesToHost += static_cast<uint64_t>(n);
        // A full terminal may take only part; the rest stays queued for the next flush.
        m_output.erase(m_output.begin(), m_output.begin() + n);
    }
}

void DeviceSimulator::RunTasks()
{
    // The wake-up is cleared before the tasks are taken. A task queued after the swap then brings
    // its own wake-up; clearing afterwards could swallow it and leave its caller waiting.
    uint64_t count;
    (void)!read(m_wake, &count, sizeof count);
    std::vector<std::pair<uint64_t, std::function<void()>>> tasks;
    {
        std::lock_guard lock(m_taskMutex);
        tasks.swap(m_tasks);
    }
    for (auto& t : tasks)
        t.second();
}

void DeviceSimulator::Run()
{
    while (!m_stop) {
        auto now = Clock::now();
        bool due = !m_output.empty() && m_output.front().at <= now;
        auto deadline = m_reader.Deadline();
        // Output already due waits for POLLOUT instead of a deadline, which would have passed and
        // make the loop spin while the terminal is full.
        if (!m_output.empty() && !due) deadline = std::min(deadline, m_output.front().at);

        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_pty->MasterFd(), static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0}};
        // A hung-up terminal is left out, as poll could report its hang-up at once on every turn.
        int count = m_pty->IsHungUp() ? 1 : 2;
        int timeout = -1;
        // Rounded up, so that 0.4 ms waits 1 ms instead of polling with 0 over and over. A
        // deadline in the past becomes 0, since poll takes a negative timeout as no limit.
        if (deadline != Clock::time_point::max())
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now, Clock::duration::zero()))
                    .count());
        m_waitingForHost = timeout == -1;
        m_working = false;
        const int ready = poll(fds, count, timeout);
        m_working = true;
        ++m_activity;
        m_waitingForHost = false;
        if (ready < 0 && errno != EINTR) break;

        // A task may hang up or replace the terminal, and what poll reported in fds[1] is about
        // the one from before.
        const PseudoTerminal* polled = m_pty.get();
        if (fds[0].revents & POLLIN) RunTasks();
        now = Clock::now();
        if (count == 2 && m_pty.get() == polled && !m_pty->IsHungUp() && (fds[1].revents & POLLIN)) ReadHost(now);
        // Comes after reading, so that bytes just arrived count before the silence is judged.
        m_reader.Idle(now);
        for (const Frame& f : m_reader.Take())
            Dispatch(f);
        // Takes the time afresh: answers queued during Dispatch are stamped later than now and
        // would otherwise wait another turn.
        FlushOutput(Clock::now());
    }
    // Run what callers still wait for, so none of them hangs.
    RunTasks();
    m_working = false;
    // Cleared after the last RunTasks, so a call queued too late for it finds the simulator ended
    // and runs its function itself.
    m_running = false;
    m_waitingForHost = true;  // a stopped device answers nothing more
}

}  // namespace devsim
