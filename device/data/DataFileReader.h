#pragma once
// A reader of comma-separated text files with named columns and no header line:
// the columns are declared in SetUp, in their order in every line. One
// process-wide instance holds the device data file (see DeviceName.h).
//
// Lines: physical lines are trimmed; one ending in a backslash continues on the
// next (the backslash dropped, no separator added), and a continuation still
// open at the end of the file is lost. Empty lines and lines holding "//" are
// comments. A line is a row only when every column can be read: each field
// before the last non-empty and followed by the delimiter, the last one (which
// takes the rest of the line, delimiters included) non-empty. Values are trimmed.

#include "framework/CStdioFile.h"
#include "framework/CString.h"
#include "framework/CStringArray.h"

class CDataFileReader : public CStdioFile {
public:
    static constexpr int kMaxColumns = 15;

    // Load results.
    enum LoadResult { loadOk = 0, loadNoRows = 1, loadCannotOpen = 2, loadDroppedLines = 3 };

    CDataFileReader();
    ~CDataFileReader() override;

    // Forgets every row and column, then takes the path, the column names and
    // the delimiter (each of its characters separates fields). More than 15
    // columns: a message box and false.
    BOOL SetUp(const CString& path, const CStringArray& columns, const CString& delimiter);
    // Reads the file: a LoadResult. Lines that are no complete row are dropped
    // (result 3) and loading goes on.
    int Load();

    int GetRowCount() const { return m_rows.GetSize(); }
    int GetColumnCount() const { return m_columns.GetSize(); }

    // Every column's value of a row; false when any column cannot be read.
    BOOL GetRow(int row, CStringArray& values) const;
    // One value, found by the column's name in any case; empty on false.
    BOOL GetField(int row, const CString& column, CString& value) const;

    // The next logical line, continuations joined; false at the end of the file.
    BOOL ReadLogicalLine(CString& line);
    // Moves past one non-empty field and its delimiter.
    BOOL SkipField(const CString& line, int* position) const;
    // Reads one field, or the rest of the line when last is set.
    BOOL ExtractField(const CString& line, int* position, BOOL last, CString& value) const;

private:
    bool IsDelimiter(char ch) const { return m_delimiter.Find(ch) >= 0; }

    CStringArray m_rows;
    CStringArray m_columns;
    CString m_path;
    CString m_delimiter = ",";
};
