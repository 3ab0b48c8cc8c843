#pragma once
// The simulated device's menu settings: for every tag a value per settings
// table, a range text and a default, in the order the device lists them. A
// radio base keeps up to nine tables; the current table is the one that
// queries report and settings change.
//
// The store answers one item of a menu command ("TAG?" current value, "TAG*"
// range, "TAG^" default, "TAGvalue" a new value; "?", "*" or "^" alone for every
// setting). Each answer item is the tag as the host sent it, the value, a status
// byte (ACK for a known tag and a value in its range; ENQ for a value outside
// the range; NAK for an unknown tag) and the item's separator. Tags match
// without regard to case.
//
// Block settings hold a run of entries, each ended by "|": a prefix or suffix
// ("PREBK2", "SUFBK2", "AXPBK2", "AXSBK2": symbology code and characters, hex
// digits) or a data format ("DFMBK3", "AXDBK3": kind, terminal, symbology code,
// four characters, commands). A new value adds one entry in the current table;
// the clears "PRECA2", "SUFCA2", "AXPCA2", "AXSCA2", "DFMCA3" and "AXDCA3" (no
// value) empty their block. An entry that is not of its block's form is out of
// range.
//
// Some tags are the device's own state rather than a stored value:
//   CURTBL   the current table: "CURTBL?" reports it, "CURTBL<n>" selects it,
//            "CURTBL*" gives "0-<count - 1>", "CURTBL^" 0;
//   MNUBEP   menu beep, MNUUPD menu updates: one value for the whole device.
// They answer whether or not the profile lists them; listed, they also appear
// in the "?" answer at their place.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devsim {

struct SimSetting {
    std::string tag;                  // six characters, as the device spells it
    std::vector<std::string> values;  // one per table; one only for a device-wide setting
    std::string range;                // empty: any value
    std::string defaultValue;
    bool listed = true;  // in the answer to "?", "*" and "^"
};

class SimSettings {
public:
    static constexpr int kMaxTables = 9;

    SimSettings();

    // Appends a listed setting whose value is the same in every table and whose
    // default is that value; a device-wide tag already held becomes listed.
    SimSetting& Add(const std::string& tag, const std::string& value);
    SimSetting* Find(const std::string& tag);
    const SimSetting* Find(const std::string& tag) const;
    const std::vector<SimSetting>& All() const { return m_settings; }
    // Listed settings only.
    bool Empty() const;

    int TableCount() const { return m_tableCount; }
    // 1 .. kMaxTables; new tables start as copies of table 0.
    void SetTableCount(int count);
    int CurrentTable() const { return m_current; }
    bool SelectTable(int table);

    // The value in table (the current one when negative); device-wide settings
    // have one value for every table.
    const std::string& Value(const SimSetting& setting, int table = -1) const;
    // Sets the value without looking at the range; false for an unknown tag or table.
    bool SetValue(const std::string& tag, const std::string& value, int table = -1);

    // Appends the answer to one item of a menu command to out. "TAG$" is
    // answered with the tag and its value and no status byte: the command that
    // restores the setting.
    void AnswerItem(const std::string& item, char separator, std::string& out);

    // The tags (as the device spells them) and values accepted since the last
    // call, in order: what a device acts on once it has answered.
    std::vector<std::pair<std::string, std::string>> TakeAccepted();

    static bool IsDeviceWide(const std::string& tag);

private:
    std::string& Slot(SimSetting& setting, int table);
    // The text that a query of what ('?', '*' or '^') reports for the setting.
    std::string Report(const SimSetting& setting, char what) const;
    // The status byte of a new value; applies it when it is accepted.
    char Assign(SimSetting* setting, const std::string& tag, const std::string& value);

    // A block clear item: the block's setting emptied in the current table; its status byte.
    char Clear(const std::string& blockTag);

    // Appends setting and indexes it.
    void Append(SimSetting setting);

    std::vector<SimSetting> m_settings;
    // Each tag in capitals to its place in m_settings: a device of thousands of
    // settings answers a query of each without searching them all.
    std::unordered_map<std::string, size_t> m_places;
    std::vector<std::pair<std::string, std::string>> m_accepted;
    int m_tableCount = 1;
    int m_current = 0;
};

// Whether value lies in a range text ("0-255", "0|1|2", a single value, or empty: anything).
bool ValueInRange(const std::string& value, const std::string& range);

}  // namespace devsim
