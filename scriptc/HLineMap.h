// The line map pairs stretches of source with the code compiled from them, plus
// the compiler's own notes; after a compilation it becomes the listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HSCRIPT_PROGRAM;
class HWSTRING;

struct HLINE_MAP_ENTRY {
    uint32_t textStart;   // source index, or index into the note text
    uint32_t textLength;  // characters
    uint32_t codeStart;
    uint32_t codeLength;
    uint32_t line;
    uint32_t isNote;  // 0 source entry, 1 note
};

class HLINE_MAP {
public:
    HLINE_MAP() { m_entries.reserve(200); }

    // Closes an entry from the marks to these positions; ignored when either
    // lies below its mark.
    unsigned Mark(uint32_t sourcePosition, uint32_t codePosition, uint32_t line);
    void AddNote(std::u16string_view text, uint32_t codePosition, uint32_t line);
    // After length bytes were inserted at position.
    void Shift(uint32_t position, uint32_t length);
    // After the code was cut back to position.
    void Truncate(uint32_t position);
    // The listing of a compiled program (replaces listing).
    void BuildListing(const HSCRIPT_PROGRAM& program, const HWSTRING& source, HWSTRING* listing);

    const std::vector<HLINE_MAP_ENTRY>& Entries() const { return m_entries; }
    uint32_t SourceMark() const { return m_sourceMark; }
    uint32_t CodeMark() const { return m_codeMark; }

private:
    std::vector<HLINE_MAP_ENTRY> m_entries;
    std::u16string m_noteText;
    uint32_t m_sourceMark = 0;
    uint32_t m_codeMark = 0;
};
