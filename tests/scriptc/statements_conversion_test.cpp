// Conversion and string built-ins.
#include "statement_rows/ConversionRows.h"

using namespace statements_test;

namespace {

KORVO_STATEMENT_TABLE(Conversion, ConversionRows());

}  // namespace
