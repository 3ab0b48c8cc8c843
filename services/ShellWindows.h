#pragma once
// The windows the lower layers show while they work: the progress window and the
// status box. The layers below the program know them only through this
// interface; the program installs the maker of the real windows at start-up (and
// a test installs it offscreen). Until one is installed every such object is
// windowless: it still counts, records its requests and keeps its texts.

#include <memory>

#include "framework/CString.h"
#include "framework/Types.h"
#include "services/ToolkitWindow.h"

class CProgressDlg;
class CStatusBoxDlg;
class IOperationReport;

class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    virtual void SetTitle(const CString& title) = 0;
    virtual CString GetTitle() const = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsVisible() const = 0;
    // Holds the mouse while an exchange runs, so no other window takes a click.
    virtual void CaptureMouse(bool capture) = 0;
    // The owner's gauge changed its percentage.
    virtual void Redraw() = 0;
    // The window itself, for the program; null once it is gone.
    virtual ToolkitWindow* GetHandle() const = 0;
};

class IStatusWindow {
public:
    virtual ~IStatusWindow() = default;
    virtual void SetLine(int id, const CString& text) = 0;
    virtual CString GetLine(int id) const = 0;
    // Gives the window a title bar (for good), keeping its place and size.
    virtual void SetCaption(const CString& text) = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsVisible() const = 0;
    // The control of line id (IDC_STATUS_LINE1 or 2); null for another id.
    virtual ToolkitWindow* GetLineControl(int id) const = 0;
    // A report whose status text lands on line id, for an operation that
    // reports into the box; null for another id.
    virtual IOperationReport* GetLineReport(int id) = 0;
    virtual ToolkitWindow* GetHandle() const = 0;
};

class IShellWindows {
public:
    virtual ~IShellWindows() = default;
    // The owner outlives the window it is given; null when none can be made.
    virtual std::unique_ptr<IProgressWindow> CreateProgressWindow(CProgressDlg& owner, const CString& title,
                                                                  bool visible, ToolkitWindow* parent) = 0;
    virtual std::unique_ptr<IStatusWindow> CreateStatusWindow(CStatusBoxDlg& owner, ToolkitWindow* parent) = 0;
    // The program's main window, the owner of the windows of a device operation;
    // null while there is none.
    virtual ToolkitWindow* GetMainWindow() const = 0;
};

// Installs the maker and returns the one it replaces; null makes every window
// windowless. The maker is not owned and must outlive the windows it made.
IShellWindows* SetShellWindows(IShellWindows* windows);
IShellWindows* GetShellWindows();

// The installed maker's main window: the parent a device operation gives its
// status box. Null with no maker installed, when no window is made anyway.
ToolkitWindow* GetMainWindowOwner();
