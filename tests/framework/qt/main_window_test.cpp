// The main window as the shell sets it and as the layers without widgets see it
// (an owner and the target of device notices).
#include "framework/qt/MainWindow.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <memory>

#include "framework/gui/WindowMessage.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

TEST(MainWindow, BothViewsFollowTheFrameAndGoNullWhenItIsDestroyed)
{
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(MainWindowObject(), nullptr);

    auto frame = std::make_unique<QWidget>();
    AfxSetMainWnd(frame.get());
    EXPECT_EQ(AfxGetMainWnd(), frame.get());
    EXPECT_EQ(MainWindowObject(), static_cast<QObject*>(frame.get()));

    // A device notice after the frame has gone finds no target.
    frame.reset();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(MainWindowObject(), nullptr);
    EXPECT_FALSE(PostMessage(MainWindowObject(), WM_DEVICE_DETECTED));

    QWidget other;
    AfxSetMainWnd(&other);
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(MainWindowObject(), nullptr);
}

}  // namespace
