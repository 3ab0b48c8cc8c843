#pragma once
// File > Preferences and File > Advanced Preferences: the settings of section
// "Settings" that the rest of the program reads, each also copied to the
// object that uses it (application, port, command handler) so that it takes
// effect at once. A port chosen anew is connected to at once, with automatic
// baud detection.
//
// The port list: the port settings name a port "COMn", entry n of the sorted
// port list unless a "Com<n>Device" setting names the device for n. Each entry
// is shown as "COMn" and its device; an entry that no number reaches (its
// place is taken by a named device) is not offered.
#include <vector>

#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class QComboBox;
class QLabel;
class QScrollBar;

class CPreferencesDlg : public CDialog {
public:
    static constexpr int IDD = 172;
    static constexpr int IDC_NEW_WINDOW = 1055;
    static constexpr int IDC_COM_PORT_1 = 1056;  // hidden radio group 1056 to 1059
    static constexpr int IDC_DEMO_MODE = 1066;
    static constexpr int IDC_BARCODE_SIZE = 1082;
    static constexpr int IDC_BARCODE_SIZE_SPIN = 1083;
    static constexpr int IDC_SHOW_GAUGE = 1094;
    static constexpr int IDC_PORT_LIST = 1098;
    static constexpr int IDC_COMPRESSION_NONE = 1101;
    static constexpr int IDC_COMPRESSION_LV = 1102;
    static constexpr int IDC_COMPRESSION_HUFFMAN = 1103;
    static constexpr int IDC_WAKEUP_EVERY_COMMAND = 1107;
    static constexpr int IDC_DTR_DISABLED = 1111;
    static constexpr int IDC_DTR_ENABLED = 1112;
    static constexpr int IDC_DTR_FLOW_CONTROL = 1113;
    static constexpr int IDC_SUBSAMPLE = 1165;
    static constexpr int IDC_FORMAT = 1167;
    static constexpr int IDC_JPEG_QUALITY = 1168;
    static constexpr int IDC_JPEG_QUALITY_LABEL = 1169;
    static constexpr const char* kNoPorts = "No Ports Available";
    static constexpr int kMaxPorts = 255;

    explicit CPreferencesDlg(QWidget* parent);

    // IDOK or IDCANCEL; -1 when the window cannot be made.
    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;
    // Loads the controls from the members and settings (saving false) or reads
    // them back and stores compression, DTR and the wake-up flag (saving true);
    // false when the barcode size fails its check (the user has been told).
    bool DoDataExchange(bool saving);

    BOOL m_bNewWindow = FALSE;
    BOOL m_bDemoMode = FALSE;
    UINT m_nBarcodeSize = 3;
    int m_nComPort = 0;  // zero-based
    BOOL m_bShowGauge = TRUE;

private:
    void OnBarcodeSizeEdited();
    void OnSpin(int position);
    void OnFormatChosen(int index);

    QWidget* m_pParent;
    std::vector<int> m_ports;          // each list entry's zero-based port number
    std::vector<CString> m_portPaths;  // and the device it names
    QLabel* m_pQualityLabel = nullptr;
    QComboBox* m_pSubsample = nullptr;
    QComboBox* m_pQuality = nullptr;
    QComboBox* m_pFormat = nullptr;
    QComboBox* m_pPortList = nullptr;
    QScrollBar* m_pSpin = nullptr;
    bool m_bExchanging = false;
};

class CAdvancedPreferencesDlg : public CDialog {
public:
    static constexpr int IDD = 210;
    static constexpr int IDC_RECONNECT_ALWAYS = 1104;
    static constexpr int IDC_RECONNECT_AS_REQUIRED = 1105;
    static constexpr int IDC_RECONNECT_NEVER = 1106;
    static constexpr int IDC_IMAGE_WARNINGS = 1109;
    static constexpr int IDC_SCRIPT_DEVELOPERS = 1170;
    static constexpr int IDC_COMMAND_OPEN_LIST = 1177;
    static constexpr int IDC_PREVIEW_TEST_IMAGE = 1178;

    explicit CAdvancedPreferencesDlg(QWidget* parent);

    int DoModal();

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(bool saving);

private:
    QWidget* m_pParent;
};
