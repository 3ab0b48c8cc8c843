// Taking the serial-port settings out of a configuration before the rest is
// sent: each writer's table of the tags it takes and what each one sets, and the
// port parameters they start from.
#pragma once

#include <span>

#include "framework/CString.h"
#include "framework/Types.h"

class CSerComm;

namespace serial_setting_split {

enum class Sets {
    Terminal,    // kept apart as the terminal command, "." ended
    RateCode,    // the rate by the baud code table
    WordCode,    // parity, data and stop bits by the word format table
    Rate,        // decimal
    Parity,      // its first character
    ParityCode,  // 0-4 as N E O M S
    StopBits,    // decimal
    DataBits,    // decimal
};

struct SerialTag {
    const char* tag;
    Sets sets;
};

// The device's own port, in the order they are taken.
inline constexpr SerialTag kDevicePort[] = {
    {"232BDR", Sets::Rate},     {"232BAD", Sets::RateCode}, {"232WRD", Sets::WordCode}, {"232PAR", Sets::Parity},
    {"232STP", Sets::StopBits}, {"232LEN", Sets::DataBits}, {"TERMID", Sets::Terminal},
};
// The cordless kinds: the terminal, then the auxiliary port in place of the serial one.
inline constexpr SerialTag kAuxiliaryPort[] = {
    {"TERMID", Sets::Terminal}, {"AUXBDR", Sets::RateCode}, {"AUXPAR", Sets::ParityCode},
    {"AUXSTP", Sets::StopBits}, {"AUXLEN", Sets::DataBits},
};

struct PortParameters {
    int rate;
    char parity;
    int dataBits;
    int stopBits;
};

// The port's own parameters, where the configuration names none: 9600 and 8
// data bits when the port gives no rate or no data bits.
PortParameters CurrentPortParameters(CSerComm* port);

// Takes each setting of the table out of configuration: the terminal into
// *terminalCommand, the others one after another into *serialCommands, each
// ended by ";", with the parameters they name set in *port (a code outside its
// table leaves them as they were). TRUE when anything was taken out.
BOOL Split(std::span<const SerialTag> tags, CString* configuration, CString* serialCommands, CString* terminalCommand,
           int* baudRate, char* parity, int* dataBits, int* stopBits);

}  // namespace serial_setting_split
