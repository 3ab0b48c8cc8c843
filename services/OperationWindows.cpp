/*
 * Keeps one process-wide pointer to the installed windows and makes step windows through it. When
 * nothing is installed, or the installed object returns null, the caller gets an object that
 * ignores what it is told and never reports a cancel, so an operation runs the same way with or
 * without a screen. Progress windows take another route, through CProgressDlg and the shell
 * windows.
 */
#include "services/OperationWindows.h"

#include <utility>

#include "services/ProgressDlg.h"

namespace {

IOperationWindows*& Installed()
{
    static IOperationWindows* windows = nullptr;
    return windows;
}

class WindowlessStepWindow : public IStepWindow {
public:
    void SetRange(int, int) override {}
    void SetPosition(int) override {}
    void SetStepText(int, const CString&) override {}
    void SetStatusText(const CString&) override {}
    void HoldMouse(bool) override {}
    void SetCaption(const CString&) override {}
    void Show(bool) override {}
    void SetStep(int) override {}
    void ShowBar(bool) override {}
    void ShowWarning(const CString&) override {}
    bool IsCancelled() const override { return false; }
    IOperationReport& StatusLine() override { return m_statusLine; }

private:
    CStatusReport m_statusLine{nullptr};
};

}  // namespace

IOperationWindows* SetOperationWindows(IOperationWindows* windows) { return std::exchange(Installed(), windows); }

IOperationWindows* GetOperationWindows() { return Installed(); }

std::unique_ptr<IStepWindow> CreateStepWindow(int steps)
{
    // Both tests fall through to the windowless object, so a maker that returns null is handled
    // like no maker.
    if (IOperationWindows* windows = Installed())
        if (std::unique_ptr<IStepWindow> window = windows->CreateStepWindow(steps)) return window;
    return std::make_unique<WindowlessStepWindow>();
}

std::unique_ptr<IOperationReport> CreateProgressWindow(const CString& title, bool visible)
{
    return std::make_unique<CProgressDlg>(title, visible, nullptr);
}
