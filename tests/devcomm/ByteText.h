// Small helpers for tests that compare byte strings.
#pragma once

#include <string>

#include "strings/HString.h"

inline std::string Bytes(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

inline HSTRING Text(const std::string& bytes)
{
    return HSTRING(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), true,
                   false, false);
}

// SYN 0xFE, the little-endian count of what follows the CR, CR, then rest.
inline std::string Framed(const std::string& rest)
{
    std::string frame = "\x16\xFE";
    unsigned n = static_cast<unsigned>(rest.size());
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    frame.push_back('\r');
    return frame + rest;
}

inline const std::string GS = "\x1D";
inline const std::string RS = "\x1E";
