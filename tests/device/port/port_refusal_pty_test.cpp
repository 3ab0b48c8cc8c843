// The reason a port is refused, on real pseudo-terminals: a user outside the
// port's group (the test's child process runs as "nobody"), a port only its
// owner may open, a chosen device that is not there, said by its name with
// nothing opened in its place, and a device that is no terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/port/PortLock.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "tools/devsim/PseudoTerminal.h"

namespace fs = std::filesystem;

namespace {

CString Settings(const std::string& path) { return CString((path + ":9600,N,8,1").c_str()); }

struct ChildOpen {
    bool ran = false;  // false: the child could not become the unprivileged user
    int result = 0;
    PortRefusal::Kind kind = PortRefusal::Kind::None;
    std::string text;
};

// Opens the port in a child process that runs as "nobody" without any
// supplementary group, and reports what the open returned and said.
ChildOpen OpenAsNobody(const std::string& path)
{
    ChildOpen out;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) return out;
    int channel[2];
    if (pipe(channel) != 0) return out;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(77);
        CSerComm port;
        port.SetRefusalsQuiet(TRUE);
        const int result = port.Open(Settings(path));
        const std::string text = static_cast<const char*>(DescribeRefusal(port.GetRefusal()));
        const int head[2] = {result, static_cast<int>(port.GetRefusal().kind)};
        (void)!write(channel[1], head, sizeof head);
        (void)!write(channel[1], text.data(), text.size());
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    int head[2] = {};
    if (read(channel[0], head, sizeof head) == static_cast<ssize_t>(sizeof head)) {
        out.ran = true;
        out.result = head[0];
        out.kind = static_cast<PortRefusal::Kind>(head[1]);
        char buffer[1024];
        ssize_t n;
        while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
            out.text.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

}  // namespace

TEST(PortRefusals, AUserWhoMayNotOpenThePortIsToldWhoMayAndWhatAGroupTakes)
{
    const group* dialout = getgrnam("dialout");
    if (geteuid() != 0 || !dialout) GTEST_SKIP() << "needs root to hand the terminal to a group and drop to nobody";
    struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        std::string advice;
    };
    const Case cases[] = {
        {"a port of the dialout group", dialout->gr_gid, 0660,
         "\r\nThe port belongs to the group \"dialout\". Add your user to it (sudo usermod -a -G dialout $USER), then "
         "log out and in again: a new group takes effect only at a new login."},
        {"a port of its owner alone", 0, 0600,
         "\r\nOnly its owner \"root\" may open it; ask the administrator to give the port to a group such as "
         "\"dialout\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::PseudoTerminal pty;
        const std::string& path = pty.TerminalPath();
        ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const ChildOpen opened = OpenAsNobody(path);
        if (!opened.ran) GTEST_SKIP() << "cannot become nobody here";
        EXPECT_EQ(opened.result, -2);
        EXPECT_EQ(opened.kind, PortRefusal::Kind::Denied);
        EXPECT_EQ(opened.text, path + " cannot be opened: permission denied." + c.advice);
        // The refused open leaves no lock of its own behind.
        EXPECT_FALSE(fs::exists(port_lock::LockFileFor(path)));
    }
}

TEST(PortRefusals, AChosenDeviceThatIsNotThereIsSaidByNameAndNothingElseIsOpened)
{
    DeviceBoxRecorder boxes;
    const std::string missing = "/dev/serial/by-id/usb-Maker_Scanner_A1B2-if00-port0";
    devsim::PseudoTerminal other;
    CSerComm port;
    port.SetPortDevice(2, missing.c_str());
    port.SetPortDevice(1, other.TerminalPath().c_str());
    port.SetPortNumber(2);
    CString settings;
    port.FormatSettings(settings, 9600, 'N', 8, 1);
    EXPECT_EQ(port.Open(settings), -2);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::Absent);
    EXPECT_EQ(DescribeRefusal(port.GetRefusal()),
              CString(("The scanner on COM2 (" + missing +
                       ") is not connected.\r\nConnect it and retry, or choose its port in File > Preferences.")
                          .c_str()));
    EXPECT_FALSE(port.ProbePort(2));
    EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::Absent);
    // Only a held port shows a box of the port's own; the other terminal was never opened.
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(fs::exists(port_lock::LockFileFor(other.TerminalPath())));

    // A device path that is not there, and a number that names no port at all.
    EXPECT_EQ(port.Open("/dev/ttyUSB97:9600,N,8,1"), -2);
    EXPECT_EQ(DescribeRefusal(port.GetRefusal()),
              "The scanner on /dev/ttyUSB97 is not connected.\r\nConnect it and retry, or choose its port in File > "
              "Preferences.");
    EXPECT_EQ(port.Open("\\\\.\\COM250:9600,N,8,1"), -2);
    EXPECT_EQ(DescribeRefusal(port.GetRefusal()),
              "There is no serial port COM250 on this computer.\r\nConnect the scanner and retry, or choose its port "
              "in File > Preferences.");
    // An open that reaches its device forgets the refusal.
    EXPECT_EQ(port.Open(Settings(other.TerminalPath())), 0);
    EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::None);
    EXPECT_TRUE(DescribeRefusal(port.GetRefusal()).IsEmpty());
}

// What opens but is no terminal is not a serial port, and is let go at once; a
// FIFO is not even opened.
TEST(PortRefusals, ADeviceThatIsNoTerminalIsNotASerialPort)
{
    const fs::path fifo = fs::temp_directory_path() / ("orv-fifo-port-" + std::to_string(getpid()));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo.string()}) {
        SCOPED_TRACE(path);
        DeviceBoxRecorder boxes;
        CSerComm port;
        EXPECT_EQ(port.Open(Settings(path)), -2);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::NotSerial);
        EXPECT_EQ(DescribeRefusal(port.GetRefusal()), CString((path + " is not a serial port.").c_str()));
        port.SetPortDevice(3, path.c_str());
        EXPECT_FALSE(port.ProbePort(3));
        EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::NotSerial);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
        // Nothing of it stays open, and no lock stays behind.
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            EXPECT_NE(fs::read_symlink(fd.path(), ec), fs::path(path));
        }
        const std::string lock = port_lock::LockFileFor(path);
        EXPECT_TRUE(lock.empty() || !fs::exists(lock)) << lock;
    }
    fs::remove(fifo);
}
