#pragma once
// The static text control of dialogs: a plain-text label that expands tab
// characters as the system's static control does, to stops every eight average
// character widths of its font, so that a legend written with tabs keeps its
// columns instead of running its parts together.
#include <QLabel>
#include <QString>
#include <vector>

class QFontMetrics;

class CStaticText : public QLabel {
public:
    explicit CStaticText(const QString& text, QWidget* parent = nullptr);

    // Where each tab-separated piece of one line starts, from the line's left
    // edge, in pixels of those metrics; one entry per piece.
    static std::vector<int> PieceOffsets(const QString& line, const QFontMetrics& metrics);
    // The width of the line with its tabs expanded.
    static int ExpandedWidth(const QString& line, const QFontMetrics& metrics);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
