// Host command waits, test routines, menu commands, host data and device
// queries.
#include "statement_rows/HostRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Host, HostRows());

}  // namespace
