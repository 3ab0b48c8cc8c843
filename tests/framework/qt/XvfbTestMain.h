#pragma once
// The main function of a test executable whose windows a real X server draws:
// it starts Xvfb on a display it chooses itself and runs the tests on Qt's xcb
// platform, or on the offscreen platform when no server starts (the tests then
// see XvfbDisplay() false and skip). Include it in exactly one source file of
// the executable.
#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/framework/qt/ModalWatchdog.h"

namespace xvfb_test {

inline pid_t g_server = -1;
inline bool g_display = false;

// Starts Xvfb on a display it chooses itself (-displayfd) and points DISPLAY at it.
inline bool StartServer()
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_server = fork();
    if (g_server < 0) return false;
    if (g_server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server along
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

inline void StopServer()
{
    if (g_server <= 0) return;
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
}

}  // namespace xvfb_test

// Whether the tests run on a real X server.
inline bool XvfbDisplay() { return xvfb_test::g_display; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists the tests.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    xvfb_test::g_display = xvfb_test::StartServer();
    if (xvfb_test::g_display) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        xvfb_test::StopServer();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result;
    {
        QApplication app(argc, argv);
        modal_watchdog::Install();
        result = RUN_ALL_TESTS();
    }
    xvfb_test::StopServer();
    return result;
}
