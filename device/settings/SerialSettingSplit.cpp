/*
 * Pulls the port settings out of a configuration and works out the port parameters that result.
 * CurrentPortParameters supplies the starting values; Split then overwrites only those that a
 * setting names, so its four parameter outputs must be initialised before the call.
 */
#include "device/settings/SerialSettingSplit.h"

#include <iterator>

#include "device/port/SerComm.h"
#include "device/port/SerialSettingText.h"
#include "device/settings/ReplyItems.h"

namespace serial_setting_split {

using serial_setting_text::CodeIndex;
using serial_setting_text::kBaudCodes;
using serial_setting_text::SetDecimal;
using serial_setting_text::TakeSetting;

namespace {

struct WordFormat {
    char parity;
    int dataBits;
    int stopBits;
};

// The setting's code is the index, so the order of rows carries meaning: code 2 is no parity, 7
// data bits replaced by 8, and 1 stop bit.
constexpr WordFormat kWordCodes[] = {
    {'N', 7, 1}, {'N', 7, 2}, {'N', 8, 1}, {'E', 7, 1}, {'E', 7, 2}, {'E', 8, 1}, {'O', 7, 1}, {'O', 7, 2},
    {'O', 8, 1}, {'S', 7, 1}, {'S', 7, 2}, {'S', 8, 1}, {'M', 7, 1}, {'M', 7, 2}, {'M', 8, 1},
};

constexpr char kParityCodes[] = {'N', 'E', 'O', 'M', 'S'};

}  // namespace

PortParameters CurrentPortParameters(CSerComm* port)
{
    SerCommSettingsText text;
    CString current;
    // Without a port, or when it gives no settings, text keeps its initial values and the
    // fallbacks below apply to them.
    if (port && port->GetSettings(current)) ParseSettingsText(current, &text);
    return {text.rate > 0 ? static_cast<int>(text.rate) : 9600, text.parity, text.dataBits > 0 ? text.dataBits : 8,
            text.stopBits};
}

BOOL Split(std::span<const SerialTag> tags, CString* configuration, CString* serialCommands, CString* terminalCommand,
           int* baudRate, char* parity, int* dataBits, int* stopBits)
{
    BOOL found = FALSE;
    // The table's order decides, not the configuration's. In kDevicePort "232BAD" follows
    // "232BDR", so its rate wins when both are present, and "232PAR" can override the parity from
    // "232WRD".
    for (const SerialTag& entry : tags) {
        CString setting;
        if (!TakeSetting(*configuration, entry.tag, &setting)) continue;
        found = TRUE;

        if (entry.sets == Sets::Terminal) {
            *terminalCommand = setting + ".";
            // Skips the lines below, so the terminal never enters serialCommands.
            continue;
        }
        *serialCommands += setting + ";";
        // Drops the tag: "232WRD2" leaves "2".
        const CString value = setting.Mid(CReplyItems::kTagLength);
        switch (entry.sets) {
        case Sets::Terminal: break;
        case Sets::RateCode:
            // A negative index means no usable code; the setting is still taken out and passed on
            // in serialCommands.
            if (const int code = CodeIndex(value, static_cast<int>(std::size(kBaudCodes))); code >= 0)
                *baudRate = kBaudCodes[code];
            break;
        case Sets::WordCode:
            if (const int code = CodeIndex(value, static_cast<int>(std::size(kWordCodes))); code >= 0) {
                *parity = kWordCodes[code].parity;
                *dataBits = kWordCodes[code].dataBits;
                *stopBits = kWordCodes[code].stopBits;
            }
            break;
        case Sets::Rate: SetDecimal(value, baudRate); break;
        case Sets::Parity:
            if (!value.IsEmpty()) *parity = value[0];
            break;
        case Sets::ParityCode:
            if (const int code = CodeIndex(value, static_cast<int>(std::size(kParityCodes))); code >= 0)
                *parity = kParityCodes[code];
            break;
        case Sets::StopBits: SetDecimal(value, stopBits); break;
        case Sets::DataBits: SetDecimal(value, dataBits); break;
        }
    }
    return found;
}

}  // namespace serial_setting_split
