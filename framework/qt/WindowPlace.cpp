#include "framework/qt/WindowPlace.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>

#include <algorithm>

#include "framework/qt/MainWindow.h"

namespace {

bool Placeable(const QWidget* owner) { return owner && owner->isVisible() && !owner->isMinimized(); }

QWidget* OwnerOf(QWidget* window, CenterFallback fallback)
{
    if (QWidget* parent = window->parentWidget(); parent && Placeable(parent->window())) return parent->window();
    if (fallback == CenterFallback::Screen) return nullptr;
    QWidget* main = AfxGetMainWnd();
    return main && main != window && Placeable(main) ? main : nullptr;
}

// The frame a shown window's window manager drew around it.
QMargins FrameMargins(const QWidget* shown)
{
    const QRect inner = shown->geometry(), outer = shown->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

}  // namespace

void CenterOnOwner(QWidget* window, CenterFallback fallback)
{
    if (!window) return;
    QWidget* owner = OwnerOf(window, fallback);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect area = owner ? owner->frameGeometry() : available;
    if (!area.isValid()) return;

    // Before the first show the window's frame is not known yet: the owner's,
    // drawn by the same window manager, stands in for it.
    const QMargins frame = owner ? FrameMargins(owner) : QMargins();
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

QRect KeptInside(const QRect& place, const QRect& area)
{
    if (area.isEmpty() || place.isEmpty()) return place;
    const QRect inside = area.intersected(place);
    const qint64 insideArea = qint64(inside.width()) * inside.height();
    if (area.contains(place.topLeft()) && 2 * insideArea >= qint64(place.width()) * place.height()) return place;
    QRect kept(place.topLeft(), place.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() - kept.width() + 1));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() - kept.height() + 1));
    return kept;
}

QPoint KeptFrameInside(const QPoint& framePos, const QSize& size, const QMargins& frame, const QRect& area)
{
    return KeptInside(QRect(framePos, size.grownBy(frame)), area).topLeft();
}

void KeepOnScreen(QWidget* window)
{
    if (!window) return;
    const bool shown = window->isVisible();
    // Before the first show a top-level window's position is its frame's (as
    // move() takes it) and its frame is not known yet: the main window's, drawn
    // by the same window manager, stands in for it.
    QWidget* main = AfxGetMainWnd();
    const QMargins frame =
        shown ? FrameMargins(window) : (main && main != window && Placeable(main) ? FrameMargins(main) : QMargins());
    const QPoint framePos = shown ? window->frameGeometry().topLeft() : window->pos();
    const QRect outer(framePos, window->size().grownBy(frame));
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QPoint kept = KeptFrameInside(framePos, window->size(), frame, screen->availableGeometry());
    if (kept != framePos) window->move(kept);
}
