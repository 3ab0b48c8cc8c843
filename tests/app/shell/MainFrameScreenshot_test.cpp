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

#include "app/MainFrame.h"
#include "tests/framework/qt/XvfbTestMain.h"

TEST(MainFrameScreenshot, TheMainWindowUnderXvfb) {
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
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
