#pragma once
// Serial-port settings the device takes once it has answered them: after the
// reply to a menu command that set one, the device runs at its new rate and
// framing and hears the host only there.
//
//   "232BAD"  rate code: 0 300, 1 600, 2 1200, 3 2400, 4 4800, 5 9600, 6 19200,
//             7 38400, 8 57600, 9 115200
//   "232WRD"  word-format code: parity, data bits, stop bits
//             0 N71, 1 N72, 2 N81, 3 E71, 4 E72, 5 E81, 6 O71, 7 O72, 8 O81,
//             9 S71, 10 S72, 11 S81, 12 M71, 13 M72, 14 M81
//   "232BDR"  the rate itself; "232PAR" the parity letter (its first character);
//   "232STP"  stop bits, 1 or 2; "232LEN" data bits, 7 or 8
// A value that names no rate or framing the device can run at leaves the line
// as it is (the store still keeps the value).
#include <string>

#include "tools/devsim/LineSettings.h"
#include "tools/devsim/SimSettings.h"

namespace devsim {

// Moves line by one accepted setting; true when tag is a serial one whose
// value names a line (whether or not that differs from the current one).
bool ApplySerialSetting(const std::string& tag, const std::string& value, LineSettings& line);

// The line that the serial settings of store name, starting from line; what
// the device's own settings say it runs at.
LineSettings LineFromSettings(const SimSettings& store, LineSettings line);

// Takes the values store accepted since the last call and moves line by the
// serial ones among them, in the order they were accepted; true when the line
// changed.
bool ApplyAcceptedSerialSettings(SimSettings& store, LineSettings& line);

}  // namespace devsim
