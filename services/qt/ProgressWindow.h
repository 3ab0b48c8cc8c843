#pragma once
// The progress window over Qt: a caption without a close box and the gauge
// drawn on control 2001, one frame around it. Cancel (ESC) is recorded in the
// owner's m_bCancelled and the window stays.

#include "framework/CString.h"
#include "framework/qt/CDialog.h"
#include "services/ProgressDlg.h"
#include "services/qt/PercentGaugeControl.h"

class CProgressWindow : public CDialog {
public:
    explicit CProgressWindow(CProgressDlg& owner);
    ~CProgressWindow() override;

    // Builds the window from its template, visible when asked, and gives it the
    // title; false when the window cannot be made.
    bool Build(const CString& title, bool visible, QWidget* parent);

    bool OnInitDialog() override;
    void OnCancel() override;

    CPercentGaugeControl& GaugeControl() { return m_gaugeControl; }

private:
    CProgressDlg& m_owner;
    CPercentGaugeControl m_gaugeControl;
};
