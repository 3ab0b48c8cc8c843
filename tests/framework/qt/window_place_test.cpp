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
