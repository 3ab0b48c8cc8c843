#pragma once
// What paints a percentage gauge: the logic of an owner-drawn button. A bar
// filled to the percentage with the percentage written over it, centred, in the
// caption-text colour where it lies over the bar and in the button-text colour
// elsewhere. It paints the control it is attached to (control 2001 of the
// progress window) from the gauge it shows.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "services/PercentGauge.h"

class QPainter;

class CPercentGaugeControl : public QObject {
public:
    explicit CPercentGaugeControl(const CPercentGauge& gauge);

    // The control painted from now on; null detaches it.
    void Attach(QWidget* control);
    QWidget* GetControl() const { return m_control; }
    // Schedules a repaint of the control.
    void Redraw();

    // Paints the gauge into item (the owner-draw step).
    void DrawItem(QPainter& painter, const QRect& item) const;

    QColor BarColour() const { return m_barColour; }
    QColor BackgroundColour() const { return m_backgroundColour; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CPercentGauge& m_gauge;
    QColor m_barColour;
    QColor m_backgroundColour;
    QColor m_textOverBarColour;
    QColor m_textOverBackgroundColour;
    QPointer<QWidget> m_control;
};
