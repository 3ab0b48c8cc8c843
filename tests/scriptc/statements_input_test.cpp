// InputNumber and InputString: the instruction, then the stores of its
// results compiled behind it.
#include "statement_rows/InputRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Input, InputRows());

// A target's own error stops the statement where the target stands.
TEST(Input, ErrorInsideATargetIsTheFirstReport)
{
    const korvo_test::Compiled r =
        korvo_test::Compile(kVars + "  Int v[3]\r\nProgram\r\nInputNumber(v[1 +], 5)\r\nEnd\r\n");
    const std::string first = "Line 3:  Missing numeric operand after numeric operator\r\n";
    EXPECT_EQ(r.error.substr(0, first.size()), first);
}

}  // namespace
