/*
 * Shows the port's current rate, parity and data bits in three drop-down lists and opens the port
 * anew with what is picked there. OnInitDialog takes the port's settings text apart into m_Baud,
 * m_Parity and m_DataBits, and DoDataExchange selects the matching entries. OK runs the other way,
 * from the lists to the members, then through FormatSettings to a new settings text for Open. Only
 * after a successful open is the device recorded as the choice for its port number.
 */
#include "device/ui/CommPortDlg.h"

#include <QComboBox>

#include <cstdlib>

#include "C_MFX/DlgTempl.h"
#include "device/port/SerComm.h"
#include "device/ui/PortChoice.h"
#include "framework/gui/QtText.h"

namespace {

// Select matches by text, so a port rate that is not among these leaves the list without a
// selection.
constexpr const char* kRates[] = {"300",   "600",   "1200",   "2400",   "4800",   "9600",  "19200",
                                  "38400", "57600", "115200", "230400", "460800", "921600"};
// The lists' initial data, as the dialog resource holds it.
constexpr const char* kParities[] = {"None", "Even", "Odd", "Mark", "Space"};
// One digit each, since OnInitDialog takes a single character of the settings text for the data
// bits.
constexpr const char* kDataBits[] = {"8", "7"};

constexpr DWORD CBS_DROPDOWNLIST = 0x3;
// A list of this style takes no typed text, so what Selected returns is an entry of the tables
// above or empty.
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;

void BuildCommPortTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 170, 92);
    templ.SetCaption(u"Comm Port Settings");
    templ.SetFont(8, u"MS Sans Serif");
    // The labels share the id 0xFFFF, as no code looks them up.
    templ.AddItem(7, 9, 50, 8, static_cast<WORD>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom, "Baud Rate");
    // A combo box's height in a template includes its dropped-down list, which is why 120, 80 and
    // 60 reach past the rows below.
    templ.AddItem(60, 7, 50, 120, IDC_BAUD_RATE_LIST, kComboStyle, kComboBoxAtom);
    templ.AddItem(7, 27, 50, 8, static_cast<WORD>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom, "Parity");
    templ.AddItem(60, 25, 50, 80, IDC_PARITY_LIST, kComboStyle, kComboBoxAtom);
    templ.AddItem(7, 45, 50, 8, static_cast<WORD>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom, "Data Bits");
    templ.AddItem(60, 43, 50, 60, IDC_DATA_BITS_LIST, kComboStyle, kComboBoxAtom);
    templ.AddItem(118, 7, 45, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom,
                  "Open Port");
    templ.AddItem(118, 25, 45, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kButtonAtom, "Cancel");
}

// Gives the kParities entry for the parity letter of a settings text, so that Select can find it.
// Only upper-case letters are known; another one gives an empty text and so no selection.
CString ParityWord(char letter)
{
    switch (letter) {
    case 'E': return "Even";
    case 'M': return "Mark";
    case 'N': return "None";
    case 'O': return "Odd";
    case 'S': return "Space";
    default: return CString();
    }
}

void Fill(QComboBox* list, const char* const* texts, size_t count)
{
    if (!list) return;
    for (size_t i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(texts[i]));
}

// A drop-down list shows the entry equal to the text, none when there is none.
void Select(QComboBox* list, const CString& text)
{
    if (list) list->setCurrentIndex(list->findText(ToQString(text), Qt::MatchFixedString));
}

CString Selected(const QComboBox* list)
{
    return list && list->currentIndex() >= 0 ? CString(list->currentText().toLatin1().constData()) : CString();
}

}  // namespace

CCommPortDlg::CCommPortDlg(CSerComm* port, QWidget* parent) : m_pPort(port), m_pParent(parent) {}

int CCommPortDlg::DoModal()
{
    CDlgTempl templ;
    BuildCommPortTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built) return -1;
    return DoModalIndirect(built, m_pParent, templ.GetTemplateSize());
}

bool CCommPortDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pBaudList = qobject_cast<QComboBox*>(GetDlgItem(IDC_BAUD_RATE_LIST));
    m_pParityList = qobject_cast<QComboBox*>(GetDlgItem(IDC_PARITY_LIST));
    m_pDataBitsList = qobject_cast<QComboBox*>(GetDlgItem(IDC_DATA_BITS_LIST));
    Fill(m_pParityList, kParities, std::size(kParities));
    Fill(m_pDataBitsList, kDataBits, std::size(kDataBits));

    CString settings;
    if (m_pPort && m_pPort->GetSettings(settings)) {
        // In a text such as "COM3:9600,N,8,1" the colon is at 4 and the next comma at 9, so the
        // rate is the 4 characters from 5 on, "9600". Without a comma after the colon the rate
        // stays empty.
        const int colon = FindPortColon(settings);
        const int comma = settings.Find(',', colon + 1);
        m_Baud = comma > colon ? settings.Mid(colon + 1, comma - colon - 1) : CString();
        // Parity and data bits are counted from the end: of the 15 characters above, index 12 is
        // "8" and index 10 is "N". This needs exactly one character each for parity, data bits and
        // stop bits.
        const int length = settings.GetLength();
        m_DataBits = length >= 3 ? CString(settings[length - 3]) : CString();
        m_Parity = length >= 5 ? ParityWord(settings[length - 5]) : CString();
    } else {
        // Starting values when there is no port or it gives no settings.
        m_Baud = "38400";
        m_DataBits = "8";
        m_Parity = "None";
    }
    Fill(m_pBaudList, kRates, std::size(kRates));
    // Comes after all three lists are filled, as Select can only find entries already there.
    DoDataExchange(false);
    return true;
}

void CCommPortDlg::DoDataExchange(bool saving)
{
    if (!saving) {
        Select(m_pBaudList, m_Baud);
        Select(m_pParityList, m_Parity);
        Select(m_pDataBitsList, m_DataBits);
        return;
    }
    m_Baud = Selected(m_pBaudList);
    m_Parity = Selected(m_pParityList);
    m_DataBits = Selected(m_pDataBitsList);
}

void CCommPortDlg::OnOK()
{
    DoDataExchange(true);
    if (m_pPort) {
        CString settings;
        // The reverse of ParityWord: the word's first letter, "Even" giving E, or 0 when no parity
        // is selected.
        const char parity = m_Parity.IsEmpty() ? 0 : m_Parity[0];
        m_pPort->FormatSettings(settings, std::atol(m_Baud), parity, std::atoi(m_DataBits), 1);
        // The port reports its own failures; the dialog closes either way. The
        // device it reached is the user's choice for the port's number.
        if (m_pPort->Open(settings, TRUE, FALSE, FALSE, FALSE) == 0)
            KeepPortChoice(*m_pPort, m_pPort->GetPortNumber(), m_pPort->GetDevicePath());
    }
    EndDialog(IDOK);
}
