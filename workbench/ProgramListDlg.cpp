/*
 * Shows a modal dialog in which the user picks one program name from the device's list. Both
 * dialogs run the same code and differ in the Layout they pass to the base class, which gives the
 * template, the ids of the two boxes and whether the name box can be edited. The caller fills
 * m_pList before DoModal; OnInitDialog splits it into the name box, and OnOK copies the choice
 * back into the members for the caller to read.
 */
#include "workbench/ProgramListDlg.h"

#include <QComboBox>

#include "framework/gui/QtText.h"
#include "workbench/DeviceScripts.h"
#include "workbench/DialogItems.h"

struct CProgramListDlg::Layout {
    const char16_t* caption;
    short cx, cy;
    int nameId, workgroupId;
    bool editable;  // the name box has an edit field
    std::span<const DialogItem> items;
};

namespace {

constexpr DWORD kTab = WS_TABSTOP;
// A combo box's own styles: a drop-down with an edit field or a drop-down list,
// sorted, with a vertical scroll bar.
constexpr DWORD kDropDown = 0x2, kDropDownList = 0x3, kSorted = 0x100;

// Template 113.
constexpr DialogItem kLoadItems[] = {
    {80, 14, 168, 61, CLoadProgramDlg::IDC_NAME, kChildVisible | kTab | WS_VSCROLL | kDropDown | kSorted, kComboBoxAtom,
     ""},
    {7, 16, 70, 8, IDC_STATIC, kChildVisible, kStaticAtom, "File Name"},
    {7, 40, 70, 8, IDC_STATIC, WS_CHILD, kStaticAtom, "File Workgroup"},
    {80, 38, 48, 48, CLoadProgramDlg::IDC_WORKGROUP, WS_CHILD | kTab | kDropDownList, kComboBoxAtom, ""},
    {158, 77, 50, 14, IDOK, kChildVisible | kTab | BS_DEFPUSHBUTTON, kButtonAtom, "OK"},
    {212, 77, 50, 14, IDCANCEL, kChildVisible | kTab, kButtonAtom, "Cancel"},
};

// Template 112.
constexpr DialogItem kRemoveItems[] = {
    {85, 14, 143, 64, CRemoveProgramDlg::IDC_NAME, kChildVisible | kTab | kDropDownList | kSorted, kComboBoxAtom, ""},
    {7, 16, 75, 8, IDC_STATIC, kChildVisible, kStaticAtom, "File To Remove"},
    {7, 40, 75, 8, IDC_STATIC, WS_CHILD, kStaticAtom, "Workgroup To Remove"},
    {85, 38, 48, 48, CRemoveProgramDlg::IDC_WORKGROUP, WS_CHILD | kTab | kDropDownList, kComboBoxAtom, ""},
    {153, 65, 50, 14, IDOK, kChildVisible | kTab | BS_DEFPUSHBUTTON, kButtonAtom, "OK"},
    {212, 65, 50, 14, IDCANCEL, kChildVisible | kTab, kButtonAtom, "Cancel"},
};

// The dialogs keep a reference to their layout, so the layouts must outlive them; at namespace
// scope they do.
const CProgramListDlg::Layout kLoadLayout = {
    u"Load Program", 269, 98, CLoadProgramDlg::IDC_NAME, CLoadProgramDlg::IDC_WORKGROUP, true, kLoadItems};
const CProgramListDlg::Layout kRemoveLayout = {
    u"Remove Program", 269, 84, CRemoveProgramDlg::IDC_NAME, CRemoveProgramDlg::IDC_WORKGROUP, false, kRemoveItems};

// A sorted box's place for a new entry: before the first that sorts after it,
// letter case aside.
int SortedPlace(const QComboBox* box, const QString& text)
{
    int at = 0;
    // Equal names count as not after, so a new entry goes behind those that match it. With "alpha"
    // and "Beta" in the box, "beta" gets place 2.
    while (at < box->count() && box->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    return at;
}

}  // namespace

CProgramListDlg::CProgramListDlg(const Layout& layout, QWidget* parent) : m_layout(layout), m_pParent(parent) {}

CLoadProgramDlg::CLoadProgramDlg(QWidget* parent) : CProgramListDlg(kLoadLayout, parent) {}

CRemoveProgramDlg::CRemoveProgramDlg(QWidget* parent) : CProgramListDlg(kRemoveLayout, parent) {}

int CProgramListDlg::DoModal()
{
    CDlgTempl templ;
    FillDialogTemplate(templ, m_layout.cx, m_layout.cy, m_layout.caption, m_layout.items);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    // A template that could not be built gives -1, which is neither IDOK nor IDCANCEL. The
    // template object stays in scope until the dialog has closed.
    return built ? DoModalIndirect(built, m_pParent, templ.GetTemplateSize()) : -1;
}

bool CProgramListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    if (auto* workgroup = qobject_cast<QComboBox*>(GetDlgItem(m_layout.workgroupId))) {
        for (const char* entry : {"0", "1", "2", "3"})
            workgroup->addItem(QString::fromLatin1(entry));
        // Set after the entries are in, as an empty box has no index to select. The entries run
        // from 0 to 3 in order, so the index is also the workgroup number.
        workgroup->setCurrentIndex(m_nWorkgroup);
    }
    auto* names = qobject_cast<QComboBox*>(GetDlgItem(m_layout.nameId));
    if (!names) return true;
    for (const CString& name : SplitProgramList(m_pList)) {
        // Cut to kNameRoom here and again in OnOK, so a longer name is shown just as it will be
        // returned.
        const QString text = ToQString(name.Left(kNameRoom));
        names->insertItem(SortedPlace(names, text), text);
    }
    names->setEditable(m_layout.editable);
    // Qt makes the first name inserted the current one and keeps it current as others go in before
    // it. Setting 0 selects the first in sorted order instead; an empty list selects nothing.
    names->setCurrentIndex(names->count() > 0 ? 0 : -1);
    return true;
}

void CProgramListDlg::OnOK()
{
    // m_bCancelled starts out true, so it reads as cancelled until OK is pressed.
    m_bCancelled = false;
    if (auto* workgroup = qobject_cast<QComboBox*>(GetDlgItem(m_layout.workgroupId)))
        m_nWorkgroup = workgroup->currentIndex();
    const auto* names = qobject_cast<QComboBox*>(GetDlgItem(m_layout.nameId));
    const int selected = names ? names->currentIndex() : -1;
    // The name comes from the selected row, not from the edit field, and is empty when no row is
    // selected.
    m_pName = selected >= 0 ? FromQString(names->itemText(selected)).Left(kNameRoom) : CString();
    CDialog::OnOK();
}

void CProgramListDlg::OnCancel()
{
    m_bCancelled = true;
    CDialog::OnCancel();
}
