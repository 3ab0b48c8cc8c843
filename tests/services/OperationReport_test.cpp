/*
 * Checks the bar arithmetic and the report forwarding of long operations without any real window.
 * The tests hand a recorder to a COperationBar or a CStatusReport, drive it, and compare the
 * recorded lines in order, so both a missing and an extra call fail. The bar keeps its own
 * position next to what it reports, and the two can differ, which is why several tests look at
 * both.
 */
#include "services/OperationReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/OperationWindows.h"

namespace {

// The calls a report gets, one line each.
class RecordedReport : public IOperationReport {
public:
    void SetRange(int lower, int upper) override { calls.push_back("range " + N(lower) + " " + N(upper)); }
    void SetPosition(int position) override { calls.push_back("position " + N(position)); }
    void SetStepText(int step, const CString& text) override
    {
        // The cast picks the plain character pointer out of the CString, so that it can be
        // appended to a std::string.
        calls.push_back("step " + N(step) + " " + static_cast<const char*>(text));
    }
    void SetStatusText(const CString& text) override
    {
        calls.push_back(std::string("status ") + static_cast<const char*>(text));
    }
    void HoldMouse(bool hold) override { calls.push_back(hold ? "hold" : "release"); }
    // Calls are appended in the order they arrive and stay until a test clears them.
    std::vector<std::string> calls;

private:
    static std::string N(int n) { return std::to_string(n); }
};

}  // namespace

TEST(OperationBar, StepsStopAtTheUpperBoundAndFillReachesIt)
{
    RecordedReport report;
    COperationBar bar(&report);
    bar.Restart(25);
    bar.Step(10);
    bar.Step(10);
    // From 20 a step of 10 would give 30, so it stops at 25. Fill then reports 25 once more
    // although the bar is already there, hence the two equal lines at the end.
    bar.Step(10);
    bar.Fill();
    EXPECT_EQ(report.calls, (std::vector<std::string>{"range 0 25", "position 0", "position 10", "position 20",
                                                      "position 25", "position 25"}));
    EXPECT_EQ(bar.Position(), 25);
}

TEST(OperationBar, APositionOutsideTheRangeGoesOnButIsNotWhereTheBarStands)
{
    RecordedReport report;
    COperationBar bar(&report);
    bar.Restart(100);
    bar.SetPosition(40);
    bar.SetPosition(150);  // a progress control drops it
    EXPECT_EQ(bar.Position(), 40);
    // The step counts from the remembered 40, not from the dropped 150, and so gives 45.
    bar.Step(5);
    EXPECT_EQ(report.calls.back(), "position 45");
    bar.SetPosition(5'000'000'000LL);  // as far as int goes
    EXPECT_EQ(report.calls.back(), "position 2147483647");
}

TEST(OperationBar, WithinTheRangeAndTheLimitOfTheControl)
{
    RecordedReport report;
    // The second argument caps the upper bound that is reported: 70000 becomes 65535, and a
    // position of 70000 ends there too.
    COperationBar bar(&report, 0xFFFF);
    struct Case {
        long long upper, position;
        const char* range;
        const char* shown;
    };
    const Case cases[] = {
        {100, 150, "range 0 100", "position 100"},
        {100, -3, "range 0 100", "position 0"},
        {70000, 70000, "range 0 65535", "position 65535"},  // a 16-bit control
        {-5, 1, "range 0 0", "position 0"},
    };
    for (const Case& c : cases) {
        // One bar serves all rows, so the record is emptied to leave just the range and position
        // of this row.
        report.calls.clear();
        bar.SetRange(c.upper);
        bar.SetPositionWithin(c.position);
        EXPECT_EQ(report.calls, (std::vector<std::string>{c.range, c.shown})) << c.upper << " " << c.position;
    }
}

TEST(OperationBar, ANarrowerRangeDropsAPositionBeyondIt)
{
    COperationBar bar(nullptr);  // no report: the bar still counts
    bar.Restart(50);
    bar.SetPosition(40);
    // 40 lies above the new bound of 30. The position falls back to 0 and is not pulled to 30, so
    // the next step of 7 gives 7.
    bar.SetRange(30);
    EXPECT_EQ(bar.Position(), 0);
    bar.Step(7);
    EXPECT_EQ(bar.Position(), 7);
}

TEST(OperationWindows, WithoutInstalledWindowsAStepWindowIsWindowlessAndNeverCancelled)
{
    // This needs an executable in which nobody has installed operation windows before.
    ASSERT_EQ(GetOperationWindows(), nullptr);
    std::unique_ptr<IStepWindow> window = CreateStepWindow(3);
    ASSERT_NE(window, nullptr);
    window->SetCaption("Writing x to device.");
    window->SetStep(1);
    window->ShowWarning("DO NOT POWER CYCLE DEVICE!");
    window->StatusLine().SetStatusText("Ready");
    EXPECT_FALSE(window->IsCancelled());
}

TEST(StatusReport, PassesOnTheStatusAndTheMouseHoldAndNoBar)
{
    RecordedReport report;
    CStatusReport texts(&report);
    texts.SetRange(0, 200);
    texts.SetPosition(10);
    texts.SetStepText(0, "step");
    texts.HoldMouse(true);
    texts.SetStatusText("Ready");
    texts.HoldMouse(false);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"hold", "status Ready", "release"}));
    // A null target is accepted, and the text simply goes nowhere.
    CStatusReport nowhere(nullptr);
    nowhere.SetStatusText("Ready");
}
