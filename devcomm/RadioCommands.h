// The radio identity of cordless devices and the command that unlocks it. A
// device takes a new Base ID or radio country code only right after the unlock
// command; host and simulator both spell the texts from here.
#pragma once

namespace wire::radio {

// A menu command of six letters and its terminator; the device's reply carries
// nothing the host uses.
inline constexpr const char* kUnlockCommand = "UNLKRF.";

inline constexpr const char* kBaseIdTag = "BASEID";       // the base station's Base ID
inline constexpr const char* kCountryCodeTag = "RADCOD";  // the radio country code, base and scanner

}  // namespace wire::radio
