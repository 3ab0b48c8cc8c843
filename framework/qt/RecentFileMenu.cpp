/*
 * Lays out the recent files in a popup by rebuilding the items around the first one. The first
 * item's update removes the later items, sets its own text and inserts one item per further entry
 * behind itself. Outside a popup, and for the other ids, the update just sets the enabled state.
 */
#include "framework/qt/RecentFileMenu.h"

#include "framework/qt/CmdUI.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

namespace {

constexpr int kShortPath = 30;

int RecentCount()
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetRecentFiles().GetSize() : 0;
}

}  // namespace

CString RecentFileMenuText(int index, const CString& path)
{
    QString shown = ToQPath(path);
    // The five characters counted below are "/...". For "/home/user/projects/demo/main.cpp" (33),
    // the tail grows to "projects/demo/main.cpp" (22 + 5 = 27); adding "user/" would give 32, so
    // it stops. The file name itself is never cut.
    if (shown.size() > kShortPath) {
        const QStringList parts = shown.split('/');
        QString tail = parts.last();
        for (int i = int(parts.size()) - 2; i > 0; --i) {
            const QString longer = parts[i] + '/' + tail;
            if (longer.size() + 5 > kShortPath) break;
            tail = longer;
        }
        shown = "/.../" + tail;
    }
    // Doubled after shortening, so the extra characters don't count towards the length, and before
    // the prefix, whose single '&' marks the shortcut key.
    shown.replace('&', QStringLiteral("&&"));
    return FromQPath(QStringLiteral("&%1 ").arg(index + 1) + shown);
}

void UpdateRecentFileItem(CMDIFrameWnd& frame, CCmdUI* ui)
{
    const int index = int(ui->m_nID - kFirstRecentFileCommand);
    const int count = RecentCount();
    if (!ui->m_pMenu || ui->m_nID != kFirstRecentFileCommand || !ui->m_pAction) {
        ui->Enable(index < count);
        return;
    }
    QMenu* popup = ui->m_pMenu;
    for (UINT id = kFirstRecentFileCommand + 1; id <= kLastRecentFileCommand; ++id)
        if (QAction* old = frame.FindCommandAction(id)) popup->removeAction(old);
    if (count == 0) {
        ui->SetText("Recent File");
        ui->Enable(false);
        return;
    }
    // A count above zero means that AfxGetApp returned an application.
    const CStringArray& files = AfxGetApp()->GetRecentFiles();
    // The item's text is a file name, which CCmdUI::SetText would take for bytes.
    ui->m_pAction->setText(ToQPath(RecentFileMenuText(0, files[0])));
    ui->Enable(true);
    const QList<QAction*> items = popup->actions();
    const qsizetype at = items.indexOf(ui->m_pAction);
    // Inserting each item before the same neighbour keeps list order; a null neighbour appends at
    // the end of the popup.
    QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
    for (int i = 1; i < count && kFirstRecentFileCommand + UINT(i) <= kLastRecentFileCommand; ++i) {
        QAction* item = frame.CommandAction(kFirstRecentFileCommand + UINT(i));
        item->setText(ToQPath(RecentFileMenuText(i, files[i])));
        item->setEnabled(true);
        popup->insertAction(before, item);
    }
}
