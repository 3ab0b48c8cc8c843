/*
 * Keeps a plain text edit box and the document's m_strText in step in both directions. A change to
 * the document reaches OnUpdate, which appends to the box or refills it; a change the user makes
 * raises textChanged, and OnTextUpdate writes the box's text back. m_bFilling keeps the first path
 * from setting off the second. m_nShownAppends and m_nShownLength record the document state the
 * box last matched, and OnUpdate tells a plain append from other changes by them.
 */
#include "app/ScanView.h"

#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "app/CaptureApp.h"
#include "app/FilePrompt.h"
#include "app/ScanDataDoc.h"
#include "app/ScanViewFontDlg.h"
#include "app/SettingsInts.h"
#include "framework/gui/Clipboard.h"
#include "framework/qt/CmdUI.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "resources/ResourceIds.h"

namespace {

// A COLORREF is 0x00BBGGRR.
QColor FromColorRef(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// The inverse of FromColorRef, with alpha dropped: pure red gives 255, pure blue 255 << 16 =
// 16711680.
int ToColorRef(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

}  // namespace

CString EditTextToScanText(const QString& text)
{
    QString lines = text;
    // QTextCursor::selectedText() parts lines with U+2029, toPlainText() with a line feed. Both
    // become a line feed first, so the last replacement handles each break once.
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(lines);
}

CScanView::CScanView(QWidget* parent)
    : CView(parent), m_pEdit(new QPlainTextEdit(this)), m_pFontButton(new QPushButton(QStringLiteral("Font..."), this)),
      m_pClearButton(new QPushButton(QStringLiteral("Clear"), this)),
      m_pExpand(new QCheckBox(QStringLiteral("Expand Control Chars"), this))
{
    setObjectName(QStringLiteral("CScanView"));
    m_pEdit->setObjectName(QString::number(kEditId));
    m_pFontButton->setObjectName(QString::number(kFontId));
    m_pClearButton->setObjectName(QString::number(kClearId));
    m_pExpand->setObjectName(QString::number(kExpandId));
    m_pEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A file dropped here goes to the main window, which opens it; the edit
    // would only type its address into the scan data.
    m_pEdit->setAcceptDrops(false);
    // Drops on a scroll area arrive at its viewport, so it has to refuse them as well as the box
    // itself.
    m_pEdit->viewport()->setAcceptDrops(false);
    // Dialog units of the form, at about two pixels each.
    m_pEdit->setGeometry(18, 12, 328, 208);
    // resizeEvent reads these values back: 76 by 24 stays the size of both buttons, and the box's
    // top edge, 12, becomes the margin.
    m_pFontButton->setGeometry(18, 220, 76, 24);
    m_pClearButton->setGeometry(94, 220, 76, 24);
    m_pExpand->setGeometry(180, 222, 172, 18);
    resize(sizeHint());
    // textChanged also fires when the program fills the box, hence the m_bFilling test in
    // OnTextUpdate.
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] { OnTextUpdate(); });
    connect(m_pFontButton, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(m_pClearButton, &QPushButton::clicked, this, [this] { OnClear(); });
    // clicked, unlike toggled, is not raised by setChecked, so loading the setting in
    // OnInitialUpdate does not run the text through the rules again.
    connect(m_pExpand, &QCheckBox::clicked, this, [this] { OnExpandControlChars(); });
}

QSize CScanView::sizeHint() const { return QSize(366, 264); }

CScanDataDoc* CScanView::GetDocument() const { return dynamic_cast<CScanDataDoc*>(CView::GetDocument()); }

void CScanView::OnInitialUpdate()
{
    m_crFontColor = FromColorRef(GetSettingsInt("FontColor", 0));
    const CWinApp* app = AfxGetApp();
    CString face = app ? app->GetProfileString(CCaptureApp::kSettings, "FontName", "TERMINAL") : CString("TERMINAL");
    m_font = QFont(ScanFontFamily(ToQString(face.Left(31))));
    m_font.setStyleHint(QFont::TypeWriter);
    // The style follows the settings alone, not whatever a substitute face defaults to.
    m_font.setStyle(QFont::StyleNormal);
    // The default of 90 gives 9 points.
    m_font.setPointSizeF(GetSettingsInt("FontSize", 90) / 10.0);
    // Qt takes weights from 1 to 1000; a stored 0 becomes 1.
    m_font.setWeight(static_cast<QFont::Weight>(std::clamp(GetSettingsInt("FontWeight", 400), 1, 1000)));
    m_font.setItalic(GetSettingsInt("FontItalic", 0) != 0);
    m_font.setStrikeOut(GetSettingsInt("FontStrikeOut", 0) != 0);
    m_font.setUnderline(GetSettingsInt("FontUnderline", 0) != 0);
    // Comes after the family, weight and slant are set, because the style name is looked up from
    // those three.
    m_font.setStyleName(ScanFontStyle(m_font.family(), m_font.weight(), m_font.italic()));
    ApplyFont();
    m_pExpand->setChecked(GetSettingsInt("Expand Control Chars", 1) != 0);
}

void CScanView::ApplyFont()
{
    m_pEdit->setFont(m_font);
    QPalette palette = m_pEdit->palette();
    palette.setColor(QPalette::Text, m_crFontColor);
    // The background is fixed to white and does not follow the desktop's palette.
    palette.setColor(QPalette::Base, Qt::white);
    m_pEdit->setPalette(palette);
}

// With 10 characters shown, an append of 5 fits when the text is now 15 long and the append count
// rose by one. A clear leaves the count as it was, so it takes the refill path.
void CScanView::OnUpdate(CView* /*sender*/)
{
    const CScanDataDoc* document = GetDocument();
    if (!document) return;
    const CString& text = document->m_strText;
    // An append to the text this box shows adds its characters at the end;
    // anything else (a cut to the cap's tail, a clear, an opened file) fills
    // the box anew. After a cut the text is short, so neither grows with the
    // text held.
    const bool appended = document->m_nAppends == m_nShownAppends + 1 && !document->m_bLastAppendCut &&
                          m_nShownLength + document->m_nLastAppended == text.GetLength();
    // Both ways of filling raise textChanged. Without the flag OnTextUpdate would overwrite
    // m_strText, which text refers to, with the box's version, where a lone CR has turned into CR
    // LF.
    m_bFilling = true;
    if (appended)
        AppendToEdit(text, m_nShownLength);
    else
        m_pEdit->setPlainText(ToQString(text));
    m_bFilling = false;
    m_nShownAppends = document->m_nAppends;
    m_nShownLength = text.GetLength();
    // This also drops any selection the user had made, on every update.
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->ensureCursorVisible();
}

// Expects the box to show exactly the first from characters and m_bFilling to be set. With "AB\r"
// shown and "\nCD" arriving, from moves from 3 to 4 and only "CD" is inserted.
void CScanView::AppendToEdit(const CString& text, int from)
{
    // Also keeps text[from] below inside the text.
    if (from == text.GetLength()) return;
    // The box shows a CR LF as one line break: a CR already shown as one
    // takes the LF that follows it in this piece.
    if (from > 0 && text[from - 1] == '\r' && text[from] == '\n') ++from;
    QTextDocument* shown = m_pEdit->document();
    // As the whole fill did, the box keeps no undo steps of the device's text.
    shown->setUndoRedoEnabled(false);
    // A cursor of its own leaves the user's selection out of the insertion; inserting at the box's
    // cursor would replace it.
    QTextCursor end(shown);
    end.movePosition(QTextCursor::End);
    end.insertText(ToQString(text.Mid(from)));
    // Typing from here on can be undone again; switching undo off has discarded the earlier steps.
    shown->setUndoRedoEnabled(true);
}

void CScanView::OnTextUpdate()
{
    if (m_bFilling) return;
    if (CScanDataDoc* document = GetDocument()) {
        document->m_strText = EditTextToScanText(m_pEdit->toPlainText());
        // Keeps the length test in OnUpdate true after typing: 20 characters and 3 typed make 23,
        // so a following append of 5 is still recognised at 28. No view update is sent, as it
        // would refill the box and move the caret.
        m_nShownLength = document->m_strText.GetLength();
    }
}

bool CScanView::CanCopy() const { return m_pEdit->textCursor().hasSelection(); }

void CScanView::OnEditCopy() { CopySelection(); }

bool CScanView::CopySelection()
{
    const QTextCursor cursor = m_pEdit->textCursor();
    if (!cursor.hasSelection()) return false;
    CClipboard clipboard;
    if (!clipboard.Open()) {
        AfxMessageBox("Failed to Open Clipboard");
        return false;
    }
    auto* mime = new QMimeData;
    mime->setText(ToQString(EditTextToScanText(cursor.selectedText())));
    return clipboard.SetData(mime);
}

// Removing the text raises textChanged, through which the document loses the characters too.
void CScanView::OnEditCut()
{
    // A selection that did not reach the clipboard stays.
    if (CopySelection()) m_pEdit->textCursor().removeSelectedText();
}

// Asked for the state of the Paste command, so a clipboard that will not open just counts as
// having no text, without a message.
bool CScanView::CanPaste()
{
    CClipboard clipboard;
    const QMimeData* mime = clipboard.Open() ? clipboard.Data() : nullptr;
    return mime && mime->hasText();
}

void CScanView::OnEditPaste()
{
    CClipboard clipboard;
    if (!clipboard.Open()) {
        AfxMessageBox("Failed to open Clipboard");
        return;
    }
    const QMimeData* mime = clipboard.Data();
    // m_bFilling is clear here, so OnTextUpdate carries the pasted text into the document.
    if (mime && mime->hasText()) m_pEdit->insertPlainText(mime->text());
}

void CScanView::OnFont()
{
    CScanViewFontDlg dialog(m_font, m_crFontColor, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont chosen = dialog.SelectedFont();
    m_font = chosen;
    m_crFontColor = dialog.SelectedColor();
    ApplyFont();
    update();
    // Adding 0.5 before the cast rounds to the nearest tenth: 9.75 points gives 98.
    WriteSettingsInt("FontSize", static_cast<int>(chosen.pointSizeF() * 10 + 0.5));
    WriteSettingsInt("FontColor", ToColorRef(m_crFontColor));
    // The style name is not stored; OnInitialUpdate finds it again from family, weight and slant.
    WriteSettingsInt("FontWeight", chosen.weight());
    WriteSettingsInt("FontItalic", chosen.italic() ? 1 : 0);
    WriteSettingsInt("FontStrikeOut", chosen.strikeOut() ? 1 : 0);
    WriteSettingsInt("FontUnderline", chosen.underline() ? 1 : 0);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(CCaptureApp::kSettings, "FontName", FromQString(chosen.family()));
}

void CScanView::OnClear()
{
    if (CScanDataDoc* document = GetDocument()) document->OnEditClearAll();
}

void CScanView::OnExpandControlChars()
{
    // Must come before AppendText, which reads this setting to choose its marker.
    WriteSettingsInt("Expand Control Chars", m_pExpand->isChecked() ? 1 : 0);
    CScanDataDoc* document = GetDocument();
    if (!document) return;
    const CString text = document->m_strText;
    // Emptied without a view update. The box still counts its old length, so with 40 characters
    // shown and 42 appended, 40 + 42 differs from 42 and OnUpdate refills.
    document->m_strText.Empty();
    document->AppendText(text);
}

void CScanView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    if (cx == 0 || cy == 0) return;
    // At 366 by 264 the margin is 12, the buttons stand at y 228, the check box at 169, 231, and
    // the edit box gets 342 by 216. The box's y stays at the margin, so the next resize reads the
    // same value.
    const int m = m_pEdit->y();
    const int w = m_pFontButton->width();
    const int h = m_pFontButton->height();
    m_pFontButton->move(m, cy - m - h);
    m_pClearButton->setGeometry(m + w, cy - m - h, w, h);
    m_pExpand->move(m + 2 * w + 5, cy - m - h + (h - m_pExpand->height()) / 2);
    // In a window smaller than the margins and the button row, the size stops at zero instead of
    // going negative.
    m_pEdit->setGeometry(m, m, std::max(0, cx - 2 * m), std::max(0, cy - m - h - m));
}

void CScanView::OnFileSave(bool askForName)
{
    CScanDataDoc* document = GetDocument();
    if (!document) return;
    CString path = document->GetPathName();
    if (askForName || path.IsEmpty()) {
        if (path.IsEmpty()) path = document->GetTitle();
        if (!PromptFileName(path, orv::res::AFX_IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FALSE,
                            document->GetDocTemplate()))
            return;
    }
    // The save comes before SetPathName: OnSaveDocument compares path with the document's present
    // one to see whether it replaces the file that was read. A failed or declined save leaves path
    // and title alone.
    if (!document->OnSaveDocument(path)) return;
    document->SetPathName(path);
    if (QWidget* frame = GetParentFrame()) frame->setWindowTitle(ToQPath(document->GetTitle()));
}

bool CScanView::HasCommandHandler(UINT id) const
{
    using namespace orv::res;
    // Lists the same commands as OnCmdMsg; a command added to one belongs in the other.
    switch (id) {
    case ID_SCAN_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_CLEAR_ALL_DATA:
    case ID_STOP_READER:
    case ID_ALT_STOP_READER:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: return true;
    default: return false;
    }
}

bool CScanView::OnCmdMsg(UINT id)
{
    using namespace orv::res;
    CScanDataDoc* document = GetDocument();
    switch (id) {
    case ID_SCAN_COPY: OnEditCopy(); return true;
    case ID_EDIT_CUT: OnEditCut(); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_FILE_SAVE: OnFileSave(false); return true;
    case ID_FILE_SAVE_AS: OnFileSave(true); return true;
    case ID_CLEAR_ALL_DATA:
    case ID_STOP_READER:
    case ID_ALT_STOP_READER:
        // False reports the command as not handled when there is no document to act on.
        if (!document) return false;
        if (id == ID_CLEAR_ALL_DATA)
            document->OnEditClearAll();
        else
            document->OnStopReader();
        return true;
    default: return false;
    }
}

bool CScanView::OnUpdateCmdUI(CCmdUI* ui)
{
    using namespace orv::res;
    switch (ui->m_nID) {
    case ID_SCAN_COPY:
    case ID_EDIT_CUT: ui->Enable(CanCopy()); return true;
    case ID_EDIT_PASTE: ui->Enable(CanPaste()); return true;
    // False leaves the state of the other commands, such as Clear All Data, undecided here.
    default: return false;
    }
}
