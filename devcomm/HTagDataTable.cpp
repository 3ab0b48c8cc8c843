#include "devcomm/HTagDataTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devcomm/HPointerList.h"
#include "devcomm/WireConstants.h"

namespace {

constexpr unsigned char Blank = ' ';
// A length is at most ten decimal digits, as the number reader takes.
constexpr unsigned MaximumLengthDigits = 10;

bool ContainsBlank(const char* text) { return std::strchr(text, Blank) != nullptr; }

// Position of the first byte c at or after from, or end.
unsigned FindByte(const HSTRING& text, unsigned from, unsigned end, unsigned char c)
{
    for (unsigned i = from; i < end; ++i)
        if (text.Buffer[i] == c) return i;
    return end;
}

}  // namespace

HTAG_DATA_TABLE::Column::Column(const char* name, HPOINTER_LIST* values, bool alwaysSent, int rows)
    : Name(name, true, false), Values(values), AlwaysSent(alwaysSent), WasSet(static_cast<size_t>(rows), 0)
{}

HTAG_DATA_TABLE::HTAG_DATA_TABLE(unsigned capacity, bool autoResize, int rowCount)
    : HSTRING(capacity, autoResize), Rows(rowCount > 0 ? rowCount : 0)
{
    Columns.reserve(static_cast<size_t>(ColumnCapacity));
    RowOrder.resize(static_cast<size_t>(Rows));
    for (int r = 0; r < Rows; ++r)
        RowOrder[static_cast<size_t>(r)] = r;
}

HTAG_DATA_TABLE::~HTAG_DATA_TABLE() = default;

bool HTAG_DATA_TABLE::FindColumn(const char* name, int* index) const
{
    if (!name) return false;
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (Columns[i].Name.CompareWhole(name, false) == 0) {
            if (index) *index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void HTAG_DATA_TABLE::GrowColumns()
{
    if (static_cast<int>(Columns.size()) < ColumnCapacity) return;
    ColumnCapacity += 10;
    Columns.reserve(static_cast<size_t>(ColumnCapacity));
}

int HTAG_DATA_TABLE::AddColumn(const char* name, HPOINTER_LIST* values, bool alwaysSent)
{
    if (!name || !*name || !values || ContainsBlank(name) || FindColumn(name, nullptr)) return -1;
    GrowColumns();
    Columns.emplace_back(name, values, alwaysSent, Rows);
    return static_cast<int>(Columns.size()) - 1;
}

bool HTAG_DATA_TABLE::WasSet(int column, int row) const
{
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= Rows) return false;
    return Columns[static_cast<size_t>(column)].WasSet[static_cast<size_t>(row)] != 0;
}

void HTAG_DATA_TABLE::MarkSet(int column, int row, bool set)
{
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= Rows) return;
    Columns[static_cast<size_t>(column)].WasSet[static_cast<size_t>(row)] = set ? 1 : 0;
}

HSTRING* HTAG_DATA_TABLE::ValueFor(const Column& column, int index) const
{
    HSTRING* value = column.Values->Get(index);
    return value ? value : column.Values->Get(0);
}

bool HTAG_DATA_TABLE::SerializeRows(const std::vector<Column>& columns, const std::vector<int>& order, int rows,
                                    bool sendAll, HSTRING* out)
{
    for (int r = 0; r < rows; ++r) {
        if (r > 0 && !out->AppendChar(wire::RS)) return false;
        for (const Column& column : columns) {
            if (!sendAll && !column.AlwaysSent && !column.WasSet[static_cast<size_t>(r)]) continue;
            const HSTRING* value = column.Values->Get(order[static_cast<size_t>(r)]);
            if (!value) value = column.Values->Get(0);
            unsigned length = value ? value->Length : 0;
            char number[16];
            std::snprintf(number, sizeof number, "%u ", length);
            if (!out->Append(&column.Name) || !out->AppendChar(Blank) || !out->Append(number)) return false;
            if (length > 0 && !out->Append(value->Buffer, length)) return false;
        }
    }
    return true;
}

bool HTAG_DATA_TABLE::Serialize(HSTRING* out)
{
    if (!out) out = this;
    // The values come from the column lists, never from this string's bytes,
    // so emptying the target first is safe also when it is the table.
    if (!out->Copy("")) return false;
    return SerializeRows(Columns, RowOrder, Rows, SendAll, out);
}

int HTAG_DATA_TABLE::Parse(HSTRING* source)
{
    if (!source) source = this;

    for (Column& column : Columns) {
        for (int i = 0; i < column.Values->Count(); ++i)
            column.Values->Get(i)->Copy("");
        std::fill(column.WasSet.begin(), column.WasSet.end(), 0);
    }
    for (int r = 0; r < Rows; ++r)
        RowOrder[static_cast<size_t>(r)] = r;

    const unsigned end = source->Length;
    unsigned position = 0;
    int row = 0;
    int status = wire::status::Success;

    while (position < end && (status == wire::status::Success || status == wire::status::UnknownParameter)) {
        if (source->Buffer[position] == wire::RS) {
            ++position;
            if (++row >= Rows) status = wire::status::TableTooManyRows;
            continue;
        }

        unsigned nameEnd = FindByte(*source, position, end, Blank);
        if (nameEnd == position) {
            status = wire::status::TableNoName;
            break;
        }
        if (nameEnd >= end) {
            status = wire::status::TableNoLength;
            break;
        }
        unsigned lengthStart = nameEnd + 1;
        unsigned lengthEnd = FindByte(*source, lengthStart, end, Blank);
        if (lengthEnd == lengthStart || lengthEnd >= end) {
            status = wire::status::TableNoLength;
            break;
        }

        // The length text must be all digits and no longer than the number
        // reader takes; its value is built wide so that no text can wrap
        // around and slip past the end check below.
        unsigned digits = lengthEnd - lengthStart;
        bool allDigits = digits <= MaximumLengthDigits;
        uint64_t length = 0;
        for (unsigned i = lengthStart; allDigits && i < lengthEnd; ++i) {
            unsigned char c = source->Buffer[i];
            if (c < '0' || c > '9')
                allDigits = false;
            else
                length = length * 10 + static_cast<unsigned>(c - '0');
        }
        if (!allDigits) {
            status = wire::status::TableBadLength;
            break;
        }

        uint64_t valueStart = lengthEnd + 1;
        if (valueStart + length > end) {
            status = wire::status::TablePastEnd;
            break;
        }

        if (row >= Rows) {
            status = wire::status::TableTooManyRows;
            break;
        }
        int index = -1;
        HSTRING name(source->Buffer + position, nameEnd - position, false, true, true);
        for (size_t c = 0; c < Columns.size(); ++c) {
            if (Columns[c].Name.CompareWhole(&name, false) == 0) {
                index = static_cast<int>(c);
                break;
            }
        }
        if (index < 0) {
            status = wire::status::UnknownParameter;
        } else {
            Column& column = Columns[static_cast<size_t>(index)];
            HSTRING* value = ValueFor(column, row);
            if (value) value->Copy(source->Buffer + valueStart, static_cast<unsigned>(length));
            column.WasSet[static_cast<size_t>(row)] = 1;
        }
        position = static_cast<unsigned>(valueStart + length);
    }
    return status;
}
