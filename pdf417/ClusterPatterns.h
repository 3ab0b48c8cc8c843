#pragma once
// The bar-space patterns that draw codewords, and the start and stop patterns.

#include <cstdint>

namespace pdf417 {

// [cluster r mod 3][codeword]: the 15 modules between the leading bar and the
// trailing space of the codeword's 17, most significant first, a bar being 1.
extern const uint16_t kClusterPatterns[3][929];

constexpr uint16_t kStartPattern = 0x7F54;  // 17 modules, drawn like a codeword
constexpr uint16_t kStopPattern = 0x7E8A;   // drawn like a codeword, then one more bar

}  // namespace pdf417
