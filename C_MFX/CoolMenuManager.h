#pragma once
// The frame's drop-down menus with pictures and shortcut texts: a hook on the
// frame that, as each popup opens, gives every command the picture of its
// toolbar button at the left of its item and appends the command's keyboard
// shortcuts, read from the frame's accelerators, after a TAB (a menu shows
// what follows the TAB right-aligned). Qt draws the items: the picture in its
// box, a check box for a checked command without a picture, the embossed
// picture of a disabled command. When the menu closes the pictures leave the
// items again; the shortcut texts stay.
//
//   m_coolMenus.Install(frame);
//   m_coolMenus.LoadToolbar(IDR_MAINFRAME);
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>

#include <map>
#include <span>
#include <vector>

#include "C_MFX/MsgHook.h"

class QMenu;

class CCoolMenuManager : public CMsgHook {
    ORV_DECLARE_RUNTIME_CLASS(CCoolMenuManager)
public:
    // One accelerator: its keys and its command.
    struct Accel {
        Qt::KeyboardModifiers modifiers;
        int key;  // a Qt::Key
        UINT command;
        bool operator==(const Accel&) const = default;
    };

    // Popups get pictures as they open; items get their shortcut texts.
    BOOL m_bOwnerDraw = TRUE;
    BOOL m_bShortcutText = TRUE;

    CCoolMenuManager() = default;
    ~CCoolMenuManager() override;

    // Hooks the frame, whose CMenuEvent announcements drive the manager.
    void Install(QWidget* frame);
    // Adds the pictures of toolbar resource id (its bitmap and its entries).
    // FALSE, adding nothing, when either resource is missing or its pictures
    // are not the size of the first toolbar's.
    BOOL LoadToolbar(UINT id);
    // The same for a toolbar given as data: entries (0 a separator), picture
    // size, and the bitmap of its pictures side by side.
    BOOL LoadToolbar(UINT id, std::span<const UINT> entries, QSize imageSize, const QImage& bitmap);
    // Forgets every picture, toolbar and accelerator read.
    virtual void Reset();
    // Loads the toolbars again, so that their pictures take the current colours.
    virtual void ReloadToolbars();

    bool WindowProc(QEvent* event) override;
    virtual void OnInitMenuPopup(QMenu* popup, int index, bool sysMenu);
    // The whole menu closed: every converted popup goes back.
    virtual void OnMenuClosed();

    // Converts a popup's command items (on) or takes them back (off).
    void SetOwnerDraw(QMenu* menu, bool on);
    // Replaces what follows a TAB in text (after its first character) with the
    // command's shortcuts, the last in the table first, ", " between them;
    // FALSE, leaving the text cut, when the command has none.
    BOOL AddShortcutText(QString& text, UINT id) const;
    // Takes the accelerators in table order.
    void ReadAccelerators(std::vector<Accel> table);
    // The frame's accelerators: its QShortcut children named by their command
    // ids, in the order they were made.
    std::vector<Accel> FrameAccelerators() const;

    // The command's picture index, -1 for none.
    int ImageIndex(UINT id) const;
    QIcon Image(int index) const;
    int ImageCount() const { return static_cast<int>(m_images.size()); }
    QSize ImageSize() const { return m_szImage; }
    QSize BoxSize() const { return m_szBox; }
    const std::vector<QPointer<QMenu>>& ConvertedMenus() const { return m_convertedMenus; }

private:
    struct AccelEntry {
        Accel accel;
        size_t back = 0;  // entries back to the previous one for the same command, 0 for none
    };

    QWidget* m_pFrame = nullptr;
    std::vector<UINT> m_toolbarIds;
    std::vector<QIcon> m_images;
    std::map<UINT, int> m_imageIndex;
    std::map<UINT, size_t> m_shortcutIndex;  // command -> its last entry in m_accelCopy
    std::vector<Accel> m_accelRead;          // the table m_accelCopy was read from
    std::vector<AccelEntry> m_accelCopy;
    std::vector<QPointer<QMenu>> m_convertedMenus;  // newest first
    QSize m_szImage;
    QSize m_szBox;
};
