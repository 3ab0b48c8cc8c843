#pragma once
// The frame's dockable toolbar: made, loaded from its toolbar and bitmap
// resources and docked in one call, optionally flat, its buttons brought up to
// date in the frame's idle pass through its own command-UI class. A button
// shares its command's action with the menus; its pressed look is the action's
// checked state.
//
//   auto* bar = new CMfxToolBar(frame);
//   if (!bar->CreateToolBar(frame, IDR_MAINFRAME, buttons, count)) ...
#include <QSize>
#include <QToolBar>

#include <vector>

#include "framework/CObject.h"
#include "framework/Types.h"
#include "framework/qt/CmdUI.h"
#include "framework/qt/ControlBar.h"

class CMDIFrameWnd;
class QToolButton;
namespace orv::res {
struct ToolbarResource;
}

// Button styles.
inline constexpr UINT TBBS_BUTTON = 0x0000;
inline constexpr UINT TBBS_SEPARATOR = 0x0001;
inline constexpr UINT TBBS_DISABLED = 0x0100;
inline constexpr UINT TBBS_PRESSED = 0x0200;
inline constexpr UINT TBBS_INDETERMINATE = 0x0400;

class CMfxToolBar : public QToolBar, public CObject, public CControlBar {
    ORV_DECLARE_RUNTIME_CLASS(CMfxToolBar)
public:
    static constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

    explicit CMfxToolBar(QWidget* parent = nullptr);
    ~CMfxToolBar() override;

    // With toolbar resource id, the buttons are its entries; without it, the
    // given list (0 for a separator). Either way button k of the bar (counting
    // only buttons) shows picture k of bitmap resource id. The bar becomes
    // the frame's toolbar AFX_IDW_TOOLBAR, docked at the top and dockable on
    // every side. FALSE when the bitmap is missing or the list is empty.
    virtual BOOL CreateToolBar(CMDIFrameWnd* frame, UINT id, const UINT* buttons, int count);
    // Flat buttons are drawn raised only under the mouse; TRUE.
    virtual BOOL SetFlatLook(BOOL flat);
    BOOL IsFlat() const { return m_bFlat; }

    // The bar's update pass: CMfxToolCmdUI for each button, then the
    // dialog-style controls.
    void OnUpdateCmdUI(CMDIFrameWnd* target, bool disableIfNoHandler) override;
    // The controls placed on the bar whose object name is a command id, each
    // through the frame's rules; without a rule only a push button is
    // disabled for want of a handler (check boxes, radio buttons and other
    // controls keep their state).
    void UpdateDialogControls(CMDIFrameWnd* target, bool disableIfNoHandler);

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    // 0 for a separator.
    UINT GetItemID(int index) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    // Turns entry index into a separator (TBBS_SEPARATOR) or into a button for
    // command id showing picture image.
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    // The entry's action (a separator's for a separator) and its button.
    QAction* ButtonAction(int index) const;
    QToolButton* Button(int index) const;
    QSize ImageSize() const { return m_imageSize; }

protected:
    // The toolbar resource of that number, null when there is none.
    virtual const orv::res::ToolbarResource* FindToolbarResource(UINT id) const;
    // The pictures take the new colours when the palette changes.
    void changeEvent(QEvent* event) override;

private:
    class IndeterminatePainter;
    struct Entry {
        UINT id = 0;  // 0: separator
        int image = -1;
        bool indeterminate = false;
        QAction* action = nullptr;
    };

    QAction* MakeButton(const Entry& entry, QAction* before);
    void LoadPictures();
    void ShowPicture(QAction* action, int image);

    CMDIFrameWnd* m_pFrame = nullptr;
    UINT m_nBitmapId = 0;
    BOOL m_bFlat = FALSE;
    QSize m_imageSize{16, 16};
    std::vector<Entry> m_buttons;
    std::vector<QIcon> m_pictures;
    IndeterminatePainter* m_pPainter;
};

// The state of one toolbar button in the update pass.
class CMfxToolCmdUI : public CCmdUI {
public:
    CMfxToolCmdUI(CMfxToolBar* bar, int index);

    // Off also releases a pressed button.
    void Enable(bool on = true) override;
    // 1 pressed, 2 indeterminate, 0 neither; SetRadio presses or releases.
    void SetCheck(int check = 1) override;
    // A button shows no text.
    void SetText(const CString&) override {}

private:
    CMfxToolBar* m_pBar;
    int m_nIndex;
};
