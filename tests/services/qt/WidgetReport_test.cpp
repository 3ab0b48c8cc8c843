/*
 * Checks the report that writes into existing widgets: one for the status text and one for the
 * bar, either of which may be null. The kind of widget decides where a text goes, and a widget
 * that is no progress bar gets no range or position. A mouse grab belongs to the report and ends
 * with it, so the tests put each report in a scope of its own.
 */
#include "services/qt/WidgetReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "tests/framework/qt/QtTestMain.h"

TEST(WidgetReport, TheStatusTextIsALabelsEditsOrButtonsTextAndAnyOtherWindowsTitle)
{
    QLabel label;
    QLineEdit edit;
    QPushButton button;
    QWidget window;
    // The casts give the list a single element type, as the widgets are of different classes.
    for (QWidget* target :
         {static_cast<QWidget*>(&label), static_cast<QWidget*>(&edit), static_cast<QWidget*>(&button), &window}) {
        CWidgetReport report(target, nullptr);
        report.SetStatusText("Checking COM1 at 9600 Baud");
        report.SetRange(0, 200);  // no bar: nothing to show it
        report.SetPosition(10);
    }
    EXPECT_EQ(label.text(), "Checking COM1 at 9600 Baud");
    EXPECT_EQ(edit.text(), "Checking COM1 at 9600 Baud");
    EXPECT_EQ(button.text(), "Checking COM1 at 9600 Baud");
    EXPECT_EQ(window.windowTitle(), "Checking COM1 at 9600 Baud");
    // A label takes the status as its text only, and its window title stays empty.
    EXPECT_EQ(label.windowTitle(), "");
    CWidgetReport nowhere(nullptr, nullptr);
    nowhere.SetStatusText("Ready");
}

TEST(WidgetReport, TheBarTakesRangeAndPositionAndDropsAPositionOutsideIt)
{
    QProgressBar bar;
    CWidgetReport report(nullptr, &bar);
    report.SetRange(0, 80);
    report.SetPosition(30);
    // 90 lies above the maximum of 80, so the bar stays at 30 and does not jump to full.
    report.SetPosition(90);
    EXPECT_EQ(bar.maximum(), 80);
    EXPECT_EQ(bar.value(), 30);
    QLabel notABar;
    CWidgetReport other(nullptr, &notABar);
    other.SetRange(0, 80);  // a window that is no progress bar shows no bar
    other.SetPosition(30);
}

TEST(WidgetReport, HoldsTheMouseOnAStatusWindowOnScreenOnly)
{
    QLabel hidden;
    {
        CWidgetReport report(&hidden, nullptr);
        // Qt cannot usefully grab the mouse for a window that is not shown, so the request is
        // passed over without an error.
        report.HoldMouse(true);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
    QLabel shown;
    shown.show();
    {
        // The widget is declared outside the scope and so outlives the report, which still needs
        // it to release the mouse.
        CWidgetReport report(&shown, nullptr);
        report.HoldMouse(true);
        EXPECT_EQ(QWidget::mouseGrabber(), &shown);
    }  // released at the latest when the report goes
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}
