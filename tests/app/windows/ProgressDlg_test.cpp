#include "app/ProgressDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <climits>

#include "app/MessagePump.h"
#include "app/QtMessagePump.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// Counts the pumps while it lives.
class PumpCounter {
public:
    PumpCounter() : m_previous(SetMessagePump([this] { ++count; })) {}
    ~PumpCounter() { SetMessagePump(std::move(m_previous)); }
    int count = 0;

private:
    std::function<void()> m_previous;
};

}  // namespace

TEST(PercentGauge, PercentOfTheRangeAboveItsLowerBound) {
    struct Case {
        int a, b, pos, percent;
    };
    const Case cases[] = {
        {0, 100, 37, 37},
        {1000, 2000, 1500, 50},         // the lower bound is subtracted
        {1000, 2000, 1999, 99},
        {1000, 2000, 999, 0},           // below the range
        {1000, 2000, 2500, 100},        // above it
        {-200, -100, -150, 50},
        {100, 0, 25, 25},               // bounds in either order
        {5, 5, 6, 100},                 // equal bounds: 5..6
        {5, 5, 5, 0},
        {0, INT_MAX, INT_MAX / 2, 49},  // would overflow in 32 bits
        {INT_MIN, INT_MAX, 0, 50},
        {INT_MAX, INT_MAX, INT_MAX, 100},
    };
    for (const Case& c : cases) {
        CPercentGauge gauge(0, 100);
        gauge.SetRange(c.a, c.b, FALSE);
        gauge.SetPos(c.pos, FALSE);
        EXPECT_EQ(gauge.GetPercent(), c.percent) << c.a << ".." << c.b << " at " << c.pos;
        EXPECT_LT(gauge.GetLower(), gauge.GetUpper());
    }
}

TEST(PercentGauge, RangeReappliesTheStoredPercentAndOnlyChangesPump) {
    CPercentGauge gauge(0, 100);
    EXPECT_EQ(gauge.GetPercent(), 0);
    PumpCounter pumps;
    gauge.SetPos(100, TRUE);
    EXPECT_EQ(pumps.count, 1);
    gauge.SetPos(100, TRUE);
    gauge.SetPos(150, TRUE);  // still 100 %
    EXPECT_EQ(pumps.count, 1);
    gauge.SetRange(0, 5000, TRUE);  // 100 taken as a position
    EXPECT_EQ(gauge.GetPercent(), 2);
    EXPECT_EQ(pumps.count, 2);
    gauge.SetPos(2500, FALSE);  // pumps without redraw too
    EXPECT_EQ(gauge.GetPercent(), 50);
    EXPECT_EQ(pumps.count, 3);
}

TEST(PercentGauge, DrawsTheBarAndSplitsTheTextColourWhereTheBarEnds) {
    CPercentGauge gauge(0, 100);
    const QRect item(0, 0, 200, 24);
    auto draw = [&](int percent) {
        gauge.SetPos(percent, FALSE);
        QImage image(item.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        gauge.DrawItem(painter, item);
        return image;
    };
    auto colours = [](const QImage& image, int x0, int x1) {
        QSet<QRgb> seen;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.height(); ++y) seen.insert(image.pixel(x, y));
        return seen;
    };
    const QRgb bar = gauge.BarColour().rgb(), background = gauge.BackgroundColour().rgb();

    QImage empty = draw(0);
    EXPECT_EQ(empty.pixel(2, 2), background);
    EXPECT_EQ(empty.pixel(197, 2), background);
    EXPECT_FALSE(colours(empty, 0, 200).contains(QColor(Qt::magenta).rgb()));

    QImage full = draw(100);
    EXPECT_EQ(full.pixel(2, 2), bar);
    EXPECT_EQ(full.pixel(197, 21), bar);
    EXPECT_FALSE(colours(full, 0, 200).contains(background));
    EXPECT_TRUE(colours(full, 80, 120).size() > 1);  // the text is drawn

    // At 50 % the left half is bar with text over it, the right half background.
    QImage half = draw(50);
    EXPECT_EQ(half.pixel(2, 2), bar);
    EXPECT_EQ(half.pixel(197, 2), background);
    EXPECT_FALSE(colours(half, 0, 100).contains(background));
    EXPECT_FALSE(colours(half, 100, 200).contains(bar));
    EXPECT_TRUE(colours(half, 0, 100).size() > 1);
    EXPECT_TRUE(colours(half, 100, 200).size() > 1);
}

TEST(ProgressDlg, WindowWithCaptionAndTheGaugeOnControl2001) {
    CProgressDlg progress("Uploading Image", TRUE, nullptr);
    ASSERT_TRUE(progress.IsCreated());
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.GetWindowText(), "Uploading Image");
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    QWidget* gaugeControl = progress.GetDlgItem(IDC_PROGRESS_GAUGE);
    ASSERT_NE(qobject_cast<QPushButton*>(gaugeControl), nullptr);
    EXPECT_EQ(progress.m_Gauge.GetControl(), gaugeControl);
    ASSERT_NE(progress.GetDlgItem(IDC_PROGRESS_FRAME), nullptr);
    // The frame lies one dialog unit outside the gauge.
    EXPECT_TRUE(progress.GetDlgItem(IDC_PROGRESS_FRAME)->geometry().contains(gaugeControl->geometry()));
    EXPECT_EQ(progress.size(), progress.MapDialogRect(QRect(0, 0, 187, 31)).size());

    progress.m_Gauge.SetRange(0, 4096, TRUE);
    progress.m_Gauge.SetPos(1024, TRUE);
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 25);
    const QImage shot = gaugeControl->grab().toImage();
    EXPECT_EQ(shot.pixel(1, 1), progress.m_Gauge.BarColour().rgb());
    EXPECT_EQ(shot.pixel(shot.width() - 2, 1), progress.m_Gauge.BackgroundColour().rgb());
}

TEST(ProgressDlg, InvisibleWindowStaysHiddenAndSteps) {
    CProgressDlg progress;
    EXPECT_FALSE(progress.IsCreated());
    progress.m_Gauge.SetPos(40, TRUE);  // no window: still counts
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 40);
    ASSERT_TRUE(progress.Create("Converting", FALSE, nullptr));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.Create("Again", FALSE, nullptr));
}

TEST(ProgressDlg, EscapeRecordsCancelAndTheWindowStays) {
    InstallQtMessagePump();
    g_bEscapeAbort = 0;
    CProgressDlg progress("Downloading", TRUE, nullptr);
    QCoreApplication::postEvent(&progress, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    PumpPendingMessages();
    EXPECT_TRUE(progress.m_bCancelled);
    EXPECT_EQ(g_bEscapeAbort, 1);
    EXPECT_TRUE(progress.isVisible());
    progress.close();  // the close box, were there one, is Cancel too
    EXPECT_TRUE(progress.isVisible());
    SetMessagePump({});
    g_bEscapeAbort = 0;
}
