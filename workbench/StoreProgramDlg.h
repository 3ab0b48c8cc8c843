#pragma once
// Store Program: the name a compiled script is stored under in the device (or
// rendered under as a symbol), whether it becomes the active script, and the
// symbol type. Which groups show is chosen at construction.
#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class CStoreProgramDlg : public CDialog {
public:
    enum : int {
        IDC_NAME = 1147,
        IDC_WORKGROUP = 1148,
        IDC_COMPRESS = 1108,
        IDC_ACTIVE = 1153,
        IDC_SYMBOL_TYPE = 1164,
        IDC_AZTEC = 1162,
        IDC_PDF = 1102,
    };
    static constexpr int kNameRoom = 160;  // with its terminator

    CStoreProgramDlg(bool showSymbolType, bool pdfDefault, bool compressDefault, bool showStoreOptions,
                     QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    bool m_bCancelled = true;
    CString m_pszName;
    int m_nWorkgroup = 0;
    bool m_bCompress = false;
    bool m_bActive = false;
    bool m_bShowSymbolType = false;
    bool m_bAztec = false;
    bool m_bPdf = true;
    bool m_bShowStoreOptions = true;

private:
    QWidget* m_pParent;
};
