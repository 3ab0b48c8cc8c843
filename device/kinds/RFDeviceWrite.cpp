// The cordless kinds' configuration writer: one setting per menu command, the
// radio identity held back and written last behind its unlock, and the
// auxiliary port's settings in place of the serial ones.
#include <algorithm>
#include <iterator>

#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "device/kinds/RFDevice.h"
#include "device/port/SerComm.h"
#include "device/settings/SerialSettingSplit.h"
#include "device/settings/ReplyItems.h"
#include "services/MessageBoxes.h"
#include "services/OperationReport.h"

namespace {

constexpr DWORD kSettingReplyMs = 1000;
// Settings commands without an answer that end the write.
constexpr int kFailuresToAbort = 2;
constexpr int kBarLimit = 0xFFFF;  // a progress control's range is 16 bits wide

bool StartsWith(const CString& text, const char* tag) { return text.Left(CReplyItems::kTagLength) == tag; }

}  // namespace

BOOL CRFDevice::SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand,
                                    int* baudRate, char* parity, int* dataBits, int* stopBits)
{
    return serial_setting_split::Split(serial_setting_split::kAuxiliaryPort, configuration, serialCommands,
                                       terminalCommand, baudRate, parity, dataBits, stopBits);
}

BOOL CRFDevice::WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                              CStringArray* otherTags, IOperationReport* report)
{
    HRECEIVED_DATA_LOCK lock(this);
    BOOL result = TRUE;
    int failures = 0;
    CString radioCode, baseId;
    bool haveRadioCode = false, haveBaseId = false;

    // The port parameters the configuration does not name start as the port's own.
    serial_setting_split::PortParameters port = serial_setting_split::CurrentPortParameters(m_pSerComm);
    CString serialCommands, terminalCommand;
    const BOOL serialFound = SplitSerialSettings(&configuration, &serialCommands, &terminalCommand, &port.rate,
                                                 &port.parity, &port.dataBits, &port.stopBits);

    const int n = configuration.GetLength();
    COperationBar bar(report, kBarLimit);
    bar.SetRange(n + n / 10);

    CString replies, setting;
    bool aborted = false;
    for (int i = 0; i < n && !aborted; ++i) {
        bar.SetPositionWithin(i);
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
            ShowMessageBox(kAbortText, MB_OK);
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
            bar.SetPositionWithin(n + 1 + k);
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
            if (m_pSerComm) m_pSerComm->FormatSettings(settings, port.rate, port.parity, port.dataBits, port.stopBits);
            // Only a device found again lets the write finish as it should; a
            // search stopped with ESC leaves the port where the device is not.
            if (Connect(&settings, nullptr) != 2) result = FALSE;
        }
        if (!terminalCommand.IsEmpty()) {
            CString scratch;
            result = SendOneSetting(terminalCommand, scratch) && result;
        }
    }
    ParseWriteReplies(replies, nakTags, enqTags, otherTags);
    return result;
}
