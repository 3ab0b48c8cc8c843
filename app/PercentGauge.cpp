#include "app/PercentGauge.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdint>

#include "app/MessagePump.h"

CPercentGauge::CPercentGauge(int lower, int upper) : m_lower(lower), m_upper(upper), m_percent(lower) {
    // The system colours of caption and button face, read once.
    const QPalette palette = QApplication::palette();
    m_barColour = palette.color(QPalette::Active, QPalette::Highlight);
    m_backgroundColour = palette.color(QPalette::Active, QPalette::Button);
    m_textOverBarColour = palette.color(QPalette::Active, QPalette::HighlightedText);
    m_textOverBackgroundColour = palette.color(QPalette::Active, QPalette::ButtonText);
}

void CPercentGauge::SetRange(int a, int b, BOOL redraw) {
    m_lower = std::min(a, b);
    m_upper = std::max(a, b);
    if (m_lower == m_upper) {
        // One more than the largest int cannot be had: the range then ends there
        // and starts one lower.
        if (m_upper == INT32_MAX) --m_lower;
        else ++m_upper;
    }
    SetPos(m_percent, redraw);
}

void CPercentGauge::SetPos(int pos, BOOL redraw) {
    const int64_t clamped = std::clamp(pos, m_lower, m_upper);
    const int64_t span = static_cast<int64_t>(m_upper) - m_lower;
    const int percent = static_cast<int>((clamped - m_lower) * 100 / span);
    if (percent == m_percent) return;
    m_percent = percent;
    if (redraw && m_control) m_control->update();
    PumpPendingMessages();
}

void CPercentGauge::Attach(QWidget* control) {
    if (m_control) m_control->removeEventFilter(this);
    m_control = control;
    if (m_control) {
        m_control->installEventFilter(this);
        m_control->update();
    }
}

void CPercentGauge::DrawItem(QPainter& painter, const QRect& item) const {
    const QString text = QString::number(m_percent) + QLatin1Char('%');
    const int filled = static_cast<int>(static_cast<int64_t>(item.width()) * m_percent / 100);
    painter.fillRect(QRect(item.left(), item.top(), filled, item.height()), m_barColour);
    painter.fillRect(QRect(item.left() + filled, item.top(), item.width() - filled, item.height()), m_backgroundColour);

    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const QRect textRect(item.left() + (item.width() - textWidth) / 2, item.top(), textWidth, item.height());
    painter.save();
    painter.setPen(m_textOverBackgroundColour);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.setClipRect(QRect(item.left(), item.top(), filled, item.height()));
    painter.setPen(m_textOverBarColour);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.restore();
}

bool CPercentGauge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::Paint) {
        QPainter painter(m_control);
        DrawItem(painter, m_control->rect());
        return true;  // the button draws no face of its own
    }
    return QObject::eventFilter(watched, event);
}
