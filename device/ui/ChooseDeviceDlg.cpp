/*
 * Shows the products of a data file in a list and hands back a row of that file, not a position in
 * the list. DoModal builds the template and runs the dialog, OnInitDialog finds the list control
 * and fills it, and OnOK reads the selection through DoDataExchange before it ends the dialog. A
 * double click in the list joins the same path.
 */
#include "device/ui/ChooseDeviceDlg.h"

#include <QListWidget>

#include "C_MFX/DlgTempl.h"
#include "device/data/DataFileReader.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"

namespace {

// The chooser's dialog: the list with its column label, OK and Cancel beside it.
void BuildChooserTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 186, 130);
    templ.SetCaption(u"Choose a Device");
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(7, 7, 120, 8, IDC_DEVICE_LIST_LABEL, WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom, "Product Name");
    // LBS_NOTIFY asks for the list's notifications, among them the double click that OnCommand
    // waits for.
    templ.AddItem(7, 17, 120, 106, IDC_DEVICE_LIST,
                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, kListBoxAtom);
    templ.AddItem(134, 17, 45, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    templ.AddItem(134, 35, 45, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kButtonAtom, "Cancel");
}

}  // namespace

CChooseDeviceDlg::CChooseDeviceDlg(const CDataFileReader* reader, QWidget* parent)
    : m_pReader(reader), m_pParent(parent)
{}

int CChooseDeviceDlg::DoModal()
{
    CDlgTempl templ;
    BuildChooserTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built) return -1;
    return DoModalIndirect(built, m_pParent, templ.GetTemplateSize());
}

bool CChooseDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pList = qobject_cast<QListWidget*>(GetDlgItem(IDC_DEVICE_LIST));
    // Without a reader or rows the dialog still opens; its list stays empty, and OK can then only
    // ask for a selection.
    if (!m_pList || !m_pReader || m_pReader->GetRowCount() == 0) return true;
    for (int row = 0; row < m_pReader->GetRowCount(); ++row) {
        CString visible, name;
        m_pReader->GetField(row, "Visible", visible);
        // "y" counts as well as "Y"; a row with any other text, or none, is left out.
        if (visible.CompareNoCase("Y") != 0) continue;
        m_pReader->GetField(row, "Product Name", name);
        auto* entry = new QListWidgetItem(ToQString(name));
        entry->setData(Qt::UserRole, row);  // the list sorts; the row stays with its entry
        m_pList->addItem(entry);
    }
    return true;
}

void CChooseDeviceDlg::DoDataExchange(bool saving)
{
    if (!m_pList) return;
    if (!saving) {
        m_pList->setCurrentRow(m_nSelected);
        return;
    }
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    // The two numbers differ once the list is sorted: with "Zeta" in row 0 and "Alpha" in row 1,
    // picking Alpha gives position 0 but row 1.
    m_nSelected = selected.isEmpty() ? -1 : m_pList->row(selected.first());
    m_nChosenRow = selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

void CChooseDeviceDlg::OnOK()
{
    DoDataExchange(true);
    if (m_nChosenRow == -1) {
        AfxMessageBox("No Device Selected, Select One", MB_OK, CString(), this);
        return;
    }
    EndDialog(IDOK);
}

void CChooseDeviceDlg::OnCommand(int id, int notifyCode)
{
    // Goes through OnOK rather than EndDialog, so the chosen row is stored and checked here too.
    if (id == IDC_DEVICE_LIST && notifyCode == LBN_DBLCLK) OnOK();
}
