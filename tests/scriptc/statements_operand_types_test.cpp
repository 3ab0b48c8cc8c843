// Built-ins used as values: every row that assigns one built-in to a variable
// must give the store an operand the instruction tables accept for that
// variable's kind, which is what the processor's operand decoder checks.
#include "statement_rows/ConversionRows.h"
#include "statement_rows/DisplayRows.h"
#include "statement_rows/EditBufferRows.h"
#include "statement_rows/FormattingRows.h"
#include "statement_rows/HostRows.h"
#include "statement_rows/InputRows.h"
#include "statement_rows/OutputRows.h"
#include "statement_rows/SendRows.h"
#include "statement_rows/SignalRows.h"

#include <regex>

using namespace statements_test;

namespace {

TEST(OperandTypes, EveryAssignedBuiltinYieldsTheTargetsKind)
{
    // One assignment to a variable of kVars: its store takes 5 bytes (6 for a String).
    const std::regex assignment("^([abcxpqst]) = [^\r\n]*$");
    int checked = 0;
    for (auto rows : {ConversionRows, DisplayRows, EditBufferRows, FormattingRows, HostRows, InputRows, OutputRows,
                      SendRows, SignalRows}) {
        for (const Row& row : rows()) {
            std::smatch m;
            if (!row.error.empty() || !std::regex_match(row.body, m, assignment)) continue;
            const char target = m[1].str()[0];
            const bool isString = target == 's' || target == 't';
            const bool isBool = target == 'p' || target == 'q';
            const uint32_t mask = isString ? (VT_WIDE | VT_STRING) : isBool ? VT_BOOL : VT_NUMBER;
            const size_t storeLength = isString ? 6 : 5;
            const korvo_test::Compiled r = korvo_test::Compile(SourceOf(row));
            ASSERT_TRUE(r.ok) << row.name << ": " << r.error;
            ASSERT_GT(r.code.size(), storeLength) << row.name;
            EXPECT_TRUE(HINSTRUCTION_TYPES::Matches(r.code.data(), r.code.size(), storeLength, mask))
                << row.name << ": opcode " << int(r.code[storeLength]);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
