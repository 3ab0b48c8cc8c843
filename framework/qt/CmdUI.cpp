/*
 * Applies an update rule's calls to the item at hand: a status pane comes before an action, and an
 * object with neither is left alone.
 */
#include "framework/qt/CmdUI.h"

#include "framework/gui/QtText.h"

void CCmdUI::Enable(bool on)
{
    NoteEnabled(on);
    if (m_pPane) {
        m_pPane->setEnabled(on);
        if (!on) m_pPane->clear();  // a disabled pane shows nothing
    } else if (m_pAction) {
        m_pAction->setEnabled(on);
    }
}

void CCmdUI::SetCheck(int check)
{
    if (!m_pAction) return;
    // Qt ignores setChecked on an action that is not checkable.
    m_pAction->setCheckable(true);
    m_pAction->setChecked(check != 0);
}

void CCmdUI::SetText(const CString& text)
{
    if (m_pPane)
        m_pPane->setText(ToQString(text));
    else if (m_pAction && m_pMenu)  // like a menu item's text: a toolbar button keeps its own
        m_pAction->setText(ToQString(text));
}

bool CCmdUI::RemoveFromMenu(bool dropTrailingSeparator)
{
    if (!m_pMenu || !m_pAction) return false;
    QList<QAction*> items = m_pMenu->actions();
    int index = items.indexOf(m_pAction);
    if (index < 0) return false;
    m_pMenu->removeAction(m_pAction);
    // items still holds the list from before the removal, so its size tells whether the item was
    // last.
    if (dropTrailingSeparator && index == items.size() - 1) {
        items = m_pMenu->actions();
        if (!items.isEmpty() && items.last()->isSeparator()) {
            QAction* separator = items.last();
            m_pMenu->removeAction(separator);
            // Only a separator the menu owns is deleted; another owner may still use it.
            if (separator->parent() == m_pMenu) delete separator;
        }
    }
    return true;
}
