#pragma once
// What the Command Center keeps apart from its windows: the command list of
// its side panel (its lines, the current line, the edits and the file form)
// and the history of sent commands. Pure: the dialog shows them and sends.
//
// Command list files are 8-bit text, one command per line. Lines are written
// with CR LF; reading takes CR LF, a lone CR and a lone LF as line ends, so
// files from any editor load line for line, and the whole file is read
// whatever bytes it holds (a zero byte stays in its line), up to a size that no
// list reaches.
#include <vector>

#include "framework/CString.h"
#include "framework/Types.h"

// The menu-command terminator rule: "." appended unless the text ends in "." or "!".
CString WithMenuTerminator(const CString& text);

class CCommandList {
public:
    enum InsertMode { kTop = 0, kAbove = 1, kReplace = 2, kBelow = 3, kBottom = 4 };

    // Lines of a file's bytes.
    static std::vector<CString> SplitLines(const CString& bytes);
    // The file form: each line and CR LF.
    static CString JoinLines(const std::vector<CString>& lines);

    // A list is commands typed into a box of at most 2000 characters; 16 MiB
    // holds thousands of the longest, so a larger file is no list picked on purpose.
    static constexpr unsigned kMaxFileBytes = 16u << 20;

    // FALSE, with the list unchanged, when the file cannot be read (a folder,
    // a read error) or is larger than kMaxFileBytes; refusal, when given, then
    // receives the message for the user (empty for a file that cannot be
    // read). The first line becomes current.
    BOOL Read(const char* path, CString* refusal = nullptr);
    static CString TooLargeText(const char* path);
    // FALSE for an empty list (nothing written) or a file that cannot be
    // written; the file is replaced whole or not at all.
    BOOL Write(const char* path) const;

    // The Send All command: every "." of a line becomes ";"; a line then
    // ending in "!" is taken as it is; the others get ";" (the last ".")
    // unless they end in ";". Empty lines are left out.
    CString SendAllCommand() const;

    void Insert(const CString& text, int mode);
    void DeleteCurrent();
    void MoveUp();
    void MoveDown();
    // The next line becomes current; true when it wrapped from the last to the first.
    bool StepOn();

    int GetCount() const { return static_cast<int>(m_lines.size()); }
    const CString& GetLine(int index) const { return m_lines[static_cast<size_t>(index)]; }
    const std::vector<CString>& Lines() const { return m_lines; }
    void SetLines(std::vector<CString> lines) { m_lines = std::move(lines); }
    // -1 when no line is current.
    int m_nCurrent = -1;

private:
    std::vector<CString> m_lines;
};

// The command box's history, newest first.
class CCommandHistory {
public:
    static constexpr int kStored = 15;
    static constexpr int kStoredListMode = 50;
    static constexpr const char* kKey = "SerCmdListPrev%d";

    // A sent text goes to the top. A text already there (letter case aside)
    // moves to the top in drop-down mode and stays where it is in list mode.
    void Add(const CString& text, bool listMode);
    const std::vector<CString>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    void Append(const CString& text) { m_entries.push_back(text); }
    // The index of an entry equal to text, letter case aside; -1 when none.
    int Find(const CString& text) const;

private:
    std::vector<CString> m_entries;
};
