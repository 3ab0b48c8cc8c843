/*
 * Extends Qt's file dialog with a panel that follows the selection. The constructor translates the
 * Win32-style flags into Qt options, creates the panel from a template in memory and adds it to
 * the dialog's grid layout. A change of the current file or of the typed name updates m_current
 * and calls OnFileNameChange, which looks for the matching description file and writes four texts
 * to the panel. SetTitle and SetInitialDir belong before DoModal, which returns only once the
 * dialog has closed.
 */
#include "device/ui/QZFlashFileDlg.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include "C_MFX/DlgTempl.h"
#include "device/flashing/FlashDocFile.h"
#include "framework/qt/CDialog.h"
#include "framework/gui/QtText.h"

namespace {

constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD DS_3DLOOK = 0x4;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
// For the labels, which no code looks up.
constexpr WORD kNoId = 0xFFFF;

// "*.hex" -> "*.hex *.HEX": the extension in both cases.
QString BothCases(const QString& pattern)
{
    const QString lower = pattern.toLower(), upper = pattern.toUpper();
    // A pattern without letters, such as "*.*", is the same in both cases and is not doubled.
    return lower == upper ? pattern : lower + ' ' + upper;
}

}  // namespace

void CQZFlashFileDlg::BuildPanelTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT, 0, 0, 0, 274, 57);
    templ.SetFont(8, u"MS Sans Serif");
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const DWORD field = WS_CHILD | WS_VISIBLE | ES_READONLY;
    templ.AddItem(5, 2, 106, 8, kNoId, label, kStaticAtom, "File Description:");
    templ.AddItem(5, 11, 264, 13, IDC_FLASH_DESCRIPTION, field | WS_BORDER, kEditAtom);
    templ.AddItem(5, 29, 28, 9, kNoId, label, kStaticAtom, "Product:");
    templ.AddItem(5, 39, 66, 12, IDC_FLASH_PRODUCT, field | ES_AUTOHSCROLL, kEditAtom);
    templ.AddItem(91, 29, 31, 8, kNoId, label, kStaticAtom, "Revision:");
    templ.AddItem(90, 39, 66, 12, IDC_FLASH_REVISION, field | ES_AUTOHSCROLL, kEditAtom);
    templ.AddItem(177, 29, 18, 8, kNoId, label, kStaticAtom, "Date:");
    templ.AddItem(177, 39, 92, 12, IDC_FLASH_DATE, field | ES_AUTOHSCROLL, kEditAtom);
}

QStringList CQZFlashFileDlg::NameFilters(const CString& filter)
{
    QStringList out;
    const QStringList parts = ToQPath(filter).split('|');
    // Texts and patterns alternate, so the parts are taken in pairs. "Hex (*.hex)|*.hex||" splits
    // into "Hex (*.hex)", "*.hex" and two empty parts; the pair that starts with an empty text
    // ends the list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << BothCases(p.trimmed());
        // Qt takes the patterns from the parentheses, so the text carries them.
        QString text = parts[i];
        // The text's own parentheses give way to the patterns in both cases: "Intel hex files
        // (*.hex)" becomes "Intel hex files (*.hex *.HEX)". Only the last pair is cut, so earlier
        // ones in the text survive.
        const int open = text.lastIndexOf('(');
        if (open >= 0) text = text.left(open).trimmed();
        out << text + " (" + patterns.join(' ') + ")";
    }
    return out;
}

CQZFlashFileDlg::CQZFlashFileDlg(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                                 LPCSTR filter, QWidget* parent)
    : QFileDialog(parent), m_flags(flags | OFN_EXPLORER | OFN_ENABLETEMPLATE)
{
    // The code below relies on this: the grid layout and the name box it looks for exist only in
    // Qt's own widget dialog.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (flags & OFN_HIDEREADONLY) setOption(QFileDialog::ReadOnly, false);
    // Qt asks before overwriting unless told not to, so the flag goes in inverted.
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    if (defaultExtension) setDefaultSuffix(defaultExtension);
    if (filter) setNameFilters(NameFilters(filter));
    if (fileName && *fileName) selectFile(fileName);

    m_pPanel = new CDialog(this);
    CDlgTempl templ;
    BuildPanelTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (built && m_pPanel->CreateIndirect(built, this, templ.GetTemplateSize())) {
        m_pPanel->setWindowFlags(Qt::Widget);  // a part of this window, below the file list
        // rowCount() is the first row past the existing ones, and the span over all columns gives
        // the panel the full width.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_pPanel, grid->rowCount(), 0, 1, grid->columnCount());
        m_pPanel->show();
    }
    // The selection reaches the dialog as the current file or as the text of
    // its file name box; either change is a new selection.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        m_current = path;
        OnFileNameChange();
    });
    // "fileNameEdit" is Qt's internal name for the box. Should it not be found, typed names no
    // longer reach the panel, while a click in the list still does.
    if (auto* nameBox = findChild<QLineEdit*>("fileNameEdit"))
        connect(nameBox, &QLineEdit::textChanged, this, [this](const QString& text) {
            // A typed name counts from the folder the dialog shows; an absolute path stays as
            // typed. An emptied box means no file.
            m_current = text.isEmpty() ? QString() : directory().absoluteFilePath(text);
            OnFileNameChange();
        });
}

CQZFlashFileDlg::~CQZFlashFileDlg() = default;

// A file dialog's texts are file names or read as them.
void CQZFlashFileDlg::SetTitle(const CString& title) { setWindowTitle(ToQPath(title)); }

void CQZFlashFileDlg::SetInitialDir(const CString& folder)
{
    // An empty folder keeps the dialog's own starting folder.
    if (!folder.IsEmpty()) setDirectory(ToQPath(folder));
}

int CQZFlashFileDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

CString CQZFlashFileDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? CString() : FromQPath(files.front());
}

void CQZFlashFileDlg::OnFileNameChange()
{
    // Starting values for each new selection, so a folder, a missing file or a file without a
    // description clears what the previous one left in the panel.
    CString description = kNoDocFile, product, revision, date;
    const QFileInfo chosen(m_current);
    if (chosen.isFile()) {
        // Beside the chosen file, whatever folder the process is in.
        const QString base = chosen.absolutePath() + '/' + chosen.completeBaseName();
        // Only the last extension is replaced: "/fw/unit.v2.hex" looks for "/fw/unit.v2.DOC", then
        // "/fw/unit.v2.doc". A candidate that is missing or will not open passes the turn to the
        // next.
        for (const char* extension : {".DOC", ".doc"}) {
            CFlashDocFile doc;
            if (!QFileInfo(base + extension).isFile() ||
                !doc.Open(FromQPath(base + extension), CFile::modeRead | CFile::typeText))
                continue;
            doc.FindKey(description, CFlashDocFile::kDescriptionKey);
            doc.FindKey(product, CFlashDocFile::kProductKey);
            doc.FindKey(revision, CFlashDocFile::kRevisionKey);
            doc.FindKey(date, CFlashDocFile::kDateKey);
            doc.Close();
            // The first file that opens is the one used; the two spellings are not merged.
            break;
        }
    }
    if (!m_pPanel) return;
    m_pPanel->SetDlgItemText(IDC_FLASH_DESCRIPTION, description);
    m_pPanel->SetDlgItemText(IDC_FLASH_PRODUCT, product);
    m_pPanel->SetDlgItemText(IDC_FLASH_REVISION, revision);
    m_pPanel->SetDlgItemText(IDC_FLASH_DATE, date);
}
