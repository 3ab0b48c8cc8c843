#pragma once
// The percentage gauge of the progress window: a bar filled to the percentage
// with the percentage written over it, centred, in the caption-text colour where
// it lies over the bar and in the button-text colour elsewhere. It repaints and
// pumps messages only when the whole-percent value changes, so a long transfer
// costs about a hundred repaints.
//
// The gauge is the logic of an owner-drawn button: it paints the control it is
// attached to (control 2001 of the progress window) and works without one.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "framework/Types.h"

class QPainter;

class CPercentGauge : public QObject {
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

    // The control the gauge paints from now on; null detaches it.
    void Attach(QWidget* control);
    QWidget* GetControl() const { return m_control; }

    // Paints the gauge into item (the owner-draw step).
    void DrawItem(QPainter& painter, const QRect& item) const;

    QColor BarColour() const { return m_barColour; }
    QColor BackgroundColour() const { return m_backgroundColour; }
    QColor TextOverBarColour() const { return m_textOverBarColour; }
    QColor TextOverBackgroundColour() const { return m_textOverBackgroundColour; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_lower;
    int m_upper;
    int m_percent;
    QColor m_barColour;
    QColor m_backgroundColour;
    QColor m_textOverBarColour;
    QColor m_textOverBackgroundColour;
    QPointer<QWidget> m_control;
};
