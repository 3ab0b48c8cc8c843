/*
 * Reads lists of strings in stored order; ReadCountedStrings takes the length from the archive and
 * leaves the reading to ReadStrings.
 */
#include "device/settings/ArchiveFields.h"

#include <cstdint>

#include "framework/Exceptions.h"

namespace archive_fields {

CStringArray ReadStrings(CArchive& archive, int count)
{
    CStringArray strings;
    for (int i = 0; i < count; ++i) {
        CString value;
        archive >> value;
        strings.Add(value);
    }
    return strings;
}

CStringArray ReadCountedStrings(CArchive& archive)
{
    int32_t count = 0;
    archive >> count;
    // ReadStrings would take a negative count for an empty list.
    if (count < 0) throw CArchiveException(CArchiveException::badFormat);
    return ReadStrings(archive, count);
}

}  // namespace archive_fields
