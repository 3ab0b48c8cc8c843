#pragma once
// The choice of compaction modes: one pass over the data with a cost per mode in
// codewords; the cheapest mode's history becomes the plan.

#include <cstddef>
#include <cstdint>

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// Fills plan.plan and the estimate plan.dataCodewords (with the length descriptor
// and, when plan.eci is set, the two ECI codewords).
void PlanPdf417Modes(const uint8_t* data, size_t length, Pdf417Plan& plan);

}  // namespace pdf417
