// Writing a configuration back to the device: the serial-port settings taken out
// of it, the rest cut into menu commands of up to ten settings, then the block
// commands of the settings model, the serial settings with a new search for the
// device at whatever it now uses, the terminal setting last; the device's
// answers sorted by status byte.
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/object/MenuBeep.h"
#include "device/port/SerComm.h"
#include "device/settings/SerialSettingSplit.h"
#include "device/settings/ReplyItems.h"
#include "services/OperationReport.h"

namespace {

constexpr int kSettingsPerGroup = 10;
constexpr DWORD kSettingReplyMs = 1000;
constexpr DWORD kPurgeMs = 200;
constexpr int kBarLimit = 0xFFFF;  // the control's range is 16 bits wide

bool IsSeparator(char c) { return c == ';' || c == '.'; }

}  // namespace

BOOL CDevice::SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand,
                                  int* baudRate, char* parity, int* dataBits, int* stopBits)
{
    return serial_setting_split::Split(serial_setting_split::kDevicePort, configuration, serialCommands,
                                       terminalCommand, baudRate, parity, dataBits, stopBits);
}

namespace {

// Cuts configuration into the groups of up to ten settings, each ended by ".",
// and hands each on with the index of the configuration's character that ended it.
void ForEachSettingGroup(const CString& configuration, const std::function<void(CString&, int)>& send)
{
    CString group;
    int separators = 0;
    const int n = configuration.GetLength();
    for (int i = 0; i < n; ++i) {
        const char c = configuration[i];
        group += c;
        if (c == ';') ++separators;
        if (separators == kSettingsPerGroup || i == n - 1) {
            if (!group.IsEmpty()) {
                // The group's last character is its separator, or at the end of a
                // configuration without terminator a value character, which stays.
                const int last = group.GetLength() - 1;
                if (IsSeparator(group[last]))
                    group.SetAt(last, '.');
                else
                    group += '.';
                send(group, i);
            }
            group.Empty();
            separators = 0;
        }
    }
}

}  // namespace

CStringArray CDevice::SplitSettingGroups(const CString& configuration)
{
    CStringArray groups;
    ForEachSettingGroup(configuration, [&](CString& group, int) { groups.Add(group); });
    return groups;
}

BOOL CDevice::WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                            CStringArray* otherTags, IOperationReport* report)
{
    return WriteConfiguration(configuration, nakTags, enqTags, otherTags, report, true);
}

BOOL CDevice::WriteConfiguration(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                                 CStringArray* otherTags, IOperationReport* report, bool holdLock)
{
    // Held for the whole write, the serial monitor stays paused between the
    // commands; without it each exchange pauses it for itself.
    std::optional<HRECEIVED_DATA_LOCK> lock;
    if (holdLock) lock.emplace(this);
    BOOL result = TRUE;

    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    SetMenuBeep(*this, false);

    // The port parameters the configuration does not name start as the port's own.
    serial_setting_split::PortParameters port = serial_setting_split::CurrentPortParameters(m_pSerComm);
    CString serialCommands, terminalCommand;
    const BOOL serialFound = SplitSerialSettings(&configuration, &serialCommands, &terminalCommand, &port.rate,
                                                 &port.parity, &port.dataBits, &port.stopBits);

    const int n = configuration.GetLength();
    // Positions beyond the bar's range show as full.
    COperationBar bar(report, kBarLimit);
    bar.Restart(n + n / 10);

    CString replies;
    ForEachSettingGroup(configuration, [&](CString& group, int last) {
        bar.SetPositionWithin(last);
        if (!SendOneSetting(group, replies)) result = FALSE;
    });

    CStringArray blocks;
    // Entries that do not fit a block command would be lost without a word.
    if (!BuildPrefixSuffixCommands(&blocks)) result = FALSE;
    BuildDataFormatCommands(&blocks);
    for (int k = 0; k < blocks.GetSize(); ++k) {
        bar.SetPositionWithin(n + 1 + k);
        if (!SendOneSetting(blocks[k], replies)) result = FALSE;
    }

    // A configuration whose only such setting is the terminal has no serial
    // command: nothing is sent and the device, still where it was, not searched.
    if (serialFound && !serialCommands.IsEmpty()) {
        // The device may take its new settings before its answer is out, so the
        // exchange does not count; an answer that did come whole is still sorted,
        // so that a refused rate or framing is told.
        CString serial = serialCommands.Left(std::max(0, serialCommands.GetLength() - 1));
        CString serialReply;
        if (SendOneSetting(serial, serialReply)) replies += serialReply;
        CString settings;
        if (m_pSerComm) m_pSerComm->FormatSettings(settings, port.rate, port.parity, port.dataBits, port.stopBits);
        // Only a device found again lets the write go on as it should; a search
        // stopped with ESC leaves the port at the settings the device has left.
        if (Connect(&settings, nullptr) != 2) result = FALSE;
    }
    if (!terminalCommand.IsEmpty() && !SendOneSetting(terminalCommand, replies)) result = FALSE;

    ParseWriteReplies(replies, nakTags, enqTags, otherTags);
    SetMenuBeep(*this, true);
    return result;
}

BOOL CDevice::SendOneSetting(CString& command, CString& replies)
{
    HRECEIVED_DATA_LOCK lock(this);
    const char last = command.IsEmpty() ? '\0' : command[command.GetLength() - 1];
    if (last != '.' && last != '!') command += '.';
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    CString reply;
    BOOL result = SendMenuCommand(command, reply, kSettingReplyMs);
    if (!result || reply.IsEmpty()) {
        // The command stands in for the missing answer: its entries end with value
        // characters, so every one of its tags is sorted among the others.
        reply = command;
        result = FALSE;
    }
    replies += reply;
    return result;
}

void CDevice::ParseWriteReplies(CString replies, CStringArray* nakTags, CStringArray* enqTags, CStringArray* otherTags)
{
    CStringArray unused;
    if (!nakTags) nakTags = &unused;
    if (!enqTags) enqTags = &unused;
    if (!otherTags) otherTags = &unused;
    nakTags->RemoveAll();
    enqTags->RemoveAll();
    otherTags->RemoveAll();
    // The text runs several replies together, and a command that stood in for a
    // missing one has no status bytes, so the entries are cut at their separators
    // first (no tag or value holds one) and each is read by the reply walker.
    int start = 0;
    const int n = replies.GetLength();
    for (int i = 0; i < n; ++i) {
        if (!IsSeparator(replies[i])) continue;
        const CString entry = replies.Mid(start, i - start + 1);
        start = i + 1;
        if (entry.GetLength() < 2) continue;  // a separator alone carries no setting
        const CReplyItem item = CReplyItems(entry).Next();
        if (item.tag == "PREDFT" || item.tag == "SUFDFT" || item.tag == "DFMDFT") continue;
        if (item.IsAcknowledged()) continue;
        if (item.status == static_cast<char>(wire::NAK))
            nakTags->Add(item.tag);
        else if (item.status == static_cast<char>(wire::ENQ))
            enqTags->Add(item.tag);
        else
            otherTags->Add(item.tag);
    }
}
