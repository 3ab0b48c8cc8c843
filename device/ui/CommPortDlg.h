#pragma once
// Comm Port Settings: re-opens the application's port at a chosen rate, parity
// and data bits, without baud detection. The port number itself comes from the
// port's current settings (chosen in Preferences).

#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class CSerComm;
class QComboBox;

inline constexpr int IDD_COMM_PORT = 171;
inline constexpr int IDC_PARITY_LIST = 1085;
inline constexpr int IDC_BAUD_RATE_LIST = 1090;
inline constexpr int IDC_DATA_BITS_LIST = 1091;

class CCommPortDlg : public CDialog {
public:
    // The port is the application's, not owned.
    CCommPortDlg(CSerComm* port, QWidget* parent);

    // IDOK or IDCANCEL; -1 when the window cannot be made.
    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;
    // Moves the three texts into the lists (saving false) or takes the lists'
    // selected texts (saving true).
    void DoDataExchange(bool saving);

    CString m_Parity;
    CString m_DataBits;
    CString m_Baud;

private:
    CSerComm* m_pPort;
    QWidget* m_pParent;
    QComboBox* m_pBaudList = nullptr;
    QComboBox* m_pParityList = nullptr;
    QComboBox* m_pDataBitsList = nullptr;
};
