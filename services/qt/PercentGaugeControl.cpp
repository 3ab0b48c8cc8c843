/*
 * Paints a gauge over a widget by watching that widget's events instead of subclassing it. Attach
 * installs the object as event filter, Redraw schedules a paint, and the filter answers the paint
 * event by drawing the gauge's current percentage. The gauge is held by reference and must outlive
 * this object.
 */
#include "services/qt/PercentGaugeControl.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>

#include <cstdint>

CPercentGaugeControl::CPercentGaugeControl(const CPercentGauge& gauge) : m_gauge(gauge)
{
    // The system colours of caption and button face, read once.
    const QPalette palette = QApplication::palette();
    m_barColour = palette.color(QPalette::Active, QPalette::Highlight);
    m_backgroundColour = palette.color(QPalette::Active, QPalette::Button);
    m_textOverBarColour = palette.color(QPalette::Active, QPalette::HighlightedText);
    m_textOverBackgroundColour = palette.color(QPalette::Active, QPalette::ButtonText);
}

void CPercentGaugeControl::Attach(QWidget* control)
{
    // The old control stops sending its events here before the new one is watched. m_control is a
    // QPointer, so a control destroyed elsewhere reads as null.
    if (m_control) m_control->removeEventFilter(this);
    m_control = control;
    if (m_control) {
        m_control->installEventFilter(this);
        m_control->update();
    }
}

void CPercentGaugeControl::Redraw()
{
    if (m_control) m_control->update();
}

void CPercentGaugeControl::DrawItem(QPainter& painter, const QRect& item) const
{
    const int percent = m_gauge.GetPercent();
    const QString text = QString::number(percent) + QLatin1Char('%');
    // Multiplied in 64 bits and rounded down: 150 pixels at 33 % fill 49, and the background takes
    // the remaining 101, so the two rectangles meet without a gap.
    const int filled = static_cast<int>(static_cast<int64_t>(item.width()) * percent / 100);
    painter.fillRect(QRect(item.left(), item.top(), filled, item.height()), m_barColour);
    painter.fillRect(QRect(item.left() + filled, item.top(), item.width() - filled, item.height()), m_backgroundColour);

    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const QRect textRect(item.left() + (item.width() - textWidth) / 2, item.top(), textWidth, item.height());
    // The text is drawn twice in the same place, the second time clipped to the bar, so a digit
    // across the bar's edge changes colour exactly there. The save and restore keep the clip and
    // pen from leaking to the caller.
    painter.save();
    painter.setPen(m_textOverBackgroundColour);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.setClipRect(QRect(item.left(), item.top(), filled, item.height()));
    painter.setPen(m_textOverBarColour);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.restore();
}

bool CPercentGaugeControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::Paint) {
        QPainter painter(m_control);
        DrawItem(painter, m_control->rect());
        return true;  // the button draws no face of its own
    }
    return QObject::eventFilter(watched, event);
}
