// Display statements and queries (opcode 17): source to bytes, or to the first
// error and its line.
#include "statement_rows/DisplayRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Display, DisplayRows());

}  // namespace
