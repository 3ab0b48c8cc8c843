// The frame's widgets from the resource tables: menus, accelerators, toolbar
// and status bar panes.
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

#include "app/MainFrame.h"
#include "framework/qt/DocTemplate.h"
#include "resources/AcceleratorResources.h"
#include "resources/MenuResources.h"
#include "resources/StringResources.h"

using namespace orv::res;

namespace {

// Translates a Windows virtual key with its modifier flags into Qt's form. Only the keys listed
// have a translation; the rest pass through unchanged, which holds for letters but not for
// function keys. VK_F5, for instance, is 0x74, which is not Qt::Key_F5, so a table that used it
// would need a case here.
QKeySequence KeyOf(const Accelerator& a)
{
    int key = 0;
    switch (a.key) {
    case VK_DELETE: key = Qt::Key_Delete; break;
    case VK_ESCAPE: key = Qt::Key_Escape; break;
    case VK_F6: key = Qt::Key_F6; break;
    case VK_F9: key = Qt::Key_F9; break;
    case VK_F10: key = Qt::Key_F10; break;
    default: key = a.key; break;  // letters: Qt's key codes are their upper-case ASCII codes
    }
    // Qt keeps modifiers in bits above the key code, so they can be combined by OR: 'O' with
    // ACCEL_CONTROL becomes Ctrl+O.
    if (a.modifiers & ACCEL_SHIFT) key |= Qt::SHIFT;
    if (a.modifiers & ACCEL_CONTROL) key |= Qt::CTRL;
    if (a.modifiers & ACCEL_ALT) key |= Qt::ALT;
    return QKeySequence(key);
}

}  // namespace

// Fills in the tips of the one action that all menus and buttons share for a command. Calling it
// again for the same id just sets the same texts. An id without a resource string gets its action
// back unchanged.
QAction* CMainFrame::PrepareAction(UINT id)
{
    QAction* action = CommandAction(id);
    if (const char* prompt = LoadResourceString(id)) {
        const QString text = QString::fromLatin1(prompt);
        const int newline = text.indexOf('\n');
        // The string may hold two texts split by a newline: "Open a file\nOpen" gives the status
        // tip "Open a file" and the tooltip "Open". Without a newline the whole string is the
        // status tip and the tooltip is left alone.
        action->setStatusTip(newline < 0 ? text : text.left(newline));
        if (newline >= 0) action->setToolTip(text.mid(newline + 1));
    }
    return action;
}

// Turns the flat list of entries into nested popups with a stack: Popup pushes, EndPopup pops, and
// items go to the innermost open popup. Only the outermost popups are returned; the nested ones
// hang from their parents. An unknown resource gives an empty list.
std::vector<QMenu*> CMainFrame::BuildMenu(UINT resourceId)
{
    std::vector<QMenu*> top;
    const MenuResource* resource = FindMenu(resourceId);
    if (!resource) return top;
    std::vector<QMenu*> open;  // the popups being filled, innermost last
    for (const MenuEntry& entry : resource->entries) {
        switch (entry.kind) {
        case MenuKind::Popup: {
            auto* popup = open.empty() ? new QMenu(QString::fromLatin1(entry.text), this)
                                       : open.back()->addMenu(QString::fromLatin1(entry.text));
            // FindPopup searches by this name, so the mnemonic mark is dropped: "&File" is found
            // as "File".
            popup->setObjectName(QString::fromLatin1(entry.text).remove('&'));
            WatchPopup(popup);
            // Must come before the push below: after it the stack is never empty and no popup
            // would be recorded as outermost.
            if (open.empty()) top.push_back(popup);
            open.push_back(popup);
            break;
        }
        case MenuKind::EndPopup:
            if (!open.empty()) open.pop_back();
            break;
        case MenuKind::Separator:
            if (!open.empty()) open.back()->addSeparator();
            break;
        case MenuKind::Item: {
            if (open.empty()) break;
            open.back()->addAction(PrepareAction(entry.command));
            break;
        }
        }
    }
    return top;
}

// Builds a menu's popups on first use and keeps them in m_popups, so switching back only refills
// the bar. On failure nothing is stored and the bar stays as it was.
bool CMainFrame::ShowMenu(UINT resourceId)
{
    auto it = m_popups.find(resourceId);
    if (it == m_popups.end()) {
        std::vector<QMenu*> built = BuildMenu(resourceId);
        if (built.empty()) return false;
        it = m_popups.emplace(resourceId, std::move(built)).first;
    }
    // One action serves every menu, and the menus name some items differently
    // ("&Preferences", "Pr&eferences..."): the shown menu's texts apply.
    for (const MenuEntry& entry : FindMenu(resourceId)->entries)
        if (entry.kind == MenuKind::Item) CommandAction(entry.command)->setText(QString::fromLatin1(entry.text));
    QMenuBar* bar = menuBar();
    bar->clear();  // the popups belong to the frame, not the bar
    for (QMenu* popup : it->second)
        bar->addMenu(popup);
    m_nShownMenu = resourceId;
    return true;
}

// Starts from the main menu and replaces it only if the child has a document whose template names
// an existing menu. A null child or a break at any step therefore shows the main menu.
void CMainFrame::FollowActiveChild(QMdiSubWindow* child)
{
    UINT menu = IDR_MAINFRAME;
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(child))
        if (CDocument* document = frame->GetActiveDocument())
            if (CDocTemplate* docTemplate = document->GetDocTemplate())
                if (FindMenu(docTemplate->GetResourceId())) menu = docTemplate->GetResourceId();
    // Moving between windows of the same kind leaves the bar alone instead of clearing and
    // refilling it.
    if (menu != m_nShownMenu) ShowMenu(menu);
}

// Searches the popups at every depth, using a vector as a stack. The title is given without '&',
// and only menus that ShowMenu has already built can be found.
QMenu* CMainFrame::FindPopup(UINT resourceId, const char* title) const
{
    auto it = m_popups.find(resourceId);
    if (it == m_popups.end()) return nullptr;
    const QString wanted = QString::fromLatin1(title);
    std::vector<QMenu*> walk(it->second.begin(), it->second.end());
    while (!walk.empty()) {
        QMenu* menu = walk.back();
        walk.pop_back();
        if (menu->objectName() == wanted) return menu;
        for (QAction* a : menu->actions())
            if (a->menu()) walk.push_back(a->menu());
    }
    return nullptr;
}

void CMainFrame::CreateAccelerators(UINT resourceId)
{
    const AcceleratorTable* table = FindAccelerators(resourceId);
    if (!table) return;
    // Shortcuts of their own, not of the actions: an accelerator reaches its
    // command (and its update rule) whatever the item's last state and whether
    // or not the item is in a menu.
    for (const Accelerator& a : table->entries) {
        auto* shortcut = new QShortcut(KeyOf(a), this);
        shortcut->setObjectName(QString::number(a.command));
        shortcut->setContext(Qt::WindowShortcut);
        // Copied out of the table entry so that the lambda holds the id by value.
        const UINT id = a.command;
        PrepareAction(id);
        QObject::connect(shortcut, &QShortcut::activated, this, [this, id] { SendCommand(id); });
    }
    // F1 is the framework's own help key, outside the table.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QString::number(ID_HELP_TOPICS));
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, this, [this] { SendCommand(ID_HELP_TOPICS); });
}

bool CMainFrame::CreateToolBar(UINT resourceId, const MainFrameValues& values)
{
    m_wndToolBar = new CMfxToolBar(this);
    if (!m_wndToolBar->CreateToolBar(this, resourceId, kToolbarButtons.data(), int(kToolbarButtons.size()))) {
        // A null member is how the frame is left when there is no toolbar, so the pointer must not
        // outlive the object.
        delete m_wndToolBar;
        m_wndToolBar = nullptr;
        return false;
    }
    m_wndToolBar->setWindowTitle(QString::fromLatin1(kToolbarTitle));
    // Buttons are addressed by position. Turning an unavailable one into a separator keeps the
    // others' indexes; removing it would shift them. This comes before the loop below, which skips
    // ids of 0 and so prepares no action for a button taken out here.
    if (values.codewellExe.IsEmpty()) m_wndToolBar->SetButtonInfo(kCodewellButton, ID_SEPARATOR, TBBS_SEPARATOR, 0);
    if (values.decoderRevision.IsEmpty())
        m_wndToolBar->SetButtonInfo(kDecodeImageButton, ID_SEPARATOR, TBBS_SEPARATOR, 0);
    // The buttons' prompts and tooltips.
    for (int index = 0; index < m_wndToolBar->GetCount(); ++index)
        if (const UINT id = m_wndToolBar->GetItemID(index)) PrepareAction(id);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    statusBar()->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    // The order fixes the pane numbers. The separator comes first because pane 0 takes messages:
    // SearchForDevice shows its progress there. Its id of 0 has no resource string and gets an
    // empty text below.
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CURSOR, ID_INDICATOR_COLOR, ID_INDICATOR_ZOOM,
                               ID_INDICATOR_PORT};
    std::vector<Indicator> panes;
    for (UINT id : indicators)
        panes.push_back({id, id ? CString(LoadResourceString(id)) : CString()});
    if (!SetIndicators(panes)) return false;
    SetMessageText(LoadResourceString(AFX_IDS_IDLEMESSAGE));
    return true;
}
