/*
 * Exercises the progress dialog with real Qt windows: the painting of the gauge, the caption,
 * cancelling by Escape, the mouse grab and the lifetime of the window. The dialog object owns the
 * gauge value and the window only paints it, so tests change the object and then look at the
 * widget. The object keeps counting before a window is created and after its window has been
 * destroyed. The included test main installs the shell windows before the first test, and without
 * them no dialog here would be created.
 */
#include "services/ProgressDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>

#include <memory>

#include "services/MessagePump.h"
#include "services/qt/ProgressWindow.h"
#include "services/qt/QtMessagePump.h"
#include "services/qt/ToolkitWidget.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

// Gives null when the dialog has no window object, when its widget is gone, or when the widget is
// of another class, so callers assert the result before using it.
CProgressWindow* Window(const CProgressDlg& progress)
{
    return progress.GetWindow() ? dynamic_cast<CProgressWindow*>(ToWidget(progress.GetWindow()->GetHandle())) : nullptr;
}

}  // namespace

TEST(PercentGaugeControl, DrawsTheBarAndSplitsTheTextColourWhereTheBarEnds)
{
    CPercentGauge gauge(0, 100);
    CPercentGaugeControl control(gauge);
    const QRect item(0, 0, 200, 24);
    auto draw = [&](int percent) {
        // No redraw is requested, since DrawItem is called directly on the image below.
        gauge.SetPos(percent, FALSE);
        QImage image(item.size(), QImage::Format_RGB32);
        // Magenta stands for pixels nobody painted. If any of it is left after drawing, the
        // control has not covered its whole rectangle.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        control.DrawItem(painter, item);
        return image;
    };
    // Collects the distinct colours of the columns from x0 up to but not including x1, over the
    // full height.
    auto colours = [](const QImage& image, int x0, int x1) {
        QSet<QRgb> seen;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.height(); ++y)
                seen.insert(image.pixel(x, y));
        return seen;
    };
    const QRgb bar = control.BarColour().rgb(), background = control.BackgroundColour().rgb();

    QImage empty = draw(0);
    EXPECT_EQ(empty.pixel(2, 2), background);
    EXPECT_EQ(empty.pixel(197, 2), background);
    EXPECT_FALSE(colours(empty, 0, 200).contains(QColor(Qt::magenta).rgb()));

    QImage full = draw(100);
    EXPECT_EQ(full.pixel(2, 2), bar);
    EXPECT_EQ(full.pixel(197, 21), bar);
    EXPECT_FALSE(colours(full, 0, 200).contains(background));
    // The bar alone would give a single colour, so a second one in the middle columns can only
    // come from the text.
    EXPECT_TRUE(colours(full, 80, 120).size() > 1);  // the text is drawn

    // At 50 % the left half is bar with text over it, the right half background.
    QImage half = draw(50);
    EXPECT_EQ(half.pixel(2, 2), bar);
    EXPECT_EQ(half.pixel(197, 2), background);
    // With 200 columns, 50 percent puts the edge at column 100. Neither half may contain the fill
    // colour of the other, while the text colours still add to each set.
    EXPECT_FALSE(colours(half, 0, 100).contains(background));
    EXPECT_FALSE(colours(half, 100, 200).contains(bar));
    EXPECT_TRUE(colours(half, 0, 100).size() > 1);
    EXPECT_TRUE(colours(half, 100, 200).size() > 1);
}

TEST(ProgressDlg, WindowWithCaptionAndTheGaugeOnControl2001)
{
    CProgressDlg progress("Uploading Image", TRUE, nullptr);
    ASSERT_TRUE(progress.IsCreated());
    CProgressWindow* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(progress.IsWindowVisible());
    EXPECT_EQ(progress.GetWindowText(), "Uploading Image");
    // The window must not ask for a close button, as closing would mean cancelling.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    QWidget* gaugeControl = window->GetDlgItem(IDC_PROGRESS_GAUGE);
    ASSERT_NE(qobject_cast<QPushButton*>(gaugeControl), nullptr);
    EXPECT_EQ(window->GaugeControl().GetControl(), gaugeControl);
    ASSERT_NE(window->GetDlgItem(IDC_PROGRESS_FRAME), nullptr);
    // The frame lies one dialog unit outside the gauge.
    EXPECT_TRUE(window->GetDlgItem(IDC_PROGRESS_FRAME)->geometry().contains(gaugeControl->geometry()));
    // The size is given in dialog units and mapped by the window itself, so the check does not
    // depend on the pixel size of the font.
    EXPECT_EQ(window->size(), window->MapDialogRect(QRect(0, 0, 187, 31)).size());

    // The window paints what the object's gauge holds.
    progress.m_Gauge.SetRange(0, 4096, TRUE);
    progress.m_Gauge.SetPos(1024, TRUE);
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 25);
    const QImage shot = gaugeControl->grab().toImage();
    // 1024 of 4096 is 25 percent, so the bar ends at a quarter of the width. The test looks two
    // pixels further on to leave room for rounding, and in row 1, near the top edge, to stay clear
    // of the text.
    const int barEnd = shot.width() / 4;
    EXPECT_EQ(shot.pixel(1, 1), window->GaugeControl().BarColour().rgb());
    EXPECT_EQ(shot.pixel(barEnd + 2, 1), window->GaugeControl().BackgroundColour().rgb());
    EXPECT_EQ(shot.pixel(shot.width() - 2, 1), window->GaugeControl().BackgroundColour().rgb());

    progress.SetWindowText("Sending Image Data to Serial Port 3");
    EXPECT_EQ(window->GetWindowText(), "Sending Image Data to Serial Port 3");
    progress.ShowWindow(FALSE);
    EXPECT_FALSE(window->isVisible());
}

// What an image conversion or transfer reports lands in the gauge and the
// caption, as if it had stepped the gauge itself.
TEST(ProgressDlg, AnOperationReportsIntoTheGaugeAndTheCaption)
{
    CProgressDlg progress("Compacting Image Data", TRUE, nullptr);
    CProgressWindow* window = Window(progress);
    ASSERT_NE(window, nullptr);
    // Used through the interface alone, the way a conversion or transfer sees the dialog.
    IOperationReport& report = progress;
    report.SetRange(0, 200);
    EXPECT_EQ(progress.m_Gauge.GetUpper(), 200);
    report.SetPosition(50);
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 25);
    report.SetPosition(500);  // beyond the range: full, where a progress bar would drop it
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 100);
    report.SetStatusText("Sending Image Data to Serial Port 3");
    EXPECT_EQ(window->GetWindowText(), "Sending Image Data to Serial Port 3");
    report.HoldMouse(true);
    // Holding the mouse makes the progress window itself the grabber, and releasing it must leave
    // no grabber behind for later tests.
    EXPECT_EQ(QWidget::mouseGrabber(), window);
    report.HoldMouse(false);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(ProgressDlg, InvisibleWindowStaysHiddenAndSteps)
{
    CProgressDlg progress;
    EXPECT_FALSE(progress.IsCreated());
    progress.m_Gauge.SetPos(40, TRUE);  // no window: still counts
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 40);
    ASSERT_TRUE(progress.Create("Converting", FALSE, nullptr));
    EXPECT_FALSE(progress.IsWindowVisible());
    // A second Create is refused while a window exists, even a hidden one.
    EXPECT_FALSE(progress.Create("Again", FALSE, nullptr));
}

TEST(ProgressDlg, EscapeRecordsCancelAndTheWindowStays)
{
    // Escape is turned into the abort byte by the Qt pump, so the pump has to be installed before
    // the key is delivered.
    InstallQtMessagePump();
    g_bEscapeAbort = 0;
    CProgressDlg progress("Downloading", TRUE, nullptr);
    CProgressWindow* window = Window(progress);
    ASSERT_NE(window, nullptr);
    // The event is allocated with new because the Qt queue takes ownership of it. It waits there
    // until the pump below delivers it.
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    PumpPendingMessages();
    EXPECT_TRUE(progress.m_bCancelled);
    EXPECT_EQ(g_bEscapeAbort, 1);
    EXPECT_TRUE(window->isVisible());
    window->close();  // the close box, were there one, is Cancel too
    EXPECT_TRUE(window->isVisible());
    // Pump and abort byte are global, so both are put back for the tests that follow.
    SetMessagePump({});
    g_bEscapeAbort = 0;
}

TEST(ProgressDlg, WindowGoneWithItsParentLeavesAnObjectThatSteps)
{
    // Held by a pointer so that the parent can be destroyed while the dialog object is still
    // alive.
    auto parent = std::make_unique<QWidget>();
    CProgressDlg progress("Compacting Image Data", TRUE, ToToolkitWindow(parent.get()));
    ASSERT_NE(Window(progress), nullptr);
    parent.reset();  // takes its child window with it
    // The window object survives its widget and answers with a null handle. The calls below must
    // therefore cope with a window that has no widget behind it.
    EXPECT_EQ(progress.GetWindow()->GetHandle(), nullptr);
    progress.m_Gauge.SetPos(60, TRUE);
    progress.SetWindowText("Still here");
    progress.SetCapture();
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 60);
    EXPECT_FALSE(progress.IsWindowVisible());
}
