/*
 * Checks the two-line status box on real Qt windows: its texts, its traps for OK, Cancel and keys,
 * its caption and its owner. Without traps OK and Cancel hide the box and leave a result; with a
 * trap the request is only recorded in a flag of the object and the box stays. The flags live in
 * the object and the events arrive at the window, so tests press keys on the widget and read the
 * outcome from the object. Main window and installed shell windows are global and are put back by
 * the test that changes them.
 */
#include "services/StatusBoxDlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>

#include "framework/qt/MainWindow.h"
#include "services/OperationReport.h"
#include "services/qt/StatusBoxWindow.h"
#include "services/qt/ToolkitWidget.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

void Press(QWidget* target, int key)
{
    // The event may live on the stack because sendEvent delivers it before returning, so no pump
    // is needed either.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

CStatusBoxWindow* Window(const CStatusBoxDlg& box)
{
    // Null stands for no window, a destroyed widget or one of another class.
    return box.GetWindow() ? dynamic_cast<CStatusBoxWindow*>(ToWidget(box.GetWindow()->GetHandle())) : nullptr;
}

}  // namespace

TEST(StatusBoxDlg, HiddenTwoCentredLinesUntilShown)
{
    CStatusBoxDlg box(nullptr);
    ASSERT_TRUE(box.IsCreated());
    CStatusBoxWindow* window = Window(box);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(box.IsWindowVisible());
    auto* line1 = qobject_cast<QLabel*>(ToWidget(box.GetDlgItem(IDC_STATUS_LINE1)));
    auto* line2 = qobject_cast<QLabel*>(ToWidget(box.GetDlgItem(IDC_STATUS_LINE2)));
    ASSERT_TRUE(line1 && line2);
    // An identifier that belongs to no line yields null.
    EXPECT_EQ(box.GetDlgItem(IDC_STATUS_LINE2 + 1), nullptr);
    EXPECT_EQ(line1->text(), "Message 1");
    EXPECT_EQ(line1->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(window->font().pointSize(), 8);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);  // no caption

    box.SetMessages("Loading Boot Code", "Please wait");
    EXPECT_EQ(line1->text(), "Loading Boot Code");
    EXPECT_EQ(line2->text(), "Please wait");
    // A wait writes its own text into the second line; the box reads it back.
    line2->setText("Checking COM3 at 9600 Baud");
    // The text is read from the label and not from what SetMessages stored, so a direct write to
    // the label shows up.
    EXPECT_EQ(box.GetDlgItemText(IDC_STATUS_LINE2), "Checking COM3 at 9600 Baud");
    // Or reports it there.
    ASSERT_NE(box.GetLineReport(IDC_STATUS_LINE2), nullptr);
    box.GetLineReport(IDC_STATUS_LINE2)->SetStatusText("Checking COM3 at 19200 Baud");
    EXPECT_EQ(box.GetDlgItemText(IDC_STATUS_LINE2), "Checking COM3 at 19200 Baud");
    EXPECT_EQ(box.GetLineReport(IDC_STATUS_LINE2 + 1), nullptr);
    box.ShowWindow(TRUE);
    EXPECT_TRUE(window->isVisible());
    box.ShowWindow(FALSE);
    EXPECT_FALSE(window->isVisible());
}

TEST(StatusBoxDlg, TrapsRecordRequestsAndNeverClose)
{
    CStatusBoxDlg box(nullptr);
    box.m_bTrapOk = box.m_bTrapCancel = box.m_bTrapKeys = TRUE;
    box.ShowWindow(TRUE);
    CStatusBoxWindow* window = Window(box);
    // The key goes to a label inside the box and must still count as a key press of the box.
    Press(ToWidget(box.GetDlgItem(IDC_STATUS_LINE2)), Qt::Key_X);
    EXPECT_TRUE(box.m_bKeyPressed);
    // With both traps set, the key trap comes first: Escape counts as a key and no cancel is
    // recorded.
    Press(window, Qt::Key_Escape);  // eaten as a key
    EXPECT_FALSE(box.m_bCancelRequested);
    // Called directly, since with the key trap set a Return or Escape press would not get this
    // far.
    window->OnOK();
    window->OnCancel();
    EXPECT_TRUE(box.m_bOkRequested);
    EXPECT_TRUE(box.m_bCancelRequested);
    EXPECT_TRUE(window->isVisible());
}

TEST(StatusBoxDlg, CancelTrapWithoutKeyTrapTakesEscape)
{
    CStatusBoxDlg box(nullptr);
    box.m_bTrapCancel = TRUE;
    box.ShowWindow(TRUE);
    // Without the key trap the same Escape is recorded as a cancel request and not as a key.
    Press(Window(box), Qt::Key_Escape);
    EXPECT_TRUE(box.m_bCancelRequested);
    EXPECT_FALSE(box.m_bKeyPressed);
    EXPECT_TRUE(box.IsWindowVisible());
}

TEST(StatusBoxDlg, WithoutTrapsOkAndCancelEndTheDialog)
{
    CStatusBoxDlg box(nullptr);
    CStatusBoxWindow* window = Window(box);
    box.ShowWindow(TRUE);
    Press(window, Qt::Key_Return);
    EXPECT_FALSE(box.IsWindowVisible());
    EXPECT_EQ(window->result(), IDOK);
    // Ending the dialog only hides it, so the same window can be shown again and give a second
    // result.
    box.ShowWindow(TRUE);
    Press(window, Qt::Key_Escape);
    EXPECT_FALSE(box.IsWindowVisible());
    EXPECT_EQ(window->result(), IDCANCEL);
    // The request flags belong to the traps and stay clear when the dialog really ends.
    EXPECT_FALSE(box.m_bOkRequested || box.m_bCancelRequested || box.m_bKeyPressed);
}

TEST(StatusBoxDlg, CaptionKeepsPlaceAndSize)
{
    CStatusBoxDlg box(nullptr);
    CStatusBoxWindow* window = Window(box);
    box.ShowWindow(TRUE);
    const QRect before = window->geometry();
    // The box starts without a frame, so a caption means new window flags. Qt hides a widget whose
    // flags change, so the box has to be shown again at its old place, which the checks below
    // cover.
    box.SetCaption("Force Reader To Boot Mode");
    EXPECT_EQ(window->GetWindowText(), "Force Reader To Boot Mode");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_TRUE(window->isVisible());
}

// A device operation gives its box the program's main window, which only the
// installed windows can name.
TEST(StatusBoxDlg, TheMainWindowOwnsADeviceOperationsBox)
{
    ASSERT_EQ(GetMainWindowOwner(), nullptr);  // no main window yet
    // Declared before the box, so that the owner outlives its child window.
    QWidget frame;
    AfxSetMainWnd(&frame);
    {
        CStatusBoxDlg box(GetMainWindowOwner());
        ASSERT_NE(Window(box), nullptr);
        EXPECT_EQ(Window(box)->parentWidget(), &frame);
    }
    // Without the maker no window is made, and there is no owner to name.
    IShellWindows* installed = SetShellWindows(nullptr);
    // The main window is still set at this point. The null comes from the missing shell windows,
    // which are the ones asked for the owner.
    EXPECT_EQ(GetMainWindowOwner(), nullptr);
    SetShellWindows(installed);
    // The frame is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    AfxSetMainWnd(nullptr);
}
