// Data formatting statements: constant counts in packed BCD and characters
// from one-character literals.
#include "statement_rows/FormattingRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Formatting, FormattingRows());

}  // namespace
