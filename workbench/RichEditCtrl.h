#pragma once
// The workbench's rich edit boxes: a control member bound to a plain-text Qt
// edit of a dialog, with the rich edit's manners the windows rely on.
//
// - Text goes in and out as the program's 8-bit text with "\r\n" line ends; a
//   lone CR written in ends a line too.
// - A text limit in characters (a line end counts one): text set or replaced
//   by the program is cut to it, and typing, pasting or dropping what would
//   pass it is refused or cut.
// - The request-resize notice: called whenever the text's height changes.
// - Positions count characters as the box holds them (a line end is one).
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

#include "framework/CString.h"

class CRichEditCtrl : public QObject {
public:
    // A rich edit's limit until one is set.
    static constexpr int kDefaultLimit = 32767;

    CRichEditCtrl() = default;
    CRichEditCtrl(const CRichEditCtrl&) = delete;
    CRichEditCtrl& operator=(const CRichEditCtrl&) = delete;

    // Binds the member to its control (the dialog's data exchange).
    void Attach(QPlainTextEdit* edit);
    QPlainTextEdit* Widget() const { return m_edit; }
    bool IsBound() const { return m_edit; }

    CString GetWindowText() const;
    // The length of GetWindowText.
    int GetWindowTextLength() const;
    void SetWindowText(const CString& text);
    // Replaces the selection (at the caret: inserts) and leaves the caret after it.
    void ReplaceSel(const CString& text, bool canUndo);

    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    // The line of a character (-1: the caret's), and the first character of a line (-1: the caret's).
    int LineFromChar(int index = -1) const;
    int LineIndex(int line = -1) const;
    int GetLineCount() const;

    void LimitText(int characters);
    int GetLimitText() const { return m_limit; }

    // The character format every text takes: face, fixed pitch.
    void SetDefaultFont(const char* face);
    // Tab stops every so many twips (1/1440 inch).
    void SetTabStopTwips(int twips);
    void SetRequestResize(std::function<void()> handler);

    void ShowWindow(bool show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Length() const;
    // How much of an insertion fits in place of the selection.
    int Room() const;
    void Insert(const QString& text, bool canUndo);

    QPointer<QPlainTextEdit> m_edit;
    int m_limit = kDefaultLimit;
    std::function<void()> m_requestResize;
};
