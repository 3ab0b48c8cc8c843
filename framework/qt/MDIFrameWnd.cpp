/*
 * Runs the commands, update rules and status panes of an MDI main window over one route of
 * targets. Menu picks and shortcuts arrive in SendCommand, which refreshes the command's state and
 * then offers it to the targets until one takes it. Opening popups put their items through the
 * same rules, and a timer does so for toolbars and panes. An action carries its command id as its
 * object name, and the update code reads the id back from there.
 */
#include "framework/qt/MDIFrameWnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "framework/qt/ControlBar.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MenuEvent.h"
#include "framework/qt/NativeWindowGone.h"
#include "framework/gui/QtText.h"
#include "framework/qt/RecentFileMenu.h"
#include "framework/qt/WinApp.h"
#include "framework/qt/WindowListMenu.h"

namespace {

// Shared by all frames and not owned, so it has to be reset before the target it points to is
// destroyed.
CCmdTarget* g_applicationTarget = nullptr;

}  // namespace

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : QMainWindow(parent)
{
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName("MDIClient");
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    m_idleTimer.setInterval(kIdleUpdateMs);
    // The lambda makes a virtual call, so a subclass's OnIdleUpdate runs on the timer.
    QObject::connect(&m_idleTimer, &QTimer::timeout, this, [this] { OnIdleUpdate(); });
    m_idleTimer.start();
    CloseWhenNativeWindowIsDestroyed(this);
}

CMDIFrameWnd::~CMDIFrameWnd() { m_idleTimer.stop(); }

void CMDIFrameWnd::SetApplicationTarget(CCmdTarget* app) { g_applicationTarget = app; }

CCmdTarget* CMDIFrameWnd::ApplicationTarget() { return g_applicationTarget; }

QAction* CMDIFrameWnd::FindCommandAction(UINT id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CMDIFrameWnd::CommandAction(UINT id)
{
    // One action per id: every place that asks for a command gets the same object, so its state
    // and shortcut are shared.
    if (QAction* existing = FindCommandAction(id)) return existing;
    auto* action = new QAction(this);
    // RunUpdate and UpdatePopup turn this name back into the id, so it must stay a plain decimal
    // number.
    action->setObjectName(QString::number(id));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);  // the shortcut stays live when a rule takes the item out of its menu
    QObject::connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    m_actions[id] = action;
    return action;
}

std::vector<CCmdTarget*> CMDIFrameWnd::CommandRoute()
{
    std::vector<CCmdTarget*> route;
    // Worked out afresh on each call, because the active child can change between commands. The
    // dynamic_cast goes sideways from the widget to its CCmdTarget base and gives null for widgets
    // without one.
    if (QMdiSubWindow* child = m_pMdiArea->activeSubWindow()) {
        if (auto* target = dynamic_cast<CCmdTarget*>(child->widget())) route.push_back(target);
        if (auto* target = dynamic_cast<CCmdTarget*>(child)) route.push_back(target);
    }
    route.push_back(this);
    if (g_applicationTarget) route.push_back(g_applicationTarget);
    return route;
}

void CMDIFrameWnd::DoUpdate(CCmdUI* ui, bool disableIfNoHandler)
{
    const std::vector<CCmdTarget*> route = CommandRoute();
    for (CCmdTarget* target : route)
        if (target->OnUpdateCmdUI(ui)) break;
    // A rule that leaves the state alone (one that removed its item, say)
    // leaves the framework's choice.
    if (disableIfNoHandler && !ui->EnableChanged()) {
        bool handled = false;
        for (CCmdTarget* target : route)
            handled = handled || target->HasCommandHandler(ui->m_nID);
        // A rule that set only a check mark, or no rule at all, ends up here; a rule that chose a
        // state itself is not overruled.
        ui->Enable(handled);
    }
}

bool CMDIFrameWnd::RunUpdate(QAction* action, QMenu* popup)
{
    CCmdUI ui;
    ui.m_nID = static_cast<UINT>(action->objectName().toUInt());
    ui.m_pAction = action;
    ui.m_pMenu = popup;
    DoUpdate(&ui, true);
    // The action is read after its rule has run, so a rule may take the item out of the popup but
    // must not delete it.
    return action->isEnabled();
}

bool CMDIFrameWnd::SendCommand(UINT id)
{
    QAction* action = CommandAction(id);
    // The state is refreshed here because a shortcut can fire when no popup has opened since
    // things changed. CommandAction above makes the action if need be, so commands without a menu
    // item pass the same check.
    if (!RunUpdate(action, nullptr)) return false;
    for (CCmdTarget* target : CommandRoute())
        if (target->OnCmdMsg(id)) return true;
    return false;
}

void CMDIFrameWnd::UpdatePopup(QMenu* popup)
{
    // A rule may take items out, so walk a copy.
    const QList<QAction*> items = popup->actions();
    for (QAction* item : items) {
        if (item->isSeparator() || item->menu()) continue;
        bool isCommand = false;
        // An empty or non-numeric name leaves isCommand false, and such an item keeps its state.
        item->objectName().toUInt(&isCommand);
        if (isCommand) RunUpdate(item, popup);
    }
    // Done after the loop, so entries added here are not put through the update rules in this
    // pass.
    if (IsWindowMenu(popup)) ListWindows(popup, m_pMdiArea);
}

void CMDIFrameWnd::WatchPopup(QMenu* popup)
{
    // The popup's place in what holds it: a menu, or else the menu bar.
    auto indexOf = [this, popup] {
        // Looked up at each signal instead of stored, since rules may add or remove items and
        // shift the position.
        const QWidget* holder = qobject_cast<QMenu*>(popup->parentWidget());
        if (!holder) holder = menuBar();
        return static_cast<int>(holder->actions().indexOf(popup->menuAction()));
    };
    QObject::connect(popup, &QMenu::aboutToShow, this, [this, popup, indexOf] {
        UpdatePopup(popup);
        CMenuEvent opened(CMenuEvent::InitMenuPopup(), popup, indexOf());
        // sendEvent returns only after the event has been handled, which is why an event on the
        // stack will do.
        QCoreApplication::sendEvent(this, &opened);
    });
    QObject::connect(popup, &QMenu::aboutToHide, this, [this, popup, indexOf] {
        if (qobject_cast<QMenu*>(popup->parentWidget())) return;  // a sub-popup: the menu stays open
        CMenuEvent closed(CMenuEvent::MenuClosed(), popup, indexOf());
        QCoreApplication::sendEvent(this, &closed);
    });
}

void CMDIFrameWnd::OnIdleUpdate()
{
    // Toolbars that are hidden or are no CControlBar are passed over.
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (auto* controlBar = dynamic_cast<CControlBar*>(bar); controlBar && !bar->isHidden())
            controlBar->OnUpdateCmdUI(this, true);
    for (auto& [id, label] : m_panes) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pPane = label;
        bool ruled = false;
        for (CCmdTarget* target : CommandRoute())
            if ((ruled = target->OnUpdateCmdUI(&ui))) break;
        // Unlike a menu item, a pane without a rule is disabled even if some target handles its
        // id. The message pane is not in m_panes and so is never touched here.
        if (!ruled) ui.Enable(false);
    }
}

bool CMDIFrameWnd::SetIndicators(const std::vector<Indicator>& panes)
{
    QStatusBar* bar = statusBar();
    for (const Indicator& pane : panes) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::number(pane.id));
        // The message pane takes the free width through its stretch of 1; the others sit at the
        // right as permanent widgets, at least as wide as their width text.
        if (pane.id == 0) {
            m_pMessagePane = label;
            bar->addWidget(label, 1);
            continue;
        }
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(ToQString(pane.widthText)));
        bar->addPermanentWidget(label);
        m_panes[pane.id] = label;
    }
    return true;
}

QLabel* CMDIFrameWnd::Pane(UINT id) const
{
    if (id == 0) return m_pMessagePane;
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

void CMDIFrameWnd::SetMessageText(const CString& text)
{
    if (m_pMessagePane) m_pMessagePane->setText(ToQString(text));
}

CString CMDIFrameWnd::MessageText() const { return m_pMessagePane ? FromQString(m_pMessagePane->text()) : CString(); }

bool CMDIFrameWnd::HasCommandHandler(UINT id) const
{
    // Keep this in step with OnCmdMsg: a command handled there but not listed here, and without a
    // rule that enables it, is disabled by DoUpdate, and SendCommand then stops before reaching
    // its handler.
    switch (id) {
    case ID_APP_EXIT:
    case ID_WINDOW_ARRANGE:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: return true;
    case ID_FILE_CLOSE: return m_pMdiArea->activeSubWindow() != nullptr;
    default:
        // With GetSize at 3, the offsets 0 to 2 have a handler and offset 3 has none.
        return IsRecentFileCommand(id) && AfxGetApp() &&
               int(id - kFirstRecentFileCommand) < AfxGetApp()->GetRecentFiles().GetSize();
    }
}

bool CMDIFrameWnd::OnCmdMsg(UINT id)
{
    switch (id) {
    // close() goes through the window's close event, which may refuse; the command counts as
    // handled either way.
    case ID_APP_EXIT: close(); return true;
    case ID_WINDOW_ARRANGE: return true;  // the MDI area keeps minimised windows in a row along its bottom by itself
    case ID_WINDOW_TILE_HORZ: m_pMdiArea->tileSubWindows(); return true;
    case ID_WINDOW_CASCADE: m_pMdiArea->cascadeSubWindows(); return true;
    case ID_VIEW_TOOLBAR: {
        const QList<QToolBar*> bars = findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
        // The first bar decides for all: if it is hidden every bar is shown, otherwise every bar
        // is hidden. OnUpdateCmdUI reads the same bar, so the check mark agrees.
        const bool show = !bars.isEmpty() && bars.first()->isHidden();
        for (QToolBar* bar : bars)
            bar->setVisible(show);
        return true;
    }
    // isHidden reports an explicit hide, so the toggle works the same while the main window itself
    // is not on screen.
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(statusBar()->isHidden()); return true;
    case ID_FILE_CLOSE:
        // The window's own close: a document goes with its last window, a
        // window that only hides itself hides.
        if (QMdiSubWindow* child = m_pMdiArea->activeSubWindow()) child->close();
        return true;
    default:
        if (!IsRecentFileCommand(id)) return false;
        if (CWinApp* app = AfxGetApp()) app->OpenRecentFile(int(id - kFirstRecentFileCommand));
        return true;
    }
}

bool CMDIFrameWnd::OnUpdateCmdUI(CCmdUI* ui)
{
    switch (ui->m_nID) {
    case ID_VIEW_TOOLBAR: {
        const QList<QToolBar*> bars = findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
        ui->Enable(!bars.isEmpty());
        ui->SetCheck(!bars.isEmpty() && !bars.first()->isHidden());
        return true;
    }
    case ID_VIEW_STATUS_BAR:
        ui->Enable(true);
        ui->SetCheck(!statusBar()->isHidden());
        return true;
    default:
        // False passes the item on to the next target. Commands such as Exit have no rule here and
        // get their state from HasCommandHandler.
        if (!IsRecentFileCommand(ui->m_nID)) return false;
        UpdateRecentFileItem(*this, ui);
        return true;
    }
}

UINT MainWindowAcceleratorOf(const QKeyEvent* event)
{
    QWidget* mainWindow = AfxGetMainWnd();
    if (!mainWindow) return 0;
    const QKeySequence pressed(event->keyCombination());
    for (const QShortcut* shortcut : mainWindow->findChildren<QShortcut*>()) {
        // The modifiers must match too, and a shortcut of several key strokes never equals a
        // single press.
        if (shortcut->key() != pressed) continue;
        bool isCommand = false;
        const UINT id = shortcut->objectName().toUInt(&isCommand);
        // A shortcut whose name is not a number is no command, and the search goes on past it.
        if (isCommand) return id;
    }
    return 0;
}
