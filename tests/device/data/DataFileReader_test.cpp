/*
 * Checks how CDataFileReader turns delimited text into rows of named fields. The fixture writes a
 * sample to a temporary file, sets the reader up for eight columns split by commas and loads it,
 * so a test sees the load result first and the rows afterwards. One reader serves all the loads of
 * a test, and a new load has to replace the rows of the one before. The last test calls the field
 * walkers directly, with a position that they move along the line.
 */
#include "device/data/DataFileReader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/device/DeviceBoxRecorder.h"
#include "tests/framework/TempDir.h"

namespace {

// The names stand in the order of the fields on a line. ProdID, being last, takes the rest of its
// line, commas included.
CStringArray DeviceColumns()
{
    CStringArray columns;
    for (const char* name :
         {"DeviceID", "Product Name", "Base Number", "Runtime Class", "Use Cts", "Linear", "Visible", "ProdID"})
        columns.Add(name);
    return columns;
}

class DataFileReaderTest : public ::testing::Test {
protected:
    // Loads text as the device data file; the load result.
    int LoadText(const std::string& text)
    {
        const std::string path = m_dir.File("devices.dat");
        std::ofstream(path, std::ios::binary) << text;
        // A non-fatal check, since gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(m_reader.SetUp(path.c_str(), DeviceColumns(), ","));
        return m_reader.Load();
    }
    CString Field(int row, const char* column)
    {
        // GetField's result is dropped, so an unknown column reads as an empty string, just as a
        // blank field does.
        CString value;
        m_reader.GetField(row, column, value);
        return value;
    }

    TempDir m_dir;
    CDataFileReader m_reader;
};

}  // namespace

TEST_F(DataFileReaderTest, CompleteRowIsAcceptedWithEveryColumn)
{
    EXPECT_EQ(LoadText("12,Scanner A,QZ00001111,CDevice,N,Y,Y,1234\n"), CDataFileReader::loadOk);
    ASSERT_EQ(m_reader.GetRowCount(), 1);
    CStringArray values;
    ASSERT_TRUE(m_reader.GetRow(0, values));
    const char* expected[] = {"12", "Scanner A", "QZ00001111", "CDevice", "N", "Y", "Y", "1234"};
    ASSERT_EQ(values.GetSize(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_EQ(Field(0, "product name"), "Scanner A");  // column names in any case
    // The old text shows that a failed lookup empties the value instead of leaving it as it was.
    CString value = "stale";
    EXPECT_FALSE(m_reader.GetField(0, "No Such Column", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(m_reader.GetField(1, "DeviceID", value));
    EXPECT_FALSE(m_reader.GetField(-1, "DeviceID", value));
}

TEST_F(DataFileReaderTest, IncompleteLinesAreDroppedAndReported)
{
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"12,Scanner A,QZ00001111,,N,Y,Y,1234", "an empty middle field"},
        {",Scanner A,QZ00001111,CDevice,N,Y,Y,1234", "an empty first field"},
        {"12,Scanner A,QZ00001111,CDevice,N,Y,Y,", "an empty last field"},
        {"12,Scanner A,QZ00001111,CDevice,N,Y,Y", "a column short"},
        {"12 Scanner A QZ00001111", "no delimiters at all"},
    };
    for (const Case& c : cases) {
        // The good row comes first, so one dropped line must change the load result without
        // costing the row already read.
        const std::string text = std::string("1,Good,QZ00002222,CDevice,N,N,Y,?\n") + c.line + "\n";
        EXPECT_EQ(LoadText(text), CDataFileReader::loadDroppedLines) << c.why;
        ASSERT_EQ(m_reader.GetRowCount(), 1) << c.why;  // the good row stays
        EXPECT_EQ(Field(0, "Product Name"), "Good");
    }
    // A field of blanks is a field: it reads as an empty value.
    EXPECT_EQ(LoadText("12, ,QZ00001111,CDevice,N,Y,Y,1234\n"), CDataFileReader::loadOk);
    EXPECT_EQ(Field(0, "Product Name"), "");
}

TEST_F(DataFileReaderTest, ContinuationsCommentsAndTheLastColumn)
{
    const std::string text = "   // a comment line\n"
                             "\n"
                             "  12,Scan\\  \n"
                             "ner A,QZ00001111,CDevice,N,Y,Y,1234  \r\n"
                             "13,Skipped,QZ00001111,CDevice,N,Y,Y,1 // trailing comment\n"
                             "14,Commas,QZ00001112,CDevice,N,Y,Y, 12,34 \n"
                             "15,Lost,QZ0000\\\n"
                             "1113,CDevice,N,\\\n";
    // Row 12 continues although blanks follow its backslash. Row 13 is dropped whole for its
    // trailing comment, and row 15 is lost because the file ends while it is still being
    // continued. Neither counts as a dropped line, so the result stays loadOk with rows 12 and 14.
    EXPECT_EQ(LoadText(text), CDataFileReader::loadOk);
    ASSERT_EQ(m_reader.GetRowCount(), 2);
    EXPECT_EQ(Field(0, "Product Name"), "Scanner A");  // joined without a blank
    EXPECT_EQ(Field(0, "ProdID"), "1234");
    EXPECT_EQ(Field(1, "ProdID"), "12,34");  // the last column keeps its commas
}

TEST_F(DataFileReaderTest, EmptyMissingAndOversizedSetUps)
{
    EXPECT_EQ(LoadText("// nothing but comments\n\n"), CDataFileReader::loadNoRows);
    EXPECT_EQ(LoadText(""), CDataFileReader::loadNoRows);

    ASSERT_TRUE(m_reader.SetUp(m_dir.File("absent.dat").c_str(), DeviceColumns(), ","));
    // SetUp accepts a path that does not exist; only Load finds out.
    EXPECT_EQ(m_reader.Load(), CDataFileReader::loadCannotOpen);

    DeviceBoxRecorder recorder;
    CStringArray many;
    for (int i = 0; i < 16; ++i)
        many.Add("C");
    EXPECT_FALSE(m_reader.SetUp("x", many, ","));
    // A refused SetUp leaves no columns, not even the eight of the set-up before it.
    EXPECT_EQ(m_reader.GetColumnCount(), 0);
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_EQ(recorder.Texts()[0], "Data file has too many columns.\nPlease contact program vendor.");
    // Fifteen columns are the most accepted here: sixteen were refused above, and one fewer passes
    // without a second box.
    many.RemoveAt(0);
    EXPECT_TRUE(m_reader.SetUp("x", many, ","));
    EXPECT_EQ(recorder.Texts().size(), 1u);
}

TEST_F(DataFileReaderTest, FieldWalkersOnTheirOwn)
{
    int position = 0;
    EXPECT_TRUE(m_reader.SkipField("ab,cd", &position));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(m_reader.SkipField("ab,cd", &position));  // the line ends inside the field
    position = 0;
    EXPECT_FALSE(m_reader.SkipField(",x", &position));  // empty field: stepped over, but false
    EXPECT_EQ(position, 1);

    CString value;
    position = 0;
    EXPECT_TRUE(m_reader.ExtractField(",x", &position, FALSE, value));
    EXPECT_EQ(value, "");
    position = 3;
    EXPECT_FALSE(m_reader.ExtractField("ab,cd", &position, FALSE, value));
    position = 3;
    // With TRUE the field runs to the end of the line, so from position 3 the comma in " cd,e " is
    // kept and the outer blanks go. With FALSE a field needs a delimiter after it, which is why
    // "cd" at the end of its line failed above.
    EXPECT_TRUE(m_reader.ExtractField("ab, cd,e ", &position, TRUE, value));
    EXPECT_EQ(value, "cd,e");
    EXPECT_FALSE(m_reader.ExtractField("ab", &position, TRUE, value));
}
