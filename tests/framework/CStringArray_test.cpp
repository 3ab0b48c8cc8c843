/*
 * Takes one CStringArray through adding, resizing, inserting and removing, and compares its whole
 * content after the steps. Each step builds on the state the previous one left.
 */
#include "framework/CStringArray.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The bar after each element makes empty ones visible: "x|y|||" is four elements.
std::string Joined(const CStringArray& a)
{
    std::string out;
    for (const CString& s : a)
        out += std::string(s) + "|";
    return out;
}

TEST(CStringArray, GrowsShrinksAndRefusesBadIndexes)
{
    CStringArray a;
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.Add("x"), 0);
    EXPECT_EQ(a.Add("y"), 1);
    a.SetSize(4);  // room for more, as empty strings
    EXPECT_EQ(Joined(a), "x|y|||");
    a[3] = "w";
    a.SetAt(2, "v");
    EXPECT_EQ(Joined(a), "x|y|v|w|");

    a.InsertAt(1, "i", 2);
    a.InsertAt(8, "far");  // past the end: grows with empty strings
    EXPECT_EQ(Joined(a), "x|i|i|y|v|w|||far|");
    a.RemoveAt(1, 2);
    a.RemoveAt(4, 2);
    EXPECT_EQ(Joined(a), "x|y|v|w|far|");
    // Five elements are left, so index 5 is filled with an empty string.
    a.SetAtGrow(6, "g");
    EXPECT_EQ(a.GetSize(), 7);

    EXPECT_THROW(a.GetAt(7), std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    EXPECT_THROW(a.SetAt(-1, "z"), std::out_of_range);
    // Elements 5 to 7 are asked for, but 6 is the last.
    EXPECT_THROW(a.RemoveAt(5, 3), std::out_of_range);
    EXPECT_THROW(a.RemoveAt(-1), std::out_of_range);
    EXPECT_EQ(a.GetSize(), 7);

    CStringArray b;
    b.Add("b0");
    // Append returns the index of the first element it added.
    EXPECT_EQ(b.Append(a), 1);
    EXPECT_EQ(b.GetSize(), 8);
    b.Copy(a);
    EXPECT_EQ(Joined(b), Joined(a));
    b.SetSize(-1);
    EXPECT_TRUE(b.IsEmpty());
}

}  // namespace
