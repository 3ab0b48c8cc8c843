// Symbols (routines, host routines, labels, variables) and references (uses of
// them in the code) share one record type and one table type.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

// Kind bits of a symbol or reference.
enum : uint32_t {
    SYM_ROUTINE = 0x1,
    SYM_LABEL = 0x2,
    SYM_BOOL = 0x4,
    SYM_INT = 0x8,
    SYM_BYTE_STRING = 0x10,
    SYM_STRING = 0x20,
    SYM_HOST = 0x80000000,
    SYM_HOST_ROUTINE = SYM_HOST | SYM_ROUTINE,
    SYM_KIND_BITS = 0x3F,
};

inline constexpr unsigned KORVO_MAX_DIMENSIONS = 5;

struct HSYMBOL {
    std::u16string name;
    uint32_t kind = 0;
    // Routines and labels: code offset; variables: data offset; references:
    // code offset of the 4-byte field the linker fills.
    uint32_t location = 0;
    int32_t elementSize = 0;
    uint32_t dimensionCount = 0;
    int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
    std::u16string scope;  // "GLOBAL$", "MAIN$" or "ROUTINE$<name>$"
};

class HSYMBOL_TABLE {
public:
    // False, with nothing added, for a dimension count outside 0 to 5.
    bool Add(std::u16string_view name, uint32_t kind, uint32_t location, int32_t elementSize, uint32_t dimensionCount,
             const int32_t* dimensions, std::u16string_view scope);
    // First entry of that name (case-insensitive) whose kind shares a bit with mask; -1 if none.
    int Find(std::u16string_view name, uint32_t kindMask) const;
    // The indices of the entries of that name (case-insensitive), in order.
    std::span<const uint32_t> Named(std::u16string_view name) const;
    // Lists every conflicting later entry as "Duplicate of <name>\r\n"; true when none.
    bool CheckDuplicates();
    void CopyFrom(const HSYMBOL_TABLE& other);
    // Keeps the entries whose kind has no bit of mask & 0x3F.
    void RemoveKinds(uint32_t mask);
    // Keeps the host entries whose kind has no bit of mask & 0x3F.
    void KeepHostKinds(uint32_t mask);
    void RemoveAt(unsigned index);
    void Clear()
    {
        m_entries.clear();
        m_indexed = 0;
        m_byName.clear();
    }

    unsigned Count() const { return unsigned(m_entries.size()); }
    HSYMBOL& operator[](unsigned index) { return Entries()[index]; }
    const HSYMBOL& operator[](unsigned index) const { return m_entries[index]; }
    // Whoever changes the entries through this may change names and order:
    // the name index is built again before its next use.
    std::vector<HSYMBOL>& Entries()
    {
        m_indexed = 0;
        m_byName.clear();
        return m_entries;
    }
    const std::vector<HSYMBOL>& Entries() const { return m_entries; }
    const std::u16string& ErrorText() const { return m_errorText; }

private:
    // Brings the name index up to the entries (those from m_indexed on are new).
    void Index() const;

    std::u16string m_errorText;
    std::vector<HSYMBOL> m_entries;
    // Folded name to the indices of its entries, for entries below m_indexed.
    mutable std::unordered_map<std::u16string, std::vector<uint32_t>> m_byName;
    mutable size_t m_indexed = 0;
};
