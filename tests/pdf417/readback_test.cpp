#include <gtest/gtest.h>

#include "tests/pdf417/SymbolReader.h"

using namespace pdf417test;

TEST(Pdf417Readback, Smoke)
{
    for (std::string s : {"Hello, World", "KSLMSNTEST.", "0123456789012345678901234567890", "abc\x01\x80\xff"}) {
        auto b = Encode(s, {.moduleWidth = 2, .rowHeight = 6});
        ASSERT_TRUE(b);
        auto r = Read(*b);
        ASSERT_TRUE(r) << s;
        EXPECT_EQ(r->bytes, s);
    }
}
