#pragma once
// The text compaction sub-mode tables and the digits of numeric compaction.

#include <cstdint>

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// The value of byte c in mode m (Alpha to Numeric), or -1 when the mode cannot
// take it. A zero byte belongs to no table.
int TextValue(int mode, uint8_t c);

}  // namespace pdf417
