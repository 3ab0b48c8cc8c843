#pragma once
// The data codewords: the length descriptor, the ECI, and the data compacted as the
// plan says.

#include <cstddef>
#include <cstdint>

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// Writes the length descriptor slot (0 until the region is known), the ECI and the
// compacted data into plan.codewords, growing it as far as the data needs. False
// when the plan does not fit the data.
bool EncodePdf417DataCodewords(const uint8_t* data, size_t length, Pdf417Plan& plan);

// Completes the data region of plan.dataCodewords codewords: the length descriptor
// and the padding.
void FinishPdf417DataRegion(Pdf417Plan& plan);

}  // namespace pdf417
