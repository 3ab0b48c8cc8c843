#pragma once
// The window of long device operations (flashing, downloads, transfers): the
// list of steps with the current one in bold, a progress bar and, in the bar's
// place, a status line. Its template is built in memory, its height following
// the number of steps. Cancel only records the request; the operation's
// progress check turns it into a stop, and the window stays.
//
// The users drive the bar (m_pProgress) and the status line (m_pStatus) directly
// and read m_bCancelled.

#include <QFont>
#include <vector>

#include "framework/qt/CDialog.h"

class CDlgTempl;
class QLabel;
class QProgressBar;

inline constexpr int IDC_STEP_PROGRESS = 2015;
inline constexpr int IDC_STEP_STATUS = 2016;
inline constexpr int IDC_STEP_FIRST_LABEL = 2017;

class CStepProgressDlg : public CDialog {
public:
    // Builds and creates the window, hidden; the caller sets the caption and the
    // step texts, then shows it.
    CStepProgressDlg(int steps, QWidget* parent);
    ~CStepProgressDlg() override;

    // The template for that many steps (dialog units).
    static void BuildTemplate(CDlgTempl& templ, int steps);

    // That step in bold, the others normal (all normal for a step outside the
    // list); the status line emptied, the bar at 0; messages pumped.
    void SetStep(int step);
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
};
