#pragma once
// What the encoder's stages hand on: the compaction plan, the codeword counts and the
// codewords themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace pdf417 {

constexpr int kAuto = 30000;        // PDF417_AUTO
constexpr int kMaxCodewords = 928;  // data and check codewords of one symbol
constexpr int kMaxColumns = 30;
constexpr int kMaxRows = 90;
constexpr int kMaxEci = 899;  // what the one-codeword ECI form carries

// Compaction modes; the order also breaks ties between equal costs.
enum Mode { kAlpha, kLower, kMixed, kPunct, kNumeric, kByte, kModeCount };

struct Pdf417Plan {
    std::string plan;        // runs (decimal counts) and latch/shift letters
    int dataCodewords = 0;   // the estimate n, later the size of the data region
    int checkCodewords = 0;  // k
    int eci = -1;            // -1: none
    std::vector<int32_t> codewords;
};

}  // namespace pdf417
