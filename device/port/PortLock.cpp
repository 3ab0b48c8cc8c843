#include "device/port/PortLock.h"

#include "device/port/PortList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace port_lock {
namespace {

std::mutex g_folderMutex;
std::string g_folder;  // empty: the environment's, else /run/lock

enum class Found { Pid, Vanished, Unreadable };

// The id a lock holds: ten ASCII characters, or the four bytes of a binary int
// as older programs wrote it; 0 for a lock that holds neither.
Found ReadLockPid(const std::string& file, long* pid)
{
    *pid = 0;
    // Anyone may make files in the lock folder: a FIFO there must not hold the
    // open, and what is no regular file is no lock (it names no process).
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? Found::Vanished : Found::Unreadable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Found::Pid;
    }
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n < 0) return Found::Unreadable;
    const bool ascii = std::all_of(text, text + n, [](char c) {
        return c == ' ' || c == '\n' || (c >= '0' && c <= '9') || std::isalpha(static_cast<unsigned char>(c));
    });
    if (n == static_cast<ssize_t>(sizeof(int)) && !ascii) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        *pid = binary;
    } else {
        *pid = std::strtol(text, nullptr, 10);
    }
    return Found::Pid;
}

// When the process began, in seconds since the epoch; 0 when it cannot be told.
double ProcessStart(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The name in parentheses may hold blanks: the fields count from its end.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream boot("/proc/stat");
    long long bootTime = 0;
    for (std::string key; boot >> key;) {
        if (key == "btime") {
            boot >> bootTime;
            break;
        }
        std::getline(boot, key);
    }
    const long hz = sysconf(_SC_CLK_TCK);
    if (ticks == 0 || bootTime == 0 || hz <= 0) return 0;
    return static_cast<double>(bootTime) + static_cast<double>(ticks) / static_cast<double>(hz);
}

// The largest process id the system gives.
long PidMax()
{
    long most = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> most;
    return most > 0 ? most : std::numeric_limits<pid_t>::max();
}

// Whether the process the lock names still holds it: it lives and was there
// when the lock was written, not a later one that was given the same id. A
// number that is no process id names none (cast to pid_t, 2^32 would be 0,
// every process of our group).
bool Alive(long pid, const std::string& file)
{
    if (pid <= 0 || pid > PidMax()) return false;
    if (pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    struct stat st {};
    const double started = ProcessStart(pid);
    if (started == 0 || lstat(file.c_str(), &st) != 0) return true;
    const double written = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    // The boot time is told in whole seconds and may move with the clock: a
    // margin keeps a lock written at once by its new process its own.
    return started <= written + 2.0;
}

std::string ProcessName(long pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Writes the lock whole under a temporary name and links it in place, so that
// no reader ever finds it half-written. False with errno EEXIST when a lock is
// there; any other errno means the folder cannot take one.
bool CreateLock(const std::string& folder, const std::string& file)
{
    std::string temporary = folder + "/LTMP.XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = write(fd, text, static_cast<size_t>(length)) == length && fchmod(fd, 0644) == 0;
    close(fd);
    const bool linked = written && link(temporary.c_str(), file.c_str()) == 0;
    const int error = written ? errno : EIO;
    unlink(temporary.c_str());
    errno = linked ? 0 : error;
    return linked;
}

enum class Outcome { Taken, NotTaken, Held };

Outcome TakeOne(const std::string& folder, const std::string& file, Holder* holder)
{
    // A lock that vanishes or goes stale between the steps is tried again, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (CreateLock(folder, file)) return Outcome::Taken;
        if (errno != EEXIST) return Outcome::NotTaken;
        long pid = 0;
        const Found found = ReadLockPid(file, &pid);
        if (found == Found::Vanished) continue;
        if (found == Found::Unreadable || Alive(pid, file)) {
            holder->pid = found == Found::Pid ? pid : 0;
            holder->program = holder->pid > 0 ? ProcessName(holder->pid) : std::string();
            return Outcome::Held;
        }
        // Stale: its process is gone or came after it. Another user's stale lock in the sticky
        // folder is not ours to remove, and then there is no lock to take.
        if (unlink(file.c_str()) != 0 && errno != ENOENT) return Outcome::NotTaken;
    }
    return Outcome::NotTaken;
}

}  // namespace

std::string LockFileFor(const std::string& path)
{
    // The folder of the port list stands for /dev where a test gives one.
    for (const std::string& root : {std::string("/dev"), PortDeviceFolder()}) {
        const std::string folder = root + "/";
        if (!path.starts_with(folder) || path.size() == folder.size()) continue;
        std::string name = path.substr(folder.size());
        std::replace(name.begin(), name.end(), '/', '_');
        return LockFolder() + "/LCK.." + name;
    }
    return std::string();
}

bool TakeLocks(const std::string& path, std::vector<std::string>* taken, Holder* holder)
{
    taken->clear();
    std::vector<std::string> files;
    if (const std::string named = LockFileFor(path); !named.empty()) files.push_back(named);
    std::error_code ec;
    const fs::path device = fs::canonical(path, ec);
    const std::string deviceFile = ec ? std::string() : LockFileFor(device.string());
    if (!deviceFile.empty() && (files.empty() || deviceFile != files.front())) files.push_back(deviceFile);
    const std::string folder = LockFolder();
    for (const std::string& file : files) {
        switch (TakeOne(folder, file, holder)) {
        case Outcome::Taken: taken->push_back(file); break;
        case Outcome::NotTaken: break;
        case Outcome::Held:
            ReleaseLocks(*taken);
            taken->clear();
            return false;
        }
    }
    return true;
}

void ReleaseLocks(const std::vector<std::string>& taken)
{
    for (const std::string& file : taken) {
        long pid = 0;
        if (ReadLockPid(file, &pid) == Found::Pid && pid == getpid()) unlink(file.c_str());
    }
}

void SetLockFolder(const std::string& folder)
{
    std::lock_guard lock(g_folderMutex);
    g_folder = folder;
}

std::string LockFolder()
{
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folder.empty()) return g_folder;
    }
    const char* folder = std::getenv("ORV_LOCK_FOLDER");
    return folder && *folder ? std::string(folder) : std::string("/run/lock");
}

}  // namespace port_lock
