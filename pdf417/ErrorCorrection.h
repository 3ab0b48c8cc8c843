#pragma once
// Reed-Solomon check codewords over GF(929).

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// Appends the plan.checkCodewords check codewords of the data region (the first
// plan.dataCodewords codewords), highest order first.
void ComputePdf417CheckCodewords(Pdf417Plan& plan);

}  // namespace pdf417
