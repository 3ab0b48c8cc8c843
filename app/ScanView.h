#pragma once
// The view of the scan data window: the document's text in a wrapping edit
// box that the user may also type into, a Font... and a Clear button and the
// "Expand Control Chars" check box. The font and its colour are settings of
// their own ("FontName", "FontSize" in tenths of a point, ...).
//
// The edit box shows the text's line ends as line breaks; text the user types
// goes back into the document with CR LF for each line break.
#include <QColor>
#include <QFont>

#include "framework/CString.h"
#include "framework/qt/CmdTarget.h"
#include "framework/qt/DocTemplate.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class CScanDataDoc;

// While the scan data window is active the view is first on the frame's
// command route: Edit > Copy, Cut and Paste Text are its own; Clear All Data,
// Stop Reader and File > Save and Save As go on to its document.
class CScanView : public CView, public CCmdTarget {
public:
    static constexpr int kEditId = 1001;
    static constexpr int kFontId = 1063;
    static constexpr int kClearId = 1064;
    static constexpr int kExpandId = 1074;

    explicit CScanView(QWidget* parent = nullptr);

    CScanDataDoc* GetDocument() const;
    // The form's own size (dialog 176), which a frame with no stored place opens at.
    QSize sizeHint() const override;

    // Font and check box from the settings.
    void OnInitialUpdate() override;
    // The document's text into the edit box, the caret after its last
    // character: an append adds only its characters, anything else fills the
    // box anew.
    void OnUpdate(CView* sender) override;

    // Edit > Copy: the selected characters onto the clipboard as text; Cut
    // also takes them out. A clipboard that cannot be opened is reported and
    // changes nothing.
    void OnEditCopy();
    void OnEditCut();
    // The clipboard's text in place of the selection; nothing without text.
    void OnEditPaste();
    bool CanCopy() const;
    static bool CanPaste();
    void OnFont();
    void OnClear();
    // Writes the check box to "Expand Control Chars" and runs the whole text
    // through the document's line-break rules again.
    void OnExpandControlChars();

    // File > Save: to the document's file, asking for one the first time;
    // Save As always asks. The path and title become the file's.
    void OnFileSave(bool askForName);

    bool OnCmdMsg(UINT id) override;
    // Copy and Cut while text is selected, Paste while the clipboard offers text.
    bool OnUpdateCmdUI(CCmdUI* ui) override;
    bool HasCommandHandler(UINT id) const override;

    QPlainTextEdit* Edit() const { return m_pEdit; }
    QCheckBox* ExpandBox() const { return m_pExpand; }
    const QFont& Font() const { return m_font; }
    QColor FontColor() const { return m_crFontColor; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // True once the selection is on the clipboard.
    bool CopySelection();
    // The document takes what the user typed.
    void OnTextUpdate();
    // The characters of text from index from on, after what the box shows.
    void AppendToEdit(const CString& text, int from);
    void ApplyFont();

    QFont m_font;
    QColor m_crFontColor;
    QPlainTextEdit* m_pEdit;
    QPushButton* m_pFontButton;
    QPushButton* m_pClearButton;
    QCheckBox* m_pExpand;
    bool m_bFilling = false;
    // The document's append count and text length when the box last matched it.
    unsigned m_nShownAppends = 0;
    int m_nShownLength = 0;
};

// The edit box's text, with its line breaks as CR LF.
CString EditTextToScanText(const QString& text);
