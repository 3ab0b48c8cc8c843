// The line map and the listing: a golden listing of a small program, and the
// map's marks, notes, shifts and truncations.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

TEST(Listing, GoldenTextOfASmallProgram)
{
    const Compiled r = Compile(GoldenText("small.ko"), IMAGE_EVERYTHING);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.listing, GoldenText("small.listing"));
}

TEST(Listing, EveryHeadingWithoutSymbols)
{
    const Compiled r = Compile("Program\r\nEnd");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.listing, "\r\n\r\nLine    2\t(End Of Program)\r\n"
                         "\t\t\t00000000\t54\tT\r\n"
                         "\r\n\r\nLine    2\tProgram\r\n\t\tEnd\r\n"
                         "\r\n\r\n\r\n\r\nCode Space Symbols\r\n"
                         "\r\n\r\n\r\nData Space Symbols\r\n"
                         "\r\n\r\n\r\nCode Space References\r\n"
                         "\r\n\r\n\r\nData Space References\r\n"
                         "\r\n\r\n\r\nInitializer table\r\n"
                         "    Data Space Location       Value\r\n"
                         "\r\n\r\n\r\n"
                         "Total size of code space: 00000001\r\n"
                         "Total size of data space: 00000000\r\n"
                         "Main program location:    00000000\r\n");
}

TEST(Listing, CharacterColumn)
{
    HSCRIPT_PROGRAM program(u"1.14");
    const unsigned char code[] = {0x0D, 'A', 0x7F};
    program.Code().Append(code, 3);
    HLINE_MAP map;
    std::u16string text = u"x";
    HWSTRING source(text.data(), 1u, true, false);
    HWSTRING listing(20, true);
    map.BuildListing(program, source, &listing);
    const std::string out = Narrow(listing);
    EXPECT_NE(out.find("\t\t\t00000000\t0D\t \r\n"), std::string::npos);
    EXPECT_NE(out.find("\t\t\t00000001\t41\tA\r\n"), std::string::npos);
    EXPECT_NE(out.find("\t\t\t00000002\t7F\t \r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n\r\nLine    1\tx\r\n"), std::string::npos);
}

TEST(LineMap, MarksNotesShiftsAndTruncations)
{
    HLINE_MAP map;
    EXPECT_EQ(map.Mark(5, 3, 1), 1u);
    EXPECT_EQ(map.Mark(4, 6, 1), 1u);  // source position below the mark: ignored
    EXPECT_EQ(map.Mark(9, 2, 1), 1u);  // code position below the mark: ignored
    map.AddNote(u"(End Of Program)", 8, 2);
    ASSERT_EQ(map.Entries().size(), 2u);
    EXPECT_EQ(map.Entries()[1].isNote, 1u);
    EXPECT_EQ(map.Entries()[1].codeStart, 3u);
    EXPECT_EQ(map.Entries()[1].codeLength, 5u);
    EXPECT_EQ(map.SourceMark(), 5u);
    EXPECT_EQ(map.CodeMark(), 8u);
    // Insertion inside the first entry widens it and moves the second.
    map.Shift(1, 2);
    EXPECT_EQ(map.Entries()[0].codeLength, 5u);
    EXPECT_EQ(map.Entries()[1].codeStart, 5u);
    EXPECT_EQ(map.CodeMark(), 10u);
    // Insertion in the stretch still open changes nothing closed.
    map.Shift(10, 2);
    EXPECT_EQ(map.CodeMark(), 10u);
    // Truncation drops every entry that reaches past the new end.
    map.Truncate(6);
    ASSERT_EQ(map.Entries().size(), 1u);
    EXPECT_EQ(map.CodeMark(), 5u);
    EXPECT_EQ(map.SourceMark(), 5u);
}

}  // namespace
