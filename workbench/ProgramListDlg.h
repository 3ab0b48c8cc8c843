#pragma once
// The two dialogs that pick one of the programs stored in the device: Load
// Program and Remove Program. The caller sets the device's list (names
// separated by RS) before showing one; OK leaves the chosen name.
#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class CProgramListDlg : public CDialog {
public:
    // A name holds at most this many characters.
    static constexpr int kNameRoom = 319;

    // IDOK or IDCANCEL.
    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    bool m_bCancelled = true;
    int m_nWorkgroup = 0;
    CString m_pList;
    CString m_pName;

    // Each dialog's template and its two boxes.
    struct Layout;

protected:
    CProgramListDlg(const Layout& layout, QWidget* parent);

private:
    const Layout& m_layout;
    QWidget* m_pParent;
};

class CLoadProgramDlg : public CProgramListDlg {
public:
    enum : int { IDC_NAME = 1173, IDC_WORKGROUP = 1174 };
    explicit CLoadProgramDlg(QWidget* parent = nullptr);
};

class CRemoveProgramDlg : public CProgramListDlg {
public:
    enum : int { IDC_NAME = 1172, IDC_WORKGROUP = 1149 };
    explicit CRemoveProgramDlg(QWidget* parent = nullptr);
};
