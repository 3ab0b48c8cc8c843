// The menu manager on a frame: which command gets which picture, the shortcut
// texts from the frame's accelerators, and popups converted as they open and
// given back as the menu closes.
#include "C_MFX/CoolMenuManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "C_MFX/ToolbarImages.h"
#include "framework/qt/MDIFrameWnd.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

constexpr UINT kA = 101, kB = 102, kC = 103;

// A strip of n pictures, picture i filled with grey level 10 * (i + 1).
QImage Strip(int n, int size = 16)
{
    QImage strip(n * size, size, QImage::Format_ARGB32);
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                strip.setPixel(i * size + x, y, qRgb(10 * (i + 1), 0, 0));
    return strip;
}

int Level(const QIcon& icon) { return qRed(icon.pixmap(QSize(16, 16)).toImage().pixel(8, 8)); }

void AddShortcut(QWidget* frame, UINT command, QKeySequence keys)
{
    auto* shortcut = new QShortcut(keys, frame);
    shortcut->setObjectName(QString::number(command));
}

}  // namespace

TEST(CoolMenuManager, EachCommandTakesThePictureOfItsFirstButton)
{
    CCoolMenuManager menus;
    const UINT first[] = {kA, 0, kB, kA};
    ASSERT_TRUE(menus.LoadToolbar(7, first, QSize(16, 16), Strip(4)));
    EXPECT_EQ(menus.ImageIndex(kA), 0);
    EXPECT_EQ(menus.ImageIndex(kB), 1);
    EXPECT_EQ(menus.ImageIndex(kC), -1);
    EXPECT_EQ(menus.ImageCount(), 4);
    EXPECT_EQ(menus.BoxSize(), QSize(20, 20));
    EXPECT_EQ(Level(menus.Image(1)), 20);

    // A second toolbar's pictures follow the first's; its index counts every
    // button, and a command keeps the picture it has.
    const UINT second[] = {kB, kC};
    ASSERT_TRUE(menus.LoadToolbar(8, second, QSize(16, 16), Strip(2)));
    EXPECT_EQ(menus.ImageIndex(kB), 1);
    EXPECT_EQ(menus.ImageIndex(kC), 5);
    EXPECT_EQ(Level(menus.Image(5)), 20);

    // Pictures of another size: nothing is added.
    const UINT third[] = {kC + 1};
    EXPECT_FALSE(menus.LoadToolbar(9, third, QSize(24, 24), Strip(1, 24)));
    EXPECT_EQ(menus.ImageIndex(kC + 1), -1);
    EXPECT_EQ(menus.ImageCount(), 6);
    EXPECT_FALSE(menus.LoadToolbar(99));  // no such resources

    menus.Reset();
    EXPECT_EQ(menus.ImageCount(), 0);
    EXPECT_EQ(menus.ImageIndex(kA), -1);
    EXPECT_TRUE(menus.ImageSize().isEmpty());
}

TEST(CoolMenuManager, ShortcutTextsListTheLastAcceleratorFirst)
{
    CCoolMenuManager menus;
    menus.ReadAccelerators({{Qt::ControlModifier, Qt::Key_O, kA},
                            {Qt::NoModifier, Qt::Key_F9, kB},
                            {Qt::AltModifier | Qt::ShiftModifier, Qt::Key_O, kA},
                            {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_B, kC}});
    const struct {
        const char* text;
        UINT id;
        bool added;
        const char* expect;
    } cases[] = {
        {"&Open...", kA, true, "&Open...\tAlt+Shift+O, Ctrl+O"},
        {"&Open...\tAlt+Shift+O, Ctrl+O", kA, true, "&Open...\tAlt+Shift+O, Ctrl+O"},  // not repeated
        {"&SnapShot\tF9", kB, true, "&SnapShot\tF9"},
        {"Boot", kC, true, "Boot\tAlt+Ctrl+Shift+B"},
        {"No keys\tCtrl+Q", kC + 1, false, "No keys"},
        {"\tleading tab", kC + 1, false, "\tleading tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(bool(menus.AddShortcutText(text, c.id)), c.added);
        EXPECT_EQ(text, QString::fromLatin1(c.expect));
    }
}

TEST(CoolMenuManager, PopupsGetPicturesAndShortcutsAsTheyOpenAndGiveThePicturesBackAsTheMenuCloses)
{
    CMDIFrameWnd frame;
    QAction* open = frame.CommandAction(kA);
    open->setText("&Open...");
    QAction* plain = frame.CommandAction(kC);
    plain->setText("&Plain");
    auto* file = new QMenu("&File", &frame);
    auto* sub = file->addMenu("&More");
    file->addAction(open);
    file->addSeparator();
    sub->addAction(plain);
    frame.WatchPopup(file);
    frame.WatchPopup(sub);
    frame.menuBar()->addMenu(file);
    AddShortcut(&frame, kA, QKeySequence(Qt::CTRL | Qt::Key_O));

    CCoolMenuManager menus;
    menus.Install(&frame);
    const UINT toolbar[] = {kA, kB};
    ASSERT_TRUE(menus.LoadToolbar(7, toolbar, QSize(16, 16), Strip(2)));
    frame.show();

    file->popup(QPoint(10, 10));
    ASSERT_TRUE(file->isVisible());
    EXPECT_EQ(open->text(), "&Open...\tCtrl+O");
    EXPECT_TRUE(open->isIconVisibleInMenu());
    EXPECT_EQ(Level(open->icon()), 10);
    sub->popup(QPoint(40, 40));
    EXPECT_FALSE(plain->isIconVisibleInMenu());  // no picture for it
    EXPECT_EQ(plain->text(), "&Plain");
    EXPECT_EQ(menus.ConvertedMenus().size(), 2u);
    EXPECT_EQ(menus.ConvertedMenus().front(), sub);

    // Opened again: the same text, no second shortcut.
    sub->hide();
    file->hide();
    EXPECT_TRUE(menus.ConvertedMenus().empty());
    EXPECT_FALSE(open->isIconVisibleInMenu());
    EXPECT_EQ(open->text(), "&Open...\tCtrl+O");
    file->popup(QPoint(10, 10));
    EXPECT_EQ(open->text(), "&Open...\tCtrl+O");
    file->hide();

    // A new accelerator table is read at the next opening.
    AddShortcut(&frame, kA, QKeySequence(Qt::ALT | Qt::Key_F4));
    file->popup(QPoint(10, 10));
    EXPECT_EQ(open->text(), "&Open...\tAlt+F4, Ctrl+O");
    file->hide();

    // Without owner drawing the items get their shortcut texts but no pictures.
    menus.m_bOwnerDraw = FALSE;
    open->setText("&Open...");
    file->popup(QPoint(10, 10));
    EXPECT_FALSE(open->isIconVisibleInMenu());
    EXPECT_EQ(open->text(), "&Open...\tAlt+F4, Ctrl+O");
    file->hide();
}

TEST(CoolMenuManager, NewColoursReloadTheToolbarPictures)
{
    CMDIFrameWnd frame;
    CCoolMenuManager menus;
    menus.Install(&frame);
    ASSERT_TRUE(menus.LoadToolbar(orv::res::IDR_MAINFRAME));
    ASSERT_EQ(menus.ImageIndex(orv::res::ID_FILE_OPEN), 0);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 240));
    frame.setPalette(palette);
    EXPECT_EQ(menus.Image(0).pixmap(QSize(16, 16)).toImage().pixel(0, 15), qRgb(0, 0, 240));
    EXPECT_EQ(menus.ImageIndex(orv::res::ID_FILE_OPEN), 0);
    EXPECT_GT(menus.ImageCount(), 20);
}
