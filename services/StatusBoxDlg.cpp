/*
 * Shows two lines of text in a window when the shell can make one, and keeps its own copy of them
 * for when it cannot. Writes go to both places, while reads prefer the window, because its
 * controls can be changed without passing through this class.
 */
#include "services/StatusBoxDlg.h"

namespace {

int LineIndex(int id) { return id == IDC_STATUS_LINE1 ? 0 : id == IDC_STATUS_LINE2 ? 1 : -1; }

}  // namespace

CStatusBoxDlg::CStatusBoxDlg(ToolkitWindow* parent)
{
    if (IShellWindows* windows = GetShellWindows()) m_pWindow = windows->CreateStatusWindow(*this, parent);
    if (m_pWindow) {
        // The copies start from the texts the new window already has.
        m_lines[0] = m_pWindow->GetLine(IDC_STATUS_LINE1);
        m_lines[1] = m_pWindow->GetLine(IDC_STATUS_LINE2);
    }
}

CStatusBoxDlg::~CStatusBoxDlg() = default;

void CStatusBoxDlg::SetMessages(const CString& line1, const CString& line2)
{
    m_lines[0] = line1;
    m_lines[1] = line2;
    if (m_pWindow) {
        m_pWindow->SetLine(IDC_STATUS_LINE1, line1);
        m_pWindow->SetLine(IDC_STATUS_LINE2, line2);
    }
}

void CStatusBoxDlg::SetCaption(LPCTSTR text)
{
    // Unlike the lines, a caption set without a window is not kept.
    if (m_pWindow) m_pWindow->SetCaption(text);
}

void CStatusBoxDlg::ShowWindow(BOOL show)
{
    if (m_pWindow) m_pWindow->Show(show);
}

bool CStatusBoxDlg::IsWindowVisible() const { return m_pWindow && m_pWindow->IsVisible(); }

ToolkitWindow* CStatusBoxDlg::GetDlgItem(int id) const { return m_pWindow ? m_pWindow->GetLineControl(id) : nullptr; }

IOperationReport* CStatusBoxDlg::GetLineReport(int id) const
{
    return m_pWindow ? m_pWindow->GetLineReport(id) : nullptr;
}

CString CStatusBoxDlg::GetDlgItemText(int id) const
{
    // A wait may have written into the line's control itself: the window knows.
    if (m_pWindow) return m_pWindow->GetLine(id);
    const int index = LineIndex(id);
    // LineIndex gives -1 for an unknown id, which yields an empty text instead of an index outside
    // m_lines.
    return index < 0 ? CString() : m_lines[index];
}
