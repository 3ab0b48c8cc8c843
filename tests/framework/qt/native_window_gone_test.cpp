// A main window whose X window another client destroys closes as its close box
// closes it, so the program does not run on without a window. Needs a real X
// server: skipped on the offscreen platform.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <X11/Xlib.h>

#include "framework/qt/MDIFrameWnd.h"
#include "tests/framework/qt/XvfbTestMain.h"

namespace {

class CountingFrame : public CMDIFrameWnd {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        CMDIFrameWnd::closeEvent(event);
    }
};

// What a window manager or a session does: another connection destroys it.
void DestroyFromOutside(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
}

TEST(NativeWindowGone, AFrameWhoseWindowIsDestroyedFromOutsideCloses)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server";
    CountingFrame frame;
    frame.resize(300, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CountingFrame other;  // watched too, and left alone
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    DestroyFromOutside(frame.winId());
    QDeadlineTimer deadline(30000);
    while (frame.closes == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(frame.closes, 1);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(other.closes, 0);
    EXPECT_TRUE(other.isVisible());
}

}  // namespace
