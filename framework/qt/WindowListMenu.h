#pragma once
// The open windows in a Window menu, as the framework lists them: after the
// menu's own items a separator and one item per shown MDI child window, in the
// order they were opened, "&1 " and its title, the active one checked, so that
// a keyboard user reaches each. Picking an item brings its window to the front
// (restored when it was minimised). The list is made again each time the menu
// opens.
class QMdiArea;
class QMenu;

// A Window menu is one that holds the window arrangement commands.
bool IsWindowMenu(const QMenu* popup);

void ListWindows(QMenu* popup, QMdiArea* area);
