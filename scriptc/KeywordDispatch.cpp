// The lists of routines the dispatcher tries, merged from the families' tables,
// and the dispatch of such a list. Every routine begins by trying
// its keywords at the cursor, so at a given next letter most of them can only
// fail; the letters each routine can begin at are learnt once, by running it
// on empty text and noting the keywords it tries, and a dispatch then tries,
// in the list's order, only the routines of the letter the text shows (and
// those that may act on any text). What a dispatch finds is what trying every
// routine in turn would find.
#include "scriptc/HScriptCompiler.h"

#include "scriptc/KorvoText.h"
#include "scriptc/RoutineTable.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

std::atomic<const HWSTRING*> HSCRIPT_COMPILER::s_probeText{nullptr};
HSCRIPT_COMPILER::LeadProbe HSCRIPT_COMPILER::s_probe;

namespace {

constexpr std::span<const HROUTINE_ENTRY> (*kFamilies[])() = {
    ComparisonRoutines,       ControlFlowRoutines, ConversionRoutines, DeclarationRoutines, DisplayRoutines,
    EditBufferRoutines,       FormattingRoutines,  HostRoutines,       InputRoutines,       OutputRoutines,
    ProgramStructureRoutines, SendRoutines,        SignalRoutines,
};

// The routines that have a place in the list, in the order of their places.
std::vector<HSCRIPT_COMPILER::RoutineSlot> MergeList(uint16_t HROUTINE_PLACES::*list)
{
    std::vector<std::pair<uint16_t, HSCRIPT_COMPILER::RoutineSlot>> placed;
    for (const auto family : kFamilies)
        for (const HROUTINE_ENTRY& entry : family())
            if (entry.places.*list) placed.push_back({entry.places.*list, {entry.name, entry.routine}});
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HSCRIPT_COMPILER::RoutineSlot> slots;
    for (size_t i = 0; i < placed.size(); ++i) {
        // Two routines at one place would leave their order to the sort.
        if (i > 0 && placed[i].first == placed[i - 1].first)
            throw std::logic_error(std::string("two routines at one place: ") + placed[i - 1].second.name + " and " +
                                   placed[i].second.name);
        slots.push_back(placed[i].second);
    }
    return slots;
}

// For each folded letter below 128, the indices of the slots to try there; the
// last row is for any other letter and the end of the text.
struct LeadTable {
    std::array<std::vector<uint16_t>, 129> rows;
};

std::mutex g_tablesLock;

// The tables built so far, looked up without the lock; filled in under it.
struct TableSlot {
    std::atomic<const HSCRIPT_COMPILER::RoutineSlot*> key{nullptr};
    const LeadTable* table = nullptr;
};
std::array<TableSlot, 16> g_tables;

LeadTable BuildTable(std::span<const HSCRIPT_COMPILER::RoutineSlot> slots)
{
    LeadTable table;
    for (size_t i = 0; i < slots.size(); ++i) {
        const HSCRIPT_COMPILER::LeadProbe probe = HSCRIPT_COMPILER::ProbeRoutine(slots[i].routine);
        for (size_t letter = 0; letter < 128; ++letter)
            if (probe.opaque || probe.leads.test(letter)) table.rows[letter].push_back(uint16_t(i));
        if (probe.opaque) table.rows[128].push_back(uint16_t(i));
    }
    return table;
}

const LeadTable* TableFor(std::span<const HSCRIPT_COMPILER::RoutineSlot> slots)
{
    for (const TableSlot& t : g_tables) {
        const HSCRIPT_COMPILER::RoutineSlot* key = t.key.load(std::memory_order_acquire);
        if (key == slots.data()) return t.table;
        if (!key) break;
    }
    const std::lock_guard<std::mutex> lock(g_tablesLock);
    for (TableSlot& t : g_tables) {
        const HSCRIPT_COMPILER::RoutineSlot* key = t.key.load(std::memory_order_relaxed);
        if (key == slots.data()) return t.table;
        if (key) continue;
        t.table = new LeadTable(BuildTable(slots));  // kept for the life of the program
        t.key.store(slots.data(), std::memory_order_release);
        return t.table;
    }
    return nullptr;  // more lists than places: try every slot
}

}  // namespace

std::span<const HSCRIPT_COMPILER::RoutineSlot> HSCRIPT_COMPILER::StatementSlots()
{
    static const std::vector<RoutineSlot> slots = MergeList(&HROUTINE_PLACES::statement);
    return slots;
}

std::span<const HSCRIPT_COMPILER::RoutineSlot> HSCRIPT_COMPILER::BoolBuiltinSlots()
{
    static const std::vector<RoutineSlot> slots = MergeList(&HROUTINE_PLACES::boolean);
    return slots;
}

std::span<const HSCRIPT_COMPILER::RoutineSlot> HSCRIPT_COMPILER::NumberBuiltinSlots()
{
    static const std::vector<RoutineSlot> slots = MergeList(&HROUTINE_PLACES::number);
    return slots;
}

std::span<const HSCRIPT_COMPILER::RoutineSlot> HSCRIPT_COMPILER::StringBuiltinSlots()
{
    static const std::vector<RoutineSlot> slots = MergeList(&HROUTINE_PLACES::string);
    return slots;
}

HSCRIPT_COMPILER::LeadProbe HSCRIPT_COMPILER::ProbeRoutine(Routine routine)
{
    // Probes run one at a time (under the tables' lock or alone in a test);
    // the probe text's address tells the lexer a probe is running.
    static std::mutex probeLock;
    const std::lock_guard<std::mutex> lock(probeLock);
    HSCRIPT_COMPILER compiler;
    const HWSTRING text(u"", 0u, false, true);
    HSCRIPT_PROGRAM program(u"");
    HLINE_MAP lineMap;
    HCOMPILE_STATE s{text, program, lineMap};
    HSOURCE_CURSOR cursor;
    s_probe = LeadProbe{};
    s_probeText.store(&text, std::memory_order_relaxed);
    const bool found = routine(compiler, s, cursor);
    s_probeText.store(nullptr, std::memory_order_relaxed);
    LeadProbe probe = s_probe;
    if (found || s.failed || program.CodeLength() != 0 || !lineMap.Entries().empty() ||
        program.Symbols().Count() != 0 || program.References().Count() != 0 || cursor.position != 0 || cursor.line != 1)
        probe.opaque = true;
    return probe;
}

bool HSCRIPT_COMPILER::TrySlots(std::span<const RoutineSlot> slots, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    const LeadTable* table = Probing(s.source) ? nullptr : TableFor(slots);
    if (!table) {
        for (const RoutineSlot& slot : slots) {
            if (s.failed) return false;
            if (slot.routine(*this, s, cursor)) return true;
        }
        return false;
    }
    uint32_t lines = 0;
    const uint32_t at = SkipCached(s, cursor.position, &lines);
    const char16_t letter = at < s.source.Length ? korvo::FoldUpper(s.source.Buffer[at]) : char16_t(128);
    for (const uint16_t i : table->rows[letter < 128 ? letter : 128]) {
        if (s.failed) return false;
        if (slots[i].routine(*this, s, cursor)) return true;
    }
    return false;
}
