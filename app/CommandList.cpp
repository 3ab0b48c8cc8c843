/*
 * Keeps command lines with one of them current, turns them to and from file bytes, and keeps a
 * history of sent texts. Read fills the lines through SplitLines, and Write saves them through
 * JoinLines. The editing methods share m_nCurrent, an index into m_lines or -1, and change it
 * together with the lines so that it follows the line being worked on. The history is a separate
 * list with its newest text in front.
 */
#include "app/CommandList.h"

#include <algorithm>
#include <string>

#include "framework/AtomicFile.h"
#include "framework/CFile.h"

CString WithMenuTerminator(const CString& text)
{
    // An empty text has no last character to test; with the zero in its place it comes back as "."
    // alone.
    const char last = text.IsEmpty() ? '\0' : text[text.GetLength() - 1];
    return last == '.' || last == '!' ? text : text + ".";
}

std::vector<CString> CCommandList::SplitLines(const CString& bytes)
{
    std::vector<CString> lines;
    // The whole text, zero bytes included: a list read and saved again keeps every byte.
    const int end = bytes.GetLength();
    const char* text = bytes;
    int start = 0;
    for (int i = 0; i < end; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        // The LF of a CR LF pair is skipped, or it would count as an empty line of its own:
        // "A\r\n\nB" gives "A", "" and "B".
        if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Only text after the last line end makes another line, so "A\r\n" is one line and not two.
    if (start < end) lines.emplace_back(text + start, end - start);
    return lines;
}

CString CCommandList::JoinLines(const std::vector<CString>& lines)
{
    CString bytes;
    for (const CString& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

CString CCommandList::TooLargeText(const char* path)
{
    return CString(path) + " is too large for a command list (more than 16 MB).";
}

BOOL CCommandList::Read(const char* path, CString* refusal)
{
    if (refusal) refusal->Empty();
    std::string bytes;
    switch (ReadWholeTextFile(path, kMaxFileBytes, bytes)) {
    case WholeFileRead::read: break;
    case WholeFileRead::tooLarge:
        if (refusal) *refusal = TooLargeText(path);
        return FALSE;
    case WholeFileRead::unreadable: return FALSE;
    }
    // The size limit on the read keeps the length well within an int.
    m_lines = SplitLines(CString(bytes.data(), static_cast<int>(bytes.size())));
    m_nCurrent = m_lines.empty() ? -1 : 0;
    return TRUE;
}

BOOL CCommandList::Write(const char* path) const
{
    if (m_lines.empty()) return FALSE;
    const CString bytes = JoinLines(m_lines);
    return WriteWholeFile(path, static_cast<const char*>(bytes), static_cast<size_t>(bytes.GetLength())) ? TRUE : FALSE;
}

CString CCommandList::SendAllCommand() const
{
    CString joined;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        CString line = m_lines[i];
        if (line.IsEmpty()) continue;
        // The dots go first, so "AB." is already "AB;" when its last character is tested and gets
        // nothing more. The lines "AB", "C!" and "D" join to "AB;C!D.".
        line.Replace('.', ';');
        const char last = line[line.GetLength() - 1];
        if (last != '!' && last != ';') line += i + 1 < m_lines.size() ? ";" : ".";
        joined += line;
    }
    return joined;
}

void CCommandList::Insert(const CString& text, int mode)
{
    const int count = GetCount();
    const bool current = m_nCurrent >= 0 && m_nCurrent < count;
    int at = count;
    switch (mode) {
    case kTop: at = 0; break;
    case kAbove: at = current ? m_nCurrent : count; break;
    case kReplace:
        if (current) {
            // The erase moves the later lines up by one, so inserting at the same index puts the
            // text exactly where the old line was.
            m_lines.erase(m_lines.begin() + m_nCurrent);
            at = m_nCurrent;
        }
        break;
    case kBelow: at = current ? m_nCurrent + 1 : 0; break;
    default: break;
    }
    m_lines.insert(m_lines.begin() + at, text);
    // With no current line, Above and Replace leave none current.
    m_nCurrent = !current && (mode == kAbove || mode == kReplace) ? -1 : at;
}

void CCommandList::DeleteCurrent()
{
    if (m_nCurrent < 0 || m_nCurrent >= GetCount()) return;
    m_lines.erase(m_lines.begin() + m_nCurrent);
    // The line above becomes current; after the first line is deleted, the new first one does.
    m_nCurrent = m_lines.empty() ? -1 : std::max(0, m_nCurrent - 1);
}

void CCommandList::MoveUp()
{
    if (m_nCurrent <= 0 || m_nCurrent >= GetCount()) return;
    std::swap(m_lines[static_cast<size_t>(m_nCurrent)], m_lines[static_cast<size_t>(m_nCurrent - 1)]);
    --m_nCurrent;
}

void CCommandList::MoveDown()
{
    if (m_nCurrent < 0 || m_nCurrent > GetCount() - 2) return;
    std::swap(m_lines[static_cast<size_t>(m_nCurrent)], m_lines[static_cast<size_t>(m_nCurrent + 1)]);
    ++m_nCurrent;
}

bool CCommandList::StepOn()
{
    if (m_lines.empty()) return false;
    // No current line counts as the first, so a step from -1 goes to index 1. A list of one line
    // wraps on every step.
    const int current = m_nCurrent < 0 ? 0 : m_nCurrent;
    if (current >= GetCount() - 1) {
        m_nCurrent = 0;
        return true;
    }
    m_nCurrent = current + 1;
    return false;
}

int CCommandHistory::Find(const CString& text) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].CompareNoCase(text) == 0) return static_cast<int>(i);
    return -1;
}

void CCommandHistory::Add(const CString& text, bool listMode)
{
    const int found = Find(text);
    if (found >= 0) {
        if (listMode) return;
        // The old entry is taken out before the new one goes in, so the text is held once, in the
        // letter case it was last sent with.
        m_entries.erase(m_entries.begin() + found);
    }
    m_entries.insert(m_entries.begin(), text);
}
