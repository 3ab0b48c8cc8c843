/*
 * Holds a program while it is compiled: code bytes, symbols, unresolved references and the initial
 * contents of data. Declarations add symbols, and uses add references that remember where in the
 * code a 4-byte field waits. While code is inserted or deleted, the locations of code symbols and
 * references move with it; variable symbols hold data locations and stay put. Link comes last,
 * checking duplicates and then writing each found target into its field. Two shortcuts, a bound
 * above the code symbols and a flag for ordered references, spare most edits near the end a full
 * scan.
 */
#include "scriptc/HScriptProgram.h"

#include "scriptc/KorvoText.h"

#include <algorithm>

using korvo::EqualsIgnoringCase;

namespace {

// Stored as the scope of variables and of references to them, so the scope argument of the
// variable routines is ignored.
const std::u16string_view kGlobalScope = u"GLOBAL$";

// Supplies the noun for Link's error message. The bits are tested in order, so the first one set
// decides.
const char16_t* KindWord(uint32_t kind)
{
    if (kind & SYM_ROUTINE) return u"routine";
    if (kind & SYM_LABEL) return u"statement label";
    if (kind & SYM_BOOL) return u"boolean variable";
    if (kind & SYM_INT) return u"integer variable";
    if (kind & SYM_STRING) return u"string variable";
    if (kind & SYM_BYTE_STRING) return u"byte string variable";
    return u"";
}

bool IsCodeSymbol(const HSYMBOL& s) { return (s.kind & (SYM_ROUTINE | SYM_LABEL)) != 0; }

}  // namespace

HSCRIPT_PROGRAM::HSCRIPT_PROGRAM(std::u16string_view compilerVersion)
    : m_code(20, true), m_compilerVersion(compilerVersion)
{
    m_initializers.reserve(100);
}

HSCRIPT_PROGRAM::HSCRIPT_PROGRAM(const HSTRING& image) : HSCRIPT_PROGRAM() { ReadImage(image); }

HSCRIPT_PROGRAM::HSCRIPT_PROGRAM(const unsigned char* image, unsigned length) : HSCRIPT_PROGRAM()
{
    ReadImage(image, length);
}

// The code buffer stays allocated; only its length and first byte are reset. The order flag and
// symbol bound must be reset along with the tables they describe.
void HSCRIPT_PROGRAM::Clear()
{
    m_symbols.Clear();
    m_references.Clear();
    m_initializers.clear();
    m_initializerBytes.clear();
    m_referencesOrdered = true;
    m_codeSymbolBound = 0;
    m_dataSize = 0;
    m_mainLocation = 0;
    m_code.Length = 0;
    if (m_code.Buffer) m_code.Buffer[0] = 0;
}

void HSCRIPT_PROGRAM::AddInitializer(const unsigned char* bytes, unsigned length, unsigned location)
{
    // The bytes of all initializers share one pool, so the offset has to be taken before the
    // append. After two 2-byte initializers the third gets offset 4.
    m_initializers.push_back({location, length, uint32_t(m_initializerBytes.size())});
    m_initializerBytes.insert(m_initializerBytes.end(), bytes, bytes + length);
}

// Keeps the bound one past the highest code symbol, in 64 bits so that location 0xFFFFFFFF does
// not wrap to 0. The bound may be too high, which costs only a needless scan, but must not be too
// low, or InsertCode would leave symbols behind.
void HSCRIPT_PROGRAM::NoteCodeSymbol(uint32_t location)
{
    m_codeSymbolBound = std::max(m_codeSymbolBound, uint64_t(location) + 1);
}

bool HSCRIPT_PROGRAM::AddRoutine(std::u16string_view name, uint32_t location, std::u16string_view scope)
{
    NoteCodeSymbol(location);
    return m_symbols.Add(name, SYM_ROUTINE, location, 0, 0, nullptr, scope);
}

bool HSCRIPT_PROGRAM::AddHostRoutine(std::u16string_view name, uint32_t location, std::u16string_view scope)
{
    NoteCodeSymbol(location);
    return m_symbols.Add(name, SYM_HOST_ROUTINE, location, 0, 0, nullptr, scope);
}

bool HSCRIPT_PROGRAM::AddLabel(std::u16string_view name, uint32_t location, std::u16string_view scope)
{
    NoteCodeSymbol(location);
    return m_symbols.Add(name, SYM_LABEL, location, 0, 0, nullptr, scope);
}

bool HSCRIPT_PROGRAM::AddVariable(std::u16string_view name, uint32_t kind, uint32_t location, int32_t elementSize,
                                  uint32_t elementCount, uint32_t dimensionCount, const int32_t* dimensions)
{
    // The sum cannot wrap in 64 bits, even with all three operands at their 32-bit maximum. The
    // data size grows only after the symbol is accepted, so a refused variable takes no room.
    const uint64_t total = uint64_t(uint32_t(elementSize)) * elementCount + m_dataSize;
    if (total > UINT32_MAX) return false;
    // Variables are global wherever they are declared.
    if (!m_symbols.Add(name, kind, location, elementSize, dimensionCount, dimensions, kGlobalScope)) return false;
    m_dataSize = uint32_t(total);
    return true;
}

bool HSCRIPT_PROGRAM::AddBoolVariable(std::u16string_view name, uint32_t location, int32_t elementSize,
                                      uint32_t elementCount, uint32_t dimensionCount, const int32_t* dimensions,
                                      std::u16string_view)
{
    return AddVariable(name, SYM_BOOL, location, elementSize, elementCount, dimensionCount, dimensions);
}

bool HSCRIPT_PROGRAM::AddIntVariable(std::u16string_view name, uint32_t location, int32_t elementSize,
                                     uint32_t elementCount, uint32_t dimensionCount, const int32_t* dimensions,
                                     std::u16string_view)
{
    return AddVariable(name, SYM_INT, location, elementSize, elementCount, dimensionCount, dimensions);
}

bool HSCRIPT_PROGRAM::AddStringVariable(std::u16string_view name, uint32_t location, uint32_t capacity,
                                        uint32_t elementCount, uint32_t dimensionCount, const int32_t* dimensions,
                                        std::u16string_view)
{
    // The capacity travels as a u16 in the data space.
    if (capacity > 0xFFFF) return false;
    // Two bytes per character plus 4: a capacity of 80 gives 164, so elements start at location,
    // location + 164, and so on. Each gets its own initializer, holding the capacity low byte
    // first; 300 is stored as 2C 01.
    const int32_t elementSize = int32_t(2 * capacity + 4);
    if (!AddVariable(name, SYM_STRING, location, elementSize, elementCount, dimensionCount, dimensions)) return false;
    const unsigned char init[2] = {uint8_t(capacity), uint8_t(capacity >> 8)};
    for (uint32_t i = 0; i < elementCount; ++i)
        AddInitializer(init, 2, location + i * uint32_t(elementSize));
    return true;
}

bool HSCRIPT_PROGRAM::AddRoutineReference(std::u16string_view name, uint32_t location, std::u16string_view scope)
{
    NoteReferenceOrder(location);
    return m_references.Add(name, SYM_ROUTINE, location, 0, 0, nullptr, scope);
}

bool HSCRIPT_PROGRAM::AddLabelReference(std::u16string_view name, uint32_t location, std::u16string_view scope)
{
    NoteReferenceOrder(location);
    return m_references.Add(name, SYM_LABEL, location, 0, 0, nullptr, scope);
}

bool HSCRIPT_PROGRAM::AddBoolReference(std::u16string_view name, uint32_t location)
{
    NoteReferenceOrder(location);
    return m_references.Add(name, SYM_BOOL, location, 0, 0, nullptr, kGlobalScope);
}

bool HSCRIPT_PROGRAM::AddIntReference(std::u16string_view name, uint32_t location)
{
    NoteReferenceOrder(location);
    return m_references.Add(name, SYM_INT, location, 0, 0, nullptr, kGlobalScope);
}

bool HSCRIPT_PROGRAM::AddStringReference(std::u16string_view name, uint32_t location)
{
    NoteReferenceOrder(location);
    return m_references.Add(name, SYM_STRING, location, 0, 0, nullptr, kGlobalScope);
}

bool HSCRIPT_PROGRAM::IsBoolVariable(std::u16string_view name) const { return m_symbols.Find(name, SYM_BOOL) >= 0; }

bool HSCRIPT_PROGRAM::IsIntVariable(std::u16string_view name) const { return m_symbols.Find(name, SYM_INT) >= 0; }

bool HSCRIPT_PROGRAM::IsStringVariable(std::u16string_view name) const { return m_symbols.Find(name, SYM_STRING) >= 0; }

// The outputs are left untouched when the name is not found. Otherwise all KORVO_MAX_DIMENSIONS
// entries are copied, whatever the dimension count, so the caller's array must have room for them.
bool HSCRIPT_PROGRAM::GetVariableShape(std::u16string_view name, int32_t* elementSize, uint32_t* dimensionCount,
                                       int32_t dimensions[5]) const
{
    const int index = m_symbols.Find(name, 0xFFFFFFFF);
    if (index < 0) return false;
    const HSYMBOL& s = m_symbols[unsigned(index)];
    *elementSize = s.elementSize;
    *dimensionCount = s.dimensionCount;
    for (unsigned i = 0; i < KORVO_MAX_DIMENSIONS; ++i)
        dimensions[i] = s.dimensions[i];
    return true;
}

bool HSCRIPT_PROGRAM::CheckDuplicates()
{
    if (m_symbols.CheckDuplicates()) return true;
    m_errorText = m_symbols.ErrorText();
    return false;
}

// A failed reference does not stop the loop, so one run reports them all; fields patched before or
// after it keep their targets. Duplicates are refused first because the search settles for the
// first match.
bool HSCRIPT_PROGRAM::Link()
{
    if (!CheckDuplicates()) return false;
    m_errorText.clear();
    bool linked = true;
    for (const HSYMBOL& ref : m_references.Entries()) {
        const HSYMBOL* target = nullptr;
        const HSYMBOL_TABLE& symbols = m_symbols;
        for (const uint32_t i : symbols.Named(ref.name)) {
            const HSYMBOL& s = symbols[i];
            if ((s.kind & SYM_KIND_BITS) != (ref.kind & SYM_KIND_BITS)) continue;
            if (!EqualsIgnoringCase(s.name, ref.name)) continue;
            // Only labels are tied to their scope, so the same label name can serve in two
            // routines. Routines and variables match whatever their scope.
            if ((ref.kind & SYM_LABEL) && !EqualsIgnoringCase(s.scope, ref.scope)) continue;
            target = &s;
            break;
        }
        // A reference field outside the code cannot be patched.
        if (target && ref.location <= m_code.Length && m_code.Length - ref.location >= 4 &&
            m_code.WriteLongAt(int(ref.location), target->location, 4)) {
            continue;
        }
        m_errorText += u"Failed to find ";
        m_errorText += KindWord(ref.kind);
        m_errorText += u" ";
        m_errorText += ref.name;
        m_errorText += u" in symbol table\r\n";
        linked = false;
    }
    return linked;
}

bool HSCRIPT_PROGRAM::InsertCode(const HSTRING& bytes, uint32_t position)
{
    return InsertCode(bytes.Buffer, bytes.Length, position);
}

// Whatever starts exactly at the position moves too, since the new bytes go in front of it. The
// position must not fall inside a reference's 4-byte field: its location would stay while its
// bytes were split.
bool HSCRIPT_PROGRAM::InsertCode(const unsigned char* bytes, uint32_t count, uint32_t position)
{
    if (position > m_code.Length) return false;
    if (count == 0) return true;
    const uint32_t before = m_code.Length;
    m_code.Insert(bytes, count, position);
    // Nothing is relocated unless the code really grew by count.
    if (m_code.Length != before + count) return false;
    if (m_mainLocation >= position) m_mainLocation += count;
    // With the last code symbol at 10 the bound is 11: inserting 2 bytes at 10 moves the symbol to
    // 12 and the bound to 13, while inserting at 11 skips the scan.
    if (position < m_codeSymbolBound) {
        for (HSYMBOL& s : m_symbols.Entries())
            if (IsCodeSymbol(s) && s.location >= position) s.location += count;
        m_codeSymbolBound += count;
    }
    auto& references = m_references.Entries();
    // In ordered references the walk from the back can stop at the first one below the position.
    // With 10, 20 and 30, inserting 2 bytes at 20 gives 10, 22 and 32.
    if (m_referencesOrdered) {
        for (auto r = references.rbegin(); r != references.rend() && r->location >= position; ++r)
            r->location += count;
    } else {
        for (HSYMBOL& r : references)
            if (r.location >= position) r.location += count;
    }
    return true;
}

// Must run before the reference is added, or the last entry would be the new one itself. Equal
// locations still count as ordered.
void HSCRIPT_PROGRAM::NoteReferenceOrder(uint32_t location)
{
    const auto& references = m_references.Entries();
    if (!references.empty() && references.back().location > location) m_referencesOrdered = false;
}

bool HSCRIPT_PROGRAM::DeleteCode(uint32_t position, uint32_t count)
{
    // Comparing count with what remains, instead of adding it to position, avoids overflow and
    // guarantees that end below does not wrap.
    if (position >= m_code.Length || count > m_code.Length - position) return false;
    if (!m_code.Remove(position, count)) return false;
    const uint32_t end = position + count;
    auto& references = m_references.Entries();
    // The length has already shrunk, so adding count restores the old one: cutting 20 bytes at 80
    // from 100 gives end 100 and 80 + 20.
    if (end == m_code.Length + count && m_referencesOrdered) {
        // A truncation: the references it covers are the last ones.
        while (!references.empty() && references.back().location >= position)
            references.pop_back();
        if (position < m_codeSymbolBound)
            std::erase_if(m_symbols.Entries(),
                          [&](const HSYMBOL& s) { return IsCodeSymbol(s) && s.location >= position; });
        return true;
    }
    // A cut in the middle drops entries that start inside it and moves later ones down: deleting
    // 10 bytes at 20 removes an entry at 25 and takes one at 30 to 20. Variables are passed over
    // because their locations are not in the code.
    auto relocate = [&](std::vector<HSYMBOL>& entries, bool codeSymbolsOnly) {
        std::erase_if(entries, [&](const HSYMBOL& s) {
            return (!codeSymbolsOnly || IsCodeSymbol(s)) && s.location >= position && s.location < end;
        });
        for (HSYMBOL& s : entries)
            if ((!codeSymbolsOnly || IsCodeSymbol(s)) && s.location >= end) s.location -= count;
    };
    relocate(m_symbols.Entries(), true);
    relocate(m_references.Entries(), false);
    return true;
}

bool HSCRIPT_PROGRAM::TruncateCode(uint32_t position)
{
    // Cutting at the current length succeeds and changes nothing, a case DeleteCode would refuse;
    // a position past the end fails.
    if (position >= m_code.Length) return position == m_code.Length;
    return DeleteCode(position, m_code.Length - position);
}
