// HTAG_DATA_TABLE: the payload of tagged commands that carry records. A fixed
// number of rows, each with named byte-string columns, serialised as
//
//     row 0 items RS row 1 items RS ... RS row n-1 items
//     item = name ' ' decimal-length ' ' exactly length value bytes
//
// Values may hold any byte (RS and blanks included) because the length is
// explicit. The table is itself a byte string: serialising into itself makes
// its bytes the command's payload, and a received payload copied into it is
// parsed from there.
#pragma once

#include <cstdint>
#include <vector>

#include "strings/HString.h"

class HPOINTER_LIST;

class HTAG_DATA_TABLE : public HSTRING {
public:
    HTAG_DATA_TABLE(unsigned capacity, bool autoResize, int rowCount);
    ~HTAG_DATA_TABLE();

    bool FindColumn(const char* name, int* index) const;
    // -1 when the name is empty, holds a blank or exists already, or values
    // is null. The value list stays the caller's.
    int AddColumn(const char* name, HPOINTER_LIST* values, bool alwaysSent);
    // Into out, or into the table itself when out is null. False only when
    // the string cannot take the bytes.
    bool Serialize(HSTRING* out);
    // From source, or from the table's own bytes when source is null.
    int Parse(HSTRING* source);

    int RowCount() const { return Rows; }
    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    bool WasSet(int column, int row) const;
    // Marks a value of a row as given, so that it is written.
    void MarkSet(int column, int row, bool set = true);

    // Every column in every row is written.
    bool SendAll = false;

private:
    struct Column {
        HSTRING Name;
        HPOINTER_LIST* Values;
        bool AlwaysSent;
        std::vector<uint8_t> WasSet;
        Column(const char* name, HPOINTER_LIST* values, bool alwaysSent, int rows);
    };

    void GrowColumns();
    HSTRING* ValueFor(const Column& column, int index) const;
    static bool SerializeRows(const std::vector<Column>& columns, const std::vector<int>& order, int rows, bool sendAll,
                              HSTRING* out);

    std::vector<Column> Columns;
    int ColumnCapacity = 10;
    int Rows;
    std::vector<int> RowOrder;
};
