#include "framework/qt/WindowPlace.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>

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

namespace {

// Before the first show a top-level window's frame is not known yet: the main
// window's, drawn by the same window manager, stands in for it.
QMargins StandInFrame(const QWidget* window)
{
    QWidget* main = AfxGetMainWnd();
    return main && main != window && Placeable(main) ? FrameMargins(main) : QMargins();
}

// The frame a window has or will have, where the window manager may not have
// told it yet although the window is shown (it is not mapped yet).
QMargins ExpectedFrame(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint) return QMargins();
    const QMargins own = window->isVisible() ? FrameMargins(window) : QMargins();
    return own.isNull() ? StandInFrame(window) : own;
}

// A top-level window's frame, where it is (a position before the first show is
// the frame's, as move() takes it) or will be.
QRect OuterPlace(const QWidget* window, const QMargins& frame)
{
    const QPoint framePos = window->isVisible() ? window->frameGeometry().topLeft() : window->pos();
    return QRect(framePos, window->size().grownBy(frame));
}

QScreen* ScreenHolding(const QRect& outer)
{
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

void KeepOnScreen(QWidget* window)
{
    if (!window) return;
    const QMargins frame = window->isVisible() ? FrameMargins(window) : StandInFrame(window);
    const QRect outer = OuterPlace(window, frame);
    QScreen* screen = ScreenHolding(outer);
    if (!screen) return;
    const QPoint kept = KeptFrameInside(outer.topLeft(), window->size(), frame, screen->availableGeometry());
    if (kept != outer.topLeft()) window->move(kept);
}

QSize SizeWithinScreen(QWidget* window, const QSize& size)
{
    if (!window) return size;
    QWidget* owner = OwnerOf(window, CenterFallback::Screen);
    QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen) return size;
    const QSize room = screen->availableGeometry().size().shrunkBy(ExpectedFrame(window));
    return room.isEmpty() ? size : size.boundedTo(room);
}

void KeepWhollyOnScreen(QWidget* window)
{
    if (!window) return;
    const QMargins frame = ExpectedFrame(window);
    QRect outer = OuterPlace(window, frame);
    QScreen* screen = ScreenHolding(outer);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize inner = window->size().boundedTo(area.size().shrunkBy(frame));
    if (inner.isEmpty()) return;
    if (inner != window->size()) window->resize(inner);
    outer.setSize(inner.grownBy(frame));
    // Left and top win over right and bottom: a title bar stays reachable.
    outer.moveLeft(std::max(std::min(outer.left(), area.right() - outer.width() + 1), area.left()));
    outer.moveTop(std::max(std::min(outer.top(), area.bottom() - outer.height() + 1), area.top()));
    if (outer.topLeft() != OuterPlace(window, frame).topLeft()) window->move(outer.topLeft());
}

void StayAboveMainWindow(QWidget* window)
{
    QWidget* main = AfxGetMainWnd();
    if (!window || !main || main == window || window->parentWidget() || !main->windowHandle()) return;
    const bool shown = window->isVisible();
    if (shown) window->hide();
    window->winId();  // the native window that carries the relation
    window->windowHandle()->setTransientParent(main->windowHandle());
    if (shown) window->show();
}
