/*
 * Builds the dialog from an in-memory item table and moves values between its controls and the
 * public members. The constructor stores the defaults, DoModal builds the template and runs it,
 * and OnInitDialog fills the controls from the members. OnOK reads the controls back into the
 * members, while OnCancel changes only the cancelled flag. A caller therefore reads the results
 * after DoModal returns, and only when it was not cancelled.
 */
#include "workbench/StoreProgramDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "framework/gui/QtText.h"
#include "workbench/DialogItems.h"

namespace {

constexpr DWORD kTab = WS_TABSTOP;
using D = CStoreProgramDlg;

// Template 111.
constexpr DialogItem kItems[] = {
    {93, 15, 94, 14, D::IDC_NAME, kChildVisible | kTab | WS_BORDER, kEditAtom, ""},
    {7, 18, 49, 8, IDC_STATIC, kChildVisible, kStaticAtom, "New File Name"},
    {7, 46, 82, 8, IDC_STATIC, WS_CHILD, kStaticAtom, "New File Workgroup (0-3)"},
    {94, 43, 48, 48, D::IDC_WORKGROUP, WS_CHILD | kTab, kComboBoxAtom, ""},
    {7, 63, 47, 10, D::IDC_COMPRESS, kChildVisible | kTab | kAutoCheckBox, kButtonAtom, "Compress"},
    {7, 76, 106, 10, D::IDC_ACTIVE, kChildVisible | kTab | kAutoCheckBox, kButtonAtom, "Make This The Active Script"},
    {7, 89, 110, 25, D::IDC_SYMBOL_TYPE, kChildVisible | kGroupBox, kButtonAtom, "Symbol Type"},
    {9, 99, 34, 10, D::IDC_AZTEC, kChildVisible | kTab | WS_GROUP | kAutoRadioButton, kButtonAtom, "Aztec"},
    {62, 99, 30, 10, D::IDC_PDF, kChildVisible | kTab | kAutoRadioButton, kButtonAtom, "PDF"},
    {137, 91, 50, 14, IDOK, kChildVisible | kTab | BS_DEFPUSHBUTTON, kButtonAtom, "OK"},
    {198, 90, 50, 14, IDCANCEL, kChildVisible | kTab, kButtonAtom, "Cancel"},
};

// A null control, or one that is not a button, is skipped: qobject_cast gives null for both.
void Check(QWidget* control, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setChecked(on);
}

bool Checked(QWidget* control)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    return button && button->isChecked();
}

}  // namespace

// The two radio defaults are opposites, so exactly one of Aztec and PDF starts checked.
CStoreProgramDlg::CStoreProgramDlg(bool showSymbolType, bool pdfDefault, bool compressDefault, bool showStoreOptions,
                                   QWidget* parent)
    : m_bCompress(compressDefault), m_bShowSymbolType(showSymbolType), m_bAztec(!pdfDefault), m_bPdf(pdfDefault),
      m_bShowStoreOptions(showStoreOptions), m_pParent(parent)
{}

int CStoreProgramDlg::DoModal()
{
    CDlgTempl templ;
    FillDialogTemplate(templ, 255, 119, u"Store Program", kItems);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    // -1 is neither IDOK nor IDCANCEL; no handler has run then, so the members are as they were
    // before the call.
    return built ? DoModalIndirect(built, m_pParent, templ.GetTemplateSize()) : -1;
}

bool CStoreProgramDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // These controls are hidden, not removed, so OnOK still reads them: a hidden Compress box
    // hands back the default given at construction.
    for (int id : {IDC_SYMBOL_TYPE, IDC_AZTEC, IDC_PDF})
        if (QWidget* control = GetDlgItem(id)) control->setVisible(m_bShowSymbolType);
    for (int id : {IDC_COMPRESS, IDC_ACTIVE})
        if (QWidget* control = GetDlgItem(id)) control->setVisible(m_bShowStoreOptions);
    if (auto* workgroup = qobject_cast<QComboBox*>(GetDlgItem(IDC_WORKGROUP))) {
        for (const char* entry : {"0", "1", "2", "3"})
            workgroup->addItem(QString::fromLatin1(entry));
        workgroup->setCurrentIndex(0);
    }
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME))) {
        // kNameRoom counts the terminator, so 160 leaves 159 characters to type.
        name->setMaxLength(kNameRoom - 1);
        name->setFocus();
    }
    Check(GetDlgItem(IDC_COMPRESS), m_bCompress);
    // Cleared whatever m_bActive holds, so making a script active takes a fresh tick each time the
    // dialog opens.
    Check(GetDlgItem(IDC_ACTIVE), false);
    Check(GetDlgItem(IDC_AZTEC), m_bAztec);
    Check(GetDlgItem(IDC_PDF), m_bPdf);
    return true;
}

void CStoreProgramDlg::OnOK()
{
    m_bCancelled = false;
    // Cut again here, because the limit in OnInitDialog is set only when the control is found as a
    // QLineEdit.
    m_pszName = GetDlgItemText(IDC_NAME).Left(kNameRoom - 1);
    m_bCompress = Checked(GetDlgItem(IDC_COMPRESS));
    m_bActive = Checked(GetDlgItem(IDC_ACTIVE));
    m_bAztec = Checked(GetDlgItem(IDC_AZTEC));
    m_bPdf = Checked(GetDlgItem(IDC_PDF));
    CDialog::OnOK();
}

void CStoreProgramDlg::OnCancel()
{
    // Set again because an earlier OnOK on the same object may have cleared it.
    m_bCancelled = true;
    CDialog::OnCancel();
}
