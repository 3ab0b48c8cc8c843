// The tagged data table and the owning list of byte strings behind its columns.
#include <gtest/gtest.h>

#include "devcomm/HPointerList.h"
#include "devcomm/HTagDataTable.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/ByteText.h"

namespace {

// Eight rows with two columns, as the calibration records are kept.
struct Records {
    // The table is given the addresses of the two lists, so they are declared before it and
    // destroyed after it.
    HPOINTER_LIST Date{8};
    HPOINTER_LIST Desc{8};
    HTAG_DATA_TABLE Table{40, true, 8};
    Records()
    {
        Date.AddEmpty(8, 20);
        Desc.AddEmpty(8, 20);
        Table.AddColumn("DATE", &Date, false);
        Table.AddColumn("DESC", &Desc, false);
    }
    int Parse(const std::string& bytes)
    {
        HSTRING source = Text(bytes);
        return Table.Parse(&source);
    }
};

TEST(TagDataTable, EveryRowSeparatorIsWrittenEvenForEmptyRows)
{
    Records r;
    r.Date.Get(0)->Copy("20261215");
    r.Table.MarkSet(0, 0);
    ASSERT_TRUE(r.Table.Serialize(nullptr));
    // Separators stand between rows, so eight rows give seven. Passing null to Serialize leaves
    // the text in the table itself.
    EXPECT_EQ(Bytes(r.Table), "DATE 8 20261215" + std::string(7, '\x1E'));
}

TEST(TagDataTable, ValuesHoldingSeparatorsAndBlanksRoundTrip)
{
    Records r;
    // The value is nine bytes: 3 + 1 + 2 + 1 + 1 + 1. Because of the zero byte inside, its length
    // has to be passed to Copy.
    const std::string odd = "a b" + RS + "  " + GS + std::string(1, '\0') + "z";
    r.Desc.Get(3)->Copy(odd.data(), static_cast<unsigned>(odd.size()));
    r.Date.Get(3)->Copy("");
    r.Table.MarkSet(1, 3);
    r.Table.MarkSet(0, 3);  // an empty value is still an item
    HSTRING out(4, true);
    ASSERT_TRUE(r.Table.Serialize(&out));
    // Three separators lead to row 3 and four more follow for rows 4 to 7. Items come in column
    // order, not in the order of marking.
    EXPECT_EQ(Bytes(out), RS + RS + RS + "DATE 0 DESC 9 " + odd + RS + RS + RS + RS);

    Records back;
    EXPECT_EQ(back.Parse(Bytes(out)), 1);
    EXPECT_EQ(Bytes(*back.Desc.Get(3)), odd);
    EXPECT_TRUE(back.Table.WasSet(0, 3));
    EXPECT_TRUE(back.Table.WasSet(1, 3));
    EXPECT_FALSE(back.Table.WasSet(1, 2));
}

TEST(TagDataTable, SendAllAndAlwaysSentWriteEveryRow)
{
    HPOINTER_LIST values(2);
    values.AddEmpty(2, 20);
    values.Get(0)->Copy("x");
    HTAG_DATA_TABLE table(10, true, 2);
    table.AddColumn("A", &values, true);
    ASSERT_TRUE(table.Serialize(nullptr));
    EXPECT_EQ(Bytes(table), "A 1 x" + RS + "A 0 ");

    HPOINTER_LIST other(2);
    other.AddEmpty(2, 20);
    table.AddColumn("B", &other, false);
    // B has no marks and is not always sent, so only SendAll brings it in. Nothing separates x
    // from B; the length 1 tells where the value ends.
    table.SendAll = true;
    ASSERT_TRUE(table.Serialize(nullptr));
    EXPECT_EQ(Bytes(table), "A 1 xB 0 " + RS + "A 0 B 0 ");
}

TEST(TagDataTable, ColumnNamesAreUniqueAndHaveNoBlank)
{
    Records r;
    HPOINTER_LIST more(8);
    EXPECT_EQ(r.Table.AddColumn("CAL DATA", &more, false), -1);
    EXPECT_EQ(r.Table.AddColumn("date", &more, false), -1);
    EXPECT_EQ(r.Table.AddColumn("", &more, false), -1);
    EXPECT_EQ(r.Table.AddColumn("CALDATA", nullptr, false), -1);
    // DATE and DESC hold indexes 0 and 1, so getting 2 shows that the four refused calls used up
    // none.
    EXPECT_EQ(r.Table.AddColumn("CALDATA", &more, false), 2);
    int index = -1;
    EXPECT_TRUE(r.Table.FindColumn("caldata", &index));
    EXPECT_EQ(index, 2);
}

TEST(TagDataTable, ParseStatuses)
{
    // Status 9 is a length past the end, 8 a malformed length and 7 a missing length or blank. In
    // the wrap case the value starts at offset 16, and 16 + 4294967293 is 13 in 32 bits, which
    // would look like it fits. Seven separators reach the last of eight rows; an eighth gives 10.
    struct Case {
        std::string bytes;
        int status;
    } cases[] = {
        {"DATE 3 abc", 1},
        {"DATE 1x abc", 8},
        {"DATE -1 abc", 8},
        {"DATE 99999999999 abc", 8},  // more digits than a length has
        {"DATE 4294967295 abc", 9},   // would wrap to -1 in 32 bits
        {"DATE 4294967293 abc", 9},   // would wrap to a small sum
        {"DATE 2147483648 abc", 9},
        {"DATE 10 abc", 9},
        {"DATE 4 abc", 9},
        {"DATE 3", 7},
        {"DATE 3abc", 7},
        {"DATE  abc", 7},
        {"DATE", 7},
        {" 3 abc", 6},
        {"NOPE 2 xyDATE 1 z", 3},
        {std::string(7, '\x1E') + "DATE 1 z", 1},
        {std::string(8, '\x1E'), 10},
    };
    for (const Case& c : cases) {
        Records r;
        EXPECT_EQ(r.Parse(c.bytes), c.status) << c.bytes;
    }
}

TEST(TagDataTable, UnknownColumnsAreSkippedByTheirLength)
{
    Records r;
    // The six bytes after "NOPE 6 " are "DATE 1", which must be passed over as a value and not
    // read as an item.
    EXPECT_EQ(r.Parse("NOPE 6 DATE 1DESC 2 ok" + RS + "DATE 1 b"), 3);
    EXPECT_EQ(Bytes(*r.Date.Get(0)), "");
    EXPECT_EQ(Bytes(*r.Desc.Get(0)), "ok");
    EXPECT_EQ(Bytes(*r.Date.Get(1)), "b");
}

TEST(TagDataTable, ParsingClearsEarlierValues)
{
    Records r;
    EXPECT_EQ(r.Parse("DATE 1 a" + RS + "DATE 1 b"), 1);
    EXPECT_EQ(r.Parse("DESC 1 c"), 1);
    EXPECT_EQ(Bytes(*r.Date.Get(0)), "");
    EXPECT_EQ(Bytes(*r.Date.Get(1)), "");
    EXPECT_FALSE(r.Table.WasSet(0, 1));
    EXPECT_EQ(Bytes(*r.Desc.Get(0)), "c");
}

TEST(TagDataTable, ShortValueListsUseTheirFirstString)
{
    // With one string for three rows, the value of row 2 goes into string 0 and is read from there
    // again. The marks stay per row, so rows 0 and 1 are written empty.
    HPOINTER_LIST one(1);
    one.AddEmpty(1, 20);
    HTAG_DATA_TABLE table(10, true, 3);
    table.AddColumn("A", &one, false);
    HSTRING source = Text(RS + RS + "A 2 hi");
    EXPECT_EQ(table.Parse(&source), 1);
    EXPECT_EQ(Bytes(*one.Get(0)), "hi");
    EXPECT_TRUE(table.WasSet(0, 2));
    ASSERT_TRUE(table.Serialize(nullptr));
    EXPECT_EQ(Bytes(table), RS + RS + "A 2 hi");
}

TEST(PointerList, RemoveRangeInsideOnly)
{
    HPOINTER_LIST list(2);
    list.AddEmpty(5, 20);
    for (int i = 0; i < 5; ++i)
        list.Get(i)->Copy(std::to_string(i).c_str());
    // 3 + 3 runs past the five entries, so the whole call is ignored instead of removing the last
    // two.
    list.RemoveRange(3, 3);
    list.RemoveRange(-1, 1);
    EXPECT_EQ(list.Count(), 5);
    list.RemoveRange(1, 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(Bytes(*list.Get(1)), "3");
    EXPECT_EQ(list.Get(3), nullptr);
}

TEST(PointerList, ReserveGrowsByTheStepOrTheGivenAmount)
{
    HPOINTER_LIST list(10, 10);
    EXPECT_TRUE(list.Reserve(10, -1));
    EXPECT_EQ(list.Capacity(), 10);
    // Growth adds the step to the size asked for, not to the old capacity: 11 + 10 = 21. With -1
    // the list's own step counts; otherwise the argument does, so 30 + 5 = 35.
    EXPECT_TRUE(list.Reserve(11, -1));
    EXPECT_EQ(list.Capacity(), 21);
    EXPECT_TRUE(list.Reserve(30, 5));
    EXPECT_EQ(list.Capacity(), 35);
}

}  // namespace
