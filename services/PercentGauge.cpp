#include "services/PercentGauge.h"

#include <algorithm>
#include <cstdint>

#include "services/MessagePump.h"

CPercentGauge::CPercentGauge(int lower, int upper) : m_lower(lower), m_upper(upper), m_percent(lower) {}

void CPercentGauge::SetRange(int a, int b, BOOL redraw)
{
    m_lower = std::min(a, b);
    m_upper = std::max(a, b);
    if (m_lower == m_upper) {
        // One more than the largest int cannot be had: the range then ends there
        // and starts one lower.
        if (m_upper == INT32_MAX)
            --m_lower;
        else
            ++m_upper;
    }
    SetPos(m_percent, redraw);
}

void CPercentGauge::SetPos(int pos, BOOL redraw)
{
    const int64_t clamped = std::clamp(pos, m_lower, m_upper);
    const int64_t span = static_cast<int64_t>(m_upper) - m_lower;
    const int percent = static_cast<int>((clamped - m_lower) * 100 / span);
    if (percent == m_percent) return;
    m_percent = percent;
    if (redraw && m_redraw) m_redraw();
    PumpPendingMessages();
}
