#pragma once
// The device chooser: a modal list of the products the device data file marks
// visible, sorted by name; the caller reads the chosen row after DoModal gives
// IDOK. OK without a selection asks for one and stays open.

#include "framework/qt/CDialog.h"

class CDataFileReader;
class QListWidget;

inline constexpr int IDD_CHOOSE_DEVICE = 106;
inline constexpr int IDC_DEVICE_LIST = 107;
inline constexpr int IDC_DEVICE_LIST_LABEL = 108;

class CChooseDeviceDlg : public CDialog {
public:
    // The reader is not owned and may be null (an empty list).
    CChooseDeviceDlg(const CDataFileReader* reader, QWidget* parent);

    // IDOK or IDCANCEL; -1 when the window cannot be made.
    int DoModal();
    int GetChosenRow() const { return m_nChosenRow; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    // Saving: the chosen row is the row of the selected entry, -1 without one.
    void DoDataExchange(bool saving);

private:
    const CDataFileReader* m_pReader;
    QWidget* m_pParent;
    QListWidget* m_pList = nullptr;
    int m_nSelected = -1;
    int m_nChosenRow = -1;
};
