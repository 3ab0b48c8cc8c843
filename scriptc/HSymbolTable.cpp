/*
 * Keeps symbols and references in insertion order and finds them by case-folded name. New entries
 * are just appended; the index from folded name to entry positions catches up at the next lookup,
 * from m_indexed on, and Find and CheckDuplicates both work through it. Removals go through the
 * non-const Entries(), which drops the index because positions shift. Adding does not look for
 * clashes: CheckDuplicates does that in a pass of its own.
 */
#include "scriptc/HSymbolTable.h"

#include "scriptc/KorvoText.h"

#include <algorithm>

using korvo::EqualsIgnoringCase;
using korvo::FoldUpper;

namespace {

const std::u16string_view kGlobalScope = u"GLOBAL$";

std::u16string Folded(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldUpper(c);
    return folded;
}

// Two routines of one name clash whatever their scopes, and a routine or label clashes with
// anything global; other pairs clash only inside one scope. So a MAIN$ label may not share its
// name with a GLOBAL$ variable, but a MAIN$ variable may.
bool Conflict(const HSYMBOL& a, const HSYMBOL& b)
{
    if (!EqualsIgnoringCase(a.name, b.name)) return false;
    const bool aRoutine = a.kind & SYM_ROUTINE, bRoutine = b.kind & SYM_ROUTINE;
    const bool aLabel = a.kind & SYM_LABEL, bLabel = b.kind & SYM_LABEL;
    const bool aGlobal = EqualsIgnoringCase(a.scope, kGlobalScope);
    const bool bGlobal = EqualsIgnoringCase(b.scope, kGlobalScope);
    if (aRoutine && bRoutine) return true;
    if ((aRoutine && bGlobal) || (bRoutine && aGlobal)) return true;
    if ((aLabel && bGlobal) || (bLabel && aGlobal)) return true;
    return EqualsIgnoringCase(a.scope, b.scope);
}

}  // namespace

bool HSYMBOL_TABLE::Add(std::u16string_view name, uint32_t kind, uint32_t location, int32_t elementSize,
                        uint32_t dimensionCount, const int32_t* dimensions, std::u16string_view scope)
{
    if (dimensionCount > KORVO_MAX_DIMENSIONS) return false;
    HSYMBOL symbol;
    symbol.name = name;
    symbol.kind = kind;
    symbol.location = location;
    symbol.elementSize = elementSize;
    symbol.dimensionCount = dimensionCount;
    for (uint32_t i = 0; i < dimensionCount; ++i)
        symbol.dimensions[i] = dimensions[i];
    symbol.scope = scope;
    m_entries.push_back(std::move(symbol));
    return true;
}

void HSYMBOL_TABLE::Index() const
{
    for (; m_indexed < m_entries.size(); ++m_indexed)
        m_byName[Folded(m_entries[m_indexed].name)].push_back(uint32_t(m_indexed));
}

// The span points into the index, so it must not be kept across a change to the table.
std::span<const uint32_t> HSYMBOL_TABLE::Named(std::u16string_view name) const
{
    Index();
    const auto found = m_byName.find(Folded(name));
    if (found == m_byName.end()) return {};
    return found->second;
}

int HSYMBOL_TABLE::Find(std::u16string_view name, uint32_t kindMask) const
{
    for (const uint32_t i : Named(name))
        if (m_entries[i].kind & kindMask) return int(i);
    return -1;
}

bool HSYMBOL_TABLE::CheckDuplicates()
{
    m_errorText.clear();
    // Only entries of one name can conflict.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        for (const uint32_t j : Named(m_entries[i].name)) {
            if (j <= i) continue;
            if (Conflict(m_entries[i], m_entries[j])) {
                m_errorText += u"Duplicate of ";
                m_errorText += m_entries[j].name;
                m_errorText += u"\r\n";
                // One line per earlier entry is enough: three global variables X give two lines,
                // from the pairs 0-1 and 1-2.
                break;
            }
        }
    }
    return m_errorText.empty();
}

void HSYMBOL_TABLE::CopyFrom(const HSYMBOL_TABLE& other)
{
    if (&other == this) return;
    m_entries = other.m_entries;
    m_indexed = 0;
    m_byName.clear();
}

void HSYMBOL_TABLE::RemoveKinds(uint32_t mask)
{
    // SYM_HOST is cut off here, so a mask of SYM_HOST_ROUTINE also removes plain routines.
    const uint32_t bits = mask & SYM_KIND_BITS;
    std::erase_if(Entries(), [bits](const HSYMBOL& s) { return (s.kind & bits) != 0; });
}

void HSYMBOL_TABLE::KeepHostKinds(uint32_t mask)
{
    const uint32_t bits = mask & SYM_KIND_BITS;
    std::erase_if(Entries(), [bits](const HSYMBOL& s) { return (s.kind & bits) != 0 || !(s.kind & SYM_HOST); });
}

void HSYMBOL_TABLE::RemoveAt(unsigned index)
{
    if (index < m_entries.size()) Entries().erase(m_entries.begin() + index);
}
