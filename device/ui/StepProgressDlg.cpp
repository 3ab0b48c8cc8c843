#include "device/ui/StepProgressDlg.h"

#include <QLabel>
#include <QProgressBar>

#include "C_MFX/DlgTempl.h"
#include "services/MessagePump.h"

void CStepProgressDlg::BuildTemplate(CDlgTempl& templ, int steps)
{
    const short n = static_cast<short>(steps);
    // No font of its own: the system font.
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 229, static_cast<short>(13 * n + 60));
    templ.AddItem(23, static_cast<short>(13 * n + 25), 184, 15, IDC_STEP_PROGRESS, WS_CHILD | WS_VISIBLE | WS_BORDER,
                  kProgressClassName);
    // In the bar's place: the bar is hidden while a text shows here.
    templ.AddItem(26, static_cast<short>(13 * n + 28), 178, 9, IDC_STEP_STATUS, WS_CHILD | WS_VISIBLE | SS_CENTER,
                  kStaticAtom);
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
    for (int i = 0; i < steps; ++i)
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_STEP_FIRST_LABEL + i))) m_StepLabels.push_back(label);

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
    for (size_t i = 0; i < m_StepLabels.size(); ++i)
        m_StepLabels[i]->setFont(static_cast<int>(i) == step ? m_BoldFont : m_NormalFont);
    if (m_pStatus) m_pStatus->setText(QString());
    if (m_pProgress) m_pProgress->setValue(0);
    update();
    PumpPendingMessages();
}

bool CStepProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return true;
}

void CStepProgressDlg::OnCancel() { m_bCancelled = true; }
