#pragma once
// The percentage gauge of the progress window: bounds, a position and the
// whole percent it makes. The gauge asks its window to repaint and pumps
// messages only when the whole-percent value changes, so a long transfer costs
// about a hundred repaints. Without a window it still counts.

#include <functional>

#include "framework/Types.h"

class CPercentGauge {
public:
    // The bounds as given; the gauge starts at lower, which every gauge of the
    // program makes 0 %.
    CPercentGauge(int lower = 0, int upper = 100);

    // The smaller value becomes the lower bound; equal values make the upper one
    // more. The stored percentage is then applied again as a position.
    void SetRange(int a, int b, BOOL redraw = TRUE);
    // (pos clamped into the range - lower) * 100 / (upper - lower), in 64 bits.
    void SetPos(int pos, BOOL redraw = TRUE);

    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int GetPercent() const { return m_percent; }

    // What repaints the gauge's control (the window that shows it); empty for
    // none.
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }

private:
    int m_lower;
    int m_upper;
    int m_percent;
    std::function<void()> m_redraw;
};
