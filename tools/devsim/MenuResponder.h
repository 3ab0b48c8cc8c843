#pragma once
// The device's answers to menu and Y commands, from its settings store
// (SimSettings, which answers each item). A command is a run of items separated
// by ";" and ended by its terminator; each item is a six-character tag followed
// by "?" (current value), "*" (range), "^" (default) or a new value. An item
// "?", "*" or "^" alone asks for every setting.
#include <string>

#include "tools/devsim/Profile.h"

namespace devsim {

// text is the command text as framed (terminator included, or none for a bare tag).
std::string AnswerMenuCommand(Profile& device, const std::string& text);

}  // namespace devsim
