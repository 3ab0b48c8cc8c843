#include "framework/qt/WindowPlace.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>

#include <algorithm>

#include "framework/qt/MainWindow.h"

namespace {

QWidget* OwnerOf(QWidget* window)
{
    if (QWidget* parent = window->parentWidget()) return parent->window();
    QWidget* main = AfxGetMainWnd();
    return main && main != window ? main : nullptr;
}

}  // namespace

void CenterOnOwner(QWidget* window)
{
    if (!window) return;
    QWidget* owner = OwnerOf(window);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect area = owner ? owner->frameGeometry() : available;
    if (!area.isValid()) return;

    // Before the first show the window's frame is not known yet: the owner's,
    // drawn by the same window manager, stands in for it.
    QMargins frame;
    if (owner && owner->isVisible()) {
        const QRect inner = owner->geometry(), outer = owner->frameGeometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    QRect place = window->isVisible() ? window->frameGeometry() : QRect(QPoint(), window->size()).marginsAdded(frame);
    place.moveCenter(area.center());
    if (available.isValid()) {
        // Left and top win over right and bottom: a title bar stays reachable.
        place.moveRight(std::min(place.right(), available.right()));
        place.moveBottom(std::min(place.bottom(), available.bottom()));
        place.moveLeft(std::max(place.left(), available.left()));
        place.moveTop(std::max(place.top(), available.top()));
    }
    window->move(place.topLeft());
}
