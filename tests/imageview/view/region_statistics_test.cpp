// Tools > SNR Calculator: the statistics texts against figures computed here
// another way (every pair, block and deviation summed in plain loops), the
// region a drag leaves and what the next measurement covers, and the regions
// where a divisor would be zero.
#include <cmath>
#include <cstdio>
#include <string>

#include "imageview/RegionStatistics.h"
#include "imaging/Dib.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

using namespace imageviewtest;

namespace {

using Gray = std::vector<BYTE>;

// The message text from first principles.
std::string Expected(const Gray& g, int width, int x, int y, int w, int h)
{
    // Coordinates are relative to the region, but the row stride is that of the whole picture: for
    // the region at (9, 7) of a 64-pixel-wide picture, p(0, 0) reads index 7 * 64 + 9 = 457.
    auto p = [&](int c, int r) { return double(g[size_t(y + r) * width + (x + c)]); };
    const double n = double(w) * h;
    double sum = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            sum += p(c, r);
    // An empty region has n = 0 and takes mean 0 instead of dividing.
    const double mean = n ? sum / n : 0;
    double s1 = 0, s2 = 0, pairs = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Each pair is counted once, from its left or upper pixel, so a w x h region has (w -
            // 1) * h + w * (h - 1) pairs. The commas keep all three updates under the one
            // condition.
            if (c + 1 < w) s1 += std::fabs(p(c, r) - p(c + 1, r)), s2 += std::pow(p(c, r) - p(c + 1, r), 2), ++pairs;
            if (r + 1 < h) s1 += std::fabs(p(c, r) - p(c, r + 1)), s2 += std::pow(p(c, r) - p(c, r + 1), 2), ++pairs;
        }
    const double noise = pairs ? s1 / pairs : 0, rms = pairs ? std::sqrt(s2 / pairs) : 0;
    double dev = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            dev += (p(c, r) - mean) * (p(c, r) - mean);
    // The divisor is n - 1, so a single pixel has no deviation to divide and gives 0.
    const double sd = n > 1 ? std::sqrt(dev / (n - 1)) : 0;
    double a = 0, k = 0;
    // Only pixels with five neighbours on every side inside the region are centres, (w - 10) * (h
    // - 10) of them: none at 10 x 10, exactly one at 11 x 11.
    for (int r = 5; r + 5 < h; ++r)
        for (int c = 5; c + 5 < w; ++c) {
            double block = 0;
            for (int dr = -5; dr <= 5; ++dr)
                for (int dc = -5; dc <= 5; ++dc)
                    block += p(c + dc, r + dr);
            // The block is 11 x 11, hence 121, and includes the centre itself. What is summed is
            // the squared distance of the centre from its block's mean.
            a += std::pow(p(c, r) - block / 121, 2), ++k;
        }
    // A single centre would divide by k - 1 = 0, so it reports 0 like a region with none.
    const double lfr = k > 1 ? std::sqrt(a / (k - 1)) : 0;
    // A zero divisor shows as -1, and large ratios stop at 999.99, which still fits the
    // two-decimal format without rounding up to 1000.
    auto ratio = [&](double d) { return d == 0 ? -1.0 : std::min(mean / d, 999.99); };
    char text[400];
    // The result is compared character for character, so the field widths and the blanks around
    // the line breaks, such as the one after the SNR value, are part of the expectation.
    std::snprintf(text, sizeof text,
                  "ROI: X=%d, Y=%d, Width= %d, Height= %d\n Average Pixel Intensity= %5.2f\n SD=%6.2f\n Average "
                  "Noise Intensity=%5.2f\n RMS=%6.2f\n SNR=%5.2f \n LFR SD=%6.2f, LFR SNR=%5.2f",
                  x, y, w, h, mean, sd, noise, rms, ratio(noise), lfr, ratio(lfr));
    return text;
}

// A speckled picture: a slope with pseudo-random noise.
Gray Speckled(int width, int height)
{
    Gray g(size_t(width) * height);
    // The fixed seed makes equal sizes give equal pictures; the table of cases below relies on
    // this when it calls the function once for the pixels and again for the expected text.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The noise runs from -20 to 20. At 64 x 48 the values stay between 40 and 166, so the
            // clamp does not flatten the picture there.
            g[size_t(y) * width + x] = BYTE(std::clamp(int(60 + x + y / 2 + int((seed >> 16) % 41) - 20), 0, 255));
        }
    return g;
}

class SnrCalculator : public ViewFixture {
protected:
    // Runs the command, expects it to add exactly one plain OK message box and returns that box's
    // text, which the tests compare with Expected.
    std::string Measure(CDibDoc* document)
    {
        const size_t before = m_boxes.Calls().size();
        EXPECT_TRUE(Command(document, orv::res::ID_SNR_CALCULATOR));
        EXPECT_EQ(m_boxes.Calls().size(), before + 1);
        // EXPECT does not stop the function, so this return keeps back() from being called on a
        // list that may be empty.
        if (m_boxes.Calls().size() != before + 1) return "";
        EXPECT_EQ(m_boxes.Calls().back().type, MB_OK);
        return static_cast<const char*>(m_boxes.Calls().back().text);
    }
};

TEST_F(SnrCalculator, TheWholeImageADraggedRegionAndThenTheWholeImageAgain)
{
    const int width = 64, height = 48;
    const Gray gray = Speckled(width, height);
    CDibDoc* document = Picture(gray, width, height);
    CImgView* view = ViewOf(document);
    Show(view, width, height);
    EXPECT_EQ(Measure(document), Expected(gray, width, 0, 0, width, height));

    // The drag runs from the lower right to the upper left, so the region must be normalised: X=9,
    // Y=7, 40 - 9 = 31 wide and 30 - 7 = 23 high.
    Drag(view, CPoint(40, 30), CPoint(9, 7));
    EXPECT_EQ(Measure(document), Expected(gray, width, 9, 7, 31, 23));
    // With no new drag in between, the second measurement covers the whole image: a selection
    // serves one measurement only.
    EXPECT_EQ(Measure(document), Expected(gray, width, 0, 0, width, height));

    // At zoom 2 a drag that reaches past the picture is cut to it.
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    // The client area is made larger than the 128 x 96 zoomed picture so that the drag can end
    // beside it.
    Show(view, 2 * width + 40, 2 * height + 30);
    Drag(view, CPoint(20, 30), CPoint(2 * width + 30, 2 * height + 20));
    // Client (20, 30) is image pixel (10, 15) at zoom 2, and the cut leaves 54 x 33 pixels.
    EXPECT_EQ(Measure(document), Expected(gray, width, 10, 15, width - 10, height - 15));
    // A zoom change before the measurement gives back the whole image.
    Drag(view, CPoint(20, 30), CPoint(60, 70));
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    EXPECT_EQ(Measure(document), Expected(gray, width, 0, 0, width, height));
}

TEST(RegionStatisticsText, SmallAndFlatRegionsAndTheirGuardedDivisors)
{
    struct Case {
        const char* what;
        Gray gray;
        int width, height;
        CRect selection;
        std::string text;
    };
    Gray rampOfSix = {10, 20, 40, 15, 25, 60};  // 3 x 2: 4 horizontal and 3 vertical pairs
    Gray nearlyFlat(11, 200);
    nearlyFlat[10] = 201;  // 11 x 1: one pair of 10 differs by 1: noise 0.1
    // The flat, one-pixel and outside cases spell out their text, so the zero-divisor results do
    // not rest on Expected having the same guards. Rectangles exclude their right and bottom
    // edges: (2, 3, 3, 4) is one pixel. The last one is cut on the right to nothing but keeps X=7
    // and its height of 3.
    const std::vector<Case> cases = {
        {"flat", Gray(20 * 20, 77), 20, 20, CRect(0, 0, 20, 20),
         "ROI: X=0, Y=0, Width= 20, Height= 20\n Average Pixel Intensity= 77.00\n SD=  0.00\n Average Noise "
         "Intensity= 0.00\n RMS=  0.00\n SNR=-1.00 \n LFR SD=  0.00, LFR SNR=-1.00"},
        {"capped", nearlyFlat, 11, 1, CRect(0, 0, 11, 1), Expected(nearlyFlat, 11, 0, 0, 11, 1)},
        {"three by two", rampOfSix, 3, 2, CRect(0, 0, 3, 2), Expected(rampOfSix, 3, 0, 0, 3, 2)},
        {"ten by ten", Speckled(10, 10), 10, 10, CRect(0, 0, 10, 10), Expected(Speckled(10, 10), 10, 0, 0, 10, 10)},
        {"one LFR pixel", Speckled(11, 11), 11, 11, CRect(0, 0, 11, 11), Expected(Speckled(11, 11), 11, 0, 0, 11, 11)},
        {"one pixel", Speckled(5, 5), 5, 5, CRect(2, 3, 3, 4),
         "ROI: X=2, Y=3, Width= 1, Height= 1\n Average Pixel Intensity= " + std::to_string(Speckled(5, 5)[3 * 5 + 2]) +
             ".00\n SD=  0.00\n Average Noise Intensity= 0.00\n RMS=  0.00\n SNR=-1.00 \n LFR SD=  0.00, LFR SNR=-1.00"},
        {"outside the image", Speckled(5, 5), 5, 5, CRect(7, 1, 9, 4),
         "ROI: X=7, Y=1, Width= 0, Height= 3\n Average Pixel Intensity=  0.00\n SD=  0.00\n Average Noise "
         "Intensity= 0.00\n RMS=  0.00\n SNR=-1.00 \n LFR SD=  0.00, LFR SNR=-1.00"},
    };
    for (const Case& c : cases) {
        const RegionStatistics s = MeasureRegion(c.gray, c.width, c.height, c.selection);
        EXPECT_EQ(std::string(s.Text()), c.text) << c.what;
    }
    // Shows that the capped case really reaches the cap: the mean of about 200.09 over noise 0.1
    // would be about 2001.
    EXPECT_NE(Expected(nearlyFlat, 11, 0, 0, 11, 1).find(" SNR=999.99 \n"), std::string::npos);
    // Checks the number itself, beyond the two printed decimals: the seven differences sum to 105,
    // so the noise is 15.
    EXPECT_NEAR(MeasureRegion(rampOfSix, 3, 2, CRect(0, 0, 3, 2)).noise, (10 + 20 + 10 + 35 + 5 + 5 + 20) / 7.0, 1e-12);
}

TEST(RegionStatisticsText, HighContrastSumsDoNotOverflow)
{
    // 300 x 300 alternating 0 and 255: 179400 pairs of 255, whose squares pass 2^31.
    const int side = 300;
    Gray board(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            board[size_t(y) * side + x] = (x + y) % 2 ? 255 : 0;
    const RegionStatistics s = MeasureRegion(board, side, side, CRect(0, 0, side, side));
    // Every neighbour differs by 255, so the mean difference and the RMS are both exactly 255. The
    // squares sum to 179400 * 65025 = 11665485000, too much even for an unsigned 32-bit total.
    EXPECT_DOUBLE_EQ(s.noise, 255.0);
    EXPECT_DOUBLE_EQ(s.rms, 255.0);
    EXPECT_EQ(std::string(s.Text()), Expected(board, side, 0, 0, side, side));
}

}  // namespace
