/*
 * Relays bytes between two descriptors at the pace of a serial line. One thread reads what an end
 * wrote, gives each byte the time at which it would have fully crossed, and writes it to the other
 * end once that time has come. The queues belong to that thread while it runs; other threads reach
 * it through the stop flag and the wake descriptor, and share the byte counts under a mutex.
 * FixedRateLine supplies pseudo-terminals as the two ends.
 */
#include "bench/HeldLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace benchline {

namespace {

timespec Timespec(HeldLine::Clock::duration d)
{
    // A negative wait becomes zero, because ppoll rejects a negative time and Relay ends on such
    // an error.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(d, HeldLine::Clock::duration::zero()));
    return timespec{static_cast<time_t>(ns.count() / 1000000000), static_cast<long>(ns.count() % 1000000000)};
}

}  // namespace

HeldLine::HeldLine(int a, int b)
{
    m_directions[0].from = a;
    m_directions[0].to = b;
    m_directions[1].from = b;
    m_directions[1].to = a;
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HeldLine::~HeldLine()
{
    Stop();
    if (m_wake >= 0) close(m_wake);
}

void HeldLine::Start()
{
    // Assigning over a running std::thread would terminate the program, so a second Start does
    // nothing.
    if (m_thread.joinable()) return;
    m_stop = false;
    m_thread = std::thread([this] { Relay(); });
}

void HeldLine::Stop()
{
    if (!m_thread.joinable()) return;
    // The flag is set before the wake-up, so that the woken thread finds it; without the write,
    // Stop could wait out the poll's timeout.
    m_stop = true;
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    m_thread.join();
}

HeldLine::Clock::duration HeldLine::ByteTime(long rate)
{
    // At 9600 this is 10 / 9600 s, about 1042 us. The rate must not be zero; Relay passes at least
    // 1.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBitsPerByte) / double(rate)));
}

std::map<long, uint64_t> HeldLine::BytesByRate() const
{
    std::lock_guard lock(m_countMutex);
    return m_bytesByRate;
}

void HeldLine::Reset()
{
    std::lock_guard lock(m_countMutex);
    m_bytesByRate.clear();
}

void HeldLine::Take(Direction& d, int side, long rate, Clock::time_point now)
{
    if (d.queue.size() >= kTransmitRoom) return;
    uint8_t buffer[kTransmitRoom];
    const ssize_t n = read(d.from, buffer, kTransmitRoom - d.queue.size());
    // A closed direction is no longer polled for reading, since a hang-up would end every wait at
    // once; bytes already queued still go out.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) d.closed = true;
    if (n <= 0) return;
    std::string bytes(reinterpret_cast<const char*>(buffer), size_t(n));
    Arrived(side, bytes);
    if (bytes.empty()) return;
    const Clock::duration byteTime = ByteTime(rate);
    // At 9600, three bytes read at 0 us on an idle line fall due at about 1142, 2183 and 3225 us.
    // A byte read at 2000 us then starts at 3225, not 2100.
    Clock::time_point at = std::max(now + kWriteLatency, d.lineFree);
    for (char c : bytes) {
        at += byteTime;
        d.queue.emplace_back(static_cast<uint8_t>(c), at);
    }
    d.lineFree = at;
    std::lock_guard lock(m_countMutex);
    m_bytesByRate[rate] += bytes.size();
}

void HeldLine::Deliver(Direction& d, Clock::time_point now)
{
    uint8_t buffer[kTransmitRoom];
    size_t n = 0;
    while (n < d.queue.size() && d.queue[n].second <= now) {
        buffer[n] = d.queue[n].first;
        ++n;
    }
    if (n == 0) return;
    const ssize_t written = write(d.to, buffer, n);
    // A failed write (-1) counts as blocked too; the unwritten bytes stay at the front, still due.
    d.blocked = written < ssize_t(n);
    if (written > 0) d.queue.erase(d.queue.begin(), d.queue.begin() + written);
}

// The receive FIFO is read when it is full or when the last byte on the way
// has arrived.
HeldLine::Clock::time_point HeldLine::NextDelivery(const Direction& d)
{
    if (d.queue.empty()) return Clock::time_point::max();
    // With 40 bytes queued the 16th sets the time, with 5 the 5th.
    return d.queue[std::min(kFifo, d.queue.size()) - 1].second;
}

void HeldLine::Relay()
{
    while (!m_stop) {
        // Before any delivery: a line that copies settings onward does so now.
        Rate();
        Clock::time_point now = Clock::now();
        for (int side = 0; side < 2; ++side) {
            Direction& d = m_directions[side];
            if (NextDelivery(d) <= now || (d.blocked && !d.queue.empty())) Deliver(d, now);
        }
        pollfd fds[5];
        nfds_t count = 0;
        fds[count++] = {m_wake, POLLIN, 0};
        int readSlot[2] = {-1, -1};
        Clock::time_point wake = Clock::time_point::max();
        for (int side = 0; side < 2; ++side) {
            Direction& d = m_directions[side];
            // A full queue is left out, so unread input waits in the descriptor without waking the
            // loop.
            if (!d.closed && d.queue.size() < kTransmitRoom) {
                readSlot[side] = int(count);
                fds[count++] = {d.from, POLLIN, 0};
            }
            // Blocked bytes are already due, so waiting on their time would spin; writability is
            // awaited instead.
            if (d.blocked && !d.queue.empty())
                fds[count++] = {d.to, POLLOUT, 0};
            else
                wake = std::min(wake, NextDelivery(d));
        }
        // Settings may change while nothing moves: look again now and then.
        wake = std::min(wake, now + std::chrono::milliseconds(20));
        const timespec timeout = Timespec(wake - now);
        if (ppoll(fds, count, &timeout, nullptr) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            uint64_t value;
            (void)!read(m_wake, &value, sizeof value);
        }
        // The rate the bytes just written go at.
        const long writtenAt = std::max(Rate(), 1L);
        // The wait may have lasted milliseconds; the old time would make the new bytes due too
        // early.
        now = Clock::now();
        for (int side = 0; side < 2; ++side)
            if (readSlot[side] >= 0 && (fds[readSlot[side]].revents & (POLLIN | POLLHUP | POLLERR)))
                Take(m_directions[side], side, writtenAt, now);
    }
}

namespace {

speed_t Speed(long rate)
{
    switch (rate) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    }
    throw std::runtime_error("no terminal speed for rate " + std::to_string(rate));
}

}  // namespace

FixedRateLine::Pairs FixedRateLine::OpenPairs(long rate)
{
    const speed_t speed = Speed(rate);
    Pairs p;
    for (int i = 0; i < 2; ++i) {
        char name[64];
        if (openpty(&p.master[i], &p.terminal[i], name, nullptr, nullptr) != 0) {
            // Descriptors start at -1, so this closes just the pair opened before the failure.
            for (int fd : {p.master[0], p.terminal[0]})
                if (fd >= 0) close(fd);
            throw std::runtime_error("openpty failed");
        }
        p.path[i] = name;
        fcntl(p.master[i], F_SETFL, fcntl(p.master[i], F_GETFL) | O_NONBLOCK);
        termios t{};
        tcgetattr(p.terminal[i], &t);
        // Raw mode keeps the terminal from echoing or translating bytes; the speed is only
        // reported, as the queue does the pacing.
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        tcsetattr(p.terminal[i], TCSANOW, &t);
    }
    return p;
}

FixedRateLine::FixedRateLine(long rate) : FixedRateLine(rate, OpenPairs(rate)) {}

FixedRateLine::FixedRateLine(long rate, const Pairs& pairs)
    : HeldLine(pairs.master[0], pairs.master[1]), m_rate(rate), m_pairs(pairs)
{}

FixedRateLine::~FixedRateLine()
{
    // The thread calls this class's Rate and uses the masters, so it must end before either goes.
    Stop();
    for (int i = 0; i < 2; ++i) {
        close(m_pairs.master[i]);
        close(m_pairs.terminal[i]);
    }
}

}  // namespace benchline
