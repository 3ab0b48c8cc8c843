#pragma once
// A modeless two-line message window without buttons, for waits such as a
// firmware load: the caller sets the lines, shows it and pumps until the work
// ends or one of the requests is set. With a trap flag set, OK (Enter), Cancel
// (ESC) and key presses are recorded as requests instead of acting; the flags are
// never reset by the window.
//
// The window comes from the installed shell windows (services/ShellWindows.h);
// with none installed the object keeps its lines and shows nothing.

#include <memory>

#include "framework/CString.h"
#include "framework/Types.h"
#include "services/ShellWindows.h"

inline constexpr int IDC_STATUS_LINE1 = 2011;
inline constexpr int IDC_STATUS_LINE2 = 2012;

class CStatusBoxDlg {
public:
    // Creates the window at once, hidden until the caller shows it; parent may be
    // null.
    explicit CStatusBoxDlg(ToolkitWindow* parent);
    ~CStatusBoxDlg();
    CStatusBoxDlg(const CStatusBoxDlg&) = delete;
    CStatusBoxDlg& operator=(const CStatusBoxDlg&) = delete;

    bool IsCreated() const { return m_pWindow != nullptr; }

    void SetMessages(const CString& line1, const CString& line2);
    // Gives the window a title bar (for good), keeping its place and size.
    void SetCaption(LPCTSTR text);
    void ShowWindow(BOOL show);
    bool IsWindowVisible() const;

    // The control of a line, for a wait that writes its own text there; null
    // without a window.
    ToolkitWindow* GetDlgItem(int id) const;
    CString GetDlgItemText(int id) const;
    // A line as an operation's status report; null without a window.
    IOperationReport* GetLineReport(int id) const;

    // The window, null while there is none.
    IStatusWindow* GetWindow() const { return m_pWindow.get(); }

    BYTE m_bOkRequested = FALSE;
    BYTE m_bTrapOk = FALSE;
    BYTE m_bCancelRequested = FALSE;
    BYTE m_bTrapCancel = FALSE;
    BYTE m_bKeyPressed = FALSE;
    BYTE m_bTrapKeys = FALSE;

private:
    std::unique_ptr<IStatusWindow> m_pWindow;
    CString m_lines[2];
};
