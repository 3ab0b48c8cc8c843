/*
 * Answers the port calls of sercomm_os from one in-memory script, which one mutex guards. Bytes
 * pass from the queued chunks to the readable text when the host finds nothing to read in
 * QueuedInput or WaitInput, and ReadSome then takes them from there. What WriteAll gets is kept
 * for Written to hand out. A monitor thread sleeps in WaitPortOrWake until text is readable, the
 * script ends or its wake is signalled. Load has to run first, on the host's own thread, because
 * it records that thread's id.
 */
#include "tests/device/fuzz/ScriptedPort.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "device/port/SerCommPlatform.h"
#include "services/MessagePump.h"

namespace {

constexpr int kPortFd = 1000;

// The monitor thread waits here while the caller's thread reads and writes.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> chunks;  // not yet readable
    std::string readable;
    std::string written;
    sercomm_os::Line settings;
    bool open = false;
    std::map<int, bool> wakes;  // signalled
    int nextWake = 2000;
    bool hangUpAtEnd = true;
    // Default-constructed, it matches no running thread, so nobody presses ESC before Load.
    std::thread::id host;
};

Script& TheScript()
{
    static Script line;
    return line;
}

// Unread text keeps the line alive, so the last chunk can still be read in full before the hang-up
// shows. Needs the mutex held.
bool Ended(const Script& line) { return line.hangUpAtEnd && line.readable.empty() && line.chunks.empty(); }

// The end of the script: ESC pressed, seen by the host's thread.
void PressEscape(const Script& line)
{
    if (std::this_thread::get_id() == line.host) g_bEscapeAbort = 1;
}

// One more chunk becomes readable; false when none is left. Called with the
// mutex held.
bool Release(Script& line)
{
    if (line.chunks.empty()) {
        if (Ended(line)) PressEscape(line);
        return false;
    }
    // An empty chunk counts as released too: WaitInput then says Ready although nothing is there
    // to read.
    line.readable += line.chunks.front();
    line.chunks.pop_front();
    line.changed.notify_all();
    return true;
}

// A transfer on a line that hung up: lost, with ESC pressed.
bool HungUp(const Script& line, sercomm_os::Io& io)
{
    if (!Ended(line)) return false;
    PressEscape(line);
    io.lost = true;
    return true;
}

}  // namespace

namespace scripted_port {

// The open state, the settings and the wakes carry over from one script to the next.
void Load(std::vector<std::string> chunks, bool hangUpAtEnd)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    line.hangUpAtEnd = hangUpAtEnd;
    line.host = std::this_thread::get_id();
    line.chunks.assign(chunks.begin(), chunks.end());
    line.readable.clear();
    line.written.clear();
    line.changed.notify_all();
}

bool Exhausted()
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    return line.readable.empty() && line.chunks.empty();
}

std::string Written()
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    return line.written;
}

std::vector<std::string> Split(const std::string& bytes, char separator)
{
    // The first chunk is there from the start so that back() is valid. "a;;b" split at ';' gives
    // "a", "" and "b"; empty input gives one empty chunk.
    std::vector<std::string> chunks(1);
    for (char c : bytes) {
        if (c == separator)
            chunks.emplace_back();
        else
            chunks.back() += c;
    }
    return chunks;
}

}  // namespace scripted_port

namespace sercomm_os {

OpenResult OpenPort(const char* /*path*/, int* fd, OpenFailure* /*failure*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    if (line.open) return OpenResult::Busy;
    line.open = true;
    *fd = kPortFd;
    return OpenResult::Opened;
}

void ClosePort(int /*fd*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    line.open = false;
    line.changed.notify_all();
}

bool ReadLine(int /*fd*/, Line* settings)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    *settings = line.settings;
    return true;
}

bool WriteLine(int /*fd*/, const Line& settings)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    if (settings.dataBits < 5 || settings.dataBits > 8 || settings.rate <= 0) return false;
    line.settings = settings;
    return true;
}

void SetModemLines(int /*fd*/, bool /*dtr*/, bool /*rts*/) {}

long PurgeInput(int /*fd*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    const long held = static_cast<long>(line.readable.size());
    // Queued chunks stay, so what the device sends later survives a purge.
    line.readable.clear();
    return held;
}

bool DrainOutput(int /*fd*/, int /*timeoutMs*/) { return true; }

long QueuedInput(int /*fd*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    // A look of the host's at an empty line finds the device's next chunk there.
    if (std::this_thread::get_id() == line.host && line.readable.empty()) Release(line);
    // Tested after the release, so a chunk that has just arrived is counted before the line can be
    // lost.
    if (Ended(line)) {
        PressEscape(line);
        return -1;
    }
    return static_cast<long>(line.readable.size());
}

long QueuedOutput(int /*fd*/) { return 0; }

Io ReadSome(int /*fd*/, uint8_t* buffer, size_t count)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    Io io;
    if (HungUp(line, io)) return io;
    // Reading never brings the next chunk; an empty line that has not hung up gives count 0.
    io.count = std::min(count, line.readable.size());
    std::memcpy(buffer, line.readable.data(), io.count);
    line.readable.erase(0, io.count);
    return io;
}

Io WriteAll(int /*fd*/, const uint8_t* data, size_t count, int /*timeoutMs*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    Io io;
    if (HungUp(line, io)) return io;
    line.written.append(reinterpret_cast<const char*>(data), count);
    io.count = count;
    return io;
}

Wait WaitInput(int /*fd*/, int /*timeoutMs*/)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    // The time-out plays no part: the answer comes at once, and text already there is reported
    // without using up a chunk.
    if (!line.readable.empty() || Release(line)) return Wait::Ready;
    return line.hangUpAtEnd ? Wait::Lost : Wait::TimedOut;
}

int CreateWake()
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    const int wake = line.nextWake++;
    line.wakes[wake] = false;
    return wake;
}

void SignalWake(int wake)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    line.wakes[wake] = true;
    line.changed.notify_all();
}

void DrainWake(int wake)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    line.wakes[wake] = false;
}

void CloseWake(int wake)
{
    Script& line = TheScript();
    std::lock_guard lock(line.mutex);
    line.wakes.erase(wake);
}

MonitorWait WaitPortOrWake(int portFd, int wake)
{
    Script& line = TheScript();
    std::unique_lock lock(line.mutex);
    MonitorWait w;
    // The predicate runs with the mutex held and rewrites both flags at each check, so the result
    // shows the state that ended the wait. A signal sent before the wait is kept in the map and is
    // not missed. With a negative portFd only the wake can end it.
    line.changed.wait(lock, [&] {
        w.wake = line.wakes[wake];
        w.port = portFd >= 0 && line.open && (!line.readable.empty() || Ended(line));
        return w.wake || w.port;
    });
    return w;
}

}  // namespace sercomm_os
