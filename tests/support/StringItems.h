#pragma once
// A string array's entries as standard strings, so that a test compares a whole
// list in one expectation and a failure prints every entry.
#include <string>
#include <vector>

#include "framework/CStringArray.h"

inline std::vector<std::string> Items(const CStringArray& array)
{
    std::vector<std::string> items;
    for (int i = 0; i < array.GetSize(); ++i)
        items.emplace_back(static_cast<const char*>(array[i]));
    return items;
}
