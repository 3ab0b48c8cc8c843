// The source cursor every compiler routine carries; copied freely, one per attempt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HSOURCE_CURSOR {
    uint32_t position = 0;  // index of the next UTF-16 unit
    uint32_t line = 1;
    std::u16string_view keyword;  // the last keyword matched (always a literal)
    std::u16string scope;         // "GLOBAL$", "MAIN$", "ROUTINE$<name>$"
    int32_t blockDepth = 0;
    int32_t ifDepth = 0;
    int32_t whileDepth = 0;
    int32_t doWhileDepth = 0;
    int32_t foreverDepth = 0;

    bool InsideStructuredStatement() const
    {
        return ifDepth > 0 || whileDepth > 0 || doWhileDepth > 0 || foreverDepth > 0;
    }
};
