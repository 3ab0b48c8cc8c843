/*
 * Checks the step window from the inside out: the dialog template built in memory, the controls
 * made from it, and the calls an operation makes through IStepWindow. The tests read the dialog's
 * own labels, bar, status line and fonts to see what a call did. The included test main installs
 * the device windows before the first test, which is why CreateStepWindow yields a
 * CStepProgressDlg here. The message pump outlives a single test, so the test that replaces it
 * puts the earlier one back.
 */
#include "device/ui/StepProgressDlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <memory>

#include "C_MFX/DlgTempl.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"
#include "tests/device/ui/DeviceWindowsTestMain.h"

TEST(StepProgressDlg, ThreeStepTemplateGeometry)
{
    CDlgTempl templ;
    CStepProgressDlg::BuildTemplate(templ, 3);
    DialogTemplateContents contents;
    ASSERT_TRUE(ParseDialogTemplate(templ.CreateTemplate(), templ.GetTemplateSize(), contents));
    EXPECT_EQ(contents.header.style, 0x80C00080u);
    EXPECT_EQ(contents.header.cx, 229);
    EXPECT_EQ(contents.header.cy, 99);
    // One bar, one status line and a label for each of the 3 steps make 5 items; the labels start
    // at index 2.
    ASSERT_EQ(contents.items.size(), 5u);
    const DLGITEMTEMPLATE& bar = contents.items[0].header;
    EXPECT_EQ(contents.items[0].className, u"msctls_progress32");
    EXPECT_EQ(bar.id, 2015);
    EXPECT_EQ(bar.style, 0x50800000u);
    EXPECT_EQ(QRect(bar.x, bar.y, bar.cx, bar.cy), QRect(23, 64, 184, 15));
    const DLGITEMTEMPLATE& status = contents.items[1].header;
    EXPECT_EQ(contents.items[1].classAtom, kStaticAtom);
    EXPECT_EQ(status.style, 0x50000001u);
    // The status line lies inside the bar: 26 to 204 across and 67 to 76 down, within the bar's 23
    // to 207 and 64 to 79.
    EXPECT_EQ(QRect(status.x, status.y, status.cx, status.cy), QRect(26, 67, 178, 9));
    for (int i = 0; i < 3; ++i) {
        const DLGITEMTEMPLATE& label = contents.items[2 + i].header;
        EXPECT_EQ(label.id, 2017 + i);
        EXPECT_EQ(label.style, 0x50000000u);
        // Labels are 13 units apart, with tops at 17, 30 and 43, so the last ends at 53, above the
        // bar at 64.
        EXPECT_EQ(QRect(label.x, label.y, label.cx, label.cy), QRect(35, 17 + 13 * i, 182, 10));
    }
}

TEST(StepProgressDlg, WindowControlsAndSteps)
{
    CStepProgressDlg dialog(3, nullptr);
    ASSERT_TRUE(dialog.IsCreated());
    EXPECT_FALSE(dialog.isVisible());
    // Template sizes are in dialog units, which depend on the font; MapDialogRect turns them into
    // pixels, so no pixel count is fixed here.
    EXPECT_EQ(dialog.size(), dialog.MapDialogRect(QRect(0, 0, 229, 99)).size());
    ASSERT_NE(dialog.m_pProgress, nullptr);
    ASSERT_NE(dialog.m_pStatus, nullptr);
    ASSERT_EQ(dialog.m_StepLabels.size(), 3u);
    EXPECT_EQ(dialog.m_StepLabels[1]->geometry(), dialog.MapDialogRect(QRect(35, 30, 182, 10)));
    for (QLabel* label : dialog.m_StepLabels)
        EXPECT_EQ(label->text(), "");
    EXPECT_EQ(dialog.m_BoldFont.weight(), 700);
    EXPECT_EQ(dialog.m_ExtraBoldFont.weight(), 800);
    EXPECT_EQ(dialog.m_NormalFont, dialog.m_StepLabels[0]->font());

    int pumps = 0;
    auto previous = SetMessagePump([&] { ++pumps; });
    dialog.m_StepLabels[0]->setText("Erasing");
    dialog.SetStep(0);
    // Bar and status are filled first, so that the 0 and the empty text checked below show that
    // SetStep(1) cleared them.
    dialog.m_pProgress->setValue(70);
    dialog.m_pStatus->setText("Block 12");
    dialog.SetStep(1);
    EXPECT_FALSE(dialog.m_StepLabels[0]->font().bold());
    EXPECT_TRUE(dialog.m_StepLabels[1]->font().bold());
    EXPECT_FALSE(dialog.m_StepLabels[2]->font().bold());
    EXPECT_EQ(dialog.m_pProgress->value(), 0);
    EXPECT_EQ(dialog.m_pStatus->text(), "");
    EXPECT_EQ(pumps, 2);
    dialog.SetStep(3);  // outside the list: every label normal
    for (QLabel* label : dialog.m_StepLabels)
        EXPECT_FALSE(label->font().bold());
    SetMessagePump(std::move(previous));
}

// A step text wider than the template's label reads whole, in bold as the
// current step: the window grows, the bar stays centred; short texts change nothing.
TEST(StepProgressDlg, ALongStepTextWidensTheWindowToReadWhole)
{
    CStepProgressDlg dialog(3, nullptr);
    const QSize templateSize = dialog.size();
    dialog.SetStepText(0, "Erasing");
    EXPECT_EQ(dialog.size(), templateSize);

    const QString longText = QStringLiteral("Writing Firmware File to Device (1474560 bytes)");
    dialog.SetStepText(1, FromQString(longText));
    dialog.SetStep(1);
    // Measured in bold, the font of the current step, since a width that fits the normal font
    // could still cut the text off.
    const int needed = QFontMetrics(dialog.m_BoldFont).horizontalAdvance(longText);
    for (QLabel* label : dialog.m_StepLabels)
        EXPECT_GE(label->width(), needed);
    EXPECT_EQ(dialog.m_StepLabels[1]->text(), longText);
    EXPECT_TRUE(dialog.rect().contains(dialog.m_StepLabels[1]->geometry()));
    EXPECT_GT(dialog.width(), templateSize.width());
    EXPECT_EQ(dialog.height(), templateSize.height());
    // QRect::right() is x + width - 1, hence the extra 1. In a window 500 wide with a bar of 400
    // at x 50, right() is 449 and the margin is 500 - 449 - 1 = 50. An odd remainder may leave the
    // two sides one pixel apart.
    const int left = dialog.m_pProgress->x(), right = dialog.width() - dialog.m_pProgress->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 1);
}

TEST(StepProgressDlg, CancelOnlyRecordsTheRequest)
{
    CStepProgressDlg dialog(2, nullptr);
    dialog.show();
    // A plain QDialog would close on Escape. Here a press only sets the flag, and the second press
    // shows that a repeat does not close the window either.
    for (int i = 0; i < 2; ++i) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
    }
    EXPECT_TRUE(dialog.m_bCancelled);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(StepProgressDlg, DrivenAsTheOperationsStepWindow)
{
    std::unique_ptr<IStepWindow> window = CreateStepWindow(2);
    auto* dialog = dynamic_cast<CStepProgressDlg*>(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    window->SetCaption("Writing Script");
    window->SetStepText(1, "Writing Data");
    window->SetStepText(2, "outside");  // no such step: nothing to set
    window->SetStepText(-1, "outside");
    EXPECT_EQ(dialog->windowTitle(), "Writing Script");
    EXPECT_EQ(dialog->m_StepLabels[0]->text(), "");
    EXPECT_EQ(dialog->m_StepLabels[1]->text(), "Writing Data");
    window->Show(true);
    EXPECT_TRUE(dialog->isVisible());

    window->SetRange(0, 50);
    // QProgressBar ignores a value outside its range, so the range is set before the position.
    window->SetPosition(20);
    EXPECT_EQ(dialog->m_pProgress->maximum(), 50);
    EXPECT_EQ(dialog->m_pProgress->value(), 20);
    window->StatusLine().SetStatusText("Checking COM1 at 9600 Baud");
    window->StatusLine().SetPosition(5);  // the status line alone drives no bar
    EXPECT_EQ(dialog->m_pStatus->text(), "Checking COM1 at 9600 Baud");
    EXPECT_EQ(dialog->m_pProgress->value(), 20);

    window->ShowWarning("DO NOT POWER CYCLE DEVICE!");
    EXPECT_EQ(dialog->m_pStatus->text(), "DO NOT POWER CYCLE DEVICE!");
    EXPECT_EQ(dialog->m_pStatus->font().weight(), 800);
    EXPECT_TRUE(dialog->m_pStatus->isVisible());
    // The warning takes the bar's place until ShowBar(true) brings the bar back.
    EXPECT_FALSE(dialog->m_pProgress->isVisible());
    window->ShowBar(true);
    EXPECT_TRUE(dialog->m_pProgress->isVisible());

    EXPECT_FALSE(window->IsCancelled());
    dialog->OnCancel();
    EXPECT_TRUE(window->IsCancelled());
    window->Show(false);
    EXPECT_FALSE(dialog->isVisible());
}
