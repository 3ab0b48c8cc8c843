#pragma once
// The string table of orv32. A command's entry is its prompt: the status-bar
// text, then after a newline the tooltip of its toolbar button. A status pane's
// entry is a run of blanks whose width fixes the pane's width.
#include "resources/ResourceIds.h"

namespace orv::res {

// Null when the table has no entry of that number.
const char* LoadResourceString(Id id);

}  // namespace orv::res
