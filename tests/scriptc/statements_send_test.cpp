// Send, the default prefix and suffix, the prefix and suffix operands, and the
// data source identifier.
#include "statement_rows/SendRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(SendTable, SendRows());

}  // namespace
