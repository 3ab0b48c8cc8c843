/*
 * Holds a device's menu settings, one value per table or one for the whole device, and answers
 * single menu items about them. AnswerItem sorts an item into a full listing, a block clear, a
 * query or a write; Assign checks writes and notes each accepted one until TakeAccepted collects
 * it. Settings sit in a vector in listing order, with a map from capitalised tag to position that
 * must be kept in step with it. Reads and writes of stored values go through Slot, which picks the
 * table.
 */
#include "tools/devsim/SimSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

constexpr const char* kCurrentTable = wire::menu::CurrentTable;
// Settings with a single value that all tables share.
constexpr const char* kDeviceWide[] = {wire::menu::Beeper, wire::menu::MenuUpdate};

// A setting that collects entries instead of holding one value: the tag that adds an entry, the
// tag that empties it, and which of the two entry checks applies.
struct Block {
    const char* tag;
    const char* clear;
    bool dataFormat;
};
constexpr Block kBlocks[] = {
    {wire::menu::PrefixBlock, wire::menu::PrefixClear, false},
    {wire::menu::SuffixBlock, wire::menu::SuffixClear, false},
    {wire::menu::AuxiliaryPrefixBlock, wire::menu::AuxiliaryPrefixClear, false},
    {wire::menu::AuxiliarySuffixBlock, wire::menu::AuxiliarySuffixClear, false},
    {wire::menu::DataFormatBlock, wire::menu::DataFormatClear, true},
    {wire::menu::AuxiliaryDataFormatBlock, wire::menu::AuxiliaryDataFormatClear, true},
};

std::string Capitals(std::string tag)
{
    for (char& c : tag)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tag;
}

bool SameTag(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool ParseNumber(const std::string& text, long& out)
{
    // Without this test an empty text would pass as 0, because strtol would stop right at its
    // closing zero. Text after the number is refused, so "12a" fails.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

const Block* BlockOf(const std::string& tag)
{
    for (const Block& b : kBlocks)
        if (SameTag(tag, b.tag)) return &b;
    return nullptr;
}

const Block* BlockCleared(const std::string& tag)
{
    for (const Block& b : kBlocks)
        if (SameTag(tag, b.clear)) return &b;
    return nullptr;
}

bool HexDigits(const std::string& text, size_t from, size_t count)
{
    if (from + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(from + count),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A prefix or suffix: symbology code and characters, all pairs of hex digits.
// A data format: kind 0-3, three-digit terminal, symbology code, four
// characters, then its commands (no "|" among them).
bool IsBlockEntry(const Block& block, const std::string& entry)
{
    if (entry.find('|') != std::string::npos) return false;
    if (!block.dataFormat) return entry.size() >= 2 && entry.size() % 2 == 0 && HexDigits(entry, 0, entry.size());
    // Ten characters are the fixed part: 1 + 3 + 2 + 4. The length is tested first so that the
    // indexing after it stays inside the text. "0099999999" is the shortest kind of entry, with no
    // commands.
    return entry.size() >= 10 && entry[0] >= '0' && entry[0] <= '3' &&
           std::all_of(entry.begin() + 1, entry.begin() + 4,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
           HexDigits(entry, 4, 2);
}

}  // namespace

// These are added with listed false, so they answer by tag but stay out of full listings and do
// not count for Empty.
SimSettings::SimSettings()
{
    // The device's own state answers even when a profile does not list it.
    Append({kCurrentTable, {"0"}, {}, "0", false});
    for (const char* tag : kDeviceWide)
        Append({tag, {"1"}, "0|1", "1", false});
}

bool SimSettings::IsDeviceWide(const std::string& tag)
{
    return SameTag(tag, kCurrentTable) ||
           std::any_of(std::begin(kDeviceWide), std::end(kDeviceWide), [&](const char* t) { return SameTag(tag, t); });
}

// Adding a tag already held replaces that setting at the end of the list, keeping only its range.
// The returned reference holds until the vector next changes.
SimSetting& SimSettings::Add(const std::string& tag, const std::string& value)
{
    SimSetting setting{tag, {}, {}, value, true};
    if (SimSetting* held = Find(tag)) {
        // A device-wide setting the profile lists moves to the profile's place.
        setting.range = held->range;
        // The position and the range are taken before the erase, which leaves held dangling.
        const size_t place = size_t(held - m_settings.data());
        m_settings.erase(m_settings.begin() + static_cast<long>(place));
        // Settings behind the gap move up by one, so their positions must follow: after erasing
        // place 1, the setting at 2 is found at 1.
        for (auto& [key, at] : m_places)
            if (at > place) --at;
        m_places.erase(Capitals(tag));
    }
    setting.values.assign(IsDeviceWide(tag) ? 1 : m_tableCount, value);
    Append(std::move(setting));
    return m_settings.back();
}

void SimSettings::Append(SimSetting setting)
{
    // The position is the size before the push, so this line has to come first.
    m_places[Capitals(setting.tag)] = m_settings.size();
    m_settings.push_back(std::move(setting));
}

// Returns null for an unknown tag. The pointer is good only until a setting is added, as that can
// move the vector's contents.
SimSetting* SimSettings::Find(const std::string& tag)
{
    const auto found = m_places.find(Capitals(tag));
    return found == m_places.end() ? nullptr : &m_settings[found->second];
}

const SimSetting* SimSettings::Find(const std::string& tag) const { return const_cast<SimSettings*>(this)->Find(tag); }

bool SimSettings::Empty() const
{
    return std::none_of(m_settings.begin(), m_settings.end(), [](const SimSetting& s) { return s.listed; });
}

void SimSettings::SetTableCount(int count)
{
    m_tableCount = std::clamp(count, 1, kMaxTables);
    // New tables start with table 0's value, and shrinking drops the values of the tables cut off.
    for (auto& s : m_settings)
        if (!IsDeviceWide(s.tag)) s.values.resize(m_tableCount, s.values.empty() ? std::string() : s.values[0]);
    // A current table that no longer exists falls back to 0, so that Slot is not asked for a
    // missing value.
    if (m_current >= m_tableCount) m_current = 0;
}

bool SimSettings::SelectTable(int table)
{
    if (table < 0 || table >= m_tableCount) return false;
    m_current = table;
    return true;
}

std::string& SimSettings::Slot(SimSetting& setting, int table)
{
    // A single value serves every table, so the table number is ignored here. Otherwise a negative
    // number means the current table, and one past the end throws from at().
    if (setting.values.size() == 1) return setting.values[0];
    return setting.values.at(static_cast<size_t>(table < 0 ? m_current : table));
}

const std::string& SimSettings::Value(const SimSetting& setting, int table) const
{
    return const_cast<SimSettings*>(this)->Slot(const_cast<SimSetting&>(setting), table);
}

// Stores the value without a range check and without noting it as accepted, so unlike a host's
// write it never shows up in TakeAccepted.
bool SimSettings::SetValue(const std::string& tag, const std::string& value, int table)
{
    SimSetting* s = Find(tag);
    if (!s || table >= m_tableCount) return false;
    Slot(*s, table) = value;
    return true;
}

std::string SimSettings::Report(const SimSetting& setting, char what) const
{
    // Answered from the live state, not from a stored value: with four tables '*' gives "0-3" and
    // '?' the table in use.
    if (SameTag(setting.tag, kCurrentTable)) {
        if (what == '*') return "0-" + std::to_string(m_tableCount - 1);
        return what == '^' ? "0" : std::to_string(m_current);
    }
    if (what == '*') return setting.range;
    return what == '^' ? setting.defaultValue : Value(setting);
}

// Returns the status byte for the reply. The table selector and the blocks have their own rules
// and are tested first; everything else is checked against its range. setting must not be null.
char SimSettings::Assign(SimSetting* setting, const std::string& tag, const std::string& value)
{
    if (SameTag(tag, kCurrentTable)) {
        long table;
        // The bounds are checked on the long, before the cast, so that a huge number cannot be
        // narrowed into a valid table.
        if (!ParseNumber(value, table) || table < 0 || table >= m_tableCount || !SelectTable(static_cast<int>(table)))
            return wire::ENQ;
        m_accepted.emplace_back(setting->tag, value);
        return wire::ACK;
    }
    if (const Block* block = BlockOf(tag)) {
        // A block takes one entry more with each value.
        if (!IsBlockEntry(*block, value)) return wire::ENQ;
        std::string& entries = Slot(*setting, -1);
        // A block that does not end in '|' gets one first, so the entries stay apart: "A" plus the
        // entry "B" becomes "A|B|".
        if (!entries.empty() && entries.back() != '|') entries += '|';
        entries += value + "|";
        m_accepted.emplace_back(setting->tag, value);
        return wire::ACK;
    }
    // Checked before the store, so a refused value leaves the old one in place and is not noted as
    // accepted.
    if (!ValueInRange(value, setting->range)) return wire::ENQ;
    Slot(*setting, -1) = value;
    m_accepted.emplace_back(setting->tag, value);
    return wire::ACK;
}

char SimSettings::Clear(const std::string& blockTag)
{
    SimSetting* block = Find(blockTag);
    if (!block) return wire::NAK;  // a device without the block does not know its clear
    Slot(*block, -1).clear();
    return wire::ACK;
}

std::vector<std::pair<std::string, std::string>> SimSettings::TakeAccepted()
{
    // The swap leaves m_accepted empty, so each accepted value is handed out once, in the order it
    // came.
    std::vector<std::pair<std::string, std::string>> taken;
    taken.swap(m_accepted);
    return taken;
}

// Appends one item's answer to out, so that a caller can build the reply to a whole command. NAK
// marks an unknown tag, ENQ a refused value. The order of the tests matters, as the first that
// fits ends the method.
void SimSettings::AnswerItem(const std::string& item, char separator, std::string& out)
{
    auto answer = [&](const std::string& text, uint8_t status) {
        out += text;
        out += static_cast<char>(status);
        out += separator;
    };
    if (item == "?" || item == "*" || item == "^") {
        // Every listed setting, each with its own separator; the last one takes the terminator.
        std::vector<const SimSetting*> listed;
        for (const auto& s : m_settings)
            if (s.listed) listed.push_back(&s);
        for (size_t i = 0; i < listed.size(); ++i) {
            out += listed[i]->tag + Report(*listed[i], item[0]);
            out += static_cast<char>(wire::ACK);
            out += i + 1 < listed.size() ? ';' : separator;
        }
        // With nothing listed the loop adds nothing, so the query itself is sent back with NAK.
        if (listed.empty()) answer(item, wire::NAK);
        return;
    }
    // A clear is exactly six characters; a clear tag with anything after it goes on to the
    // ordinary lookup.
    if (const Block* block = item.size() == 6 ? BlockCleared(item) : nullptr) {
        answer(item, Clear(block->tag));
        return;
    }
    // An item too short to hold a tag is treated like an unknown one.
    SimSetting* s = item.size() < 6 ? nullptr : Find(item.substr(0, 6));
    if (!s) {
        answer(item, wire::NAK);
        return;
    }
    // The tag goes back as the host spelled it.
    const std::string tag = item.substr(0, 6), rest = item.substr(6);
    if (rest == "$") {
        // The setting as a command that puts it back: tag and value, no status byte.
        out += tag + Value(*s) + separator;
        return;
    }
    // A bare tag reads the value just as "?" does.
    if (rest.empty() || rest == "?" || rest == "*" || rest == "^") {
        answer(tag + Report(*s, rest.empty() ? '?' : rest[0]), wire::ACK);
        return;
    }
    answer(tag + rest, Assign(s, tag, rest));
}

// A range is empty (anything goes), a list of texts split by '|', a span of numbers, or one
// permitted text. They are tried in that order, so a range with a bar is never read as a span.
bool ValueInRange(const std::string& value, const std::string& range)
{
    if (range.empty()) return true;
    if (range.find('|') != std::string::npos) {
        size_t start = 0;
        while (true) {
            size_t bar = range.find('|', start);
            // List entries are compared as text: "0|1" takes "1" but not "01".
            if (range.substr(start, bar == std::string::npos ? std::string::npos : bar - start) == value) return true;
            if (bar == std::string::npos) return false;
            start = bar + 1;
        }
    }
    // The search starts at the second character so that a leading minus counts as a sign: "-5-10"
    // splits at position 2 into -5 and 10.
    size_t dash = range.find('-', 1);
    if (dash != std::string::npos) {
        long lo, hi, v;
        // Bounds that are not numbers set no limit, so any value is accepted.
        if (!ParseNumber(range.substr(0, dash), lo) || !ParseNumber(range.substr(dash + 1), hi)) return true;
        return ParseNumber(value, v) && v >= lo && v <= hi;
    }
    return value == range;
}

}  // namespace devsim
