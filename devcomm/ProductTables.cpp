#include "devcomm/ProductTables.h"

#include <cstring>

namespace {

constexpr int ProductColumns = 8;
constexpr unsigned KeyLength = 8;

const char* const ProductColumnNames[ProductColumns] = {
    "Device ID", "Product Name", "Base Number", "Runtime Class", "Use CTS", "Linear", "Visible", "ProdID",
};

const char* const MenuSettingColumnNames[] = {
    "Command", "Tab", "Control", "Type",    "Group",           "Product List",
    "Min",     "Max", "Default", "Secured", "Same All Tables", "Help ID",
};

template <size_t N>
void FillNames(HPOINTER_LIST& list, const char* const (&names)[N])
{
    for (const char* name : names)
        list.Add(new HSTRING(name, true, false));
}

}  // namespace

// --- HDELIMITED_RECORD_READER -------------------------------------------------

HDELIMITED_RECORD_READER::HDELIMITED_RECORD_READER() : Delimiter(",", true, false) {}

HDELIMITED_RECORD_READER::~HDELIMITED_RECORD_READER() = default;

bool HDELIMITED_RECORD_READER::AddColumn(const char* name)
{
    if (!name || !ColumnNames.Add(new HSTRING(name, true, false))) return false;
    ++Columns;
    return true;
}

bool HDELIMITED_RECORD_READER::AddRecord(const char* line) { return line && Rows.Add(new HSTRING(line, true, false)); }

bool HDELIMITED_RECORD_READER::SkipField(const HSTRING* line, int* position) const
{
    unsigned char delimiter = Delimiter.Buffer[0];
    int end = static_cast<int>(line->Length);
    if (*position < 0 || *position >= end) return false;
    if (line->Buffer[*position] == delimiter) {
        ++*position;  // an empty field fails the skip
        return false;
    }
    while (*position < end && line->Buffer[*position] != delimiter)
        ++*position;
    if (*position >= end) return false;
    ++*position;
    return true;
}

bool HDELIMITED_RECORD_READER::ReadField(const HSTRING* line, int* position, bool last, HSTRING* value) const
{
    unsigned char delimiter = Delimiter.Buffer[0];
    int end = static_cast<int>(line->Length);
    if (*position < 0 || *position >= end) return false;
    int start = *position;
    if (last) {
        *position = end;
    } else {
        while (*position < end && line->Buffer[*position] != delimiter)
            ++*position;
    }
    value->Append(line->Buffer + start, static_cast<unsigned>(*position - start));
    if (!last && *position >= end) return false;  // no delimiter before the end; the bytes stay, untrimmed
    value->TrimLeft();
    value->TrimRight();
    return true;
}

bool HDELIMITED_RECORD_READER::GetField(int row, const HSTRING* column, HSTRING* value) const
{
    value->Copy("");
    if (row < 0 || row >= Rows.Count() || Columns < 1 || !column) return false;
    int index = -1;
    for (int i = 0; i < ColumnNames.Count(); ++i) {
        if (ColumnNames.Get(i)->CompareWhole(column, false) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) return false;

    HSTRING line(Rows.Get(row), true, false);
    int position = 0;
    for (int i = 0; i < index; ++i)
        if (!SkipField(&line, &position)) return false;
    return ReadField(&line, &position, index == Columns - 1, value);
}

bool HDELIMITED_RECORD_READER::GetRow(int row, HPOINTER_LIST* values) const
{
    if (!values || values->Count() < Columns) return false;
    bool all = true;
    HSTRING work(20, true);
    for (int i = 0; i < Columns; ++i) {
        if (!GetField(row, ColumnNames.Get(i), &work)) all = false;
        values->Get(i)->Copy(&work);
    }
    return all;
}

// --- HPRODUCT_TABLE -----------------------------------------------------------

HPRODUCT_TABLE::HPRODUCT_TABLE()
    : ProductName(20, true), BaseNumber(20, true), RuntimeClass(20, true), ProductId(20, true)
{
    FillNames(Names, ProductColumnNames);
}

HPRODUCT_TABLE::~HPRODUCT_TABLE() = default;

void HPRODUCT_TABLE::ClearCurrentRow()
{
    Found = false;
    DeviceId = -1;
    ProductName.Copy("");
    BaseNumber.Copy("");
    RuntimeClass.Copy("");
    UseCts = false;
    Linear = true;
    Visible = true;
    ProductId.Copy("");
}

int HPRODUCT_TABLE::FindRow(const char* key, const char* productName) const
{
    if (!key || std::strlen(key) < KeyLength) return -1;
    HPOINTER_LIST fields(ProductColumns);
    fields.AddEmpty(ProductColumns, 20);
    for (int row = 0; row < Records.RowCount(); ++row) {
        Records.GetRow(row, &fields);
        unsigned position = 0;
        bool keyFound =
            fields.Get(2)->Find(reinterpret_cast<const unsigned char*>(key), KeyLength, false, 1, &position);
        if (!keyFound) continue;
        if (!productName || fields.Get(1)->CompareWhole(productName, false) == 0) return row;
    }
    return -1;
}

bool HPRODUCT_TABLE::Lookup(const char* key, const char* productName)
{
    ClearCurrentRow();
    int row = FindRow(key, productName);
    if (row < 0) return false;
    Found = true;
    HPOINTER_LIST fields(ProductColumns);
    fields.AddEmpty(ProductColumns, 20);
    Records.GetRow(row, &fields);
    int used = 0;
    DeviceId = fields.Get(0)->ConvertDecimalToNumber(0, &used);
    ProductName.Copy(fields.Get(1));
    BaseNumber.Copy(fields.Get(2));
    RuntimeClass.Copy(fields.Get(3));
    UseCts = fields.Get(4)->CompareWhole("Y", true) == 0;
    Linear = fields.Get(5)->CompareWhole("Y", true) == 0;
    Visible = fields.Get(6)->CompareWhole("Y", true) == 0;
    ProductId.Copy(fields.Get(7));
    return true;
}

// --- HMENU_SETTING_TABLE ------------------------------------------------------

HMENU_SETTING_TABLE::HMENU_SETTING_TABLE() { FillNames(Names, MenuSettingColumnNames); }

HMENU_SETTING_TABLE::~HMENU_SETTING_TABLE() = default;
