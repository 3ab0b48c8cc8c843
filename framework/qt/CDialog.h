#pragma once
// A dialog made from an in-memory dialog template: every item becomes a Qt
// widget whose object name is its control id, so GetDlgItem (and a test's
// findChild) finds it. Positions and sizes in the template are dialog units,
// turned into pixels from the dialog font as the template states it.
//
// The template's window classes map to widgets: button (push, default push,
// owner-drawn, check box, radio button, group box), edit, static, list box,
// scroll bar, combo box and "msctls_progress32" (QProgressBar); a class that is
// a class identifier in braces is a control the control container makes
// (ControlContainer.h), and the dialog is not built when it cannot.
//
// Qt's ways of ending a dialog go to the dialog's own handlers: ESC and the close
// box to OnCancel, Enter to the default button or OnOK, buttons 1 and 2 to OnOK
// and OnCancel, every other button and list notification to OnCommand.
//
// A window larger than the available area of the screen it opens on (a dense
// screen, a small one) opens cut to that area and wholly inside it, its
// controls in a scroll area of the template's size, so every one of them can be
// reached; any other dialog holds its controls itself.

#include <QDialog>
#include <QFont>
#include <QRect>

class QScrollArea;

#include <cstddef>
#include <limits>

#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/DialogTemplate.h"
#include "framework/qt/MessageBox.h"

inline constexpr int BN_CLICKED = 0;
inline constexpr int LBN_DBLCLK = 2;

class CDialog : public QDialog {
public:
    static constexpr size_t kUnboundedTemplate = std::numeric_limits<size_t>::max();

    explicit CDialog(QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the dialog modeless from the template (size: its length in bytes,
    // when known), runs OnInitDialog and shows it when the template's style has
    // WS_VISIBLE. False, with nothing built, when the template cannot be read,
    // names a window class there is no widget for, or the dialog already exists.
    bool CreateIndirect(const void* dialogTemplate, QWidget* parent = nullptr, size_t size = kUnboundedTemplate);
    // Builds the dialog the same way, owned by parent or else the main window,
    // centres it on its owner and runs it modally: the code EndDialog was
    // given (IDOK, IDCANCEL), or -1 when it cannot be built.
    int DoModalIndirect(const void* dialogTemplate, QWidget* parent = nullptr, size_t size = kUnboundedTemplate);
    bool IsCreated() const { return m_created; }

    QWidget* GetDlgItem(int id) const;
    // The widget the template's controls sit on, in the template's dialog-unit
    // places: the dialog, or the scroll area's widget of a dialog cut to its screen.
    QWidget* ControlParent() const;
    void SetDlgItemText(int id, const CString& text);
    // A control that shows a file's or a folder's name.
    void SetDlgItemPath(int id, const CString& path);
    CString GetDlgItemText(int id) const;
    void SetWindowText(const CString& text);
    CString GetWindowText() const;

    void EndDialog(int result);
    // Centres on the owner (else on the screen), keeping the size.
    void CenterWindow();

    // Changes the window's style (caption, system menu) in place: position, size
    // and visibility stay.
    void ModifyStyle(DWORD remove, DWORD add);

    // Pixels for a rectangle in dialog units of this dialog.
    QRect MapDialogRect(const QRect& dialogUnits) const;
    // The horizontal and vertical base units of a font: its average character
    // width and its height, as dialog units are defined.
    static QSize DialogBaseUnits(const QFont& font);

    // The dialog's own handlers; a subclass replaces the ones it needs.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnCommand(int /*id*/, int /*notifyCode*/) {}
    // Sees every key press meant for the dialog or one of its controls first;
    // true eats it.
    virtual bool PreTranslateMessage(QEvent* /*event*/) { return false; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A dialog cut to its screen is kept wholly inside it, by the frame it has now.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab moves between groups as the system's dialogs do: into a group of
    // radio buttons at its checked one, out of it past the others (the arrow
    // keys move within it).
    bool focusNextPrevChild(bool next) override;

private:
    bool Build(const void* dialogTemplate, QWidget* parent, size_t size);
    QWidget* MakeControl(const DialogTemplateItem& item, QWidget* parent);
    void ApplyWindowFlags();

    bool m_created = false;
    // Set for a dialog cut to its screen: the scroll area's widget holds the controls.
    QScrollArea* m_pScroller = nullptr;
    DWORD m_style = 0;
    QSize m_baseUnits;
};
