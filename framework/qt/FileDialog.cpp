/*
 * Asks for a file name, through a QFileDialog or through a handler installed in its place. DoModal
 * tries the process-wide handler first; on IDOK both ways run ApplyDefaultExtension and leave the
 * answer in the same members, so a caller need not know which one replied.
 */
#include "framework/qt/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"

namespace {

FileDialogHandler& Handler()
{
    // Built on first use, so a handler can be set even during another file's static
    // initialisation.
    static FileDialogHandler handler;
    return handler;
}

// Everything a file dialog shows or answers is a file name or reads as one.
QString FilterText(const FileDialogFilter& filter)
{
    // Qt separates patterns with spaces: "Images" with "*.bmp;*.png" becomes "Images (*.bmp
    // *.png)".
    QString patterns = ToQPath(filter.pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Descriptions such as "Bitmap Files (*.bmp)" name their patterns already.
    const QString description = ToQPath(filter.description);
    if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))) return description;
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // A moved-from std::function has an unspecified state, so it is assigned anew at once.
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

CFileDialog::CFileDialog(BOOL openFileDialog, DWORD flags) : m_bOpenFileDialog(openFileDialog), m_flags(flags) {}

int CFileDialog::DoModal()
{
    if (Handler()) {
        const int answer = Handler()(*this);
        if (answer == IDOK) ApplyDefaultExtension();
        return answer;
    }
    QFileDialog dialog(AfxGetMainWnd(), ToQPath(m_title), ToQPath(m_initialDir));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A save prompt takes any name whatever the flag says, as its file may not exist yet.
    dialog.setFileMode(m_bOpenFileDialog && (m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
    QStringList filters;
    for (const FileDialogFilter& filter : m_filters)
        filters << FilterText(filter);
    dialog.setNameFilters(filters);
    // Index 2 selects filters[1]; an index out of range leaves the choice to the dialog.
    if (m_filterIndex >= 1 && m_filterIndex <= filters.size()) dialog.selectNameFilter(filters[m_filterIndex - 1]);
    if (!m_fileName.IsEmpty()) dialog.selectFile(ToQPath(m_fileName));
    // Cancelling leaves the name and the filter index as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    m_fileName = FromQPath(dialog.selectedFiles().front());
    // indexOf gives -1 for an unlisted filter, which turns into 0, the value for no choice.
    m_filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    ApplyDefaultExtension();
    return IDOK;
}

void CFileDialog::ApplyDefaultExtension()
{
    // With "bmp" as default, "plan" becomes "plan.bmp" and "plan.txt" stays.
    if (m_defaultExt.IsEmpty() || m_fileName.IsEmpty() || !GetFileExt().IsEmpty()) return;
    if (m_bOpenFileDialog && QFileInfo::exists(ToQPath(m_fileName))) return;
    m_fileName += "." + m_defaultExt;
}

CString CFileDialog::GetFileName() const
{
    const int slash = m_fileName.ReverseFind('/');
    return slash < 0 ? m_fileName : m_fileName.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    // Only the last path part is searched, so the dot in "v1.2/plan" does not count as an
    // extension.
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
