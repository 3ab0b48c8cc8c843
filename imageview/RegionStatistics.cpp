/*
 * Measures brightness and noise in a rectangle of an 8-bit gray picture and formats the figures as
 * text. MeasureRegion clips the rectangle, then takes the mean and neighbour differences in one
 * pass and the standard deviation in a second; a large enough region gets a third, against the
 * local 11 x 11 average. SignalToNoise divides the mean by the neighbour noise and by that local
 * deviation. The result carries the clipped region beside its figures.
 */
#include "imageview/RegionStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

// The block around each LFR pixel: 5 pixels on every side.
constexpr int kBlockReach = 5;
constexpr int kBlockSide = 2 * kBlockReach + 1;
// The double nearest 1/121, multiplied as the measurement has always done.
constexpr double kBlockScale = 0.008264462809917356;

}  // namespace

double SignalToNoise(double mean, double divisor)
{
    // A flat region has no noise to divide by and is marked with -1. Large ratios are capped: 100
    // / 0.05 = 2000 becomes 999.99.
    if (divisor == 0.0) return -1.0;
    return std::min(mean / divisor, 999.99);
}

CString RegionStatistics::Text() const
{
    CString text;
    text.Format("ROI: X=%d, Y=%d, Width= %d, Height= %d\n Average Pixel Intensity= %5.2f\n SD=%6.2f\n Average Noise "
                "Intensity=%5.2f\n RMS=%6.2f\n SNR=%5.2f \n LFR SD=%6.2f, LFR SNR=%5.2f",
                region.left, region.top, region.Width(), region.Height(), mean, sd, noise, rms, snr, lfrSd, lfrSnr);
    return text;
}

RegionStatistics MeasureRegion(const std::vector<BYTE>& gray, int width, int height, CRect selection)
{
    RegionStatistics out;
    CRect& r = out.region;
    r = CRect(std::max(selection.left, 0), std::max(selection.top, 0), std::min(selection.right, width),
              std::min(selection.bottom, height));
    if (r.IsRectEmpty() || gray.size() < size_t(width) * size_t(height)) {
        // Clipping can leave right below left, as with 700 and 640; right is raised to 700, so the
        // reported width is 0 and not negative.
        r = CRect(r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom));
        return out;
    }
    const int W = r.Width(), H = r.Height();
    auto p = [&](int c, int row) -> int { return gray[size_t(r.top + row) * size_t(width) + size_t(r.left + c)]; };

    int64_t sum = 0, s1 = 0, s2 = 0;
    for (int row = 0; row < H; ++row)
        for (int c = 0; c < W; ++c) {
            const int v = p(c, row);
            sum += v;
            // Looking only right and down counts each neighbouring pair once.
            if (c + 1 < W) {
                const int d = std::abs(v - p(c + 1, row));
                s1 += d, s2 += int64_t(d) * d;
            }
            if (row + 1 < H) {
                const int d = std::abs(v - p(c, row + 1));
                s1 += d, s2 += int64_t(d) * d;
            }
        }
    const int64_t n = int64_t(W) * H;
    // A region 3 wide and 2 high has 2 x 2 + 3 x 1 = 7 pairs; a single pixel has none, hence the
    // test before dividing.
    const int64_t pairs = int64_t(H) * (W - 1) + int64_t(W) * (H - 1);
    out.mean = double(sum) / double(n);
    if (pairs > 0) {
        out.noise = double(s1) / double(pairs);
        out.rms = std::sqrt(double(s2) / double(pairs));
    }
    out.snr = SignalToNoise(out.mean, out.noise);

    double deviation = 0;
    for (int row = 0; row < H; ++row)
        for (int c = 0; c < W; ++c)
            deviation += (p(c, row) - out.mean) * (p(c, row) - out.mean);
    if (n > 1) out.sd = std::sqrt(deviation / double(n - 1));

    if (W >= kBlockSide && H >= kBlockSide) {
        // Block sums from a summed-area table: exact, as the integers are.
        std::vector<int64_t> area(size_t(W + 1) * size_t(H + 1), 0);
        // An entry holds the sum of the pixels above and left of it. The extra first row and
        // column stay zero, so blocks at the edge need no special case.
        auto at = [&](int c, int row) -> int64_t& { return area[size_t(row) * size_t(W + 1) + size_t(c)]; };
        for (int row = 0; row < H; ++row)
            for (int c = 0; c < W; ++c)
                at(c + 1, row + 1) = p(c, row) + at(c, row + 1) + at(c + 1, row) - at(c, row);
        double a = 0;
        int64_t k = 0;
        // Only centres whose whole block lies inside the region count; a region 11 wide has just
        // column 5.
        for (int row = kBlockReach; row <= H - 1 - kBlockReach; ++row)
            for (int c = kBlockReach; c <= W - 1 - kBlockReach; ++c) {
                const int64_t block =
                    at(c + kBlockReach + 1, row + kBlockReach + 1) - at(c - kBlockReach, row + kBlockReach + 1) -
                    at(c + kBlockReach + 1, row - kBlockReach) + at(c - kBlockReach, row - kBlockReach);
                const double local = double(block) * kBlockScale;
                a += (p(c, row) - local) * (p(c, row) - local);
                ++k;
            }
        // An 11 x 11 region has a single centre, too few for a deviation.
        if (k > 1) out.lfrSd = std::sqrt(a / double(k - 1));
    }
    out.lfrSnr = SignalToNoise(out.mean, out.lfrSd);
    return out;
}
