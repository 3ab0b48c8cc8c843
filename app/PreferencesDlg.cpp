#include "app/PreferencesDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

#include "C_MFX/DlgTempl.h"
#include "app/CaptureApp.h"
#include "app/MainFrame.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/port/PortList.h"
#include "device/ui/PortChoice.h"
#include "framework/qt/MainWindow.h"
#include "framework/gui/QtText.h"

namespace {

constexpr DWORD kAutoCheckBox = 0x3;
constexpr DWORD kGroupBox = 0x7;
constexpr DWORD kAutoRadio = 0x9;
constexpr DWORD kVerticalScrollBar = 0x1;
constexpr DWORD kComboList = 0x3;  // a drop-down list
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCombo = kChild | WS_VSCROLL | WS_TABSTOP | kComboList;
constexpr WORD kNoId = static_cast<WORD>(-1);
constexpr UINT kMinBarcodeSize = 1, kMaxBarcodeSize = 10;

// The scroll bar's position for a barcode size, and the size for a position.
int SpinPosition(UINT value) { return static_cast<int>(kMinBarcodeSize + kMaxBarcodeSize - value); }

using Dlg = CPreferencesDlg;

void BuildPreferencesTemplate(CDlgTempl& t)
{
    t.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 300, 184);
    t.SetCaption(u"Orvane Preferences");
    t.SetFont(8, u"MS Sans Serif");
    t.AddItem(7, 7, 140, 92, kNoId, kChild | kGroupBox, kButtonAtom, "Serial Port");
    t.AddItem(14, 21, 24, 8, kNoId, kChild | SS_LEFT, kStaticAtom, "Port:");
    t.AddItem(40, 19, 100, 80, Dlg::IDC_PORT_LIST, kCombo, kComboBoxAtom);
    t.AddItem(14, 36, 130, 10, Dlg::IDC_WAKEUP_EVERY_COMMAND, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Wake Up Device On Every Command");
    t.AddItem(14, 50, 60, 8, kNoId, kChild | SS_LEFT, kStaticAtom, "DTR Line:");
    t.AddItem(20, 61, 120, 10, Dlg::IDC_DTR_DISABLED, kChild | WS_GROUP | WS_TABSTOP | kAutoRadio, kButtonAtom,
              "Disabled");
    t.AddItem(20, 72, 120, 10, Dlg::IDC_DTR_ENABLED, kChild | kAutoRadio, kButtonAtom, "Enabled");
    t.AddItem(20, 83, 120, 10, Dlg::IDC_DTR_FLOW_CONTROL, kChild | kAutoRadio, kButtonAtom, "Used For Flow Control");
    // Kept for the port number's exchange; never shown.
    for (int i = 0; i < 4; ++i) {
        const CString text = "Com Port " + CString(static_cast<char>('1' + i));
        t.AddItem(0, 0, 10, 10, static_cast<WORD>(Dlg::IDC_COM_PORT_1 + i),
                  WS_CHILD | WS_DISABLED | (i == 0 ? WS_GROUP : 0) | kAutoRadio, kButtonAtom, text);
    }
    t.AddItem(7, 104, 140, 48, kNoId, kChild | kGroupBox, kButtonAtom, "Firmware Compression");
    t.AddItem(14, 116, 120, 10, Dlg::IDC_COMPRESSION_NONE, kChild | WS_GROUP | WS_TABSTOP | kAutoRadio, kButtonAtom,
              "None");
    t.AddItem(14, 127, 120, 10, Dlg::IDC_COMPRESSION_LV, kChild | kAutoRadio, kButtonAtom, "L-V");
    t.AddItem(14, 138, 120, 10, Dlg::IDC_COMPRESSION_HUFFMAN, kChild | kAutoRadio, kButtonAtom, "Huffman");

    t.AddItem(155, 7, 138, 70, kNoId, kChild | kGroupBox, kButtonAtom, "Preview Mode");
    t.AddItem(162, 21, 64, 8, kNoId, kChild | SS_LEFT, kStaticAtom, "Subsample Rate:");
    t.AddItem(228, 19, 58, 120, Dlg::IDC_SUBSAMPLE, kCombo, kComboBoxAtom);
    t.AddItem(162, 39, 64, 8, kNoId, kChild | SS_LEFT, kStaticAtom, "Format:");
    t.AddItem(228, 37, 58, 60, Dlg::IDC_FORMAT, kCombo, kComboBoxAtom);
    t.AddItem(162, 57, 64, 8, Dlg::IDC_JPEG_QUALITY_LABEL, kChild | SS_LEFT, kStaticAtom, "JPEG Quality %");
    t.AddItem(228, 55, 58, 120, Dlg::IDC_JPEG_QUALITY, kCombo, kComboBoxAtom);

    t.AddItem(155, 84, 138, 10, Dlg::IDC_NEW_WINDOW, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Always Create New Image Window");
    t.AddItem(155, 97, 138, 10, Dlg::IDC_DEMO_MODE, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Enable Demo Screens");
    t.AddItem(155, 110, 138, 10, Dlg::IDC_SHOW_GAUGE, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Use Gauge Bars for Image Processing");
    t.AddItem(155, 126, 138, 8, kNoId, kChild | SS_LEFT, kStaticAtom, "Aztec Barcode Element Pixel Size");
    t.AddItem(155, 137, 28, 12, Dlg::IDC_BARCODE_SIZE, kChild | WS_BORDER | WS_TABSTOP, kEditAtom);
    t.AddItem(184, 137, 9, 12, Dlg::IDC_BARCODE_SIZE_SPIN, kChild | kVerticalScrollBar, kScrollBarAtom);

    t.AddItem(183, 163, 50, 14, IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    t.AddItem(243, 163, 50, 14, IDCANCEL, kChild | WS_TABSTOP, kButtonAtom, "Cancel");
}

void BuildAdvancedTemplate(CDlgTempl& t)
{
    using Adv = CAdvancedPreferencesDlg;
    t.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 230, 136);
    t.SetCaption(u"Advanced User Preferences");
    t.SetFont(8, u"MS Sans Serif");
    t.AddItem(7, 7, 150, 50, kNoId, kChild | kGroupBox, kButtonAtom, "Reconnect After Firmware Download");
    t.AddItem(14, 19, 130, 10, Adv::IDC_RECONNECT_ALWAYS, kChild | WS_GROUP | WS_TABSTOP | kAutoRadio, kButtonAtom,
              "Always");
    t.AddItem(14, 30, 130, 10, Adv::IDC_RECONNECT_AS_REQUIRED, kChild | kAutoRadio, kButtonAtom,
              "As Required By Device");
    t.AddItem(14, 41, 130, 10, Adv::IDC_RECONNECT_NEVER, kChild | kAutoRadio, kButtonAtom, "Never");
    t.AddItem(7, 64, 160, 10, Adv::IDC_IMAGE_WARNINGS, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Display Image Warning Messages");
    t.AddItem(7, 77, 160, 10, Adv::IDC_SCRIPT_DEVELOPERS, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Force Script Developer Screens On");
    t.AddItem(7, 90, 160, 10, Adv::IDC_COMMAND_OPEN_LIST, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Display Serial Command Dialog Open List");
    t.AddItem(7, 103, 160, 10, Adv::IDC_PREVIEW_TEST_IMAGE, kChild | WS_TABSTOP | kAutoCheckBox, kButtonAtom,
              "Preview Mode Test Image");
    t.AddItem(173, 7, 50, 14, IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    t.AddItem(173, 24, 50, 14, IDCANCEL, kChild | WS_TABSTOP, kButtonAtom, "Cancel");
}

int RunTemplate(CDialog& dialog, void (*build)(CDlgTempl&), QWidget* parent)
{
    CDlgTempl templ;
    build(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built) return -1;
    return dialog.DoModalIndirect(built, parent, templ.GetTemplateSize());
}

// Radio buttons of one group exclude only each other, not every radio of the dialog.
void GroupRadios(CDialog& dialog, std::initializer_list<int> ids)
{
    auto* group = new QButtonGroup(&dialog);
    for (int id : ids)
        if (auto* radio = qobject_cast<QRadioButton*>(dialog.GetDlgItem(id))) group->addButton(radio);
}

bool IsChecked(const CDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    return button && button->isChecked();
}

void Check(CDialog& dialog, int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) button->setChecked(on);
}

void FillNumbers(QComboBox* list, int last)
{
    if (!list) return;
    list->addItem(QStringLiteral("Device Default"));
    for (int i = 1; i <= last; ++i)
        list->addItem(QString::number(i));
}

int SettingsInt(const char* key, int defaultValue)
{
    CCaptureApp* app = GetCaptureApp();
    return app ? app->GetProfileInt(CCaptureApp::kSettings, key, defaultValue) : defaultValue;
}

void StoreSetting(const char* key, int value)
{
    if (CCaptureApp* app = GetCaptureApp()) app->WriteProfileInt(CCaptureApp::kSettings, key, value);
}

HDEVICE_COMMAND_HANDLER* CommandHandler(CCaptureApp* app)
{
    return app && app->m_pDevice ? app->m_pDevice->GetCommandHandler() : nullptr;
}

}  // namespace

// Preferences --------------------------------------------------------------------

CPreferencesDlg::CPreferencesDlg(QWidget* parent) : m_pParent(parent)
{
    if (CCaptureApp* app = GetCaptureApp()) {
        m_bNewWindow = app->m_bNewWindow;
        m_bDemoMode = app->m_bDemoModeEnable;
    }
    m_nBarcodeSize = static_cast<UINT>(SettingsInt("Barcode Size", 3));
    m_nComPort = SettingsInt("Com Port", 1) - 1;
}

int CPreferencesDlg::DoModal() { return RunTemplate(*this, BuildPreferencesTemplate, m_pParent); }

bool CPreferencesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pQualityLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_JPEG_QUALITY_LABEL));
    m_pSubsample = qobject_cast<QComboBox*>(GetDlgItem(IDC_SUBSAMPLE));
    m_pQuality = qobject_cast<QComboBox*>(GetDlgItem(IDC_JPEG_QUALITY));
    m_pFormat = qobject_cast<QComboBox*>(GetDlgItem(IDC_FORMAT));
    m_pPortList = qobject_cast<QComboBox*>(GetDlgItem(IDC_PORT_LIST));
    m_pSpin = qobject_cast<QScrollBar*>(GetDlgItem(IDC_BARCODE_SIZE_SPIN));
    GroupRadios(*this, {IDC_COMPRESSION_NONE, IDC_COMPRESSION_LV, IDC_COMPRESSION_HUFFMAN});
    GroupRadios(*this, {IDC_DTR_DISABLED, IDC_DTR_ENABLED, IDC_DTR_FLOW_CONTROL});
    GroupRadios(*this, {IDC_COM_PORT_1, IDC_COM_PORT_1 + 1, IDC_COM_PORT_1 + 2, IDC_COM_PORT_1 + 3});
    FillNumbers(m_pSubsample, 10);
    FillNumbers(m_pQuality, 100);
    if (m_pFormat)
        for (const char* format : {"Device Default", "Lossless", "BMP", "JPEG"})
            m_pFormat->addItem(format);
    DoDataExchange(false);
    CenterWindow();

    CCaptureApp* app = GetCaptureApp();
    if (app) {
        CSerComm& port = app->m_serComm;
        port.EnumeratePorts();
        CString openSettings;
        const bool open = port.IsOpen() && port.GetSettings(openSettings);
        const std::map<int, CString> named = app->ReadPortDevices();
        int next = port.GetPortCount();
        for (const auto& [n, path] : named)
            next = std::max(next, n);
        ++next;
        struct Entry {
            int number;
            CString path, text;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < port.GetPortCount() && static_cast<int>(entries.size()) < kMaxPorts; ++i) {
            SerialPortInfo info;
            port.GetPortInfo(info, i);
            // The number that reaches this entry: the one a setting names it by,
            // else its place, unless a named device has taken that place; then a
            // number past every place, which choosing the entry makes its own.
            int number = 0;
            for (const auto& [n, path] : named)
                if (number == 0 && SamePortDevice(path, info.path)) number = n;
            if (number == 0) number = named.contains(i + 1) ? next++ : i + 1;
            CString entry;
            entry.Format("COM%d  %s", number, static_cast<const char*>(info.path));
            if (info.byId.IsEmpty() && !info.Description().IsEmpty()) entry += "  (" + info.Description() + ")";
            entries.push_back({number, info.path, entry});
        }
        // Listed by their numbers, whichever place of the port list a setting took them from.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.number < b.number; });
        for (const Entry& entry : entries) {
            m_ports.push_back(entry.number - 1);
            m_portPaths.push_back(entry.path);
            if (m_pPortList) m_pPortList->addItem(ToQPath(entry.text));  // a device's name and what udev tells of it
        }
        // The open port starts again at its own settings, with the RTS handshake and no flow control.
        if (open) port.Open(openSettings, TRUE, FALSE, FALSE, FALSE);
    }

    if (m_pSpin) {
        // A scroll bar's upper arrow counts down; a spin's counts up.
        m_pSpin->setRange(kMinBarcodeSize, kMaxBarcodeSize);
        m_pSpin->setValue(SpinPosition(m_nBarcodeSize));
        QObject::connect(m_pSpin, &QScrollBar::valueChanged, this,
                         [this](int position) { OnSpin(SpinPosition(static_cast<UINT>(position))); });
    }
    if (m_pPortList) {
        if (m_ports.empty()) {
            m_pPortList->addItem(kNoPorts);
            m_pPortList->setCurrentIndex(-1);
        } else {
            m_pPortList->setCurrentIndex(-1);
            for (size_t i = 0; i < m_ports.size(); ++i)
                if (m_ports[i] == m_nComPort) m_pPortList->setCurrentIndex(static_cast<int>(i));
        }
    }
    if (app) {
        if (app->m_nPreviewSubsampleRate < 0 || app->m_nPreviewSubsampleRate > 10) app->m_nPreviewSubsampleRate = 0;
        if (m_pSubsample) m_pSubsample->setCurrentIndex(app->m_nPreviewSubsampleRate);
        int formatIndex = 0;
        switch (app->m_nPreviewFormat) {
        case 6: formatIndex = 3; break;
        case 8: formatIndex = 2; break;
        case 9: formatIndex = 1; break;
        default: app->m_nPreviewFormat = -1; break;
        }
        if (m_pFormat) m_pFormat->setCurrentIndex(formatIndex);
        if (app->m_nPreviewJpegQuality < 0 || app->m_nPreviewJpegQuality > 100) app->m_nPreviewJpegQuality = 0;
        if (m_pQuality) m_pQuality->setCurrentIndex(app->m_nPreviewJpegQuality);
        OnFormatChosen(formatIndex);
    }
    if (m_pFormat)
        QObject::connect(m_pFormat, &QComboBox::activated, this, [this](int index) { OnFormatChosen(index); });
    if (auto* size = qobject_cast<QLineEdit*>(GetDlgItem(IDC_BARCODE_SIZE)))
        QObject::connect(size, &QLineEdit::textEdited, this, [this] { OnBarcodeSizeEdited(); });
    return true;
}

bool CPreferencesDlg::DoDataExchange(bool saving)
{
    CCaptureApp* app = GetCaptureApp();
    HDEVICE_COMMAND_HANDLER* handler = CommandHandler(app);
    auto* size = qobject_cast<QLineEdit*>(GetDlgItem(IDC_BARCODE_SIZE));
    if (!saving) {
        Check(*this, IDC_NEW_WINDOW, m_bNewWindow);
        Check(*this, IDC_DEMO_MODE, m_bDemoMode);
        if (size) size->setText(QString::number(m_nBarcodeSize));
        if (m_nComPort >= 0 && m_nComPort < 4) Check(*this, IDC_COM_PORT_1 + m_nComPort, true);
        Check(*this, IDC_SHOW_GAUGE, m_bShowGauge);
        const int method = app ? app->m_nCodeCompression : 6;
        Check(*this,
              method == 0   ? IDC_COMPRESSION_NONE
              : method == 7 ? IDC_COMPRESSION_HUFFMAN
                            : IDC_COMPRESSION_LV,
              true);
        const int dtr = app ? app->m_serComm.GetDTRMode() : 0;
        Check(*this, dtr == 1 ? IDC_DTR_ENABLED : dtr == 2 ? IDC_DTR_FLOW_CONTROL : IDC_DTR_DISABLED, true);
        Check(*this, IDC_WAKEUP_EVERY_COMMAND, handler && handler->WakeupOnEveryCommand);
        return true;
    }

    // The checked members first; nothing is taken from a dialog whose number is wrong.
    bool number = false;
    const UINT barcodeSize = size ? size->text().trimmed().toUInt(&number) : 0;
    if (!number) {
        AfxMessageBox("Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
        if (size) size->setFocus();
        return false;
    }
    if (barcodeSize < kMinBarcodeSize || barcodeSize > kMaxBarcodeSize) {
        CString text;
        text.Format("Please enter an integer between %u and %u.", kMinBarcodeSize, kMaxBarcodeSize);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        if (size) size->setFocus();
        return false;
    }
    m_nBarcodeSize = barcodeSize;
    m_bNewWindow = IsChecked(*this, IDC_NEW_WINDOW);
    m_bDemoMode = IsChecked(*this, IDC_DEMO_MODE);
    m_nComPort = -1;
    for (int i = 0; i < 4; ++i)
        if (IsChecked(*this, IDC_COM_PORT_1 + i)) m_nComPort = i;
    m_bShowGauge = IsChecked(*this, IDC_SHOW_GAUGE);

    const int method = IsChecked(*this, IDC_COMPRESSION_NONE) ? 0 : IsChecked(*this, IDC_COMPRESSION_HUFFMAN) ? 7 : 6;
    const int dtr = IsChecked(*this, IDC_DTR_FLOW_CONTROL) ? 2 : IsChecked(*this, IDC_DTR_ENABLED) ? 1 : 0;
    const bool wakeup = IsChecked(*this, IDC_WAKEUP_EVERY_COMMAND);
    if (app) {
        app->m_nCodeCompression = method;
        app->m_serComm.SetDTRMode(dtr);
    }
    if (handler) handler->WakeupOnEveryCommand = wakeup;
    StoreSetting("CodeCompression", method);
    StoreSetting("DTRConfiguration", dtr);
    StoreSetting("WakeupDeviceOnEveryCommand", wakeup ? 1 : 0);
    return true;
}

void CPreferencesDlg::OnBarcodeSizeEdited()
{
    if (m_bExchanging) return;
    m_bExchanging = true;
    if (DoDataExchange(true) && m_pSpin) {
        const QSignalBlocker quiet(m_pSpin);
        m_pSpin->setValue(SpinPosition(m_nBarcodeSize));
    }
    m_bExchanging = false;
}

void CPreferencesDlg::OnSpin(int position)
{
    if (m_bExchanging) return;
    m_bExchanging = true;
    CString text;
    text.Format("%2d", position);
    SetDlgItemText(IDC_BARCODE_SIZE, text);
    DoDataExchange(true);
    m_bExchanging = false;
}

void CPreferencesDlg::OnFormatChosen(int index)
{
    const bool jpeg = index == 3;
    if (m_pQuality) m_pQuality->setEnabled(jpeg);
    if (m_pQualityLabel) m_pQualityLabel->setEnabled(jpeg);
}

void CPreferencesDlg::OnOK()
{
    if (!DoDataExchange(true)) return;
    const int selected = m_pPortList ? m_pPortList->currentIndex() : -1;
    if (selected < 0 || selected >= static_cast<int>(m_ports.size())) return;
    EndDialog(IDOK);
    m_nComPort = m_ports[static_cast<size_t>(selected)];
    const CString chosenDevice = m_portPaths[static_cast<size_t>(selected)];

    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    app->m_bNewWindow = m_bNewWindow;
    app->m_bDemoModeEnable = m_bDemoMode;
    StoreSetting("New Window", m_bNewWindow ? 1 : 0);
    StoreSetting("DemoModeEnable", m_bDemoMode ? 1 : 0);

    const int port = m_nComPort + 1;
    // The number stays with the device chosen for it, whatever is plugged in later.
    KeepPortChoice(app->m_serComm, port, chosenDevice);
    if (port != app->m_serComm.GetPortNumber()) {
        StoreSetting("Com Port", port);
        app->m_serComm.SetPortNumber(port);
        app->m_serComm.ProbePort(port);
        CString minEntry, maxEntry;
        minEntry.Format("Com%dMinBaud", port);
        maxEntry.Format("Com%dMaxBaud", port);
        app->m_serComm.SetRateLimits(SettingsInt(minEntry, -1), SettingsInt(maxEntry, -1));
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->OnAutoBaudDetect();
    }

    StoreSetting("Barcode Size", static_cast<int>(m_nBarcodeSize));
    StoreSetting("ShowGauge", m_bShowGauge ? 1 : 0);
    const bool wakeup = IsChecked(*this, IDC_WAKEUP_EVERY_COMMAND);
    if (HDEVICE_COMMAND_HANDLER* handler = CommandHandler(app)) handler->WakeupOnEveryCommand = wakeup;
    StoreSetting("WakeupDeviceOnEveryCommand", wakeup ? 1 : 0);

    const int formatIndex = m_pFormat ? m_pFormat->currentIndex() : 0;
    app->m_nPreviewSubsampleRate = m_pSubsample ? std::max(m_pSubsample->currentIndex(), 0) : 0;
    app->m_nPreviewFormat = formatIndex == 1 ? 9 : formatIndex == 2 ? 8 : formatIndex == 3 ? 6 : -1;
    app->m_nPreviewJpegQuality = m_pQuality ? std::max(m_pQuality->currentIndex(), 0) : 0;
    StoreSetting("PreviewModeSubsampleRate", app->m_nPreviewSubsampleRate);
    StoreSetting("PreviewModeFormat", app->m_nPreviewFormat);
    StoreSetting("PreviewModeJPEGQualityFactor", app->m_nPreviewJpegQuality);
}

// Advanced preferences ----------------------------------------------------------------

namespace {

struct AdvancedBox {
    int id;
    const char* key;
};
constexpr AdvancedBox kAdvancedBoxes[] = {
    {CAdvancedPreferencesDlg::IDC_PREVIEW_TEST_IMAGE, "PreviewModeTestImage"},
    {CAdvancedPreferencesDlg::IDC_COMMAND_OPEN_LIST, "DisplaySerialCommandDialogOpenList"},
    {CAdvancedPreferencesDlg::IDC_SCRIPT_DEVELOPERS, "MainScriptDeveloper"},
    {CAdvancedPreferencesDlg::IDC_IMAGE_WARNINGS, "DisplayImageWarningMessages"},
};

}  // namespace

CAdvancedPreferencesDlg::CAdvancedPreferencesDlg(QWidget* parent) : m_pParent(parent) {}

int CAdvancedPreferencesDlg::DoModal() { return RunTemplate(*this, BuildAdvancedTemplate, m_pParent); }

bool CAdvancedPreferencesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GroupRadios(*this, {IDC_RECONNECT_ALWAYS, IDC_RECONNECT_AS_REQUIRED, IDC_RECONNECT_NEVER});
    DoDataExchange(false);
    CenterWindow();
    return true;
}

void CAdvancedPreferencesDlg::DoDataExchange(bool saving)
{
    CCaptureApp* app = GetCaptureApp();
    if (!saving) {
        const int reconnect = app ? app->m_nReconnectionAction : 1;
        Check(*this,
              reconnect == 0   ? IDC_RECONNECT_NEVER
              : reconnect == 2 ? IDC_RECONNECT_AS_REQUIRED
                               : IDC_RECONNECT_ALWAYS,
              true);
        for (const AdvancedBox& box : kAdvancedBoxes)
            Check(*this, box.id, SettingsInt(box.key, 0) != 0);
        return;
    }
    const int reconnect = IsChecked(*this, IDC_RECONNECT_NEVER)         ? 0
                          : IsChecked(*this, IDC_RECONNECT_AS_REQUIRED) ? 2
                                                                        : 1;
    if (app) app->m_nReconnectionAction = reconnect;
    StoreSetting("ReconnectionActionAfterFirmwareDownload", reconnect);
    for (const AdvancedBox& box : kAdvancedBoxes)
        StoreSetting(box.key, IsChecked(*this, box.id) ? 1 : 0);
    // One box stands for both script developer windows.
    StoreSetting("TabrineScriptDeveloper", IsChecked(*this, IDC_SCRIPT_DEVELOPERS) ? 1 : 0);
}

void CAdvancedPreferencesDlg::OnOK()
{
    DoDataExchange(true);
    EndDialog(IDOK);
}
