// The radio identity of cordless devices and the command that unlocks it. A
// device takes a new Base ID or radio country code only right after the unlock
// command; host and simulator both spell the texts from here.
#pragma once

#include "devcomm/WireConstants.h"

namespace wire::radio {

// The radio unlock command of the wire constants (six letters and the
// terminator); the device's reply carries nothing the host uses.
inline constexpr const char* kUnlockCommand = agreed::RadioUnlockCommand.data();

inline constexpr const char* kBaseIdTag = "BASEID";       // the base station's Base ID
inline constexpr const char* kCountryCodeTag = "RADCOD";  // the radio country code, base and scanner

}  // namespace wire::radio
