// The product and menu-setting tables over the reader of delimited records.
#include <gtest/gtest.h>

#include "devcomm/ProductTables.h"
#include "tests/devcomm/ByteText.h"

namespace {

// The row is filled with stale values first, so the checks show that a failed Lookup resets it
// instead of leaving the last product behind.
TEST(ProductTable, EmptyTableLookupsClearTheRow)
{
    HPRODUCT_TABLE table;
    table.Found = true;
    table.DeviceId = 4;
    table.ProductName.Copy("stale");
    EXPECT_FALSE(table.Lookup("REV12345678", nullptr));
    EXPECT_FALSE(table.Found);
    EXPECT_EQ(table.DeviceId, -1);
    EXPECT_EQ(table.ProductName.Length, 0u);
    EXPECT_EQ(table.BaseNumber.Length, 0u);
    EXPECT_FALSE(table.UseCts);
    // The cleared row is not all false: Linear and Visible go back to true, while UseCts goes back
    // to false.
    EXPECT_TRUE(table.Linear);
    EXPECT_TRUE(table.Visible);
    // ASSERT rather than EXPECT, because Get(7) is dereferenced next and needs eight names.
    ASSERT_EQ(table.ColumnNames()->Count(), 8);
    EXPECT_EQ(Bytes(*table.ColumnNames()->Get(7)), "ProdID");
}

TEST(DelimitedRecordReader, EmptyReaderFindsNothing)
{
    HDELIMITED_RECORD_READER reader;
    HSTRING column("A", true, false);
    HSTRING value("old", true, false);
    // With no columns and no records the call fails, and it also empties the caller's value, so
    // "old" is gone.
    EXPECT_FALSE(reader.GetField(0, &column, &value));
    EXPECT_EQ(value.Length, 0u);
}

struct ThreeColumns : ::testing::Test {
    HDELIMITED_RECORD_READER reader;
    void SetUp() override
    {
        for (const char* c : {"A", "B", "C"})
            reader.AddColumn(c);
    }
    std::string Field(int row, const char* column, bool* ok)
    {
        HSTRING name(column, true, false);
        HSTRING value(20, true);
        *ok = reader.GetField(row, &name, &value);
        return Bytes(value);
    }
};

TEST_F(ThreeColumns, LastColumnTakesTheRestAndFieldsAreTrimmed)
{
    // A gives "x" and B gives "y" with blanks and tab trimmed. C is the last column, so it takes
    // all that remains: "z, w" keeps its comma and inner blank and loses only the outer ones.
    reader.AddRecord(" x ,\ty,z, w ");
    bool ok = false;
    // The lower-case "a" finds column A, so column names match without regard to case.
    EXPECT_EQ(Field(0, "a", &ok), "x");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Field(0, "B", &ok), "y");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Field(0, "C", &ok), "z, w");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Field(0, "D", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Field(1, "A", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Field(-1, "A", &ok), "");
    EXPECT_FALSE(ok);
}

TEST_F(ThreeColumns, AnEmptyFieldFailsTheSkip)
{
    // To reach C the reader must step over A and B, and the empty B stops it, so "z" is not found.
    // A needs no step and still reads.
    reader.AddRecord("x,,z");
    bool ok = false;
    EXPECT_EQ(Field(0, "C", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Field(0, "A", &ok), "x");
    EXPECT_TRUE(ok);
}

TEST(DelimitedRecordReader, NoDelimiterBeforeTheEndFailsButKeepsTheBytes)
{
    HDELIMITED_RECORD_READER reader;
    reader.AddColumn("A");
    reader.AddColumn("B");
    // A is not the last column, so its field must end in a comma. There is none, so the call
    // fails, yet the value holds "x " untrimmed, unlike the failures that leave it empty.
    reader.AddRecord("x ");
    HSTRING name("A", true, false);
    HSTRING value(20, true);
    EXPECT_FALSE(reader.GetField(0, &name, &value));
    EXPECT_EQ(Bytes(value), "x ");

    HPOINTER_LIST tooShort(1);
    tooShort.AddEmpty(1, 20);
    EXPECT_FALSE(reader.GetRow(0, &tooShort));
}

struct FilledProducts : ::testing::Test {
    HPRODUCT_TABLE table;
    void SetUp() override
    {
        // The columns come from the table's own names, so the records below must list their fields
        // in that order.
        const HPOINTER_LIST* names = table.ColumnNames();
        for (int i = 0; i < names->Count(); ++i)
            table.Reader()->AddColumn(reinterpret_cast<const char*>(names->Get(i)->Buffer));
        table.Reader()->AddRecord("7,Kestrel One,QZ12-3456,CImageDevice,Y,N,Y,K1");
        table.Reader()->AddRecord("12 , Kestrel Mask , xx qz12-3456 yy , CMatrixDevice , y , Y , N , K2");
    }
};

TEST_F(FilledProducts, LookupCopiesTheMatchingRow)
{
    // Both rows hold this base number, the second in lower case inside other text, so the name
    // decides, again without regard to case. The key's "-rev" is in neither row and does not
    // prevent the match.
    EXPECT_TRUE(table.Lookup("QZ12-3456-rev", "kestrel mask"));
    EXPECT_TRUE(table.Found);
    EXPECT_EQ(table.DeviceId, 12);
    EXPECT_EQ(Bytes(table.ProductName), "Kestrel Mask");
    EXPECT_EQ(Bytes(table.RuntimeClass), "CMatrixDevice");
    EXPECT_FALSE(table.UseCts);  // "y" is not "Y"
    EXPECT_TRUE(table.Linear);
    EXPECT_FALSE(table.Visible);
    EXPECT_EQ(Bytes(table.ProductId), "K2");

    // Without a name the first matching row wins: device 7, not 12.
    EXPECT_TRUE(table.Lookup("QZ12-3456", nullptr));
    EXPECT_EQ(table.DeviceId, 7);
    EXPECT_TRUE(table.UseCts);
    EXPECT_FALSE(table.Linear);
}

TEST_F(FilledProducts, KeysShorterThanEightOrOtherNamesMatchNothing)
{
    // Seven characters are too few for a key, although both rows contain them.
    EXPECT_EQ(table.FindRow("QZ12-34", nullptr), -1);
    EXPECT_EQ(table.FindRow("QZ12-3456", "Kestrel Two"), -1);
    EXPECT_EQ(table.FindRow("ZZ12-3456", nullptr), -1);
    EXPECT_EQ(table.FindRow(nullptr, nullptr), -1);
    EXPECT_FALSE(table.Lookup("QZ12-34", nullptr));
    EXPECT_EQ(table.DeviceId, -1);
}

TEST(MenuSettingTable, ColumnsInOrder)
{
    HMENU_SETTING_TABLE table;
    ASSERT_EQ(table.ColumnNames()->Count(), 12);
    EXPECT_EQ(Bytes(*table.ColumnNames()->Get(0)), "Command");
    EXPECT_EQ(Bytes(*table.ColumnNames()->Get(10)), "Same All Tables");
    EXPECT_EQ(table.Reader()->RowCount(), 0);
}

}  // namespace
