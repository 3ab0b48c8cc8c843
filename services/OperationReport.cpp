/*
 * Tracks a bar's range and position and forwards both to an optional report.
 */
#include "services/OperationReport.h"

#include <algorithm>

COperationBar::COperationBar(IOperationReport* report, long long limit) : m_pReport(report), m_nLimit(limit) {}

void COperationBar::SetRange(long long upper)
{
    m_nUpper = static_cast<int>(std::clamp<long long>(upper, 0, m_nLimit));
    // The report is not told of this reset; Restart also sends the 0.
    if (m_nPosition > m_nUpper) m_nPosition = 0;
    if (m_pReport) m_pReport->SetRange(0, m_nUpper);
}

void COperationBar::Restart(long long upper)
{
    SetRange(upper);
    SetPosition(0);
}

void COperationBar::SetPosition(long long position)
{
    const int value = static_cast<int>(std::min(position, kIntMax));
    // With an upper bound of 100, 150 leaves the stored position alone, yet the report still
    // receives 150.
    if (value >= 0 && value <= m_nUpper) m_nPosition = value;
    if (m_pReport) m_pReport->SetPosition(value);
}

void COperationBar::SetPositionWithin(long long position) { SetPosition(std::clamp<long long>(position, 0, m_nUpper)); }

void COperationBar::Step(int by)
{
    // Added as long long so the sum cannot overflow; 90 plus 20 stops at 100.
    SetPosition(std::min<long long>(static_cast<long long>(m_nPosition) + by, m_nUpper));
}

void ReportStatus(IOperationReport* report, const CString& text)
{
    if (report) report->SetStatusText(text);
}
