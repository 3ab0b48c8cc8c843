// The device object's side of the settings blocks: its prefix, suffix and
// data-format lists read from the block settings of the settings list, and the
// commands that write them back.
#include <initializer_list>

#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/settings/BlockCommands.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"

namespace {

constexpr const char* kOpen = "[";
constexpr const char* kClose = "]";

bool IsTag(const CString& tag, const char* name) { return tag.CompareNoCase(name) == 0; }

// The current value of a setting in one table; empty for a table it lacks.
CString CurrentValue(const CDeviceSetting& setting, int table)
{
    // The bounds check lets callers pass a current table number that has not been checked.
    return table >= 0 && table < setting.m_CurrentValues.GetSize() ? setting.m_CurrentValues[table] : CString();
}

// Hands parse(value, table, tag) every table's value of the settings whose tag
// is one of perTableTags (tables of them), and the one value (table 0) of those
// of auxTags, the tag in capitals; false when one of them did not parse.
template <class Parse>
BOOL ParseBlockSettings(const CDevice& device, int tables, std::initializer_list<const char*> perTableTags,
                        std::initializer_list<const char*> auxTags, Parse parse)
{
    // An exact comparison, which works because the setting's tag is put in capitals first; the
    // tags handed in must therefore be in capitals too.
    auto listed = [](const CString& tag, std::initializer_list<const char*> tags) {
        for (const char* t : tags)
            if (tag == t) return true;
        return false;
    };
    // A failure is remembered but does not end the loop, so one malformed block costs only its own
    // entries while the caller still learns of it.
    BOOL ok = TRUE;
    for (size_t i = 0; i < device.Settings().size(); ++i) {
        const CDeviceSetting* setting = device.Setting(i);
        if (!setting) continue;
        CString tag = setting->m_Tag;
        tag.MakeUpper();
        const bool perTable = listed(tag, perTableTags);
        if (!perTable && !listed(tag, auxTags)) continue;
        // With no tables the per-table tags are passed over, but an auxiliary tag is still parsed
        // once, as table 0.
        for (int t = 0; t < (perTable ? tables : 1); ++t)
            if (!parse(CurrentValue(*setting, t), t, tag)) ok = FALSE;
    }
    return ok;
}

// The lists own their entries as plain CObject pointers. This gives a borrowed pointer of the
// wanted type, or null for an empty slot or another class, which the command builders skip.
template <class Entry>
Entry* EntryOf(const std::unique_ptr<CObject>& object)
{
    return object && object->IsKindOf(ORV_RUNTIME_CLASS(Entry)) ? static_cast<Entry*>(object.get()) : nullptr;
}

}  // namespace

// Keeps the reported count within the arrays of lists: -1 becomes 0, and anything above
// kSettingsTables becomes kSettingsTables.
int CDevice::BlockTableCount() const
{
    return m_nTableCount < 0 ? 0 : m_nTableCount > kSettingsTables ? kSettingsTables : m_nTableCount;
}

// Needs the settings list and the symbology lists to be in place already. FALSE means that at
// least one block did not parse; the entries of the others are kept.
BOOL CDevice::ReadPrefixSuffix()
{
    // Every table's list is emptied, not just the first BlockTableCount() ones, so that a device
    // with fewer tables does not keep entries from an earlier reading.
    for (EntryList& list : m_PreSufLists)
        list.clear();
    m_PreSufAux.clear();
    return ParseBlockSettings(*this, BlockTableCount(), {wire::menu::PrefixBlock, wire::menu::SuffixBlock},
                              {wire::menu::AuxiliaryPrefixBlock, wire::menu::AuxiliarySuffixBlock},
                              [this](const CString& value, int table, const CString& tag) {
                                  return ParsePrefixSuffixBlock(value, table, tag);
                              });
}

// Prefix and suffix blocks of a table share one list and are told apart only by m_bPrefix. For the
// auxiliary tags the table number is ignored.
BOOL CDevice::ParsePrefixSuffixBlock(CString value, int table, CString tag)
{
    const bool perTable = IsTag(tag, wire::menu::PrefixBlock) || IsTag(tag, wire::menu::SuffixBlock);
    if (perTable && (table < 0 || table >= kSettingsTables)) return FALSE;
    std::vector<PreSufBlockItem> items;
    // The whole block is split before any entry is made, so a malformed one adds nothing to the
    // list.
    if (!SplitPrefixSuffixBlock(value, items)) return FALSE;
    EntryList& list = perTable ? m_PreSufLists[table] : m_PreSufAux;
    const bool prefix = IsTag(tag, wire::menu::PrefixBlock) || IsTag(tag, wire::menu::AuxiliaryPrefixBlock);
    for (const PreSufBlockItem& item : items) {
        auto entry = std::make_unique<CPreSufEntry>();
        entry->m_bPrefix = prefix ? 1 : 0;
        // The entry keeps the symbology's name, not its code. BuildPrefixSuffixCommands looks the
        // code up again, so the symbology lists must still match the entries at that time.
        entry->SetSymbology(SymbologyNameFromCode(item.m_SymbologyCode));
        entry->SetText(item.m_Text, kOpen, kClose);
        list.push_back(std::move(entry));
    }
    return TRUE;
}

// Besides the symbology lists this needs the terminal lists, which is why ReadSettings calls
// ReadTerminalGroups earlier.
BOOL CDevice::ReadDataFormat()
{
    for (EntryList& list : m_DataFormatLists)
        list.clear();
    m_DataFormatAux.clear();
    return ParseBlockSettings(*this, BlockTableCount(), {wire::menu::DataFormatBlock},
                              {wire::menu::AuxiliaryDataFormatBlock},
                              [this](const CString& value, int table, const CString& tag) {
                                  return ParseDataFormatBlock(value, table, tag);
                              });
}

// Works like ParsePrefixSuffixBlock: the table is checked only for the per-table tag, and a block
// that cannot be split leaves the list as it was.
BOOL CDevice::ParseDataFormatBlock(CString value, int table, CString tag)
{
    const bool perTable = IsTag(tag, wire::menu::DataFormatBlock);
    if (perTable && (table < 0 || table >= kSettingsTables)) return FALSE;
    std::vector<DataFormatBlockItem> items;
    if (!SplitDataFormatBlock(value, items)) return FALSE;
    EntryList& list = perTable ? m_DataFormatLists[table] : m_DataFormatAux;
    for (const DataFormatBlockItem& item : items) {
        auto entry = std::make_unique<CFormatKeyEntry>();
        entry->SetKind(item.m_Kind);
        entry->SetFourCharacterField(item.m_FourCharacterField);
        entry->SetSymbology(SymbologyNameFromCode(item.m_SymbologyCode));
        // Stored by name as well; BuildDataFormatCommands turns it back into a number through
        // TerminalIdFromName.
        entry->SetTerminal(TerminalNameFromId(item.m_TerminalId));
        entry->SetFormat(item.m_Format, kOpen, kClose);
        list.push_back(std::move(entry));
    }
    return TRUE;
}

CString CDevice::FormatCommandsToText(CString& commands)
{
    CString text;
    FormatCommandsToDisplay(commands, text);
    return text;
}

CString CDevice::FormatTextToCommands(CFormatKeyEntry* entry)
{
    // The leading :: is needed: inside the class the plain name finds this method and hides the
    // free function that does the conversion.
    return entry ? ::FormatTextToCommands(entry->m_Format) : CString();
}

namespace {

// The enable settings among the settings list, in list order: tag, current
// value of the table, ".".
void AppendEnableSettings(CDevice& device, std::initializer_list<const char*> tags, CStringArray& built)
{
    // The outer loop runs over the settings, so their order decides and not that of tags. PRE_EN
    // with the current value 1 becomes "PRE_EN1.".
    for (size_t i = 0; i < device.Settings().size(); ++i) {
        const CDeviceSetting* setting = device.Setting(i);
        if (!setting) continue;
        for (const char* tag : tags)
            if (setting->m_Tag == tag)  // exact
                built.Add(setting->m_Tag + CurrentValue(*setting, device.GetCurrentTable()) + ".");
    }
}

}  // namespace

// Covers the current table and the auxiliary list only; entries of other tables are not written.
// FALSE means that commands is null or that an entry could not be put into a block command.
BOOL CDevice::BuildPrefixSuffixCommands(CStringArray* commands)
{
    if (!commands) return FALSE;
    // Collected apart and appended at the very end, so that a failure leaves the caller's array
    // untouched instead of half filled.
    CStringArray built;
    // WriteConfiguration sends the commands in array order, so the clears have to stand ahead of
    // the entries. CheckBlockFormatSupport sets the flag only when the settings list has all three
    // block tags.
    if (m_bPreSufBlocks) {
        built.Add(CString(wire::menu::PrefixClear) + ".");
        built.Add(CString(wire::menu::SuffixClear) + ".");
    }
    auto append = [&](const EntryList& list, const char* prefixTag, const char* suffixTag) {
        for (const auto& object : list) {
            const CPreSufEntry* entry = EntryOf<CPreSufEntry>(object);
            if (!entry) continue;
            CString command;
            // One entry that does not fit stops the building, and WriteConfiguration then reports
            // the write as failed while still sending the data formats.
            if (!PrefixSuffixCommand(*entry, entry->m_bPrefix ? prefixTag : suffixTag,
                                     SymbologyCodeFromName(entry->m_Symbology), command))
                return false;
            built.Add(command);
        }
        return true;
    };
    const int table = GetCurrentTable();
    if (table >= 0 && table < kSettingsTables &&
        !append(m_PreSufLists[table], wire::menu::PrefixBlock, wire::menu::SuffixBlock))
        return FALSE;
    // The auxiliary clears depend on the list having entries, not on m_bPreSufBlocks; an empty
    // list adds neither clears nor blocks.
    if (!m_PreSufAux.empty()) {
        built.Add(CString(wire::menu::AuxiliaryPrefixClear) + ".");
        built.Add(CString(wire::menu::AuxiliarySuffixClear) + ".");
        if (!append(m_PreSufAux, wire::menu::AuxiliaryPrefixBlock, wire::menu::AuxiliarySuffixBlock)) return FALSE;
    }
    AppendEnableSettings(*this, {"PRE_EN", "SUF_EN", "AXP_EN", "AXS_EN", "CODIDX", "AIMIDX"}, built);
    commands->Append(built);
    return TRUE;
}

// Follows the order of BuildPrefixSuffixCommands: clear, current table, auxiliary list, enable
// settings. There is no failure to report here, since DataFormatCommand hands its text straight
// back.
void CDevice::BuildDataFormatCommands(CStringArray* commands)
{
    if (!commands) return;
    CStringArray built;
    if (m_bPreSufBlocks) built.Add(CString(wire::menu::DataFormatClear) + ".");
    auto append = [&](const EntryList& list, const char* tag) {
        for (const auto& object : list) {
            const CFormatKeyEntry* entry = EntryOf<CFormatKeyEntry>(object);
            if (!entry) continue;
            built.Add(DataFormatCommand(*entry, tag, TerminalIdFromName(entry->m_Terminal),
                                        SymbologyCodeFromName(entry->m_Symbology)));
        }
    };
    const int table = GetCurrentTable();
    // A current table outside the model adds no table entries, but the auxiliary ones and the
    // enable settings still follow.
    if (table >= 0 && table < kSettingsTables) append(m_DataFormatLists[table], wire::menu::DataFormatBlock);
    if (!m_DataFormatAux.empty()) {
        built.Add(CString(wire::menu::AuxiliaryDataFormatClear) + ".");
        append(m_DataFormatAux, wire::menu::AuxiliaryDataFormatBlock);
    }
    AppendEnableSettings(*this, {"DFM_EN", "AXD_EN", "DFMRQD"}, built);
    commands->Append(built);
}
