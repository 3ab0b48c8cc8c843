// Result texts go into the caller's buffer, cut to fit and always ended by a
// zero; an empty buffer takes nothing. Callers pass a char array, which
// converts to the span with its size.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <span>

inline void WriteResultText(std::span<char> out, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline void WriteResultText(std::span<char> out, const char* format, ...)
{
    if (out.empty()) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
}
