/*
 * Connects the shell's window interfaces to Qt. The installed maker builds a Qt window and wraps
 * it in a handle, which the dialog object owns and calls. Each handle watches its window through a
 * QPointer, since a Qt parent may delete the window first; after that, setters do nothing and
 * getters return empty, false or null. InstallQtShellServices sets up the windows, the message
 * boxes and the message pump together.
 */
#include "services/qt/QtShellServices.h"

#include <QPointer>

#include <optional>

#include "framework/gui/MainWindow.h"
#include "services/ShellWindows.h"
#include "services/qt/ProgressWindow.h"
#include "services/qt/QtMessageBoxes.h"
#include "services/qt/QtMessagePump.h"
#include "services/qt/StatusBoxWindow.h"
#include "services/qt/ToolkitWidget.h"
#include "services/qt/WidgetReport.h"

namespace {

// The handles hold their window weakly: a window with a Qt parent goes with the
// parent, and its handle then only forgets it.
class ProgressHandle : public IProgressWindow {
public:
    explicit ProgressHandle(CProgressWindow* window) : m_window(window) {}
    // Deletes the window if it still exists; if its Qt parent has already destroyed it, the
    // QPointer is null and the delete does nothing.
    ~ProgressHandle() override { delete m_window.data(); }

    void SetTitle(const CString& title) override
    {
        if (m_window) m_window->SetWindowText(title);
    }
    CString GetTitle() const override { return m_window ? m_window->GetWindowText() : CString(); }
    void Show(bool show) override
    {
        if (m_window) m_window->setVisible(show);
    }
    bool IsVisible() const override { return m_window && m_window->isVisible(); }
    void CaptureMouse(bool capture) override
    {
        if (!m_window) return;
        if (capture)
            m_window->grabMouse();
        else
            m_window->releaseMouse();
    }
    void Redraw() override
    {
        if (m_window) m_window->GaugeControl().Redraw();
    }
    ToolkitWindow* GetHandle() const override { return ToToolkitWindow(m_window); }

private:
    QPointer<CProgressWindow> m_window;
};

class StatusHandle : public IStatusWindow {
public:
    explicit StatusHandle(CStatusBoxWindow* window) : m_window(window) {}
    ~StatusHandle() override
    {
        // The reports first: they hold the window's line controls.
        for (std::optional<CWidgetReport>& report : m_lineReports)
            report.reset();
        delete m_window.data();
    }

    void SetLine(int id, const CString& text) override
    {
        if (m_window) m_window->SetDlgItemText(id, text);
    }
    CString GetLine(int id) const override { return m_window ? m_window->GetDlgItemText(id) : CString(); }
    void SetCaption(const CString& text) override
    {
        if (m_window) m_window->SetCaption(text);
    }
    void Show(bool show) override
    {
        if (m_window) m_window->setVisible(show);
    }
    bool IsVisible() const override { return m_window && m_window->isVisible(); }
    ToolkitWindow* GetLineControl(int id) const override { return ToToolkitWindow(LineControl(id)); }
    IOperationReport* GetLineReport(int id) override
    {
        if (id != IDC_STATUS_LINE1 && id != IDC_STATUS_LINE2) return nullptr;
        std::optional<CWidgetReport>& report = m_lineReports[id == IDC_STATUS_LINE1 ? 0 : 1];
        // Made on the first request and kept, so later calls for the same line return the same
        // report. The handle owns it, so the pointer must not be used after the handle is gone.
        if (!report) report.emplace(LineControl(id), nullptr);
        return &*report;
    }
    ToolkitWindow* GetHandle() const override { return ToToolkitWindow(m_window); }

private:
    QWidget* LineControl(int id) const
    {
        // Other ids are refused here, so callers can reach only the two text lines and no other
        // control of the box.
        if (!m_window || (id != IDC_STATUS_LINE1 && id != IDC_STATUS_LINE2)) return nullptr;
        return m_window->GetDlgItem(id);
    }

    QPointer<CStatusBoxWindow> m_window;
    std::optional<CWidgetReport> m_lineReports[2];
};

class QtShellWindows : public IShellWindows {
public:
    std::unique_ptr<IProgressWindow> CreateProgressWindow(CProgressDlg& owner, const CString& title, bool visible,
                                                          ToolkitWindow* parent) override
    {
        auto* window = new CProgressWindow(owner);
        // Nothing owns the window until the handle takes it, so a failed Build has to delete it
        // here. The null result leaves the CProgressDlg windowless but still counting.
        if (!window->Build(title, visible, ToWidget(parent))) {
            delete window;
            return nullptr;
        }
        return std::make_unique<ProgressHandle>(window);
    }
    std::unique_ptr<IStatusWindow> CreateStatusWindow(CStatusBoxDlg& owner, ToolkitWindow* parent) override
    {
        auto* window = new CStatusBoxWindow(owner, ToWidget(parent));
        // This window is built by its constructor, which cannot return a failure, so success is
        // asked for afterwards.
        if (!window->IsCreated()) {
            delete window;
            return nullptr;
        }
        return std::make_unique<StatusHandle>(window);
    }
    ToolkitWindow* GetMainWindow() const override { return ToToolkitWindow(AfxGetMainWnd()); }
};

}  // namespace

void InstallQtShellWindows()
{
    // Static because SetShellWindows keeps only the raw pointer, and the maker must outlive the
    // windows it made. Calling this again installs the same object.
    static QtShellWindows windows;
    SetShellWindows(&windows);
}

void InstallQtShellServices()
{
    InstallQtShellWindows();
    InstallQtMessageBoxes();
    InstallQtMessagePump();
}
