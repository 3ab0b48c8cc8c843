#pragma once
// What an update rule is given: the command's item in one place (a menu item
// while its popup opens, a toolbar button or a status pane at idle time, or the
// command itself just before it runs), and the means to set its state.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "framework/CString.h"
#include "framework/Types.h"

class CCmdUI {
public:
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    QAction* m_pAction = nullptr;  // the command's action (null for a status pane)
    QMenu* m_pMenu = nullptr;      // the popup being opened, else null
    QLabel* m_pPane = nullptr;     // the status pane being updated, else null

    // A control bar's item overrides these to act on its own button.
    virtual void Enable(bool on = true);
    // 0 clear, 1 checked.
    virtual void SetCheck(int check = 1);
    // One of a group of exclusive choices: shown as a check.
    virtual void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const CString& text);

    // Takes the item out of the popup being opened; nothing for a toolbar button
    // or outside a popup. With dropTrailingSeparator, when the item was the
    // popup's last and a separator is last now, that goes too. True when removed.
    bool RemoveFromMenu(bool dropTrailingSeparator);

    bool EnableChanged() const { return m_bEnableChanged; }
    bool Enabled() const { return m_bEnabled; }

protected:
    // What Enable notes whatever it acts on.
    void NoteEnabled(bool on)
    {
        m_bEnableChanged = true;
        m_bEnabled = on;
    }

private:
    bool m_bEnableChanged = false;
    bool m_bEnabled = false;
};
