#pragma once
// The MDI frame window over Qt: a QMainWindow whose central widget is a
// QMdiArea, with one QAction per command id (its object name is the id, so a
// test finds it), the command route, the update rules run when a popup opens,
// at idle time for toolbar buttons and status panes, and before a command
// runs, and a status bar of id-named panes.
//
// A command reaches the targets of CommandRoute in turn. An item without an
// update rule is enabled exactly when some target has a handler for it.
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>
#include <map>
#include <vector>

#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/CmdTarget.h"
#include "framework/qt/CmdUI.h"

class QKeyEvent;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
public:
    static constexpr int kIdleUpdateMs = 250;
    // The framework's own frame commands, which every MDI frame handles.
    static constexpr UINT ID_FILE_CLOSE = 57602;
    static constexpr UINT ID_APP_EXIT = 57665;
    static constexpr UINT ID_WINDOW_ARRANGE = 57649;
    static constexpr UINT ID_WINDOW_CASCADE = 57650;
    static constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
    static constexpr UINT ID_VIEW_TOOLBAR = 59392;
    static constexpr UINT ID_VIEW_STATUS_BAR = 59393;

    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    QMdiArea* MDIClient() const { return m_pMdiArea; }

    // The action of a command, made on first use and kept by the frame; its
    // shortcut works while it is in no menu.
    QAction* CommandAction(UINT id);
    QAction* FindCommandAction(UINT id) const;

    // The application at the end of the route (not owned; may be null).
    static void SetApplicationTarget(CCmdTarget* app);
    static CCmdTarget* ApplicationTarget();

    // Sends the command along the route as a menu pick or accelerator would:
    // the update rule first; a disabled command does nothing. True when a
    // handler ran.
    bool SendCommand(UINT id);

    // Runs the update rules of a popup's items as it opens (also reachable by
    // tests, which need no visible menu).
    void UpdatePopup(QMenu* popup);
    // The idle pass: control bars, toolbar buttons and status panes.
    virtual void OnIdleUpdate();
    // Runs the first update rule on the route for the item ui describes; with
    // disableIfNoHandler, an item whose rule (or lack of one) leaves its state
    // is enabled exactly when some target handles the command.
    void DoUpdate(CCmdUI* ui, bool disableIfNoHandler);

    // The framework's commands: File > Close (the active child window's
    // close), the recent files (RecentFileMenu.h), Exit, the window
    // arrangement and the two View toggles (checked while their bar shows).
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* cmdUI) override;
    bool HasCommandHandler(UINT id) const override;

    // Status bar panes; id 0 is the message pane. A pane's width is that of
    // its width text in the bar's font.
    struct Indicator {
        UINT id;
        CString widthText;
    };
    bool SetIndicators(const std::vector<Indicator>& panes);
    QLabel* Pane(UINT id) const;
    // The message pane's text (menu prompts appear there too).
    void SetMessageText(const CString& text);
    CString MessageText() const;

    // Menus that the idle pass and the popup updates look after. As a popup
    // opens its rules run, and then the frame sends itself
    // CMenuEvent::InitMenuPopup; when a popup of the menu bar closes,
    // CMenuEvent::MenuClosed.
    void WatchPopup(QMenu* popup);

protected:
    // The targets of a command, in order: the active child window's widget
    // when it is a target, the frame, the application.
    virtual std::vector<CCmdTarget*> CommandRoute();

private:
    // The first rule on the route, else enabled when a handler exists; the
    // command's state afterwards.
    bool RunUpdate(QAction* action, QMenu* popup);

    QMdiArea* m_pMdiArea = nullptr;
    std::map<UINT, QAction*> m_actions;
    std::map<UINT, QLabel*> m_panes;
    QLabel* m_pMessagePane = nullptr;
    QTimer m_idleTimer;
};

// The command of the main window's accelerator that a key press is (pressed in
// one of the program's modeless dialogs, say), or 0 when it is none.
UINT MainWindowAcceleratorOf(const QKeyEvent* event);
