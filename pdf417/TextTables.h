#pragma once
// The text compaction sub-mode tables and the digits of numeric compaction.

#include <array>
#include <cstdint>

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// [mode Alpha to Numeric][byte]: the byte's value in the mode, or -1.
extern const std::array<std::array<int8_t, 256>, kByte> kTextValues;

// The value of byte c in mode m (Alpha to Numeric), or -1 when the mode cannot
// take it. A zero byte belongs to no table.
inline int TextValue(int mode, uint8_t c) { return kTextValues[mode][c]; }

}  // namespace pdf417
