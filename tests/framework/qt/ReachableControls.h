#pragma once
// What of a dialog made from a template a user cannot bring into view on its
// screen: its frame where it lies beyond the screen's available area, and every
// shown control that cannot be scrolled into view there. A control larger than
// the part of the window it is seen through counts as reached when it fills
// that part.
#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

inline std::string PlaceText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

inline std::vector<std::string> UnreachableParts(QWidget& dialog)
{
    // As the user meets it: laid out, its scroll bars shown.
    QApplication::processEvents();
    std::vector<std::string> out;
    const QRect area = dialog.screen()->availableGeometry();
    if (!area.contains(dialog.frameGeometry()))
        out.push_back("the window at " + PlaceText(dialog.frameGeometry()) + " on " + PlaceText(area));
    // The template's controls are named by their ids.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        bool isId = false;
        control->objectName().toInt(&isId);
        if (!isId || !control->isVisibleTo(&dialog)) continue;
        QRect seen = area;
        for (QWidget* holder = control->parentWidget(); holder && holder != &dialog; holder = holder->parentWidget()) {
            auto* scroller = qobject_cast<QScrollArea*>(holder);
            if (!scroller || !scroller->widget()) continue;
            // The whole control, not only its text cursor as ensureWidgetVisible would.
            const QRect inside(control->mapTo(scroller->widget(), QPoint(0, 0)), control->size());
            scroller->ensureVisible(inside.center().x(), inside.center().y(), inside.width() / 2 + 1,
                                    inside.height() / 2 + 1);
            QWidget* viewport = scroller->viewport();
            seen &= QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        }
        const QRect place(control->mapToGlobal(QPoint(0, 0)), control->size());
        const QRect shown = place & seen;
        const bool reached = shown.width() == std::min(place.width(), seen.width()) &&
                             shown.height() == std::min(place.height(), seen.height());
        if (!reached)
            out.push_back("control " + control->objectName().toStdString() + " at " + PlaceText(place) +
                          ", seen through " + PlaceText(seen));
    }
    return out;
}
