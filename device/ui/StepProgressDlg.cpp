/*
 * Shows the steps of a long operation above a progress bar or a status text. The constructor
 * creates the window from a template sized by the step count and collects its controls, which the
 * other methods reach through m_pProgress, m_pStatus and m_StepLabels. If creation fails, the
 * pointers stay null and the label list empty, which the step, range and position methods check
 * for. SetStep marks the current step, while SetStepText may first widen the window through
 * MakeRoomFor.
 */
#include "device/ui/StepProgressDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

#include "C_MFX/DlgTempl.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"

void CStepProgressDlg::BuildTemplate(CDlgTempl& templ, int steps)
{
    // Each step takes 13 units of height: three steps put the labels at 17, 30 and 43, the bar at
    // 64 and make the window 99 high.
    const short n = static_cast<short>(steps);
    // No font of its own: the system font.
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 229, static_cast<short>(13 * n + 60));
    templ.AddItem(23, static_cast<short>(13 * n + 25), 184, 15, IDC_STEP_PROGRESS, WS_CHILD | WS_VISIBLE | WS_BORDER,
                  kProgressClassName);
    // In the bar's place: the bar is hidden while a text shows here.
    templ.AddItem(26, static_cast<short>(13 * n + 28), 178, 9, IDC_STEP_STATUS, WS_CHILD | WS_VISIBLE | SS_CENTER,
                  kStaticAtom);
    // The label ids run on from the highest fixed id, so they cannot meet those of the bar and the
    // status line; the constructor finds the labels by the same sum.
    for (short i = 0; i < n; ++i)
        templ.AddItem(35, static_cast<short>(13 * i + 17), 182, 10, static_cast<WORD>(IDC_STEP_FIRST_LABEL + i),
                      WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom);
}

CStepProgressDlg::CStepProgressDlg(int steps, QWidget* parent)
{
    {
        CDlgTempl templ;
        BuildTemplate(templ, steps);
        const DLGTEMPLATE* built = templ.CreateTemplate();
        if (!built || !CreateIndirect(built, parent, templ.GetTemplateSize())) return;
    }
    m_pProgress = qobject_cast<QProgressBar*>(GetDlgItem(IDC_STEP_PROGRESS));
    m_pStatus = qobject_cast<QLabel*>(GetDlgItem(IDC_STEP_STATUS));
    // Collected in step order, so that a label's index is its step number.
    for (int i = 0; i < steps; ++i)
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_STEP_FIRST_LABEL + i))) m_StepLabels.push_back(label);

    // The three fonts start from the labels' font and differ only in weight; without labels the
    // dialog's own font serves.
    const QFont labelFont = m_StepLabels.empty() ? font() : m_StepLabels.front()->font();
    m_NormalFont = labelFont;
    m_BoldFont = labelFont;
    m_BoldFont.setWeight(QFont::Weight(700));
    m_ExtraBoldFont = labelFont;
    m_ExtraBoldFont.setWeight(QFont::Weight(800));
    for (QLabel* label : m_StepLabels)
        label->setText(QString());
}

CStepProgressDlg::~CStepProgressDlg() { m_StepLabels.clear(); }

void CStepProgressDlg::SetStep(int step)
{
    // Sets the font of every label anew, so a step may be skipped or repeated without remembering
    // which one was bold.
    for (size_t i = 0; i < m_StepLabels.size(); ++i)
        m_StepLabels[i]->setFont(static_cast<int>(i) == step ? m_BoldFont : m_NormalFont);
    if (m_pStatus) m_pStatus->setText(QString());
    if (m_pProgress) m_pProgress->setValue(0);
    update();
    // Lets the repaint requested by update() and a waiting cancel be handled before the caller
    // goes on with its work.
    PumpPendingMessages();
}

bool CStepProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return true;
}

// The base class is not called, so the window is not closed from here. No method here clears the
// flag again.
void CStepProgressDlg::OnCancel() { m_bCancelled = true; }

void CStepProgressDlg::SetRange(int lower, int upper)
{
    if (m_pProgress) m_pProgress->setRange(lower, upper);
}

void CStepProgressDlg::SetPosition(int position)
{
    if (m_pProgress) m_pProgress->setValue(position);
}

void CStepProgressDlg::SetStepText(int step, const CString& text)
{
    if (step < 0 || step >= static_cast<int>(m_StepLabels.size())) return;
    const QString shown = ToQString(text);
    // Room comes before the text, so that the label does not show it cut off in between.
    MakeRoomFor(shown);
    m_StepLabels[static_cast<size_t>(step)]->setText(shown);
}

// A step may name a file's size ("Writing Firmware File to Device (1474560
// bytes)"), wider than the template's label: the window grows by the
// difference, every label with it and the bar and status line kept centred,
// within the screen.
void CStepProgressDlg::MakeRoomFor(const QString& text)
{
    if (m_StepLabels.empty()) return;
    // Measured in bold even for a step shown in the normal font, because SetStep may make it bold
    // later; one average character is added as slack.
    const int needed = QFontMetrics(m_BoldFont).horizontalAdvance(text) + QFontMetrics(m_BoldFont).averageCharWidth();
    // The first label stands for all, as they share one width in the template and grow together.
    int grow = needed - m_StepLabels.front()->width();
    if (const QScreen* shown = screen())
        grow = std::min(grow, shown->availableGeometry().width() - frameGeometry().width());
    // The window only ever grows: a shorter text, or a window already as wide as the screen,
    // changes nothing.
    if (grow <= 0) return;
    for (QLabel* label : m_StepLabels)
        label->resize(label->width() + grow, label->height());
    // Half the growth keeps them centred: a window 80 pixels wider moves them 40 to the right.
    for (QWidget* centred : std::initializer_list<QWidget*>{m_pProgress, m_pStatus})
        if (centred) centred->move(centred->x() + grow / 2, centred->y());
    resize(width() + grow, height());
    // The resize adds its width on the right, so a visible window is centred anew.
    if (isVisible()) CenterWindow();
}

void CStepProgressDlg::SetStatusText(const CString& text) { CWidgetReport::ShowStatusText(m_pStatus, text); }

void CStepProgressDlg::HoldMouse(bool hold)
{
    if (hold)
        grabMouse();
    else
        releaseMouse();
}

void CStepProgressDlg::SetCaption(const CString& text) { SetWindowText(text); }

void CStepProgressDlg::Show(bool show) { setVisible(show); }

void CStepProgressDlg::ShowBar(bool show)
{
    if (m_pProgress) m_pProgress->setVisible(show);
}

void CStepProgressDlg::ShowWarning(const CString& text)
{
    if (m_pStatus) {
        m_pStatus->setFont(m_ExtraBoldFont);
        m_pStatus->setText(ToQString(text));
        m_pStatus->show();
    }
    // The bar occupies the same place as the status line and would cover the warning;
    // ShowBar(true) brings it back.
    ShowBar(false);
}

IOperationReport& CStepProgressDlg::StatusLine()
{
    // Made on first use and then kept, so that the returned reference holds for the life of the
    // window.
    if (!m_statusLine) m_statusLine.emplace(m_pStatus, nullptr);
    return *m_statusLine;
}
