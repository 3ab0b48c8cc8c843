#pragma once
// An operation's report over the caller's own controls: the bar on a
// QProgressBar, the status text on a label, an edit or a button as its text and
// on any other window as its title. Either control may be null (or the bar not a
// progress bar): that part of the report is then shown nowhere.
#include "services/OperationReport.h"

class QProgressBar;
class QWidget;

class CWidgetReport : public IOperationReport {
public:
    CWidgetReport(QWidget* statusText, QWidget* progressBar);
    ~CWidgetReport() override;
    CWidgetReport(const CWidgetReport&) = delete;
    CWidgetReport& operator=(const CWidgetReport&) = delete;

    void SetRange(int lower, int upper) override;
    void SetPosition(int position) override;
    // No steps here.
    void SetStepText(int step, const CString& text) override;
    void SetStatusText(const CString& text) override;
    // On the status window, when it is on screen.
    void HoldMouse(bool hold) override;

    // The status text on one window, as above; nothing for null.
    static void ShowStatusText(QWidget* window, const CString& text);

private:
    QWidget* m_pStatusText;
    QProgressBar* m_pBar;
    QWidget* m_pHeld = nullptr;
};
