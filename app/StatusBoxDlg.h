#pragma once
// A modeless two-line message window without buttons, for waits such as a
// firmware load: the caller sets the lines, shows it and pumps until the work
// ends or one of the requests is set. With a trap flag set, OK (Enter), Cancel
// (ESC) and key presses are recorded as requests instead of acting; the flags are
// never reset by the window.

#include "framework/CString.h"
#include "framework/qt/CDialog.h"

inline constexpr int IDC_STATUS_LINE1 = 2011;
inline constexpr int IDC_STATUS_LINE2 = 2012;

class CStatusBoxDlg : public CDialog {
public:
    // Creates the window at once, hidden until the caller shows it; parent may be
    // null.
    explicit CStatusBoxDlg(QWidget* parent);

    void SetMessages(const CString& line1, const CString& line2);
    // Gives the window a title bar (for good), keeping its place and size.
    void SetCaption(LPCTSTR text);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(QEvent* event) override;

    BYTE m_bOkRequested = FALSE;
    BYTE m_bTrapOk = FALSE;
    BYTE m_bCancelRequested = FALSE;
    BYTE m_bTrapCancel = FALSE;
    BYTE m_bKeyPressed = FALSE;
    BYTE m_bTrapKeys = FALSE;
};
