// Writing a configuration back to the device: the serial-port settings taken out
// of it, the rest cut into menu commands of up to ten settings, and the device's
// answers sorted by status byte.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>

#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "device/Device.h"
#include "device/ReplyItems.h"
#include "device/SerComm.h"

namespace {

constexpr int kSettingsPerGroup = 10;
constexpr DWORD kSettingReplyMs = 1000;
constexpr DWORD kPurgeMs = 200;

bool IsSeparator(char c) { return c == ';' || c == '.'; }

// The first occurrence of tag that starts a setting: at the beginning of the
// text or right after a ";", so that a tag inside another setting's value is no
// match. -1 when there is none.
int FindSettingStart(const CString& configuration, const char* tag) {
    for (int p = configuration.Find(tag); p >= 0; p = configuration.Find(tag, p + 1))
        if (p == 0 || configuration[p - 1] == ';') return p;
    return -1;
}

// A plain decimal number that fits an int; anything else leaves target alone.
void SetDecimal(const CString& value, int* target) {
    if (value.IsEmpty()) return;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return;
    *target = static_cast<int>(v);
}

struct WordFormat {
    char parity;
    int dataBits;
    int stopBits;
};

constexpr int kBaudCodes[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr WordFormat kWordCodes[] = {
    {'N', 7, 1}, {'N', 7, 2}, {'N', 8, 1}, {'E', 7, 1}, {'E', 7, 2}, {'E', 8, 1}, {'O', 7, 1}, {'O', 7, 2},
    {'O', 8, 1}, {'S', 7, 1}, {'S', 7, 2}, {'S', 8, 1}, {'M', 7, 1}, {'M', 7, 2}, {'M', 8, 1},
};

// The index a code text names in a table of count entries: exactly "0", "1", ...
// (no sign, no leading zero, no spaces); -1 otherwise.
int CodeIndex(const CString& value, int count) {
    for (int i = 0; i < count; ++i)
        if (value == CString(std::to_string(i).c_str())) return i;
    return -1;
}

}  // namespace

BOOL CDevice::SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand,
                                  int* baudRate, char* parity, int* dataBits, int* stopBits) {
    static const char* const kTags[] = {"232BDR", "232BAD", "232WRD", "232PAR", "232STP", "232LEN", "TERMID"};
    BOOL found = FALSE;
    for (const char* tag : kTags) {
        CString& text = *configuration;
        const int p = FindSettingStart(text, tag);
        if (p < 0) continue;
        int end = text.Find(';', p);
        if (end < 0) end = text.Find('.', p);
        // A last setting without its terminator runs to the end of the text.
        if (end < 0) end = text.GetLength();
        if (end <= p) continue;
        found = TRUE;

        const CString setting = text.Mid(p, end - p);
        const CString value = text.Mid(p + CReplyItems::kTagLength, end - p - CReplyItems::kTagLength);
        const CString name(tag);
        if (name == "TERMID") {
            *terminalCommand = setting + ".";
        } else {
            *serialCommands += setting + ";";
            if (name == "232BAD") {
                const int code = CodeIndex(value, static_cast<int>(std::size(kBaudCodes)));
                if (code >= 0) *baudRate = kBaudCodes[code];
            } else if (name == "232WRD") {
                const int code = CodeIndex(value, static_cast<int>(std::size(kWordCodes)));
                if (code >= 0) {
                    *parity = kWordCodes[code].parity;
                    *dataBits = kWordCodes[code].dataBits;
                    *stopBits = kWordCodes[code].stopBits;
                }
            } else if (name == "232BDR") {
                SetDecimal(value, baudRate);
            } else if (name == "232PAR") {
                if (!value.IsEmpty()) *parity = value[0];
            } else if (name == "232STP") {
                SetDecimal(value, stopBits);
            } else if (name == "232LEN") {
                SetDecimal(value, dataBits);
            }
        }
        // Take the setting out with one of its separators: the one before it, so
        // that the terminator after stays; at the front, the one after it.
        if (p > 0)
            text.Delete(p - 1, end - p + 1);
        else
            text.Delete(0, end + 1);
    }
    return found;
}

CStringArray CDevice::SplitSettingGroups(const CString& configuration) {
    CStringArray groups;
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
                groups.Add(group);
            }
            group.Empty();
            separators = 0;
        }
    }
    return groups;
}

BOOL CDevice::SendOneSetting(CString& command, CString& replies) {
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

void CDevice::ParseWriteReplies(CString replies, CStringArray* nakTags, CStringArray* enqTags,
                                CStringArray* otherTags) {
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
