#pragma once
// Device > Send Customer Default Menu Command: one text, sent after two
// warnings as a privileged menu command that sets the device's customer
// defaults. Whatever the answers, OK closes the dialog.
#include "framework/qt/CDialog.h"

class QPlainTextEdit;

class CCustomerDefaultsDlg : public CDialog {
public:
    static constexpr int IDD = 114;
    static constexpr int IDC_COMMAND_TEXT = 1175;
    static constexpr const char* kWarning =
        "You shouldn't update customer defaults if you aren't sure what you're doing.\r\n\r\n"
        "Do you really want to continue?";

    explicit CCustomerDefaultsDlg(QWidget* parent);

    // IDOK or IDCANCEL; -1 when the window cannot be made.
    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;

private:
    QWidget* m_pParent;
    QPlainTextEdit* m_pCommandText = nullptr;
};
