#pragma once
// The gray-level statistics of a rectangle of an image (Tools > SNR
// Calculator): mean, standard deviation, the mean and root-mean-square
// difference of neighbouring pixels (the noise), the signal-to-noise ratio, and
// the deviation and ratio once each pixel is measured against the mean of the
// 11 x 11 block around it ("LFR", low frequencies removed).
//
// Sums are 64-bit; a divisor that a small region makes zero (no pixels, one
// pixel, no neighbour pairs, fewer than two LFR pixels) gives 0 for its value,
// so that the ratio built on it reads -1.
#include <cstdint>
#include <vector>

#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Types.h"

struct RegionStatistics {
    CRect region;  // the rectangle measured, cut to the image
    double mean = 0, sd = 0, noise = 0, rms = 0, snr = -1, lfrSd = 0, lfrSnr = -1;

    // The message box's text.
    CString Text() const;
};

// A ratio shows above 999.99 as 999.99, and -1 when its divisor is zero.
double SignalToNoise(double mean, double divisor);

// gray: width x height bytes, top row first. The selection is cut to the image.
RegionStatistics MeasureRegion(const std::vector<BYTE>& gray, int width, int height, CRect selection);
