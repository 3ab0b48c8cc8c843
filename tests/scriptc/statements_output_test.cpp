// OutputString, LoadImage and DisplayMenu: the defaults filled in for what is
// left out, and every report.
#include "statement_rows/OutputRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Output, OutputRows());

}  // namespace
