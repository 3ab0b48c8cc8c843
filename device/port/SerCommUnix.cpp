// termios, poll and eventfd for CSerComm. Every choice is made in SerComm.cpp.
#include "device/port/SerCommPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "device/port/PortLock.h"

namespace sercomm_os {
namespace {

struct Speed {
    speed_t code;
    long rate;
};

constexpr Speed kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

bool SpeedCode(long rate, speed_t* code)
{
    for (const Speed& s : kSpeeds)
        if (s.rate == rate) {
            *code = s.code;
            return true;
        }
    return false;
}

long SpeedRate(speed_t code)
{
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.rate;
    return -1;
}

bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;  // Unix98 pseudo-terminal slaves
}

bool Gone(int e) { return e == EIO || e == ENXIO || e == ENODEV || e == EBADF; }

// The lock files each open port holds, by descriptor, for ClosePort to remove.
std::mutex g_locksMutex;
std::map<int, std::vector<std::string>> g_locks;

}  // namespace

OpenResult OpenPort(const char* path, int* fd, OpenFailure* failure)
{
    OpenFailure scratch;
    OpenFailure& why = failure ? *failure : scratch;
    why = OpenFailure{};
    auto refuse = [&](OpenResult result, int error, const std::vector<std::string>& locks) {
        port_lock::ReleaseLocks(locks);
        why.error = error;
        return result;
    };
    struct stat st {};
    if (stat(path, &st) != 0) return refuse(OpenResult::NoSuchPort, errno, {});
    if (!S_ISCHR(st.st_mode)) return refuse(OpenResult::NotSerial, ENOTTY, {});
    // Another program's lock refuses before the device is opened: an open alone
    // raises the modem lines of whatever is attached.
    std::vector<std::string> locks;
    port_lock::Holder holder;
    if (!port_lock::TakeLocks(path, &locks, &holder)) {
        why.holderPid = holder.pid;
        why.holderProgram = holder.program;
        return refuse(OpenResult::Busy, EBUSY, {});
    }
    int f = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) {
        const int error = errno;
        switch (error) {
        case EBUSY: return refuse(OpenResult::Busy, error, locks);  // another program's TIOCEXCL
        case EACCES:
        case EPERM: return refuse(OpenResult::Denied, error, locks);
        // A device node without its device (an adapter unplugged, a UART slot without hardware).
        case ENOENT:
        case ENXIO:
        case ENODEV: return refuse(OpenResult::NoSuchPort, error, locks);
        default: return refuse(OpenResult::Failed, error, locks);
        }
    }
    // A device that is no terminal (/dev/zero) is let go at once.
    if (fstat(f, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(f)) {
        close(f);
        return refuse(OpenResult::NotSerial, ENOTTY, locks);
    }
    // flock holds against every other opener of ours, TIOCEXCL against other
    // programs (it does not bind a privileged one).
    if (flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(f);
        return refuse(OpenResult::Busy, error, locks);
    }
    ioctl(f, TIOCEXCL);
    {
        std::lock_guard lock(g_locksMutex);
        g_locks[f] = std::move(locks);
    }
    *fd = f;
    return OpenResult::Opened;
}

void ClosePort(int fd)
{
    // The exclusive mark outlives us while another side keeps the terminal open.
    ioctl(fd, TIOCNXCL);
    close(fd);
    std::vector<std::string> locks;
    {
        std::lock_guard lock(g_locksMutex);
        auto held = g_locks.find(fd);
        if (held == g_locks.end()) return;
        locks = std::move(held->second);
        g_locks.erase(held);
    }
    port_lock::ReleaseLocks(locks);
}

bool ReadLine(int fd, Line* line)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    line->rate = SpeedRate(cfgetospeed(&t));
    // A pseudo-terminal keeps neither CSIZE nor PARENB; the input flags that go
    // with them (ISTRIP for seven bits, INPCK for parity) tell the same.
    switch (t.c_cflag & CSIZE) {
    case CS5: line->dataBits = 5; break;
    case CS6: line->dataBits = 6; break;
    case CS7: line->dataBits = 7; break;
    default: line->dataBits = (t.c_iflag & ISTRIP) ? 7 : 8; break;
    }
    if (!(t.c_cflag & PARENB) && !(t.c_iflag & INPCK))
        line->parity = 'N';
    else if (t.c_cflag & CMSPAR)
        line->parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        line->parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    line->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    line->hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
    line->checkParity = (t.c_iflag & INPCK) != 0;
    return true;
}

bool WriteLine(int fd, const Line& line)
{
    termios t{};
    speed_t code;
    if (tcgetattr(fd, &t) != 0 || !SpeedCode(line.rate, &code)) return false;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (line.dataBits < 5 || line.dataBits > 8) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= kSizes[line.dataBits - 5] | CREAD | CLOCAL;
    switch (line.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (line.stopBits == 2) t.c_cflag |= CSTOPB;
    if (line.hardwareFlow) t.c_cflag |= CRTSCTS;
    // Errored bytes are always marked (0xFF 0x00 x, and a real 0xFF doubled), so
    // none turns into NUL; parity is checked only when asked.
    t.c_iflag &= ~(IGNPAR | INPCK | ISTRIP | IXON | IXOFF | IXANY);
    t.c_iflag |= PARMRK;
    if (line.checkParity) t.c_iflag |= INPCK;
    // Seven bits and fewer have no eighth bit to keep; stripping it costs nothing.
    if (line.dataBits < 8) t.c_iflag |= ISTRIP;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
    // tcsetattr succeeds when any part was taken; check that all was.
    Line back;
    termios raw{};
    if (!ReadLine(fd, &back) || tcgetattr(fd, &raw) != 0) return false;
    bool same = back.rate == line.rate && back.stopBits == line.stopBits && back.hardwareFlow == line.hardwareFlow;
    // A pseudo-terminal forces CS8 and drops PARENB whatever it is told: there is no
    // line to frame. Everywhere else the framing must have been taken as asked.
    if (!IsPseudoTerminal(fd)) {
        tcflag_t want = kSizes[line.dataBits - 5] | (line.parity != 'N' ? PARENB : 0);
        same = same && (raw.c_cflag & (CSIZE | PARENB)) == want;
    }
    return same;
}

void SetModemLines(int fd, bool dtr, bool rts)
{
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (on) ioctl(fd, TIOCMBIS, &on);
    if (off) ioctl(fd, TIOCMBIC, &off);
}

long PurgeInput(int fd)
{
    // Counted first: what arrives between the count and the flush goes uncounted,
    // so the count is a floor, enough to tell that something was thrown away.
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
    return tcflush(fd, TCIFLUSH) == 0 ? queued : -1;
}

bool DrainOutput(int fd, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // tcdrain has no time limit, and a stalled flow control would hold it forever.
    while (true) {
        long q = QueuedOutput(fd);
        if (q < 0) return false;
        if (q == 0) return tcdrain(fd) == 0 || errno == EINTR;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

long QueuedInput(int fd)
{
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) return -1;
    return n;
}

long QueuedOutput(int fd)
{
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0) return -1;
    return n;
}

Io ReadSome(int fd, uint8_t* buffer, size_t count)
{
    Io io;
    ssize_t n = read(fd, buffer, count);
    if (n > 0)
        io.count = static_cast<size_t>(n);
    else if (n == 0)
        io.lost = true;  // a hung-up terminal reads as end of file
    else if (Gone(errno))
        io.lost = true;
    return io;
}

Io WriteAll(int fd, const uint8_t* data, size_t count, int timeoutMs)
{
    Io io;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (io.count < count) {
        ssize_t n = write(fd, data + io.count, count - io.count);
        if (n > 0) {
            io.count += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            io.lost = Gone(errno);
            return io;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return io;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) > 0 &&
            (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            io.lost = true;
            return io;
        }
    }
    return io;
}

Wait WaitInput(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return Wait::TimedOut;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return Wait::Lost;
    return Wait::Ready;
}

int CreateWake() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void SignalWake(int wake)
{
    uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
}

void DrainWake(int wake)
{
    uint64_t n;
    (void)!read(wake, &n, sizeof n);
}

void CloseWake(int wake)
{
    if (wake >= 0) close(wake);
}

MonitorWait WaitPortOrWake(int portFd, int wake)
{
    pollfd fds[2] = {{wake, POLLIN, 0}, {portFd, POLLIN, 0}};
    MonitorWait w;
    int r;
    do {
        r = poll(fds, portFd >= 0 ? 2 : 1, -1);
    } while (r < 0 && errno == EINTR);
    w.wake = (fds[0].revents & POLLIN) != 0;
    w.port = portFd >= 0 && fds[1].revents != 0;
    return w;
}

}  // namespace sercomm_os
