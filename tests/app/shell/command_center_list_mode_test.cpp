// The Command Center's list mode against the simulator on a pty: switching
// and its memory, the hit test, dragging entries with either button, the
// double-clicks that send, the Delete key; and the sub-device selection.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "app/CommandCenterDlg.h"
#include "tests/app/shell/InputOnPty.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

constexpr int kCovered[] = {CCommandCenterDlg::IDC_DISPLAY_ALL,    CCommandCenterDlg::IDC_FIRMWARE_REV,
                            CCommandCenterDlg::IDC_SETTING_RANGES, CCommandCenterDlg::IDC_COMMAND_BARCODE,
                            CCommandCenterDlg::IDC_CLONE_BARCODE,  CCommandCenterDlg::IDC_SEND_NON_MENU,
                            CCommandCenterDlg::IDC_SEND_COMMAND};

class ListMode : public InputOnPty {
protected:
    // The open list enabled and a stored history c0. (newest) to c19.
    void Prepare()
    {
        Start();
        m_app->WriteProfileInt("Settings", "DisplaySerialCommandDialogOpenList", 1);
        for (int i = 0; i < 20; ++i)
            m_app->WriteProfileString("Settings", ("SerCmdListPrev" + std::to_string(i)).c_str(),
                                      ("c" + std::to_string(i) + ".").c_str());
    }
    CCommandCenterDlg& Open()
    {
        delete m_app->m_pCommandCenter;
        m_app->m_pCommandCenter = new CCommandCenterDlg;
        return *m_app->m_pCommandCenter;
    }
    static std::vector<std::string> Entries(CCommandCenterDlg& dialog, int count)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < count && i < dialog.CommandBox()->count(); ++i)
            entries.push_back(dialog.CommandBox()->itemText(i).toStdString());
        return entries;
    }
    // A mouse event on the open list at the middle of a row.
    static void Mouse(CCommandCenterDlg& dialog, QEvent::Type type, Qt::MouseButton button, int row)
    {
        QListView* list = dialog.OpenList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint local = rect.center();
        QMouseEvent event(type, local, list->viewport()->mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
    }
    static void Drag(CCommandCenterDlg& dialog, Qt::MouseButton button, int from, int to)
    {
        Mouse(dialog, QEvent::MouseButtonPress, button, from);
        Mouse(dialog, QEvent::MouseButtonRelease, button, to);
    }
    static void DoubleClick(CCommandCenterDlg& dialog, Qt::MouseButton button, int row)
    {
        Drag(dialog, button, row, row);
        Mouse(dialog, QEvent::MouseButtonDblClick, button, row);
        Mouse(dialog, QEvent::MouseButtonRelease, button, row);
    }
    bool Sent(const std::string& frame)
    {
        return Until([&] { return m_sim->Received().find(frame) != std::string::npos; });
    }
};

TEST_F(ListMode, OpenListSwitchesTheBoxAndTheModeSurvivesARestart)
{
    Prepare();
    CCommandCenterDlg& dialog = Open();
    // Enabled but never opened: the drop-down box, with the switch button shown.
    EXPECT_FALSE(dialog.IsListMode());
    EXPECT_TRUE(dialog.GetDlgItem(CCommandCenterDlg::IDC_OPEN_LIST)->isVisible());
    EXPECT_EQ(dialog.GetDlgItemText(CCommandCenterDlg::IDC_OPEN_LIST), "Open list");
    EXPECT_EQ(m_app->GetProfileInt("Settings", "SerComList", -1), 0);
    EXPECT_EQ(dialog.CommandBox()->count(), 20);

    dialog.OnCommand(CCommandCenterDlg::IDC_OPEN_LIST, BN_CLICKED);
    ASSERT_TRUE(dialog.IsListMode());
    EXPECT_EQ(dialog.GetDlgItemText(CCommandCenterDlg::IDC_OPEN_LIST), "Close list");
    EXPECT_TRUE(dialog.GetDlgItem(CCommandCenterDlg::IDC_LIST_HELP)->isVisible());
    for (int id : kCovered)
        EXPECT_FALSE(dialog.GetDlgItem(id)->isVisible()) << id;
    ASSERT_NE(dialog.OpenList(), nullptr);
    EXPECT_TRUE(dialog.OpenList()->isVisible());
    EXPECT_EQ(dialog.OpenList()->geometry().bottom() + 1, 350);
    EXPECT_EQ(dialog.OpenList()->model()->rowCount(), 20);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "SerComList", -1), 1);

    // Made again, it comes back in list mode with its history.
    CCommandCenterDlg& again = Open();
    EXPECT_TRUE(again.IsListMode());
    EXPECT_EQ(Entries(again, 2), (std::vector<std::string>{"c0.", "c1."}));
    again.OnOpenList();
    EXPECT_FALSE(again.IsListMode());
    for (int id : kCovered)
        EXPECT_TRUE(again.GetDlgItem(id)->isVisible()) << id;
    EXPECT_FALSE(again.GetDlgItem(CCommandCenterDlg::IDC_LIST_HELP)->isVisible());
    EXPECT_FALSE(again.OpenList()->isVisible());
    EXPECT_EQ(m_app->GetProfileInt("Settings", "SerComList", -1), 0);

    // Without the setting there is no switch, whatever was stored.
    m_app->WriteProfileInt("Settings", "SerComList", 1);
    m_app->WriteProfileInt("Settings", "DisplaySerialCommandDialogOpenList", 0);
    CCommandCenterDlg& plain = Open();
    EXPECT_FALSE(plain.IsListMode());
    EXPECT_FALSE(plain.GetDlgItem(CCommandCenterDlg::IDC_OPEN_LIST)->isVisible());
}

TEST_F(ListMode, TheNarrowWindowShowsAllOfTheLeftSideAndNoneOfThePanel)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsShrunk());
    EXPECT_GT(dialog.width(), dialog.GetDlgItem(CCommandCenterDlg::IDC_SEND_COMMAND)->geometry().right());
    // Whatever width its title needs, nothing of the panel shows.
    const int panel = dialog.GetDlgItem(CCommandCenterDlg::IDC_EDIT_GROUP)->x();
    for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            EXPECT_LT(control->x(), panel) << control->objectName().toStdString();
        }
    }
}

TEST(ListHitTest, PointsOfTheBoxGiveTheirEntries)
{
    // A box at (10, 100) of 200 x 300 pixels, items 16 high below a 20-pixel edit field.
    const QRect box(10, 100, 200, 300);
    struct Case {
        QPoint point;
        int editHeight;
        int top;
        int expected;
    };
    const Case cases[] = {
        {{50, 100}, 20, 0, -2},                          // the top edge counts as outside
        {{10, 150}, 20, 0, -2},                          // so does the left one
        {{210, 150}, 20, 0, -2},                         // and the right one
        {{50, 392}, 20, 0, -2},                          // the last 8 pixels are outside too
        {{50, 105}, 20, 0, -1},                          // the edit field
        {{50, 101}, 40, 0, -3},                          // a tall edit field gives lower values
        {{50, 121}, 20, 0, 0},                           // just below the edit field: the first entry
        {{50, 143}, 20, 0, 0},                           // still it, 8 pixels into the list and 15 more
        {{50, 144}, 20, 0, 1},   {{50, 144}, 20, 5, 6},  // counted from the list's top entry
        {{50, 391}, 20, 0, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommandCenterDlg::ListHitTest(c.point, box, 16, c.editHeight, c.top), c.expected)
            << c.point.x() << "," << c.point.y() << " edit " << c.editHeight << " top " << c.top;
}

TEST_F(ListMode, TheHitTestFindsTheRowsTheListShows)
{
    Prepare();
    m_app->WriteProfileInt("Settings", "SerComList", 1);
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsListMode());
    QListView* list = dialog.OpenList();
    for (int row : {0, 1, 4}) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        for (const QPoint& inRow : {rect.topLeft() + QPoint(5, 0), rect.center(), rect.bottomLeft() + QPoint(5, 0)})
            EXPECT_EQ(dialog.ListHitTest(list->viewport()->mapToGlobal(inRow)), row) << row;
    }
    const QPoint edit = dialog.CommandBox()->mapToGlobal(dialog.CommandBox()->rect().center());
    EXPECT_LT(dialog.ListHitTest(edit), 0);
    EXPECT_EQ(dialog.ListHitTest(dialog.mapToGlobal(QPoint(dialog.width() - 2, 2))), -2);
}

TEST_F(ListMode, DraggingWithEitherButtonMovesAnEntryAndSelectsIt)
{
    Prepare();
    m_app->WriteProfileInt("Settings", "SerComList", 1);
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsListMode());

    Drag(dialog, Qt::LeftButton, 1, 3);  // down: behind the target
    EXPECT_EQ(Entries(dialog, 5), (std::vector<std::string>{"c0.", "c2.", "c3.", "c1.", "c4."}));
    EXPECT_EQ(dialog.CommandBox()->currentIndex(), 3);
    EXPECT_EQ(dialog.CommandBox()->currentText(), "c1.");

    Drag(dialog, Qt::RightButton, 4, 0);  // up, with the right button: in the target's place
    EXPECT_EQ(Entries(dialog, 5), (std::vector<std::string>{"c4.", "c0.", "c2.", "c3.", "c1."}));
    EXPECT_EQ(dialog.CommandBox()->currentIndex(), 0);

    // A click is no drag; it picks the entry into the edit field.
    Drag(dialog, Qt::LeftButton, 2, 2);
    EXPECT_EQ(Entries(dialog, 3), (std::vector<std::string>{"c4.", "c0.", "c2."}));
    EXPECT_EQ(dialog.CommandBox()->currentText(), "c2.");
    // The new order is what is stored.
    dialog.StoreSettings();
    EXPECT_EQ(m_app->GetProfileString("Settings", "SerCmdListPrev0"), "c4.");
}

TEST_F(ListMode, DoubleClicksSendTheEntryAsMenuOrNonMenuCommand)
{
    Start();
    m_app->WriteProfileInt("Settings", "DisplaySerialCommandDialogOpenList", 1);
    m_app->WriteProfileInt("Settings", "SerComList", 1);
    m_app->WriteProfileString("Settings", "SerCmdListPrev0", "REV_QZ?.");
    m_app->WriteProfileString("Settings", "SerCmdListPrev1", "BEPLVL3");
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsListMode());

    DoubleClick(dialog, Qt::LeftButton, 0);
    EXPECT_EQ(dialog.CommandBox()->lineEdit()->selectedText(), "REV_QZ?.");
    EXPECT_TRUE(Sent("\x16M\rREV_QZ?.")) << m_sim->Received();
    EXPECT_TRUE(Until([&] { return TextBytes().find("40101150-003") != std::string::npos; })) << TextBytes();

    DoubleClick(dialog, Qt::RightButton, 1);
    EXPECT_TRUE(Sent("\x16N,BEPLVL3\r")) << m_sim->Received();
    // Sending leaves the list's order as it was.
    EXPECT_EQ(Entries(dialog, 2), (std::vector<std::string>{"REV_QZ?.", "BEPLVL3"}));
}

TEST_F(ListMode, DeleteTakesTheEntryOutOnlyWhileTheEditFieldIsWhollySelected)
{
    Prepare();
    m_app->WriteProfileInt("Settings", "SerComList", 1);
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsListMode());
    QLineEdit* edit = dialog.CommandBox()->lineEdit();
    auto press = [&](QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &key);
    };

    dialog.CommandBox()->setCurrentIndex(2);
    edit->selectAll();
    press(QEvent::KeyPress);
    press(QEvent::KeyRelease);
    EXPECT_EQ(dialog.CommandBox()->count(), 19);
    EXPECT_EQ(Entries(dialog, 3), (std::vector<std::string>{"c0.", "c1.", "c3."}));
    // The entry now in its place is selected.
    EXPECT_EQ(dialog.CommandBox()->currentIndex(), 2);
    EXPECT_EQ(dialog.CommandBox()->currentText(), "c3.");

    // Part of the text selected: the key only edits the text.
    edit->setSelection(0, 1);
    press(QEvent::KeyPress);
    press(QEvent::KeyRelease);
    EXPECT_EQ(dialog.CommandBox()->count(), 19);
    EXPECT_EQ(edit->text(), "3.");
}

TEST_F(ListMode, TheSubDeviceChoiceGoesToTheHandlersAddress)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    auto* box = qobject_cast<QComboBox*>(dialog.GetDlgItem(CCommandCenterDlg::IDC_SUB_DEVICE));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    box->addItems({QStringLiteral("Base"), QStringLiteral("SCN01")});
    box->setCurrentIndex(1);
    emit box->activated(1);
    const HSTRING& address = m_app->InputCommandHandler()->ScannerAddress();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(address.Buffer), address.Length), "SCN01");
    // The first entry is no address.
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(m_app->InputCommandHandler()->ScannerAddress().Length, 0u);
}

}  // namespace
