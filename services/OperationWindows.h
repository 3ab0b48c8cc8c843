#pragma once
// The windows a device operation opens and the choices it asks for: the step
// window of a flash or transfer, the product when the device does not say, the
// firmware file to flash. The operations know them only through this interface;
// the program installs the windows at start-up (device/ui), a test installs them
// offscreen. Until then a step window is windowless (it shows nothing and is
// never cancelled) and every choice is cancelled. The progress window of an
// image conversion or transfer is the shell's own, whose maker services/qt
// installs (services/ShellWindows.h).

#include <memory>

#include "framework/CString.h"
#include "services/OperationReport.h"

// A list of steps with the current one in bold, a bar and, in the bar's place, a
// status line. Its report drives the bar, the steps' texts and the status line.
// Cancel only records the request; the window stays.
class IStepWindow : public IOperationReport {
public:
    virtual void SetCaption(const CString& text) = 0;
    virtual void Show(bool show) = 0;
    // That step in bold, the others normal (all normal outside the list); the
    // status line emptied, the bar at 0.
    virtual void SetStep(int step) = 0;
    virtual void ShowBar(bool show) = 0;
    // The status line in extra bold with the text, the bar hidden.
    virtual void ShowWarning(const CString& text) = 0;
    virtual bool IsCancelled() const = 0;
    // The status line alone, for an operation that reports its status into the
    // window and has no bar of its own.
    virtual IOperationReport& StatusLine() = 0;
};

class IOperationWindows {
public:
    virtual ~IOperationWindows() = default;
    // A step window of that many steps, hidden, without a parent.
    virtual std::unique_ptr<IStepWindow> CreateStepWindow(int steps) = 0;
    // The product the user picks among the device data file's visible rows: its
    // row, or -1 when the choice is cancelled.
    virtual int ChooseDevice() = 0;
    // A firmware file, in the flash file dialog with its description panel:
    // filter "text|patterns||" and the title. The dialog starts in the folder
    // remembered under folderEntry of the program's "Settings", and a chosen
    // file's folder is remembered there. False when cancelled.
    virtual bool ChooseFlashFile(const CString& filter, const CString& title, const char* folderEntry,
                                 CString& path) = 0;
};

// Installs the windows and returns the ones they replace; null brings back the
// windowless ones. Not owned: they must outlive every window they made.
IOperationWindows* SetOperationWindows(IOperationWindows* windows);
IOperationWindows* GetOperationWindows();

// A step window from the installed windows, or a windowless one; never null.
std::unique_ptr<IStepWindow> CreateStepWindow(int steps);

// The shell's progress window (services/ProgressDlg.h) with the title, shown or
// hidden, for an operation that only reports into it; never null, windowless
// when no window can be made.
std::unique_ptr<IOperationReport> CreateProgressWindow(const CString& title, bool visible);
