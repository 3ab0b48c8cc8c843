#pragma once
// Bytes in and out of the strings that the codecs work on, and random input.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "strings/HString.h"

namespace codec_bytes {

using Bytes = std::vector<uint8_t>;

inline Bytes Contents(const HSTRING& s) { return Bytes(s.Buffer, s.Buffer + s.Length); }

// A growable string holding a copy of b.
inline HSTRING Make(const Bytes& b) { return HSTRING(b.data(), unsigned(b.size()), true, false, false); }

// n bytes below alphabet, the same for the same seed.
inline Bytes RandomBytes(size_t n, unsigned seed, unsigned alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = uint8_t(rng() % alphabet);
    return b;
}

}  // namespace codec_bytes
