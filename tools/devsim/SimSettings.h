#pragma once
// The simulated device's menu settings: for every tag a value per settings
// table, a range text and a default, in the order the device lists them. A
// radio base keeps up to nine tables; the current table is the one that
// queries report and settings change.
//
// The store answers one item of a menu command ("TAG?" current value, "TAG*"
// range, "TAG^" default, "TAGvalue" a new value; "?", "*" or "^" alone for every
// setting). Each answer item is the tag as the host sent it, the value, a status
// byte (ACK; NAK for a value outside the range; ENQ for an unknown tag) and the
// item's separator. Tags match without regard to case.
//
// Some tags are the device's own state rather than a stored value:
//   CURTBL   the current table: "CURTBL?" reports it, "CURTBL<n>" selects it,
//            "CURTBL*" gives "0-<count - 1>", "CURTBL^" 0;
//   MNUBEP   menu beep, MNUUPD menu updates: one value for the whole device.
// They answer whether or not the profile lists them; listed, they also appear
// in the "?" answer at their place.
#include <string>
#include <vector>

namespace devsim {

struct SimSetting {
  std::string tag;                  // six characters, as the device spells it
  std::vector<std::string> values;  // one per table; one only for a device-wide setting
  std::string range;                // empty: any value
  std::string defaultValue;
  bool listed = true;               // in the answer to "?", "*" and "^"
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

  // Appends the answer to one item of a menu command to out.
  void AnswerItem(const std::string& item, char separator, std::string& out);

  static bool IsDeviceWide(const std::string& tag);

 private:
  std::string& Slot(SimSetting& setting, int table);
  // The text that a query of what ('?', '*' or '^') reports for the setting.
  std::string Report(const SimSetting& setting, char what) const;
  // The status byte of a new value; applies it when it is accepted.
  char Assign(SimSetting* setting, const std::string& tag, const std::string& value);

  std::vector<SimSetting> m_settings;
  int m_tableCount = 1;
  int m_current = 0;
};

// Whether value lies in a range text ("0-255", "0|1|2", a single value, or empty: anything).
bool ValueInRange(const std::string& value, const std::string& range);

}  // namespace devsim
