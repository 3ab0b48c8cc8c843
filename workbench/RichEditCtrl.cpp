/*
 * Lets the program use a QPlainTextEdit through 8-bit text, CR LF line ends and a character limit,
 * which the Qt edit does not offer itself. Text from the program is turned into the box's single
 * line ends and cut to the limit; text read back gets its CR LF again. User input is caught in the
 * event filter and measured with the same Room that limits insertions. Until Attach binds an edit,
 * calls that need one do nothing or return an empty, zero or -1 result.
 */
#include "workbench/RichEditCtrl.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "framework/gui/QtText.h"

namespace {

// The program's text as the box holds it: every CR LF, CR or LF one line end.
QString ToBox(const CString& text)
{
    QString out = ToQString(text);
    // CR LF goes first; if lone CRs were replaced before it, each pair would become two line ends.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// A key that puts one character into the text (the line end of Return too).
bool TypesCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    // Backspace and most Ctrl combinations carry control characters that fail this test, so they
    // still work in a full box.
    return c.isPrint() || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

}  // namespace

void CRichEditCtrl::Attach(QPlainTextEdit* edit)
{
    if (m_edit) {
        m_edit->removeEventFilter(this);
        m_edit->viewport()->removeEventFilter(this);
    }
    m_edit = edit;
    if (!m_edit) return;
    // Both objects are watched because key presses reach the edit itself while drops reach its
    // viewport.
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    QObject::connect(m_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                     [this] {
                         if (m_requestResize) m_requestResize();
                     });
}

// Qt counts the closing paragraph mark too, so an empty document reports 1 and has length 0 here.
int CRichEditCtrl::Length() const { return m_edit ? m_edit->document()->characterCount() - 1 : 0; }

int CRichEditCtrl::Room() const
{
    if (!m_edit) return 0;
    const QTextCursor cursor = m_edit->textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    // The selection counts as free because an insertion replaces it: with a limit of 10, 9
    // characters and 3 of them selected, 4 fit. The floor of 0 covers a limit lowered below the
    // present length.
    return std::max(0, m_limit - (Length() - selected));
}

CString CRichEditCtrl::GetWindowText() const
{
    if (!m_edit) return CString();
    QString text = m_edit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(text);
}

// Counts CR LF as two, unlike Length: a box holding "a", a line end and "b" gives 4 here and 3
// there.
int CRichEditCtrl::GetWindowTextLength() const { return GetWindowText().GetLength(); }

void CRichEditCtrl::SetWindowText(const CString& text)
{
    if (!m_edit) return;
    // Converted before the cut, so that a line end uses up one character of the limit and not two.
    m_edit->setPlainText(ToBox(text).left(m_limit));
}

void CRichEditCtrl::ReplaceSel(const CString& text, bool canUndo) { Insert(ToBox(text), canUndo); }

void CRichEditCtrl::Insert(const QString& text, bool canUndo)
{
    if (!m_edit) return;
    const QString fitting = text.left(Room());
    QTextDocument* document = m_edit->document();
    const bool undo = document->isUndoRedoEnabled();
    // A change that cannot be undone leaves no undo history behind it.
    if (!canUndo) document->setUndoRedoEnabled(false);
    // textCursor returns a copy, so the caret in the widget moves only when the cursor is set back
    // after the insertion.
    QTextCursor cursor = m_edit->textCursor();
    cursor.insertText(fitting);
    m_edit->setTextCursor(cursor);
    if (!canUndo) document->setUndoRedoEnabled(undo);
}

void CRichEditCtrl::SetSel(int start, int end)
{
    if (!m_edit) return;
    const int length = Length();
    // SetSel(0, -1) selects the whole text, and SetSel(-1, -1) puts the caret at its end.
    if (end < 0 || end > length) end = length;
    start = start < 0 ? end : std::min(start, length);
    QTextCursor cursor = m_edit->textCursor();
    // The first call drops the old selection and sets the anchor; the second stretches from there
    // to end.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

void CRichEditCtrl::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (!m_edit) return;
    const QTextCursor cursor = m_edit->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

int CRichEditCtrl::LineFromChar(int index) const
{
    if (!m_edit) return 0;
    if (index < 0) index = m_edit->textCursor().selectionStart();
    return m_edit->document()->findBlock(std::min(index, Length())).blockNumber();
}

int CRichEditCtrl::LineIndex(int line) const
{
    if (!m_edit) return -1;
    if (line < 0) line = LineFromChar(-1);
    const QTextBlock block = m_edit->document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int CRichEditCtrl::GetLineCount() const { return m_edit ? m_edit->document()->blockCount() : 0; }

// Zero or less brings back the default limit. Text already in the box is not cut.
void CRichEditCtrl::LimitText(int characters) { m_limit = characters > 0 ? characters : kDefaultLimit; }

void CRichEditCtrl::SetDefaultFont(const char* face)
{
    if (!m_edit) return;
    QFont font{QString::fromLatin1(face)};
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_edit->setFont(font);
}

void CRichEditCtrl::SetTabStopTwips(int twips)
{
    // An inch has 1440 twips, so 360 twips at 96 dots per inch make 24 pixels.
    if (m_edit) m_edit->setTabStopDistance(twips * m_edit->logicalDpiX() / 1440.0);
}

void CRichEditCtrl::SetRequestResize(std::function<void()> handler) { m_requestResize = std::move(handler); }

void CRichEditCtrl::ShowWindow(bool show)
{
    if (m_edit) m_edit->setVisible(show);
}

bool CRichEditCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Input needs no limit check in a read-only box, which takes none from the user.
    if (!m_edit || m_edit->isReadOnly()) return QObject::eventFilter(watched, event);
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QString text = QGuiApplication::clipboard()->text();
            // False lets the edit do the paste itself when all of it fits.
            if (text.size() <= Room()) return false;
            Insert(text, true);  // the part that fits
            return true;
        }
        if (TypesCharacter(key) && Room() < 1) return true;
    }
    if (watched == m_edit->viewport() && event->type() == QEvent::Drop) {
        const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
        // A drop that is too long is refused whole, where a paste is cut to what fits.
        if (data && data->hasText() && data->text().size() > Room()) return true;
    }
    return QObject::eventFilter(watched, event);
}
