// The settings model's reading: the range texts of the settings, the block-form
// check, and the reading of every table, the ranges and the defaults from the
// device.
#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/object/MenuBeep.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/ReplyItems.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "services/OperationReport.h"
#include "strings/HString.h"

namespace {

// Leading white space, an optional sign, then the digits up to the first other
// character; 0 when there are none. Clamped to int.
int DecimalNumber(const CString& text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

constexpr DWORD kTableQueryMs = 5000;
constexpr DWORD kRangesQueryMs = 5000;
constexpr DWORD kDefaultsQueryMs = 1000;
constexpr DWORD kPurgeMs = 50;
// The bar's step after each stage (one per table, and five more), a progress
// control's default step size.
constexpr int kStageStep = 10;

bool Skipped(const CString& tag, const CStringArray* skipPrefixes)
{
    if (!skipPrefixes) return false;
    for (const CString& prefix : *skipPrefixes)
        if (tag.Left(prefix.GetLength()).CompareNoCase(prefix) == 0) return true;
    return false;
}

}  // namespace

CDeviceSetting* CDevice::Setting(size_t index) const
{
    return static_cast<CDeviceSetting*>(m_Settings.at(index).get());
}

void CDevice::ParseSettingRange(CString rangeText, CStringArray* allowed, int* minimum, int* maximum)
{
    *minimum = 0;
    *maximum = 0;
    if (rangeText.IsEmpty()) return;
    if (rangeText[rangeText.GetLength() - 1] == '|') rangeText = rangeText.Left(rangeText.GetLength() - 1);

    int start = 0;
    bool listed = false;
    for (int bar = rangeText.Find('|'); bar >= 0; bar = rangeText.Find('|', start)) {
        allowed->Add(rangeText.Mid(start, bar - start));
        start = bar + 1;
        listed = true;
    }
    if (listed) allowed->Add(rangeText.Mid(start));

    // From the second character, so that a leading minus sign is no separator.
    const int dash = rangeText.Find('-', 1);
    if (dash >= 0) {
        *minimum = DecimalNumber(rangeText.Left(dash));
        *maximum = DecimalNumber(rangeText.Mid(dash + 1));
    } else if (!listed) {
        allowed->Add(rangeText);
    }
}

void CDevice::CheckBlockFormatSupport()
{
    bool format = false, prefix = false, suffix = false;
    for (size_t i = 0; i < m_Settings.size(); ++i) {
        const CString& tag = Setting(i)->m_Tag;
        format = format || tag == "DFMBK3";
        prefix = prefix || tag == "PREBK2";
        suffix = suffix || tag == "SUFBK2";
    }
    m_bPreSufBlocks = format && prefix && suffix ? 1 : 0;
}

int CDevice::TableCountFromReply(const CString& reply)
{
    CReplyItems items(reply);
    const CReplyItem item = items.Next();
    CStringArray allowed;
    int minimum = 0, maximum = 0;
    ParseSettingRange(item.value, &allowed, &minimum, &maximum);
    const long long count = static_cast<long long>(maximum) - minimum + 1;
    return static_cast<int>(std::clamp<long long>(count, 1, kSettingsTables));
}

BOOL CDevice::SelectTable(int, BOOL) { return TRUE; }

BOOL CDevice::ReadSettings(CDataFileReader* settingsTable, IOperationReport* report, CStringArray* skipPrefixes)
{
    HRECEIVED_DATA_LOCK lock(this);
    if (!VerifyDevicePresent()) {
        CString settings;
        if (Connect(&settings, nullptr) == 0) return FALSE;
    }
    CWaitCursor wait;
    // The model holds at most nine tables, whatever the count says.
    const int tables = std::clamp(m_nTableCount, 0, kSettingsTables);
    COperationBar bar(report);
    bar.Restart((tables + 5) * kStageStep);
    auto purge = [this] {
        if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    };

    // The table to return to; the object's current table stays as it is.
    int returnTable = 0;
    {
        HSTRING value;
        if (m_pCommandHandler &&
            m_pCommandHandler->QueryMenuSetting(wire::menu::CurrentTableRequest, &value, false, true))
            returnTable =
                DecimalNumber(CString(reinterpret_cast<const char*>(value.Buffer), static_cast<int>(value.Length)));
    }
    bar.Step(kStageStep);

    std::vector<CString> tableReplies(static_cast<size_t>(tables));
    for (int t = 0; t < tables; ++t) {
        purge();
        if (!SelectTable(t, FALSE) || !SendMenuCommand("?.", tableReplies[static_cast<size_t>(t)], kTableQueryMs)) {
            SelectTable(returnTable, FALSE);
            return FALSE;
        }
        bar.Step(kStageStep);
    }
    SelectTable(returnTable, FALSE);
    bar.Step(kStageStep);

    CString ranges, defaults;
    purge();
    if (!SendMenuCommand("*.", ranges, kRangesQueryMs)) return FALSE;
    bar.Step(kStageStep);
    purge();
    // Identifies the device afresh; the defaults are asked whatever it answers.
    if (m_pCommandHandler) m_pCommandHandler->SupportsMatrixCommands(true);
    if (!SendMenuCommand("^.", defaults, kDefaultsQueryMs)) return FALSE;
    bar.Step(kStageStep);

    // From here the reading cannot fail. The k-th item of every table belongs
    // to the k-th setting of table 0, whatever its tag.
    std::vector<CReplyItems> replies;
    for (const CString& reply : tableReplies)
        replies.emplace_back(reply);
    // Looked up once per setting: a search of the replies for each would grow
    // with the square of the count.
    const auto defaultValues = CReplyItems::ValuesByTag(defaults);
    const auto rangeTexts = CReplyItems::ValuesByTag(ranges);
    auto valueOf = [](const std::unordered_map<std::string, CString>& values, const CString& tag) {
        const auto found = values.find(std::string(static_cast<const char*>(tag), size_t(tag.GetLength())));
        return found == values.end() ? CString() : found->second;
    };
    EntryList settings;
    while (!replies.empty() && !replies[0].AtEnd()) {
        PumpPendingMessages();
        auto setting = std::make_unique<CDeviceSetting>();
        for (int t = 0; t < tables; ++t) {
            const CReplyItem item = replies[static_cast<size_t>(t)].Next();
            if (t == 0) setting->m_Tag = item.tag;
            setting->m_CurrentValues[t] = item.IsAcknowledged() ? item.value : CString();
        }
        if (Skipped(setting->m_Tag, skipPrefixes)) continue;
        setting->m_DefaultValue = valueOf(defaultValues, setting->m_Tag);
        const CString range = valueOf(rangeTexts, setting->m_Tag);
        ParseSettingRange(range, &setting->m_AllowedValues, &setting->m_nMinimum, &setting->m_nMaximum);
        settings.push_back(std::move(setting));
    }
    m_Settings = std::move(settings);
    bar.Step(kStageStep);
    SetMenuBeep(*this, true);

    // The lists that depend on the settings, each rebuilt from empty; the
    // terminal list only now, so that a failed reading leaves it as it was.
    ReadTerminalGroups(settingsTable);
    CheckBlockFormatSupport();
    BuildSymbologyList();
    // Their results do not change the reading's: a malformed block value leaves
    // its own entries out, and everything else is read.
    ReadPrefixSuffix();
    ReadDataFormat();
    return TRUE;
}
