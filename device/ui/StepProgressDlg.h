#pragma once
// The window of long device operations (flashing, downloads, transfers): the
// list of steps with the current one in bold, a progress bar and, in the bar's
// place, a status line. Its template is built in memory, its height following
// the number of steps. Cancel only records the request; the operation's
// progress check turns it into a stop, and the window stays. The operations
// drive it as an IStepWindow.

#include <QFont>
#include <optional>
#include <vector>

#include "framework/qt/CDialog.h"
#include "services/OperationWindows.h"
#include "services/qt/WidgetReport.h"

class CDlgTempl;
class QLabel;
class QProgressBar;

inline constexpr int IDC_STEP_PROGRESS = 2015;
inline constexpr int IDC_STEP_STATUS = 2016;
inline constexpr int IDC_STEP_FIRST_LABEL = 2017;

class CStepProgressDlg : public CDialog, public IStepWindow {
public:
    // Builds and creates the window, hidden; the caller sets the caption and the
    // step texts, then shows it.
    CStepProgressDlg(int steps, QWidget* parent);
    ~CStepProgressDlg() override;

    // The template for that many steps (dialog units).
    static void BuildTemplate(CDlgTempl& templ, int steps);

    // That step in bold, the others normal (all normal for a step outside the
    // list); the status line emptied, the bar at 0; messages pumped.
    void SetStep(int step) override;
    void SetRange(int lower, int upper) override;
    void SetPosition(int position) override;
    // A step outside the list has no text to set.
    void SetStepText(int step, const CString& text) override;
    void SetStatusText(const CString& text) override;
    // On the whole window, shown or not.
    void HoldMouse(bool hold) override;
    void SetCaption(const CString& text) override;
    void Show(bool show) override;
    void ShowBar(bool show) override;
    void ShowWarning(const CString& text) override;
    bool IsCancelled() const override { return m_bCancelled; }
    IOperationReport& StatusLine() override;
    // Opens over the middle of its owner, or of the main window.
    bool OnInitDialog() override;
    void OnCancel() override;

    bool m_bCancelled = false;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pStatus = nullptr;
    QFont m_ExtraBoldFont;  // weight 800, for the status line
    QFont m_BoldFont;       // weight 700, for the current step
    QFont m_NormalFont;     // the labels' own font
    std::vector<QLabel*> m_StepLabels;

private:
    // Widens the window and its step labels so that text reads whole in bold.
    void MakeRoomFor(const QString& text);

    std::optional<CWidgetReport> m_statusLine;
};
