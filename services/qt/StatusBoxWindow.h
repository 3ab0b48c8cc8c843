#pragma once
// The status box over Qt: a popup with a modal frame and no caption, two lines
// centred both ways. OK, Cancel and key presses follow the owner's trap flags.

#include "framework/CString.h"
#include "framework/qt/CDialog.h"
#include "services/StatusBoxDlg.h"

class CStatusBoxWindow : public CDialog {
public:
    // Builds the window at once, hidden; IsCreated tells whether it could be.
    CStatusBoxWindow(CStatusBoxDlg& owner, QWidget* parent);

    // Gives the window a title bar (for good), keeping its place and size.
    void SetCaption(const CString& text);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(QEvent* event) override;

private:
    CStatusBoxDlg& m_owner;
};
