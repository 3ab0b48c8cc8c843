// The main window drawn by a real X server (Xvfb) and kept as pictures for a
// person to look at, in build/artifacts: the whole window (main-window.png),
// its toolbar (toolbar.png) and the window with its Device menu open
// (menu-open.png). The window is not compared with a stored picture; the
// toolbar and menu pictures are searched for the toolbar's button pictures.
// Without Xvfb or a display the tests are skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>

#include "C_MFX/ToolbarImages.h"
#include "app/MainFrame.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/Screenshots.h"
#include "tests/framework/qt/XvfbTestMain.h"

namespace {

// Whether the picture shows somewhere in the shot: its drawn pixels exactly,
// whatever lies under its transparent ones.
bool Shows(const QImage& shot, const QImage& picture)
{
    const QImage s = shot.convertToFormat(QImage::Format_RGB32);
    for (int top = 0; top + picture.height() <= s.height(); ++top)
        for (int left = 0; left + picture.width() <= s.width(); ++left) {
            bool same = true;
            for (int y = 0; y < picture.height() && same; ++y)
                for (int x = 0; x < picture.width() && same; ++x) {
                    const QRgb p = picture.pixel(x, y);
                    same = qAlpha(p) == 0 || (s.pixel(left + x, top + y) & 0xFFFFFF) == (p & 0xFFFFFF);
                }
            if (same) return true;
        }
    return false;
}

}  // namespace

TEST(MainFrameScreenshot, TheToolbarAndAnOpenMenuUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 600);
    frame.move(0, 0);
    frame.show();
    Settle();
    const QImage strip = LoadSysColorBitmap(orv::res::IDR_MAINFRAME, frame.palette());
    auto picture = [&](int k) { return strip.copy(k * 16, 0, 16, 16); };

    // The toolbar: the open folder (enabled) and the camera (disabled, embossed).
    CMfxToolBar* bar = frame.ToolBar();
    const QImage toolbar =
        frame.screen()->grabWindow(frame.winId(), bar->x(), bar->y(), bar->width(), bar->height()).toImage();
    ASSERT_TRUE(toolbar.save(ArtifactPath("toolbar.png")));
    EXPECT_TRUE(Shows(toolbar, picture(0)));
    EXPECT_TRUE(Shows(toolbar, EmbossedImage(picture(11), frame.palette())));

    // The Device menu, opened from the menu bar.
    QMenu* device = frame.FindPopup(orv::res::IDR_MAINFRAME, "Device");
    ASSERT_NE(device, nullptr);
    frame.menuBar()->setActiveAction(device->menuAction());
    Settle(500);
    ASSERT_TRUE(device->isVisible());
    const QRect area = frame.frameGeometry().united(device->geometry());
    const QImage menu = frame.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    ASSERT_TRUE(menu.save(ArtifactPath("menu-open.png")));
    EXPECT_TRUE(Shows(menu, EmbossedImage(picture(11), frame.palette())));  // SnapShot
    EXPECT_TRUE(Shows(menu, picture(15)));  // Load Firmware, enabled whatever the device
    device->hide();
}

TEST(MainFrameScreenshot, TheMainWindowUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 600);
    frame.show();
    Settle();
    const QImage picture = frame.screen()->grabWindow(frame.winId()).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), frame.width());

    const QString path = ArtifactPath("main-window.png");
    ASSERT_TRUE(picture.save(path));
    // Read back: a real picture of the window, not an empty one.
    QImage saved(path);
    ASSERT_EQ(saved.size(), picture.size());
    bool varied = false;
    for (int y = 0; y < saved.height() && !varied; y += 7)
        for (int x = 0; x < saved.width() && !varied; x += 7)
            varied = saved.pixel(x, y) != saved.pixel(0, 0);
    EXPECT_TRUE(varied);
}
