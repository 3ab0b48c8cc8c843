#pragma once
// How a long device operation tells where it is: a bar's range and position,
// the text of one of its steps, a status line. The operation reports, the caller
// shows: the window belongs to whoever gave the report (services/qt puts one over
// the caller's own controls). An operation given no report runs the same.

#include "framework/CString.h"

class IOperationReport {
public:
    virtual ~IOperationReport() = default;
    virtual void SetRange(int lower, int upper) = 0;
    // A position outside the range is not shown, as a progress control has it
    // (the progress window's gauge shows the nearer end).
    virtual void SetPosition(int position) = 0;
    virtual void SetStepText(int step, const CString& text) = 0;
    virtual void SetStatusText(const CString& text) = 0;
    // Holds the mouse while an exchange runs, so that no other window takes a
    // click; a report whose status line is not on screen holds nothing.
    virtual void HoldMouse(bool hold) = 0;
};

// The operation's side of the bar: where it stands, so that it can step and
// fill, and the limits a position is kept within. Every call goes to the report,
// when there is one; without one the bar still counts.
class COperationBar {
public:
    // limit: the largest upper bound the bar takes (16 bits for the settings
    // writers' bars).
    explicit COperationBar(IOperationReport* report, long long limit = kIntMax);

    // 0 .. upper, kept within 0 .. limit; a position beyond it is dropped, as
    // a progress control drops it.
    void SetRange(long long upper);
    // The range, and the bar back at 0.
    void Restart(long long upper);
    // As given (beyond int, as far as int goes); outside the range it is not
    // shown and the bar stays where it was.
    void SetPosition(long long position);
    // Kept within the range, so that a position beyond it shows as full.
    void SetPositionWithin(long long position);
    // Forward by, never past the upper bound.
    void Step(int by);
    void Fill() { SetPosition(m_nUpper); }

    int Position() const { return m_nPosition; }
    int Upper() const { return m_nUpper; }

private:
    static constexpr long long kIntMax = 0x7FFFFFFF;
    IOperationReport* m_pReport;
    long long m_nLimit;
    int m_nUpper = 100;
    int m_nPosition = 0;
};

// The status text, when there is a report.
void ReportStatus(IOperationReport* report, const CString& text);

// Another report's status texts and mouse hold only: what an operation that
// reports status alone passes on to one that would also drive a bar.
class CStatusReport : public IOperationReport {
public:
    explicit CStatusReport(IOperationReport* report) : m_pReport(report) {}
    void SetRange(int, int) override {}
    void SetPosition(int) override {}
    void SetStepText(int, const CString&) override {}
    void SetStatusText(const CString& text) override { ReportStatus(m_pReport, text); }
    void HoldMouse(bool hold) override
    {
        if (m_pReport) m_pReport->HoldMouse(hold);
    }

private:
    IOperationReport* m_pReport;
};
