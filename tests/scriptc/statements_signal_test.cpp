// Signal, key and timer statements (opcodes 19, 20 and 16).
#include "statement_rows/SignalRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Signal, SignalRows());

}  // namespace
