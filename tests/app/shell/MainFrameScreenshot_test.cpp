// The main window drawn by a real X server (Xvfb) and kept as a picture for a
// person to look at: build/artifacts/main-window.png. Not compared with
// anything; the test only checks that a picture of the window was taken.
// Without Xvfb or a display the test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/MainFrame.h"

namespace {

pid_t g_server = -1;
bool g_display = false;

// Starts Xvfb on a display it chooses itself (-displayfd) and points DISPLAY at it.
bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_server = fork();
    if (g_server < 0) return false;
    if (g_server == 0) {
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
    while (poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void StopServer() {
    if (g_server <= 0) return;
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
}

}  // namespace

TEST(MainFrameScreenshot, TheMainWindowUnderXvfb) {
    if (!g_display) GTEST_SKIP() << "no X server could be started";
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 600);
    frame.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const QImage picture = frame.screen()->grabWindow(frame.winId()).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), frame.width());

    const QString folder = QStringLiteral(ORV_BINARY_DIR "/../artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/main-window.png";
    ASSERT_TRUE(picture.save(path));
    // Read back: a real picture of the window, not an empty one.
    QImage saved(path);
    ASSERT_EQ(saved.size(), picture.size());
    bool varied = false;
    for (int y = 0; y < saved.height() && !varied; y += 7)
        for (int x = 0; x < saved.width() && !varied; x += 7) varied = saved.pixel(x, y) != saved.pixel(0, 0);
    EXPECT_TRUE(varied);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists the tests.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    g_display = StartServer();
    if (g_display) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        StopServer();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    StopServer();
    return result;
}
