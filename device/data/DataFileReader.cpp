/*
 * Stores each accepted line whole in m_rows and splits it afresh on every field access. SetUp must
 * come before Load, which gets joined lines from ReadLogicalLine and tests them with GetRow.
 * GetField steps over the earlier columns with SkipField, then reads the wanted one with
 * ExtractField.
 */
#include "device/data/DataFileReader.h"

#include "services/MessageBoxes.h"

CDataFileReader::CDataFileReader() = default;

CDataFileReader::~CDataFileReader()
{
    m_rows.RemoveAll();
    m_columns.RemoveAll();
}

BOOL CDataFileReader::SetUp(const CString& path, const CStringArray& columns, const CString& delimiter)
{
    m_rows.RemoveAll();
    m_columns.RemoveAll();
    // The old rows and columns are already gone here, so a refused SetUp leaves the reader empty.
    if (columns.GetSize() > kMaxColumns) {
        ShowMessageBox("Data file has too many columns.\nPlease contact program vendor.");
        return FALSE;
    }
    m_path = path;
    m_columns.Copy(columns);
    m_delimiter = delimiter;
    return TRUE;
}

int CDataFileReader::Load()
{
    m_rows.RemoveAll();
    if (!Open(m_path, modeRead | typeText)) return loadCannotOpen;
    bool dropped = false;
    CString line;
    while (ReadLogicalLine(line)) {
        line.TrimLeft();
        line.TrimRight();
        if (line.IsEmpty() || line.Find("//") >= 0) continue;
        // The line goes in before the test because GetRow reads it from m_rows by index; a failing
        // line is the last one, so removing it shifts no other row.
        const int row = m_rows.Add(line);
        CStringArray values;
        if (!GetRow(row, values)) {
            m_rows.RemoveAt(row);
            dropped = true;
        }
    }
    Close();
    // Dropped lines outrank an empty result: a file whose lines all fail gives loadDroppedLines,
    // not loadNoRows.
    if (dropped) return loadDroppedLines;
    return m_rows.IsEmpty() ? loadNoRows : loadOk;
}

BOOL CDataFileReader::ReadLogicalLine(CString& line)
{
    line.Empty();
    CString physical;
    while (ReadString(physical)) {
        physical.TrimLeft();
        physical.TrimRight();
        // Trimming comes first, so blanks after the backslash do not hide it; blanks before it are
        // kept in the joined line.
        if (!physical.IsEmpty() && physical[physical.GetLength() - 1] == '\\') {
            line += physical.Left(physical.GetLength() - 1);
            continue;
        }
        line += physical;
        return TRUE;
    }
    line.Empty();
    return FALSE;
}

BOOL CDataFileReader::GetRow(int row, CStringArray& values) const
{
    values.SetSize(GetColumnCount());
    // Without columns no line can count as a row.
    bool all = GetColumnCount() > 0;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (!GetField(row, m_columns[column], values[column])) all = false;
    return all;
}

BOOL CDataFileReader::GetField(int row, const CString& column, CString& value) const
{
    value.Empty();
    if (row < 0 || row >= GetRowCount() || GetColumnCount() == 0) return FALSE;
    int wanted = -1;
    for (int i = 0; i < GetColumnCount() && wanted < 0; ++i)
        if (m_columns[i].CompareNoCase(column) == 0) wanted = i;
    if (wanted < 0) return FALSE;

    const CString& line = m_rows[row];
    int position = 0;
    for (int i = 0; i < wanted; ++i)
        if (!SkipField(line, &position)) return FALSE;
    // With three columns and the line "1,2,3,4", the third starts at position 4 and reads "3,4".
    const BOOL read = ExtractField(line, &position, wanted == GetColumnCount() - 1, value);
    value.TrimLeft();
    value.TrimRight();
    return read;
}

BOOL CDataFileReader::SkipField(const CString& line, int* position) const
{
    if (*position >= line.GetLength()) return FALSE;
    if (IsDelimiter(line[*position])) {  // an empty field
        ++*position;
        return FALSE;
    }
    while (*position < line.GetLength() && !IsDelimiter(line[*position]))
        ++*position;
    if (*position >= line.GetLength()) return FALSE;
    ++*position;
    return TRUE;
}

BOOL CDataFileReader::ExtractField(const CString& line, int* position, BOOL last, CString& value) const
{
    value.Empty();
    // Stored lines are trimmed, so one that ends in a delimiter has nothing left for the last
    // column and fails here.
    if (*position >= line.GetLength()) return FALSE;
    // An empty field before the last reads as TRUE with an empty value; GetRow still rejects the
    // line, because SkipField fails on that field for the next column.
    if (last) {
        value = line.Mid(*position);
        *position = line.GetLength();
    } else if (!IsDelimiter(line[*position])) {
        const int start = *position;
        while (*position < line.GetLength() && !IsDelimiter(line[*position]))
            ++*position;
        if (*position >= line.GetLength()) return FALSE;
        value = line.Mid(start, *position - start);
    }
    value.TrimLeft();
    value.TrimRight();
    return TRUE;
}
