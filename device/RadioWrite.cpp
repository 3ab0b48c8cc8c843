// The cordless kinds' configuration writer: one setting per menu command, the
// radio identity held back and written last behind its unlock, and the
// auxiliary port's settings in place of the serial ones.
#include <QProgressBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>

#include "devcomm/HTransferStatus.h"
#include "devcomm/RadioCommands.h"
#include "device/RFDevice.h"
#include "device/ReplyItems.h"
#include "device/SerComm.h"
#include "framework/qt/MessageBox.h"

namespace {

constexpr DWORD kSettingReplyMs = 1000;
// Settings commands without an answer that end the write.
constexpr int kFailuresToAbort = 2;

constexpr int kBaudCodes[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr char kParityCodes[] = {'N', 'E', 'O', 'M', 'S'};

// The first occurrence of tag that starts a setting (at the front or after a
// ";"), so that a tag inside another setting's value is no match; -1 for none.
int FindSettingStart(const CString& configuration, const char* tag) {
    for (int p = configuration.Find(tag); p >= 0; p = configuration.Find(tag, p + 1))
        if (p == 0 || configuration[p - 1] == ';') return p;
    return -1;
}

// Exactly "0", "1", ... below count; -1 otherwise.
int CodeIndex(const CString& value, int count) {
    for (int i = 0; i < count; ++i)
        if (value == CString(std::to_string(i).c_str())) return i;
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

bool StartsWith(const CString& text, const char* tag) { return text.Left(CReplyItems::kTagLength) == tag; }

QProgressBar* Bar(QWidget* widget) { return qobject_cast<QProgressBar*>(widget); }

void MoveBar(QProgressBar* bar, int position) {
    if (bar) bar->setValue(std::min(position, bar->maximum()));
}

}  // namespace

BOOL CRFDevice::SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand,
                                    int* baudRate, char* parity, int* dataBits, int* stopBits) {
    static const char* const kTags[] = {"TERMID", "AUXBDR", "AUXPAR", "AUXSTP", "AUXLEN"};
    BOOL found = FALSE;
    CString& text = *configuration;
    for (const char* tag : kTags) {
        const int p = FindSettingStart(text, tag);
        if (p < 0) continue;
        int end = text.Find(';', p);
        if (end < 0) end = text.Find('.', p);
        // A last setting without its terminator runs to the end of the text.
        if (end < 0) end = text.GetLength();
        if (end <= p) continue;
        found = TRUE;

        const CString setting = text.Mid(p, end - p);
        const CString value = setting.Mid(CReplyItems::kTagLength);
        const CString name(tag);
        if (name == "TERMID") {
            *terminalCommand = setting + ".";
        } else {
            *serialCommands += setting + ";";
            if (name == "AUXBDR") {
                const int code = CodeIndex(value, static_cast<int>(std::size(kBaudCodes)));
                if (code >= 0) *baudRate = kBaudCodes[code];
            } else if (name == "AUXPAR") {
                const int code = CodeIndex(value, static_cast<int>(std::size(kParityCodes)));
                if (code >= 0) *parity = kParityCodes[code];
            } else if (name == "AUXSTP") {
                SetDecimal(value, stopBits);
            } else if (name == "AUXLEN") {
                SetDecimal(value, dataBits);
            }
        }
        // Out with one separator: the one before it, so that the terminator
        // after stays; at the front, the one after it.
        if (p > 0)
            text.Delete(p - 1, end - p + 1);
        else
            text.Delete(0, end + 1);
    }
    return found;
}

BOOL CRFDevice::WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                              CStringArray* otherTags, QWidget* progressBar) {
    HRECEIVED_DATA_LOCK lock(this);
    BOOL result = TRUE;
    int failures = 0;
    CString radioCode, baseId;
    bool haveRadioCode = false, haveBaseId = false;

    // The port parameters the configuration does not name start as the port's own.
    SerCommSettingsText port;
    CString current;
    if (m_pSerComm && m_pSerComm->GetSettings(current)) ParseSettingsText(current, &port);
    int rate = port.rate > 0 ? static_cast<int>(port.rate) : 9600;
    char parity = port.parity;
    int dataBits = port.dataBits > 0 ? port.dataBits : 8;
    int stopBits = port.stopBits;
    CString serialCommands, terminalCommand;
    const BOOL serialFound = SplitSerialSettings(&configuration, &serialCommands, &terminalCommand, &rate, &parity,
                                                 &dataBits, &stopBits);

    const int n = configuration.GetLength();
    QProgressBar* bar = Bar(progressBar);
    if (bar) bar->setRange(0, std::min(n + n / 10, 0xFFFF));

    CString replies, setting;
    bool aborted = false;
    for (int i = 0; i < n && !aborted; ++i) {
        MoveBar(bar, i);
        const char c = configuration[i];
        const bool last = i == n - 1;
        if (c != ';' && !last) {
            setting += c;
            continue;
        }
        // A configuration without its final "." keeps its last value whole.
        if (last && c != ';' && c != '.') setting += c;
        if (setting.IsEmpty()) continue;  // nothing between two separators
        CString group;
        if (StartsWith(setting, wire::radio::kCountryCodeTag)) {
            radioCode = setting.Mid(CReplyItems::kTagLength);
            haveRadioCode = true;
        } else if (StartsWith(setting, wire::radio::kBaseIdTag)) {
            baseId = setting.Mid(CReplyItems::kTagLength);
            haveBaseId = true;
        } else {
            group = setting + ".";
        }
        setting.Empty();
        if (group.IsEmpty()) continue;
        CString reply;
        if (!SendMenuCommand(group, reply, kSettingReplyMs) || reply.IsEmpty()) {
            reply = group;
            ++failures;
        }
        replies += reply;
        if (failures >= kFailuresToAbort) {
            AfxMessageBox(kAbortText, MB_OK);
            result = FALSE;
            aborted = true;
        }
    }

    auto writeIdentity = [&](const char* tag, const CString& value) {
        CString unlockReply, reply;
        SendMenuCommand(wire::radio::kUnlockCommand, unlockReply, kSettingReplyMs);
        const CString command = CString(tag) + value + ".";
        if (!SendMenuCommand(command, reply, kSettingReplyMs) || reply.IsEmpty()) reply = command;
        replies += reply;
    };
    if (!aborted && haveRadioCode) writeIdentity(wire::radio::kCountryCodeTag, radioCode);
    if (!aborted && haveBaseId) writeIdentity(wire::radio::kBaseIdTag, baseId);

    // The write stops for good at the abort: no block commands, no port change,
    // no terminal setting on a device that has stopped answering. Otherwise the
    // block and serial commands' answers do not count, as the device may take
    // its new settings before its answer is out.
    if (!aborted) {
        CStringArray blocks;
        // Entries that do not fit a block command would be lost without a word.
        if (!BuildPrefixSuffixCommands(&blocks)) result = FALSE;
        BuildDataFormatCommands(&blocks);
        for (int k = 0; k < blocks.GetSize(); ++k) {
            MoveBar(bar, n + 1 + k);
            CString command = blocks[k];
            SendOneSetting(command, replies);
        }
        // A terminal setting alone gives no serial command: nothing to send, and
        // the device, still where it was, is not searched.
        if (serialFound && !serialCommands.IsEmpty()) {
            CString scratch;
            serialCommands = serialCommands.Left(serialCommands.GetLength() - 1);
            SendOneSetting(serialCommands, scratch);
            CString settings;
            if (m_pSerComm) m_pSerComm->FormatSettings(settings, rate, parity, dataBits, stopBits);
            // Only a device found again lets the write finish as it should; a
            // search stopped with ESC leaves the port where the device is not.
            if (Connect(&settings, nullptr, nullptr) != 2) result = FALSE;
        }
        if (!terminalCommand.IsEmpty()) {
            CString scratch;
            result = SendOneSetting(terminalCommand, scratch) && result;
        }
    }
    ParseWriteReplies(replies, nakTags, enqTags, otherTags);
    return result;
}
