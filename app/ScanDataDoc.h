#pragma once
// The document of the scan data window: the one text that everything the
// device sends on its own (and the reports of other windows) ends up in.
// Text arrives through AppendText, which breaks lines where a CR LF was
// spelled out and after each reply's end marker, and keeps the text from
// growing without bound. The text carries its length, so zero bytes stay.
//
// The document is never marked modified. Saving writes the text as one
// archived string, and opening such a file reads it back. A save over the
// file the text was read from asks first when the text has become shorter,
// so that a cleared window never silently replaces what was kept.
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/DocTemplate.h"

class CArchive;

class CScanDataDoc : public CDocument {
    ORV_DECLARE_RUNTIME_CLASS(CScanDataDoc)

public:
    static constexpr int kMaxText = 300000;
    static constexpr int kKeptOnCap = 10000;
    static constexpr const char* kSpelledCrLf = "[ CR][ LF]";
    static constexpr const char* kSpelledAck = "[ACK]";
    static constexpr const char* kTemplateStrings =
        "\nTxt\nText Document\nText File(*.txt)\n.txt\nTxt.Document\nText Document";

    // The line-break rules, the size cap, then the text appended and the
    // views updated (also for an empty text). The marker of a reply's end is
    // "[ACK]" while "Expand Control Chars" is set, else the ACK byte.
    void AppendText(const CString& text);
    // The same with the marker choice given.
    void AppendText(const CString& text, bool expanded);

    BOOL OnNewDocument() override;
    // Reads a saved scan text; FALSE, with a message, for a file that cannot
    // be read or holds anything else.
    BOOL OnOpenDocument(const char* path) override;
    // Writes the text to path; FALSE, with a message, when the file cannot be
    // written, and FALSE when the user keeps a file that held more.
    BOOL OnSaveDocument(const char* path) override;
    void Serialize(CArchive& archive) override;

    // Clear All Data and the view's Clear button.
    void OnEditClearAll();
    // ESC to the device (when a port is open), then the abort byte.
    void OnStopReader();

    CString m_strText;
    // The length of the text read from the document's file; -1 when none was read.
    int m_nReadLength = -1;
    // What the last AppendText did, so that a view that showed the text just
    // before it adds only the new characters: the appends counted, whether
    // the cap cut the text first, and how many characters were added.
    unsigned m_nAppends = 0;
    bool m_bLastAppendCut = false;
    int m_nLastAppended = 0;
};

// "Expand Control Chars" of section "Settings" (default 1).
bool ExpandControlCharsSetting();
