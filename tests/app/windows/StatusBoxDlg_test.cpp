#include "app/StatusBoxDlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>

#include "tests/framework/qt/QtTestMain.h"

namespace {

void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

TEST(StatusBoxDlg, HiddenTwoCentredLinesUntilShown) {
    CStatusBoxDlg box(nullptr);
    ASSERT_TRUE(box.IsCreated());
    EXPECT_FALSE(box.isVisible());
    auto* line1 = qobject_cast<QLabel*>(box.GetDlgItem(IDC_STATUS_LINE1));
    auto* line2 = qobject_cast<QLabel*>(box.GetDlgItem(IDC_STATUS_LINE2));
    ASSERT_TRUE(line1 && line2);
    EXPECT_EQ(line1->text(), "Message 1");
    EXPECT_EQ(line1->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(box.font().pointSize(), 8);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);  // no caption

    box.SetMessages("Loading Boot Code", "Please wait");
    EXPECT_EQ(line1->text(), "Loading Boot Code");
    EXPECT_EQ(line2->text(), "Please wait");
    box.show();
    EXPECT_TRUE(box.isVisible());
}

TEST(StatusBoxDlg, TrapsRecordRequestsAndNeverClose) {
    CStatusBoxDlg box(nullptr);
    box.m_bTrapOk = box.m_bTrapCancel = box.m_bTrapKeys = TRUE;
    box.show();
    Press(box.GetDlgItem(IDC_STATUS_LINE2), Qt::Key_X);
    EXPECT_TRUE(box.m_bKeyPressed);
    Press(&box, Qt::Key_Escape);  // eaten as a key
    EXPECT_FALSE(box.m_bCancelRequested);
    box.OnOK();
    box.OnCancel();
    EXPECT_TRUE(box.m_bOkRequested);
    EXPECT_TRUE(box.m_bCancelRequested);
    EXPECT_TRUE(box.isVisible());
}

TEST(StatusBoxDlg, CancelTrapWithoutKeyTrapTakesEscape) {
    CStatusBoxDlg box(nullptr);
    box.m_bTrapCancel = TRUE;
    box.show();
    Press(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.m_bCancelRequested);
    EXPECT_FALSE(box.m_bKeyPressed);
    EXPECT_TRUE(box.isVisible());
}

TEST(StatusBoxDlg, WithoutTrapsOkAndCancelEndTheDialog) {
    CStatusBoxDlg box(nullptr);
    box.show();
    Press(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), IDOK);
    box.show();
    Press(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), IDCANCEL);
    EXPECT_FALSE(box.m_bOkRequested || box.m_bCancelRequested || box.m_bKeyPressed);
}

TEST(StatusBoxDlg, CaptionKeepsPlaceAndSize) {
    CStatusBoxDlg box(nullptr);
    box.show();
    const QRect before = box.geometry();
    box.SetCaption("Force Reader To Boot Mode");
    EXPECT_EQ(box.GetWindowText(), "Force Reader To Boot Mode");
    EXPECT_TRUE(box.windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(box.geometry(), before);
    EXPECT_TRUE(box.isVisible());
}
