// The listing of a program that uses every statement and built-in of the
// display, output, signal, input, send, host, edit-buffer, formatting and
// conversion groups: a golden text.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

TEST(StatementListing, GoldenTextOfEveryStatement)
{
    const Compiled r = Compile(GoldenText("statements.ko"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.listing, GoldenText("statements.listing"));
}

}  // namespace
