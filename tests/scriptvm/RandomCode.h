// Random code for processor tests: mostly legal opcodes, with small literals and
// locations near the spaces, so that runs get past their first instruction.
#pragma once

#include "KorvoAsm.h"

#include <random>
#include <vector>

namespace korvo_asm {

inline Bytes RandomCode(std::mt19937& rng, size_t length)
{
    std::vector<uint8_t> legal;
    for (unsigned op = 0; op < 256; ++op)
        if (HINSTRUCTION_TYPES::IsLegal(uint8_t(op))) legal.push_back(uint8_t(op));
    Bytes code;
    std::uniform_int_distribution<int> pick(0, 9);
    while (code.size() < length) {
        switch (pick(rng)) {
        case 0: code.push_back(uint8_t(rng())); break;
        case 1: code.push_back(uint8_t(rng() % 16)); break;
        case 2: {
            const uint32_t v = rng() % (length + 8);
            for (int i = 0; i < 4; ++i)
                code.push_back(uint8_t(v >> (8 * i)));
            break;
        }
        default: code.push_back(legal[rng() % legal.size()]); break;
        }
    }
    return code;
}

}  // namespace korvo_asm
