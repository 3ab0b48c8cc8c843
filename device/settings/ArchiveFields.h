// Loading an entry's archive form so that nothing changes unless all of it
// was read: the fields go into fresh values first and are handed over at the
// end, so a file that breaks off (the archive throws) or lies about a count
// leaves the entry as it was.
#pragma once

#include <tuple>

#include "framework/CArchive.h"
#include "framework/CStringArray.h"

namespace archive_fields {

// The values of T..., read in order.
template <class... T>
std::tuple<T...> ReadFields(CArchive& archive)
{
    std::tuple<T...> values;
    std::apply([&archive](T&... v) { (archive >> ... >> v); }, values);
    return values;
}

// Reads every field aside in order, then hands them all over.
template <class... T>
void LoadFields(CArchive& archive, T&... fields)
{
    std::tie(fields...) = ReadFields<T...>(archive);
}

// count strings, added one by one as they are read: a count that the file
// cannot back ends at its end instead of in a huge allocation.
CStringArray ReadStrings(CArchive& archive, int count);
// A 32-bit count, then that many strings; a negative count is a corrupt file.
CStringArray ReadCountedStrings(CArchive& archive);

}  // namespace archive_fields
