/*
 * Checks how a gauge turns a position into a whole percentage, when it pumps messages and redraws,
 * and how the dialog objects behave with no windows installed. The percentage is the value that
 * counts: a new position with the same percentage causes neither a pump nor a redraw. The pump is
 * global state, so a counter replaces it for the length of a test and puts the earlier one back.
 */
#include "services/PercentGauge.h"

#include <gtest/gtest.h>

#include <climits>

#include "services/MessagePump.h"
#include "services/ProgressDlg.h"
#include "services/StatusBoxDlg.h"

namespace {

// Counts the pumps while it lives.
class PumpCounter {
public:
    // The installed pump holds the address of this object, so the object must stay where it is
    // until the destructor has put the previous pump back.
    PumpCounter() : m_previous(SetMessagePump([this] { ++count; })) {}
    ~PumpCounter() { SetMessagePump(std::move(m_previous)); }
    int count = 0;

private:
    std::function<void()> m_previous;
};

}  // namespace

TEST(PercentGauge, PercentOfTheRangeAboveItsLowerBound)
{
    struct Case {
        int a, b, pos, percent;
    };
    // Percentages are cut off, not rounded: 1999 in 1000..2000 is 99.9 and gives 99. Equal bounds
    // are widened to a range of at least one, and at INT_MAX that can only be done by moving the
    // lower bound down, which puts the position at 100.
    const Case cases[] = {
        {0, 100, 37, 37},
        {1000, 2000, 1500, 50},  // the lower bound is subtracted
        {1000, 2000, 1999, 99},
        {1000, 2000, 999, 0},     // below the range
        {1000, 2000, 2500, 100},  // above it
        {-200, -100, -150, 50},
        {100, 0, 25, 25},  // bounds in either order
        {5, 5, 6, 100},    // equal bounds: 5..6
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
        // Holds for swapped and equal bounds too, so the division by the width of the range never
        // meets a zero.
        EXPECT_LT(gauge.GetLower(), gauge.GetUpper());
    }
}

TEST(PercentGauge, OnlyChangesPumpAndRedraw)
{
    CPercentGauge gauge(0, 100);
    int redraws = 0;
    gauge.SetRedraw([&] { ++redraws; });
    EXPECT_EQ(gauge.GetPercent(), 0);
    PumpCounter pumps;
    gauge.SetPos(100, TRUE);
    EXPECT_EQ(pumps.count, 1);
    gauge.SetPos(100, TRUE);
    gauge.SetPos(150, TRUE);  // still 100 %
    EXPECT_EQ(pumps.count, 1);
    EXPECT_EQ(redraws, 1);
    // 100 of 5000 is 2 percent. Had the 150 of the earlier call been kept, the result would be 3,
    // so the position was limited when it was set.
    gauge.SetRange(0, 5000, TRUE);  // 100 taken as a position
    EXPECT_EQ(gauge.GetPercent(), 2);
    EXPECT_EQ(pumps.count, 2);
    // The FALSE suppresses the redraw alone: the third pump happens, while the redraw count stays
    // at the 2 from SetPos(100) and SetRange.
    gauge.SetPos(2500, FALSE);  // pumps without redraw too
    EXPECT_EQ(gauge.GetPercent(), 50);
    EXPECT_EQ(pumps.count, 3);
    EXPECT_EQ(redraws, 2);
}

// With no shell windows installed (a console tool, a test of the lower layers),
// the objects work without a window.
TEST(ShellWindows, WithoutWindowsProgressStepsAndStatusKeepsItsLines)
{
    ASSERT_EQ(GetShellWindows(), nullptr);
    CProgressDlg progress("Converting", TRUE, nullptr);
    EXPECT_FALSE(progress.IsCreated());
    // Create reports failure here because there is nobody to make a window, yet the gauge and the
    // caption below go on working.
    EXPECT_FALSE(progress.Create("Again", TRUE, nullptr));
    progress.m_Gauge.SetRange(0, 10, TRUE);
    progress.m_Gauge.SetPos(4, TRUE);
    EXPECT_EQ(progress.m_Gauge.GetPercent(), 40);
    progress.SetWindowText("Saving");
    EXPECT_EQ(progress.GetWindowText(), "Saving");
    progress.ShowWindow(TRUE);
    progress.SetCapture();
    progress.ReleaseCapture();
    EXPECT_FALSE(progress.IsWindowVisible());

    CStatusBoxDlg status(nullptr);
    EXPECT_FALSE(status.IsCreated());
    status.SetMessages("Searching for Device...", "");
    status.ShowWindow(TRUE);
    EXPECT_FALSE(status.IsWindowVisible());
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_LINE1), "Searching for Device...");
    // The text of a line is kept by the object itself, so it can be read back although there is no
    // control to return.
    EXPECT_EQ(status.GetDlgItem(IDC_STATUS_LINE2), nullptr);
}
