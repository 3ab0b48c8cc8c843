#include "scriptc/HLineMap.h"

unsigned HLINE_MAP::Mark(uint32_t sourcePosition, uint32_t codePosition, uint32_t line)
{
    if (sourcePosition < m_sourceMark || codePosition < m_codeMark) return unsigned(m_entries.size());
    m_entries.push_back({m_sourceMark, sourcePosition - m_sourceMark, m_codeMark, codePosition - m_codeMark, line, 0});
    m_sourceMark = sourcePosition;
    m_codeMark = codePosition;
    return unsigned(m_entries.size());
}

void HLINE_MAP::AddNote(std::u16string_view text, uint32_t codePosition, uint32_t line)
{
    if (codePosition < m_codeMark) return;
    m_entries.push_back(
        {uint32_t(m_noteText.size()), uint32_t(text.size()), m_codeMark, codePosition - m_codeMark, line, 1});
    m_noteText += text;
    m_codeMark = codePosition;
}

void HLINE_MAP::Shift(uint32_t position, uint32_t length)
{
    // Bytes inserted at or past the code mark belong to the stretch still
    // open, which the next mark closes; only closed stretches move.
    if (position >= m_codeMark) return;
    // Closed stretches are contiguous and in code order, and insertions come
    // near the end: walk back only to the stretch that holds the position.
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        if (e->codeStart > position) {
            e->codeStart += length;
        } else {
            if (position < e->codeStart + e->codeLength) e->codeLength += length;
            break;
        }
    }
    m_codeMark += length;
}

void HLINE_MAP::Truncate(uint32_t position)
{
    while (!m_entries.empty() && m_entries.back().codeStart + m_entries.back().codeLength > position) {
        m_codeMark = m_entries.back().codeStart;
        m_entries.pop_back();
    }
}
