#pragma once
// Bytes in and out of the strings that the codecs work on, and random input.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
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

// FNV-1a: a codec's output held as one number in a test's table.
inline uint64_t Digest(const Bytes& b)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// A varied set of inputs for checking that a codec's streams stay what they
// were: noise, runs, text, a grey picture with sensor noise and bars, and
// sizes at the edges of a 4096-byte window and a 17-byte look-ahead.
struct Sample {
    const char* name;
    Bytes bytes;
};
inline std::vector<Sample> StreamCorpus()
{
    std::vector<Sample> corpus;
    for (size_t n : {0, 1, 2, 16, 17, 18, 4095, 4096, 4097})
        corpus.push_back({"random", RandomBytes(n, unsigned(n) + 7)});
    corpus.push_back({"random 100000", RandomBytes(100000, 3)});
    corpus.push_back({"small alphabet", RandomBytes(50000, 4, 3)});
    Bytes runs;
    std::mt19937 rng(5);
    while (runs.size() < 60000)
        runs.insert(runs.end(), 1 + rng() % 300, uint8_t(rng() % 4));
    corpus.push_back({"runs", runs});
    corpus.push_back({"zeros", Bytes(70000, 0)});
    static const char* words[] = {"scanner", "image",  "decode", "symbol",  "firmware", "the",    "of",     "and",
                                  "Code128", "PDF417", "menu",   "setting", "baud",     "115200", "trigger"};
    std::string text;
    while (text.size() < 200000) {
        text += words[rng() % (sizeof words / sizeof *words)];
        text += rng() % 11 == 0 ? ".\r\n" : " ";
    }
    corpus.push_back({"text", Bytes(text.begin(), text.end())});
    Bytes grey(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            int v = int(90 + 60 * std::sin(x / 35.0) * std::cos(y / 25.0) + y / 4.0) + int(rng() % 7) - 3;
            if ((x / 20 + y / 20) % 2 == 0 && x > 100 && x < 220 && y > 60 && y < 180) v = (x / 4) % 2 ? 230 : 25;
            grey[size_t(y) * 320 + x] = uint8_t(std::clamp(v, 0, 255));
        }
    corpus.push_back({"grey image", grey});
    return corpus;
}

}  // namespace codec_bytes
