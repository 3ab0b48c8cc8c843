/*
 * Keeps the pairs as rows of a CDataFileReader and scans them linearly on lookup. Until Load has
 * filled the shared table, BaseNumbersCompatible accepts only equal numbers.
 */
#include "device/data/CompatibilityTable.h"

#include "framework/CStringArray.h"

namespace {
constexpr char kOwnColumn[] = "Own Base Number";
constexpr char kOtherColumn[] = "Other Base Number";
}  // namespace

BOOL CCompatibilityTable::Load(const CString& path)
{
    CStringArray columns;
    columns.Add(kOwnColumn);
    columns.Add(kOtherColumn);
    if (!m_reader.SetUp(path, columns, ",")) return FALSE;
    // Dropped lines also give FALSE, yet the complete rows stay loaded and Contains still finds
    // them.
    return m_reader.Load() == CDataFileReader::loadOk;
}

BOOL CCompatibilityTable::Contains(const CString& own, const CString& other) const
{
    CString left = own, right = other;
    // GetField returns trimmed values, so the arguments need the same trimming before the exact
    // compare.
    left.TrimLeft().TrimRight();
    right.TrimLeft().TrimRight();
    for (int row = 0; row < m_reader.GetRowCount(); ++row) {
        CString a, b;
        if (m_reader.GetField(row, kOwnColumn, a) && m_reader.GetField(row, kOtherColumn, b) && a == left && b == right)
            return TRUE;
    }
    return FALSE;
}

CCompatibilityTable& DeviceCompatibilityTable()
{
    static CCompatibilityTable table;
    return table;
}

BOOL BaseNumbersCompatible(const CString& own, const CString& other)
{
    if (own == other) return TRUE;
    return DeviceCompatibilityTable().Contains(own, other);
}
