/*
 * Keeps a menu's list of open MDI windows up to date. IsWindowMenu recognises the menu by its
 * standard commands, and ListWindows removes the items it marked earlier before adding a separator
 * and one item per window not hidden. The list is a snapshot, so ListWindows has to run again
 * before each showing.
 */
#include "framework/qt/WindowListMenu.h"

#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "framework/qt/MDIFrameWnd.h"

namespace {

// Marks the items this list made, so the next opening takes them out.
constexpr const char* kListed = "orvWindowListItem";

// "A&B[*]" at index 0 becomes "&1 A&&B": "[*]" is Qt's placeholder for the modified mark, and a
// doubled "&" shows as one. The title goes in last, so a "%1" inside it stays plain text.
QString ItemText(int index, QString title)
{
    title.remove(QStringLiteral("[*]"));
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Mnemonics 1 to 9, as the keyboard has them; further windows are listed without.
    return index < 9 ? QStringLiteral("&%1 %2").arg(index + 1).arg(title)
                     : QStringLiteral("%1 %2").arg(index + 1).arg(title);
}

}  // namespace

bool IsWindowMenu(const QMenu* popup)
{
    if (!popup) return false;
    for (const QAction* item : popup->actions()) {
        const QString id = item->objectName();
        if (id == QString::number(CMDIFrameWnd::ID_WINDOW_CASCADE) ||
            id == QString::number(CMDIFrameWnd::ID_WINDOW_TILE_HORZ) ||
            id == QString::number(CMDIFrameWnd::ID_WINDOW_ARRANGE))
            return true;
    }
    return false;
}

void ListWindows(QMenu* popup, QMdiArea* area)
{
    if (!popup || !area) return;
    for (QAction* item : popup->actions())
        if (item->property(kListed).toBool()) {
            popup->removeAction(item);
            // Deleted later, in case the item's own signal is still being handled.
            item->deleteLater();
        }

    QList<QMdiSubWindow*> shown;
    // Creation order keeps a window's number from changing when another is activated.
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
        if (!window->isHidden()) shown.push_back(window);
    if (shown.isEmpty()) return;

    QAction* separator = popup->addSeparator();
    separator->setProperty(kListed, true);
    QMdiSubWindow* active = area->activeSubWindow();
    for (int i = 0; i < shown.size(); ++i) {
        // Becomes null if the window is destroyed while its item remains, which the handler tests
        // first.
        QPointer<QMdiSubWindow> window = shown[i];
        QAction* item = popup->addAction(ItemText(i, window->windowTitle()));
        item->setProperty(kListed, true);
        item->setCheckable(true);
        item->setChecked(window == active);
        QObject::connect(item, &QAction::triggered, area, [area, window] {
            if (!window) return;
            if (window->isMinimized()) window->showNormal();
            area->setActiveSubWindow(window);
        });
    }
}
