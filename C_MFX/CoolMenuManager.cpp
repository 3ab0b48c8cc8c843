/*
 * Gives the command items of a menu popup their toolbar pictures and shortcut texts as it opens.
 * LoadToolbar fills the picture list and a map from command to picture; when the frame's menu
 * event arrives, OnInitMenuPopup refreshes the shortcut table if it changed, and SetOwnerDraw
 * applies both to the popup. OnMenuClosed then hides the pictures in the popups remembered in
 * m_convertedMenus. Actions and shortcuts are matched to commands by the number in their object
 * name.
 */
#include "C_MFX/CoolMenuManager.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>

#include <algorithm>

#include "C_MFX/ToolbarImages.h"
#include "framework/qt/MenuEvent.h"
#include "resources/ToolbarResources.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CCoolMenuManager, CMsgHook)

namespace {

// "Alt+", "Ctrl+", "Shift+" in that order, then the key's own name.
QString KeyText(const CCoolMenuManager::Accel& accel)
{
    QString text;
    if (accel.modifiers & Qt::AltModifier) text += "Alt+";
    if (accel.modifiers & Qt::ControlModifier) text += "Ctrl+";
    if (accel.modifiers & Qt::ShiftModifier) text += "Shift+";
    return text + QKeySequence(accel.key).toString(QKeySequence::NativeText);
}

bool CommandOf(const QObject* object, UINT* id)
{
    // The object name must be a decimal number; any other name, or 0, means no command, and
    // callers skip the object.
    bool ok = false;
    *id = object->objectName().toUInt(&ok);
    return ok && *id != 0;
}

}  // namespace

CCoolMenuManager::~CCoolMenuManager() { Reset(); }

void CCoolMenuManager::Install(QWidget* frame)
{
    m_pFrame = frame;
    HookWindow(frame);
}

BOOL CCoolMenuManager::LoadToolbar(UINT id)
{
    const QImage bitmap = LoadSysColorBitmap(id, m_pFrame ? m_pFrame->palette() : QApplication::palette());
    const orv::res::ToolbarResource* toolbar = orv::res::FindToolbar(id);
    if (bitmap.isNull() || !toolbar) return FALSE;
    return LoadToolbar(id, toolbar->entries, QSize(toolbar->buttonWidth, toolbar->buttonHeight), bitmap);
}

BOOL CCoolMenuManager::LoadToolbar(UINT id, std::span<const UINT> entries, QSize imageSize, const QImage& bitmap)
{
    if (bitmap.isNull() || imageSize.isEmpty()) return FALSE;
    // The first toolbar fixes the picture size until Reset; pictures of 16 by 15 give a box of 20
    // by 19.
    if (m_szImage.isEmpty()) {
        m_szImage = imageSize;
        m_szBox = imageSize + QSize(4, 4);
    } else if (imageSize != m_szImage) {
        return FALSE;
    }
    int index = ImageCount();
    const std::vector<QIcon> pictures =
        SplitPictures(bitmap, imageSize.width(), m_pFrame ? m_pFrame->palette() : QApplication::palette());
    m_images.insert(m_images.end(), pictures.begin(), pictures.end());
    // Every button takes the next picture, whether or not its command already
    // has one from an earlier button.
    for (UINT command : entries) {
        // Separators have no picture in the bitmap. With 10 pictures already loaded, entries {100,
        // 0, 101} map 100 to 10 and 101 to 11.
        if (command == 0) continue;
        auto it = m_imageIndex.find(command);
        if (it == m_imageIndex.end() || it->second < 0) m_imageIndex[command] = index;
        ++index;
    }
    m_toolbarIds.push_back(id);
    return TRUE;
}

void CCoolMenuManager::Reset()
{
    // m_convertedMenus is left alone, so popups open during a reload are still taken back on
    // closing. With m_accelRead empty, the next popup indexes the frame's accelerators again.
    m_images.clear();
    m_imageIndex.clear();
    m_szImage = QSize();
    m_szBox = QSize();
    m_toolbarIds.clear();
    m_shortcutIndex.clear();
    m_accelRead.clear();
    m_accelCopy.clear();
}

void CCoolMenuManager::ReloadToolbars()
{
    // Reset empties m_toolbarIds and each successful LoadToolbar appends to it, so the loop needs
    // its own copy.
    const std::vector<UINT> ids = m_toolbarIds;
    Reset();
    for (UINT id : ids)
        LoadToolbar(id);
}

int CCoolMenuManager::ImageIndex(UINT id) const
{
    auto it = m_imageIndex.find(id);
    return it == m_imageIndex.end() ? -1 : it->second;
}

QIcon CCoolMenuManager::Image(int index) const
{
    return index >= 0 && index < ImageCount() ? m_images[static_cast<size_t>(index)] : QIcon();
}

bool CCoolMenuManager::WindowProc(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == CMenuEvent::InitMenuPopup()) {
        const auto* menu = static_cast<CMenuEvent*>(event);
        OnInitMenuPopup(menu->Popup(), menu->Index(), false);
    } else if (type == CMenuEvent::MenuClosed()) {
        OnMenuClosed();
    } else if (type == QEvent::PaletteChange || type == QEvent::StyleChange) {
        ReloadToolbars();
    }
    return Default();
}

void CCoolMenuManager::OnInitMenuPopup(QMenu* popup, int /*index*/, bool /*sysMenu*/)
{
    if (!popup) return;
    if (m_bShortcutText) {
        std::vector<Accel> table = FrameAccelerators();
        // Indexing is repeated only when the table differs from the last one read. It has to
        // precede SetOwnerDraw, which takes the shortcut texts from it.
        if (table != m_accelRead) ReadAccelerators(std::move(table));
    }
    SetOwnerDraw(popup, m_bOwnerDraw);
}

void CCoolMenuManager::OnMenuClosed()
{
    // SetOwnerDraw(menu, false) erases from m_convertedMenus, so the loop walks a list moved out
    // of it. A QPointer is null if its menu has been destroyed meanwhile.
    const std::vector<QPointer<QMenu>> converted = std::move(m_convertedMenus);
    m_convertedMenus.clear();
    for (const QPointer<QMenu>& menu : converted)
        if (menu) SetOwnerDraw(menu, false);
}

std::vector<CCoolMenuManager::Accel> CCoolMenuManager::FrameAccelerators() const
{
    std::vector<Accel> table;
    if (!m_pFrame) return table;
    for (const QShortcut* shortcut : m_pFrame->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        UINT command = 0;
        if (!CommandOf(shortcut, &command) || shortcut->key().isEmpty()) continue;
        // Only the first combination of a key sequence enters the table.
        const QKeyCombination keys = shortcut->key()[0];
        table.push_back({keys.keyboardModifiers(), static_cast<int>(keys.key()), command});
    }
    return table;
}

void CCoolMenuManager::ReadAccelerators(std::vector<Accel> table)
{
    m_shortcutIndex.clear();
    m_accelCopy.clear();
    for (const Accel& accel : table) {
        // Commands 7, 9, 7 give back values 0, 0, 2, and m_shortcutIndex[7] ends at 2.
        // AddShortcutText starts there, steps back 2 to entry 0 and stops; 0 can end the chain
        // because a real step is at least 1.
        AccelEntry entry{accel, 0};
        const size_t at = m_accelCopy.size();
        auto previous = m_shortcutIndex.find(accel.command);
        if (previous != m_shortcutIndex.end()) entry.back = at - previous->second;
        m_shortcutIndex[accel.command] = at;
        m_accelCopy.push_back(entry);
    }
    m_accelRead = std::move(table);
}

BOOL CCoolMenuManager::AddShortcutText(QString& text, UINT id) const
{
    const qsizetype tab = text.indexOf('\t');
    if (tab > 0) text.truncate(tab);
    auto last = m_shortcutIndex.find(id);
    if (last == m_shortcutIndex.end()) return FALSE;
    size_t at = last->second;
    for (bool first = true;; first = false) {
        text += first ? QStringLiteral("\t") : QStringLiteral(", ");
        text += KeyText(m_accelCopy[at].accel);
        if (m_accelCopy[at].back == 0) break;
        at -= m_accelCopy[at].back;
    }
    return TRUE;
}

void CCoolMenuManager::SetOwnerDraw(QMenu* menu, bool on)
{
    if (!menu) return;
    for (QAction* item : menu->actions()) {
        UINT id = 0;
        if (item->isSeparator() || item->menu() || !CommandOf(item, &id)) continue;
        // An item whose command has no picture hides whatever icon it had. Closing switches only
        // the visibility in menus, so the icon itself stays set on the action.
        if (on) {
            const int index = ImageIndex(id);
            if (index >= 0 && index < ImageCount()) item->setIcon(Image(index));
            item->setIconVisibleInMenu(index >= 0 && index < ImageCount());
        } else {
            item->setIconVisibleInMenu(false);
        }
        if (m_bShortcutText && !m_accelCopy.empty()) {
            QString text = item->text();
            // AddShortcutText has to be called first, because it also cuts the old shortcuts from
            // text. On opening, the cut text is stored even if the command has no shortcut now; on
            // closing it is dropped and the item keeps what it shows.
            if (AddShortcutText(text, id) || on) item->setText(text);
        }
    }
    auto it = std::find(m_convertedMenus.begin(), m_convertedMenus.end(), QPointer<QMenu>(menu));
    // A popup is listed once, however often it opens before the menu closes.
    if (on && it == m_convertedMenus.end()) m_convertedMenus.insert(m_convertedMenus.begin(), menu);
    if (!on && it != m_convertedMenus.end()) m_convertedMenus.erase(it);
}
