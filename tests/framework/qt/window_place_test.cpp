// Where a window with no saved place opens: over its owner, else the main
// window, else the screen, and never off the screen.
#include "framework/qt/WindowPlace.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "framework/qt/MainWindow.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

struct MainWindowSet {
    explicit MainWindowSet(QWidget* window) { AfxSetMainWnd(window); }
    ~MainWindowSet() { AfxSetMainWnd(nullptr); }
};

TEST(CenterOnOwner, AWindowOpensOverItsOwnerElseTheMainWindowElseTheScreen)
{
    QWidget main;
    main.setGeometry(QRect(40, 60, 400, 300));
    main.show();
    const MainWindowSet set(&main);

    QWidget owner;
    owner.setGeometry(QRect(300, 200, 200, 160));
    owner.show();
    QWidget owned(&owner, Qt::Window);
    owned.resize(100, 50);
    CenterOnOwner(&owned);
    owned.show();
    EXPECT_EQ(owned.frameGeometry().center(), owner.frameGeometry().center());

    QWidget loose;  // no parent: the main window is its owner
    loose.resize(120, 80);
    CenterOnOwner(&loose);
    loose.show();
    EXPECT_EQ(loose.frameGeometry().center(), main.frameGeometry().center());
    EXPECT_EQ(loose.size(), QSize(120, 80));

    // A window already shown is placed by its frame.
    loose.move(0, 0);
    CenterOnOwner(&loose);
    EXPECT_EQ(loose.frameGeometry().center(), main.frameGeometry().center());

    // Asked for the screen, a window without an owner of its own skips the main window.
    QWidget screenward;
    screenward.resize(100, 60);
    CenterOnOwner(&screenward, CenterFallback::Screen);
    EXPECT_EQ(screenward.geometry().center(), Available().center());

    // A hidden owner does not count.
    owner.hide();
    QWidget orphaned(&owner, Qt::Window);
    orphaned.resize(100, 50);
    CenterOnOwner(&orphaned);
    orphaned.show();
    EXPECT_EQ(orphaned.frameGeometry().center(), main.frameGeometry().center());

    AfxSetMainWnd(nullptr);
    QWidget alone;
    alone.resize(100, 60);
    CenterOnOwner(&alone);
    EXPECT_EQ(alone.geometry().center(), Available().center());

    // The main window itself has no owner but the screen.
    AfxSetMainWnd(&main);
    CenterOnOwner(&main);
    EXPECT_EQ(main.frameGeometry().center(), Available().center());
}

TEST(CenterOnOwner, AWindowStaysOnTheScreenAndItsTopLeftWinsWhenItIsTooLarge)
{
    const QRect screen = Available();
    QWidget main;
    main.setGeometry(QRect(screen.right() - 100, screen.bottom() - 80, 200, 160));
    main.show();
    const MainWindowSet set(&main);

    QWidget near;
    near.resize(300, 200);
    CenterOnOwner(&near);
    EXPECT_TRUE(screen.contains(QRect(near.pos(), near.size()))) << near.pos().x() << "," << near.pos().y();

    QWidget huge;
    huge.resize(screen.width() + 200, screen.height() + 100);
    CenterOnOwner(&huge);
    EXPECT_EQ(huge.pos(), screen.topLeft());
}

}  // namespace

// A saved place from a larger or less dense screen comes back inside the area.
TEST(KeptInside, APlaceIsMovedInsideAndCutOnlyWhereItDoesNotFit)
{
    const QRect area(0, 0, 800, 600);
    const struct {
        const char* name;
        QRect place, kept;
    } cases[] = {
        {"inside stays", QRect(150, 120, 420, 300), QRect(150, 120, 420, 300)},
        {"past the right and bottom", QRect(700, 500, 300, 200), QRect(500, 400, 300, 200)},
        {"above and left", QRect(-50, -30, 200, 100), QRect(0, 0, 200, 100)},
        {"larger than the area", QRect(100, 100, 1600, 1200), QRect(0, 0, 800, 600)},
        {"wider, less than half inside", QRect(400, 50, 1000, 100), QRect(0, 50, 800, 100)},
        {"a little over an edge stays", QRect(600, 100, 300, 200), QRect(600, 100, 300, 200)},
        {"half inside stays", QRect(300, 50, 1000, 100), QRect(300, 50, 1000, 100)},
        {"far off", QRect(3000, 2000, 400, 300), QRect(400, 300, 400, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptInside(c.place, area), c.kept);
        // An area that does not start at the origin (a second screen, say).
        EXPECT_EQ(KeptInside(c.place.translated(1920, 40), area.translated(1920, 40)), c.kept.translated(1920, 40));
    }
    EXPECT_EQ(KeptInside(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10));
}

// A window placed before its first show has no frame yet: the frame that will
// come (a title bar above, borders round) counts, or the window lands its
// title bar's height past the bottom.
TEST(KeepOnScreen, TheWholeFrameOfAWindowNotShownYetFits)
{
    const QRect area(0, 0, 800, 600);
    const QMargins frame(4, 24, 4, 4);
    const QSize size(200, 100);  // the frame is 208 x 128
    const struct {
        const char* name;
        QPoint place, kept;
    } cases[] = {
        {"past the bottom right", QPoint(750, 580), QPoint(592, 472)},
        {"above and left", QPoint(-300, -50), QPoint(0, 0)},
        {"inside stays", QPoint(100, 100), QPoint(100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint kept = KeptFrameInside(c.place, size, frame, area);
        EXPECT_EQ(kept, c.kept);
        EXPECT_TRUE(area.contains(QRect(kept, size.grownBy(frame))));
    }
    // Taller than the area: the title bar shows.
    EXPECT_EQ(KeptFrameInside(QPoint(10, 300), QSize(200, 900), frame, area), QPoint(10, 0));
}

TEST(KeepOnScreen, AWindowAtASavedPlaceOffTheScreenComesBackOnIt)
{
    const QRect screen = Available();
    QWidget window;
    window.setGeometry(QRect(screen.right() + 500, screen.bottom() + 400, 200, 100));
    KeepOnScreen(&window);
    EXPECT_TRUE(screen.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
    EXPECT_EQ(window.size(), QSize(200, 100));

    // Larger than the screen: its top-left part shows, its size stays.
    window.setGeometry(QRect(screen.left() + 10, screen.top() + 10, screen.width() * 3, 100));
    window.show();
    KeepOnScreen(&window);
    EXPECT_EQ(window.frameGeometry().left(), screen.left());
    EXPECT_TRUE(screen.contains(window.frameGeometry().topLeft()));
    EXPECT_EQ(window.width(), screen.width() * 3);

    // A place on the screen is left alone.
    window.setGeometry(QRect(screen.left() + 20, screen.top() + 40, 100, 80));
    const QRect before = window.geometry();
    KeepOnScreen(&window);
    EXPECT_EQ(window.geometry(), before);
}
