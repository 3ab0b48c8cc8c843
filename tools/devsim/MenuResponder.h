#pragma once
// The device's answers to menu and Y commands, from its table of settings.
// A command is a run of items separated by ";" and ended by its terminator;
// each item is a six-character tag followed by "?" (current value), "*" (range),
// "^" (default) or a new value. An item "?", "*" or "^" alone asks for every
// setting. Each answer item is the tag, the value, a status byte (ACK, NAK for
// a value outside the range, ENQ for an unknown tag) and the item's separator.
#include <string>

#include "tools/devsim/Profile.h"

namespace devsim {

// text is the command text as framed (terminator included, or none for a bare tag).
std::string AnswerMenuCommand(Profile& device, const std::string& text);

// Whether value lies in a range text ("0-255", "0|1|2", a single value, or empty: anything).
bool ValueInRange(const std::string& value, const std::string& range);

}  // namespace devsim
