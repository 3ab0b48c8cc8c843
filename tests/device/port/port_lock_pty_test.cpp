// Other programs' UUCP port locks, kept and honoured by CSerComm on a real
// pseudo-terminal: a real minicom holding the port, locks written as minicom
// writes them (live, stale, binary, under the link's name), and ours as minicom
// reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "device/port/PortList.h"
#include "device/port/PortLock.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "tests/support/FifoWriterOnTimeOut.h"
#include "tools/devsim/PseudoTerminal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

CString Settings(const std::string& path) { return CString((path + ":9600,N,8,1").c_str()); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LockText(long pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// Waits for a condition that another process brings about; the bound only
// keeps a broken run from hanging.
template <typename F>
bool WaitFor(F condition)
{
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

std::string ProgramOf(pid_t pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

// A child process that lives until it is killed: a lock's live holder, a
// "sleep" once it is made.
class LiveProcess {
public:
    LiveProcess()
    {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Until it has become sleep, it bears this program's name.
        WaitFor([&] { return ProgramOf(m_pid) == "sleep"; });
    }
    ~LiveProcess() { Kill(); }
    pid_t Pid() const { return m_pid; }
    // Killed and reaped: its id now names no process.
    void Kill()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// minicom on the port, on a terminal of its own; what it writes is collected.
class Minicom {
public:
    explicit Minicom(const std::string& device, const std::string& home)
    {
        m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            setenv("TERM", "xterm", 1);
            setenv("HOME", home.c_str(), 1);
            execlp("minicom", "minicom", "-D", device.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Minicom()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0) close(m_master);
    }
    pid_t Pid() const { return m_pid; }
    // Whether it has ended, collecting its output on the way.
    bool Ended()
    {
        Drain();
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = -1;
        return m_pid < 0;
    }
    void KillHard()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    const std::string& Output()
    {
        Drain();
        return m_output;
    }

private:
    void Drain()
    {
        char buffer[512];
        pollfd p{m_master, POLLIN, 0};
        while (m_master >= 0 && poll(&p, 1, 0) > 0) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            m_output.append(buffer, static_cast<size_t>(n));
        }
    }
    pid_t m_pid = -1;
    int m_master = -1;
    std::string m_output;
};

bool HaveMinicom() { return std::system("command -v minicom >/dev/null 2>&1") == 0; }

class PortLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = (fs::temp_directory_path() / ("orv-lock-" + std::to_string(getpid()))).string();
        pty = std::make_unique<devsim::PseudoTerminal>(link);
        deviceLock = port_lock::LockFileFor(pty->TerminalPath());
        linkNameLock = port_lock::LockFolder() + "/LCK.." + fs::path(link).filename().string();
    }
    void TearDown() override
    {
        pty.reset();
        EXPECT_FALSE(fs::exists(deviceLock)) << deviceLock;
        EXPECT_FALSE(fs::exists(linkNameLock)) << linkNameLock;
        fs::remove(deviceLock);
        fs::remove(linkNameLock);
    }

    std::unique_ptr<devsim::PseudoTerminal> pty;
    std::string link;
    std::string deviceLock;
    std::string linkNameLock;  // where a program that locks by file name would lock the link
};

// minicom keeps its locks in /run/lock whatever our tests' folder is: its
// tests take and read them there. The pseudo-terminal's name is its own while it
// is open, and the link's is named for this process, so no test program meets
// another's lock.
class PortLocksWithMinicom : public PortLocks {
protected:
    void SetUp() override
    {
        if (!HaveMinicom()) GTEST_SKIP() << "minicom is not installed";
        port_lock::SetLockFolder("/run/lock");
        PortLocks::SetUp();
    }
    void TearDown() override
    {
        if (pty) PortLocks::TearDown();
        port_lock::SetLockFolder("");
    }
};

}  // namespace

TEST_F(PortLocks, LockFilesAreNamedAsMinicomNamesThem)
{
    // Each test program keeps its locks in a folder of its own.
    ASSERT_NE(std::getenv("ORV_LOCK_FOLDER"), nullptr);
    const std::string folder = port_lock::LockFolder();
    EXPECT_EQ(folder, std::getenv("ORV_LOCK_FOLDER"));
    EXPECT_EQ(port_lock::LockFileFor("/dev/ttyUSB0"), folder + "/LCK..ttyUSB0");
    EXPECT_EQ(port_lock::LockFileFor("/dev/pts/7"), folder + "/LCK..pts_7");
    EXPECT_EQ(port_lock::LockFileFor("/dev/serial/by-id/usb-Maker_Scanner_1-if00"),
              folder + "/LCK..serial_by-id_usb-Maker_Scanner_1-if00");
    // A name outside /dev has none of its own: its file name may be another port's.
    EXPECT_EQ(port_lock::LockFileFor("/tmp/orv-scanner"), "");
}

TEST_F(PortLocksWithMinicom, AMinicomSessionKeepsThePortAndMinicomKeepsOutWhileWeHoldIt)
{
    ASSERT_EQ(deviceLock, "/run/lock/LCK.." + pty->TerminalPath().substr(5).replace(3, 1, "_"));
    const std::string home = (fs::temp_directory_path() / ("orv-minicom-" + std::to_string(getpid()))).string();
    fs::create_directories(home);
    {
        Minicom minicom(pty->TerminalPath(), home);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(deviceLock) == LockText(minicom.Pid()); })) << minicom.Output();

        // Refused by minicom's name and process id, through the link as well as the device.
        for (const std::string& path : {link, pty->TerminalPath()}) {
            DeviceBoxRecorder boxes;
            CSerComm port;
            EXPECT_EQ(port.Open(Settings(path)), -3);
            EXPECT_FALSE(port.IsOpen());
            EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::Held);
            EXPECT_EQ(port.GetRefusal().holderPid, minicom.Pid());
            const std::string text = path + " is in use by minicom (process " + std::to_string(minicom.Pid()) +
                                     ").\r\nClose that program, then retry.";
            EXPECT_EQ(boxes.Texts(), std::vector<CString>{CString(text.c_str())});
            // A probe says nothing; its refusal is kept for the caller.
            port.SetPortDevice(4, path.c_str());
            EXPECT_FALSE(port.ProbePort(4));
            EXPECT_EQ(boxes.Texts().size(), 1u);
            EXPECT_EQ(port.GetRefusal().holderPid, minicom.Pid());
        }
        EXPECT_EQ(ReadFile(deviceLock), LockText(minicom.Pid()));  // its lock is left alone

        // Killed, minicom leaves its lock behind; its process is gone, so the lock is stale.
        minicom.KillHard();
    }
    ASSERT_TRUE(fs::exists(deviceLock));
    {
        CSerComm port;
        ASSERT_EQ(port.Open(Settings(link)), 0);
        EXPECT_EQ(ReadFile(deviceLock), LockText(getpid()));

        // minicom now finds the port locked and leaves it.
        Minicom second(pty->TerminalPath(), home);
        ASSERT_TRUE(WaitFor([&] { return second.Ended(); }));
        EXPECT_NE(second.Output().find("is locked"), std::string::npos) << second.Output();
        EXPECT_EQ(ReadFile(deviceLock), LockText(getpid()));
        port.Close();
        EXPECT_FALSE(fs::exists(deviceLock));

        // The lock goes with the port object too.
        ASSERT_EQ(port.Open(Settings(pty->TerminalPath())), 0);
        EXPECT_TRUE(fs::exists(deviceLock));
    }
    fs::remove_all(home);
}

// A name under the folder that stands for /dev is locked by its name there,
// as minicom locks a name under /dev, and by its device.
TEST_F(PortLocksWithMinicom, ANameUnderAPrivateDevIsLockedAsMinicomLocksIt)
{
    const fs::path dev = fs::temp_directory_path() / ("orv-dev-" + std::to_string(getpid()));
    fs::create_directories(dev);
    const std::string name = "ttyORV" + std::to_string(getpid());
    const std::string port = (dev / name).string();
    fs::create_symlink(pty->TerminalPath(), port);
    SetPortFolder(dev.string());
    const std::string nameLock = "/run/lock/LCK.." + name;
    EXPECT_EQ(port_lock::LockFileFor(port), nameLock);
    const std::string home = (fs::temp_directory_path() / ("orv-minicom-" + std::to_string(getpid()))).string();
    fs::create_directories(home);
    {
        Minicom minicom(port, home);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(nameLock) == LockText(minicom.Pid()); })) << minicom.Output();
        DeviceBoxRecorder boxes;
        CSerComm refused;
        EXPECT_EQ(refused.Open(Settings(port)), -3);
        EXPECT_EQ(refused.GetRefusal().holderPid, minicom.Pid());
        EXPECT_FALSE(fs::exists(deviceLock));
        minicom.KillHard();
    }
    {
        CSerComm held;
        ASSERT_EQ(held.Open(Settings(port)), 0);
        EXPECT_EQ(ReadFile(nameLock), LockText(getpid()));
        EXPECT_EQ(ReadFile(deviceLock), LockText(getpid()));
        Minicom second(port, home);
        ASSERT_TRUE(WaitFor([&] { return second.Ended(); }));
        EXPECT_NE(second.Output().find("is locked"), std::string::npos) << second.Output();
        held.Close();
        EXPECT_FALSE(fs::exists(nameLock));
    }
    SetPortFolder("");
    fs::remove_all(dev);
    fs::remove_all(home);
}

TEST_F(PortLocks, LocksWrittenAsMinicomWritesThemAreHonouredOrTakenOver)
{
    LiveProcess holder;
    LiveProcess gone;
    const pid_t goneId = gone.Pid();
    gone.Kill();
    const int binary = holder.Pid();
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    enum class Lock { Text, Fifo, Backdated };
    struct Case {
        const char* what;
        bool onLinkName;  // written under the link's file name, as minicom names a path outside /dev
        std::string contents;
        Lock lock;
        bool refused;
    };
    const Case cases[] = {
        {"a live holder of the device", false, LockText(holder.Pid()), Lock::Text, true},
        {"a live holder in the binary form", false, std::string(reinterpret_cast<const char*>(&binary), sizeof binary),
         Lock::Text, true},
        // Another folder's link of the same file name is another port.
        {"a live holder of the link's file name", true, LockText(holder.Pid()), Lock::Text, false},
        {"a holder that is gone", false, LockText(goneId), Lock::Text, false},
        {"a lock that names no process", false, "junk\n", Lock::Text, false},
        {"a live process given a gone holder's id", false, LockText(holder.Pid()), Lock::Backdated, false},
        // Numbers that are no process id, whatever they would be as a pid_t (-1, 0, 1).
        {"2^32 - 1", false, "4294967295\n", Lock::Text, false},
        {"2^32", false, "4294967296\n", Lock::Text, false},
        {"2^32 + 1", false, "4294967297\n", Lock::Text, false},
        {"twenty nines", false, "99999999999999999999\n", Lock::Text, false},
        {"one past pid_max", false, LockText(pidMax + 1), Lock::Text, false},
        {"a negative number", false, LockText(-1), Lock::Text, false},
        // Anyone may make one in /run/lock; reading it must not wait for a writer.
        {"a FIFO", false, "", Lock::Fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& file = c.onLinkName ? linkNameLock : deviceLock;
        if (c.lock == Lock::Fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        else
            std::ofstream(file, std::ios::binary) << c.contents;
        if (c.lock == Lock::Backdated)
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));

        DeviceBoxRecorder boxes;
        CSerComm port;
        FifoWriterOnTimeOut writer(file);
        const int opened = port.Open(Settings(link));
        EXPECT_FALSE(writer.Stop()) << "the lock's reading waited for a writer";
        if (c.refused) {
            EXPECT_EQ(opened, -3);
            EXPECT_EQ(port.GetRefusal().holderPid, holder.Pid());
            EXPECT_EQ(port.GetRefusal().holderProgram, "sleep");
            ASSERT_EQ(boxes.Texts().size(), 1u);
            EXPECT_NE(boxes.Texts()[0].Find("in use by sleep (process "), -1) << boxes.Texts()[0];
            EXPECT_EQ(ReadFile(file), c.contents);
        } else {
            EXPECT_EQ(opened, 0);
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(ReadFile(deviceLock), LockText(getpid()));
            if (c.onLinkName) {
                EXPECT_EQ(ReadFile(linkNameLock), c.contents);  // not ours to touch
            }
            port.Close();
            EXPECT_FALSE(fs::exists(deviceLock));
        }
        fs::remove(file);
    }
}

// Two checkouts' simulators, each linked as orv-scanner in a folder of its
// own: two ports, open at once.
TEST_F(PortLocks, LinksOfOneFileNameInTwoFoldersAreTwoPorts)
{
    const fs::path folders = fs::temp_directory_path() / ("orv-checkouts-" + std::to_string(getpid()));
    fs::create_directories(folders / "one");
    fs::create_directories(folders / "two");
    {
        devsim::PseudoTerminal one((folders / "one" / "orv-scanner").string());
        devsim::PseudoTerminal two((folders / "two" / "orv-scanner").string());
        DeviceBoxRecorder boxes;
        CSerComm first, second;
        ASSERT_EQ(first.Open(Settings(one.LinkPath())), 0);
        EXPECT_EQ(second.Open(Settings(two.LinkPath())), 0);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
        // Each is held by its device's lock, and the same device stays refused.
        EXPECT_EQ(ReadFile(port_lock::LockFileFor(one.TerminalPath())), LockText(getpid()));
        EXPECT_EQ(ReadFile(port_lock::LockFileFor(two.TerminalPath())), LockText(getpid()));
        CSerComm third;
        EXPECT_EQ(third.Open(Settings(one.TerminalPath())), -3);
        EXPECT_FALSE(fs::exists(port_lock::LockFolder() + "/LCK..orv-scanner"));
    }
    fs::remove_all(folders);
}

TEST_F(PortLocks, AnotherPortObjectOfOursIsRefusedByTheLock)
{
    CSerComm first;
    ASSERT_EQ(first.Open(Settings(link)), 0);
    DeviceBoxRecorder boxes;
    CSerComm second;
    EXPECT_EQ(second.Open(Settings(pty->TerminalPath())), -3);
    EXPECT_EQ(second.GetRefusal().holderPid, getpid());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].Find(CString(("(process " + std::to_string(getpid()) + ")").c_str())), -1);
    // The refused open took nothing away from the first.
    EXPECT_EQ(ReadFile(deviceLock), LockText(getpid()));
    first.Close();
    EXPECT_EQ(second.Open(Settings(pty->TerminalPath())), 0);
}
