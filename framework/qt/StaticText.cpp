/*
 * Draws and measures label text that contains tabs, and leaves text without a tab to QLabel. One
 * line at a time is split at its tabs into pieces, and the start of each piece is worked out in
 * pixels. Size hints and painting both go through that same calculation, so the room asked for
 * matches what is drawn.
 */
#include "framework/qt/StaticText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kCharactersPerTab = 8;

// At least 1, because PieceOffsets divides by the result.
int TabStop(const QFontMetrics& metrics) { return std::max(1, kCharactersPerTab * metrics.averageCharWidth()); }

}  // namespace

CStaticText::CStaticText(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// With stops every 48 pixels, "ab\tc" whose "ab" is 12 wide gives 0 and 48. A first piece exactly
// 48 wide sends the next to 96, so a tab moves on even from a stop.
std::vector<int> CStaticText::PieceOffsets(const QString& line, const QFontMetrics& metrics)
{
    const int stop = TabStop(metrics);
    std::vector<int> offsets;
    int x = 0;
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A tab moves to the next stop past where the text ends.
        if (i > 0) x = (x / stop + 1) * stop;
        offsets.push_back(x);
        x += metrics.horizontalAdvance(pieces[i]);
    }
    return offsets;
}

int CStaticText::ExpandedWidth(const QString& line, const QFontMetrics& metrics)
{
    const std::vector<int> offsets = PieceOffsets(line, metrics);
    // back() is valid even for an empty line, as split always returns at least one piece.
    return offsets.back() + metrics.horizontalAdvance(line.section(QLatin1Char('\t'), -1));
}

QSize CStaticText::sizeHint() const
{
    if (!text().contains(QLatin1Char('\t'))) return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    int width = 0;
    const QStringList lines = text().split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = std::max(width, ExpandedWidth(line, metrics));
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 int(lines.size()) * metrics.lineSpacing() + margins.top() + margins.bottom());
}

QSize CStaticText::minimumSizeHint() const
{
    // The full tabbed width is also the minimum, so a layout that keeps to it does not cut off the
    // last column.
    return text().contains(QLatin1Char('\t')) ? sizeHint() : QLabel::minimumSizeHint();
}

void CStaticText::paintEvent(QPaintEvent* event)
{
    if (!text().contains(QLatin1Char('\t')) || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QStringList lines = text().split(QLatin1Char('\n'));
    const int height = int(lines.size()) * metrics.lineSpacing();
    int y = area.top();
    if (alignment() & Qt::AlignVCenter) y += (area.height() - height) / 2;
    if (alignment() & Qt::AlignBottom) y += area.height() - height;
    for (const QString& line : lines) {
        const int width = ExpandedWidth(line, metrics);
        int x = area.left();
        if (alignment() & Qt::AlignHCenter) x += (area.width() - width) / 2;
        if (alignment() & Qt::AlignRight) x += area.width() - width;
        const std::vector<int> offsets = PieceOffsets(line, metrics);
        const QStringList pieces = line.split(QLatin1Char('\t'));
        // drawText takes the baseline, hence the ascent added to y, the top of the line.
        for (qsizetype i = 0; i < pieces.size(); ++i)
            painter.drawText(x + offsets[size_t(i)], y + metrics.ascent(), pieces[i]);
        y += metrics.lineSpacing();
    }
}
