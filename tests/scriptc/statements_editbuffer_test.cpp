// The edit buffer, its control flags and its cursor.
#include "statement_rows/EditBufferRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(EditBuffer, EditBufferRows());

}  // namespace
