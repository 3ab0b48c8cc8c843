// The command handler's product and menu-setting tables, over a reader of
// comma-separated record lines. Nothing in the program fills them, so every
// product lookup finds nothing and reports the cleared row; the lookups work
// on any reader that is given lines and column names.
#pragma once

#include "devcomm/HPointerList.h"
#include "strings/HString.h"

// One stored record line per row; fields follow the column names in order,
// separated by the delimiter byte. There is no quoting: only the last column
// may hold the delimiter, since it takes the rest of the line.
class HDELIMITED_RECORD_READER {
public:
    HDELIMITED_RECORD_READER();
    virtual ~HDELIMITED_RECORD_READER();

    // Filling: a column name, or a record line.
    bool AddColumn(const char* name);
    bool AddRecord(const char* line);

    bool GetField(int row, const HSTRING* column, HSTRING* value) const;
    // values must hold at least one entry per column; false otherwise.
    bool GetRow(int row, HPOINTER_LIST* values) const;
    bool SkipField(const HSTRING* line, int* position) const;
    bool ReadField(const HSTRING* line, int* position, bool last, HSTRING* value) const;

    int RowCount() const { return Rows.Count(); }
    int ColumnCount() const { return Columns; }

private:
    HPOINTER_LIST Rows;
    HPOINTER_LIST ColumnNames;
    int Columns = 0;
    HSTRING Delimiter;
};

class HPRODUCT_TABLE {
public:
    HPRODUCT_TABLE();
    ~HPRODUCT_TABLE();

    void ClearCurrentRow();
    // The first row whose Base Number contains the first eight characters of
    // key (case ignored) and, unless productName is null, whose Product Name
    // equals it; -1 when none.
    int FindRow(const char* key, const char* productName) const;
    bool Lookup(const char* key, const char* productName);

    HDELIMITED_RECORD_READER* Reader() { return &Records; }
    const HPOINTER_LIST* ColumnNames() const { return &Names; }

    // The current row.
    bool Found = false;
    int DeviceId = -1;
    HSTRING ProductName;
    HSTRING BaseNumber;
    HSTRING RuntimeClass;
    bool UseCts = false;
    bool Linear = true;
    bool Visible = true;
    HSTRING ProductId;

private:
    HPOINTER_LIST Names;
    HDELIMITED_RECORD_READER Records;
};

class HMENU_SETTING_TABLE {
public:
    HMENU_SETTING_TABLE();
    ~HMENU_SETTING_TABLE();

    const HPOINTER_LIST* ColumnNames() const { return &Names; }
    HDELIMITED_RECORD_READER* Reader() { return &Records; }

private:
    HPOINTER_LIST Names;
    HDELIMITED_RECORD_READER Records;
};
