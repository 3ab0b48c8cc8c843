// The encoder's stages: plans, data codewords, level and columns, check codewords,
// rows and rendering.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pdf417/BitmapRenderer.h"
#include "pdf417/ClusterPatterns.h"
#include "pdf417/DataCodewords.h"
#include "pdf417/ErrorCorrection.h"
#include "pdf417/ModePlanner.h"
#include "pdf417/SymbolLayout.h"

using namespace pdf417;

namespace {

// Runs the encoder one stage at a time on a shared Pdf417Plan: the planner fills in the mode text
// and a codeword estimate, the data stage turns that text into codewords, and the layout, check
// and row stages build on them up to a bitmap. The helpers read results back by a different route,
// such as multiplying where the encoder divides or looking patterns up in reverse, so an error is
// less likely to cancel itself out. A plan must be made before it is encoded, but several tests
// write the plan text by hand to reach cases the planner would not choose.
Pdf417Plan Plan(const std::string& s, int eci = -1)
{
    Pdf417Plan plan;
    plan.eci = eci;
    PlanPdf417Modes(reinterpret_cast<const uint8_t*>(s.data()), s.size(), plan);
    return plan;
}

// The codewords after the length descriptor.
std::vector<int32_t> Compacted(const std::string& s, Pdf417Plan& plan)
{
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(EncodePdf417DataCodewords(reinterpret_cast<const uint8_t*>(s.data()), s.size(), plan));
    // The skipped first entry is the length descriptor's slot, which still holds 0 after this
    // stage, as the ECI test shows.
    return {plan.codewords.begin() + 1, plan.codewords.end()};
}

// Base-900 codewords back to decimal, by multiplication (the encoder divides).
std::string Base900ToDecimal(const std::vector<int32_t>& cws)
{
    // Starting with a single 0 gives the first codeword a digit to be added to, and makes an empty
    // input read as "0".
    std::vector<int> digits{0};  // least significant first
    for (int32_t cw : cws) {
        int carry = cw;
        for (int& d : digits) {
            // Each codeword multiplies the number so far by 900 and adds itself. For 1, 641 the
            // digit 1 gives v = 1541: it keeps 1 and carries 154, which the loop below appends as
            // 4, 5, 1, so the result reads 1541.
            const int v = d * 900 + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry; carry /= 10)
            digits.push_back(carry % 10);
    }
    std::string s;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        s += static_cast<char>('0' + *it);
    return s;
}

std::vector<int32_t> Base900(uint64_t value, int count)
{
    std::vector<int32_t> out(static_cast<size_t>(count));
    // Filled from the back because the remainder is the lowest codeword. Five codewords always
    // hold six bytes, since 900^5 is about 5.9e14 and 2^48 about 2.8e14.
    for (int i = count - 1; i >= 0; --i, value /= 900)
        out[static_cast<size_t>(i)] = static_cast<int32_t>(value % 900);
    return out;
}

}  // namespace

TEST(Pdf417Planner, PlansAndCodewordsOfSmallInputs)
{
    struct Case {
        std::string data;
        std::string plan;
        int estimate;
        std::vector<int32_t> codewords;
    };
    // In a plan text a letter is a latch or shift and a number is the length of a run in the
    // current mode, so "3" alone stays in the starting upper-case mode. Text values pack in pairs
    // as high * 30 + low: "ABC" has values 0, 1, 2 and the pad 29, giving 1 and 89. The estimate
    // counts the length descriptor too, which is why empty input already costs 1.
    const std::vector<Case> cases = {
        {"", "", 1, {}},
        {"ABC", "3", 3, {0 * 30 + 1, 2 * 30 + 29}},                          // pad 29 closes the half slot
        {"abc", "L3", 3, {27 * 30 + 0, 1 * 30 + 2}},                         // latch 27, then a b c
        {"aBc", "L1a1", 4, {27 * 30 + 0, 27 * 30 + 1, 2 * 30 + 29}},         // alpha shift
        {"ab!cd", "L2p2", 5, {810, 1 * 30 + 29, 10 * 30 + 2, 3 * 30 + 29}},  // punctuation shift
        {"AB12", "2M2", 4, {0 * 30 + 1, 28 * 30 + 1, 2 * 30 + 29}},
        {"a.B", "L1M1A1", 4, {27 * 30 + 0, 28 * 30 + 17, 28 * 30 + 1}},
        {"A!!!B", "1ppp1", 5, {0 * 30 + 29, 10 * 30 + 29, 10 * 30 + 29, 10 * 30 + 1}},
        {"!!!", "MP3", 4, {28 * 30 + 25, 10 * 30 + 10, 10 * 30 + 29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto plan = Plan(c.data);
        EXPECT_EQ(plan.plan, c.plan);
        EXPECT_EQ(plan.dataCodewords, c.estimate);
        EXPECT_EQ(Compacted(c.data, plan), c.codewords);
    }
}

TEST(Pdf417Planner, DigitRunsBecomeNumericGroupsOfExactLength)
{
    // Twelve digits: 902 and 5 codewords, 1123456789012 in base 900.
    const std::string twelve = "123456789012";
    auto plan = Plan(twelve);
    EXPECT_EQ(plan.plan, "N12");
    EXPECT_EQ(Compacted(twelve, plan), (std::vector<int32_t>{902, 1, 641, 83, 621, 112}));

    // Every group length: ceil(0.3385 g + 0.1019) codewords that read back as "1" + digits.
    std::mt19937 rng(7);
    // Short groups are forced through a handwritten plan, because by the cost model a single digit
    // is cheaper in the mixed mode (0.5 + 0.5) than in the numeric one (1.1019 + 0.3385).
    for (int g = 1; g <= 44; ++g) {
        SCOPED_TRACE(g);
        std::string digits;
        for (int i = 0; i < g; ++i)
            digits += static_cast<char>('0' + (i == 0 ? 9 : rng() % 10));  // a 9 first: the largest numbers
        Pdf417Plan forced;
        forced.plan = "N" + std::to_string(g);
        auto cw = Compacted(digits, forced);
        ASSERT_EQ(cw.front(), 902);
        cw.erase(cw.begin());
        // The ceiling is taken in whole numbers, so no floating-point rounding can shift it: for g
        // = 44 this is (148940 + 1019 + 9999) / 10000 = 15.
        EXPECT_EQ(static_cast<int>(cw.size()), (3385 * g + 1019 + 9999) / 10000);
        // The leading 1 keeps zeros at the front of a group; without it "05" and "5" would be the
        // same number.
        EXPECT_EQ(Base900ToDecimal(cw), "1" + digits);
    }

    // Longer runs go in groups of 44 digits, each with its own leading 1.
    const std::string run(50, '7');
    Pdf417Plan forced;
    forced.plan = "N50";
    auto cw = Compacted(run, forced);
    // One latch serves both groups: 902, then 15 codewords for 44 digits and 3 for the remaining
    // 6.
    ASSERT_EQ(cw.size(), 1u + 15 + 3);
    EXPECT_EQ(Base900ToDecimal({cw.begin() + 1, cw.begin() + 16}), "1" + run.substr(0, 44));
    EXPECT_EQ(Base900ToDecimal({cw.begin() + 16, cw.end()}), "1" + run.substr(44));
}

TEST(Pdf417Planner, ByteRunsPackSixBytesIntoFiveCodewords)
{
    std::string six, seven;
    for (int i = 0; i < 7; ++i)
        (i < 6 ? six : seven) += static_cast<char>(0x80 + i);
    // Until here seven holds just the seventh byte, 0x86; now it becomes all seven.
    seven = six + seven;
    const uint64_t value = 0x808182838485ull;

    auto plan = Plan(six);
    EXPECT_EQ(plan.plan, "B6");
    auto expected = Base900(value, 5);
    // The latch depends on the length: 924 when the byte count is a multiple of six, 901
    // otherwise.
    expected.insert(expected.begin(), 924);
    EXPECT_EQ(Compacted(six, plan), expected);

    plan = Plan(seven);
    EXPECT_EQ(plan.plan, "B7");
    // The first six bytes still pack into the same five codewords; the byte left over follows as a
    // codeword of its own.
    expected[0] = 901;
    expected.push_back(0x86);
    EXPECT_EQ(Compacted(seven, plan), expected);

    // Five bytes or fewer: one codeword each.
    plan = Plan(std::string("\x80\x81\x82", 3));
    EXPECT_EQ(Compacted(std::string("\x80\x81\x82", 3), plan), (std::vector<int32_t>{901, 0x80, 0x81, 0x82}));
}

TEST(Pdf417Planner, ZeroBytesNeverBecomeTextValues)
{
    // The explicit length keeps the zero byte and what follows it; the constructor without a
    // length would stop after "AB".
    const std::string data("AB\0CD", 5);
    auto plan = Plan(data);
    // Either a byte shift (b) or a byte latch (B) will do; which one is cheaper is not what this
    // test pins.
    EXPECT_NE(plan.plan.find_first_of("bB"), std::string::npos) << plan.plan;
    const auto cw = Compacted(data, plan);
    // The zero byte appears as a codeword of its own after a shift or byte latch.
    bool found = false;
    // A codeword 0 on its own could also be the text pair "AA" (0 * 30 + 0), so the codeword
    // before it has to be checked as well.
    for (size_t i = 1; i < cw.size(); ++i)
        found |= cw[i] == 0 && (cw[i - 1] == 913 || cw[i - 1] == 901);
    EXPECT_TRUE(found);
}

TEST(Pdf417Planner, EciAddsTwoCodewordsAfterTheLengthDescriptor)
{
    auto plan = Plan("ABC", 26);
    EXPECT_EQ(plan.dataCodewords, 3 + 2);
    ASSERT_TRUE(EncodePdf417DataCodewords(reinterpret_cast<const uint8_t*>("ABC"), 3, plan));
    // The 0 is the unfilled length descriptor, 927 announces the ECI, 26 is its value, and 1, 89
    // is "ABC" as without an ECI.
    EXPECT_EQ(plan.codewords, (std::vector<int32_t>{0, 927, 26, 1, 89}));
}

TEST(Pdf417Planner, ShiftHeavyTextKeepsItsWholePlan)
{
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += "aB";
    auto plan = Plan(data);
    // Staying in lower case and shifting for every B is cheapest, so the text is "L" and then "1a"
    // 300 times, 601 characters that must not be cut off.
    EXPECT_GT(plan.plan.size(), 499u);
    const auto cw = Compacted(data, plan);
    // The + 1 puts back the descriptor Compacted drops. One latch and three values for each pair
    // make 901 values, so 451 codewords and 452 with the descriptor, which just meets the estimate
    // of ceil(450.5) + 1.
    EXPECT_LE(static_cast<int>(cw.size()) + 1, plan.dataCodewords);
}

TEST(Pdf417Planner, LongDigitRunsCanNeedMoreThanTheEstimate)
{
    // Each full group of 44 digits costs 14.9959 in the estimate but takes 15 codewords:
    // 29 groups and 3 digits more are the first run the estimate falls short of.
    const struct {
        // Both counts include the length descriptor. For 1279 digits the cost is 1.1019 + 1279 *
        // 0.3385 + 29 * 0.1019 = 436.9985, estimated as 437 + 1, while the encoder writes 1 + 1 +
        // 29 * 15 + 2 = 439.
        int digits, estimate, written;
    } cases[] = {{1278, 438, 438}, {1279, 438, 439}, {1323, 453, 454}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const std::string data(static_cast<size_t>(c.digits), '5');
        auto plan = Plan(data);
        EXPECT_EQ(plan.plan, "N" + std::to_string(c.digits));
        EXPECT_EQ(plan.dataCodewords, c.estimate);
        ASSERT_TRUE(EncodePdf417DataCodewords(reinterpret_cast<const uint8_t*>(data.data()), data.size(), plan));
        EXPECT_EQ(static_cast<int>(plan.codewords.size()), c.written);
    }
}

TEST(Pdf417Layout, LevelAndColumnChoice)
{
    struct Case {
        int n, level, columns;  // in
        int wantLevel, wantK, wantColumns, wantRows;
    };
    // The pairs 40/41, 160/161 and 320/321 sit on both sides of a level step. Rows are data plus
    // check codewords over columns, rounded up: 41 + 16 = 57 in 4 columns needs 15 rows.
    const std::vector<Case> cases = {
        {20, kAuto, kAuto, 2, 8, 2, 14},  // 172 < 336 holds for 1 column, 206 < 168 fails for 2
        {40, kAuto, 4, 2, 8, 4, 12},     {41, kAuto, 4, 3, 16, 4, 15},
        {160, kAuto, 10, 3, 16, 10, 18}, {161, kAuto, 10, 4, 32, 10, 20},
        {320, kAuto, 20, 4, 32, 20, 18}, {321, kAuto, 20, 5, 64, 20, 20},
        {5, 0, 1, 0, 2, 1, 7},           {1, 8, 30, 8, 512, 30, 18},
        {1, 0, 5, 0, 2, 5, 3},  // never fewer than 3 rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Pdf417Plan plan;
        plan.dataCodewords = c.n;
        // Both are passed by reference and come back with the chosen values, so the constant case
        // is copied first.
        int level = c.level, columns = c.columns;
        ChoosePdf417LevelAndColumns(plan, level, columns);
        EXPECT_EQ(level, c.wantLevel);
        EXPECT_EQ(plan.checkCodewords, c.wantK);
        EXPECT_EQ(columns, c.wantColumns);
        EXPECT_EQ(Pdf417RowCount(plan, columns), c.wantRows);
    }
}

TEST(Pdf417ErrorCorrection, SyndromesOfEveryLevelAreZero)
{
    std::mt19937 rng(3);
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        Pdf417Plan plan;
        plan.checkCodewords = 2 << level;
        // Level 8 adds 512 check codewords, so 400 data codewords make a sequence of 912.
        plan.dataCodewords = level == 8 ? 400 : 60;
        for (int i = 0; i < plan.dataCodewords; ++i)
            plan.codewords.push_back(static_cast<int32_t>(rng() % 929));
        ComputePdf417CheckCodewords(plan);
        ASSERT_EQ(plan.codewords.size(), static_cast<size_t>(plan.dataCodewords + plan.checkCodewords));
        // The whole codeword sequence, highest order first, vanishes at 3^1 .. 3^k.
        int64_t root = 1;
        for (int i = 1; i <= plan.checkCodewords; ++i) {
            root = root * 3 % 929;
            int64_t value = 0;
            for (int32_t cw : plan.codewords) {
                ASSERT_GE(cw, 0);
                ASSERT_LT(cw, 929);
                // Horner's rule: codewords a, b, c give ((a * root + b) * root + c). Reducing at
                // each step keeps the value below 929, which is why the range of each codeword is
                // asserted separately; a stray 929 would count as 0 here.
                value = (value * root + cw) % 929;
            }
            ASSERT_EQ(value, 0) << "root 3^" << i;
        }
    }
}

namespace {

std::vector<int> Widths(uint32_t pattern17)
{
    std::vector<int> widths;
    // A last of -1 matches neither bit value, so the first module always opens a run and
    // widths.back() is never called on an empty vector. The start pattern 11111111010101000 gives
    // 8, 1, 1, 1, 1, 1, 1, 3.
    int bit = 16, last = -1;
    for (; bit >= 0; --bit) {
        const int v = pattern17 >> bit & 1;
        if (v == last)
            ++widths.back();
        else
            widths.push_back(1), last = v;
    }
    return widths;
}

uint32_t Modules(const ModuleMatrix& m, int row, int from, int count)
{
    uint32_t v = 0;
    // The leftmost module ends up in the highest of the count bits, the order in which the
    // patterns are written as binary literals below. Count must not exceed 32.
    for (int i = 0; i < count; ++i)
        v = v << 1 | (m.Bar(row, from + i) ? 1u : 0u);
    return v;
}

// The codeword drawn in a row at a module offset, read through the cluster tables.
int CodewordAt(const ModuleMatrix& m, int row, int from)
{
    const uint32_t modules = Modules(m, row, from, 17);
    // Every codeword pattern begins with a bar and ends with a space. The tables leave out those
    // two fixed modules, so they are checked here and only the 15 between them are looked up.
    if ((modules >> 16) != 1 || (modules & 1) != 0) return -1;
    // Only the row's own cluster is searched, so a codeword drawn from the wrong cluster yields
    // -1, not a match.
    for (int cw = 0; cw < 929; ++cw)
        if (kClusterPatterns[row % 3][cw] == ((modules >> 1) & 0x7FFF)) return cw;
    return -1;
}

}  // namespace

TEST(Pdf417Layout, ClusterTablesHoldValidDistinctPatterns)
{
    std::set<uint16_t> all;
    for (int cluster = 0; cluster < 3; ++cluster) {
        std::set<uint16_t> seen;
        for (int cw = 0; cw < 929; ++cw) {
            // Puts back the leading bar and trailing space that the table entries omit.
            const uint32_t pattern = 0x10000u | static_cast<uint32_t>(kClusterPatterns[cluster][cw]) << 1;
            const auto w = Widths(pattern);
            ASSERT_EQ(w.size(), 8u) << cluster << " " << cw;  // four bars, four spaces
            for (int x : w)
                ASSERT_LE(x, 6);
            // Even indexes are the bars, and their alternating sum modulo 9 names the cluster: 0,
            // 3 or 6. Adding 9 is enough to keep it from going negative, because 17 modules with
            // eight runs leave the second and fourth bar at most 11 together and the others at
            // least 2.
            EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, 3 * cluster) << cw;
            seen.insert(kClusterPatterns[cluster][cw]);
            all.insert(kClusterPatterns[cluster][cw]);
        }
        EXPECT_EQ(seen.size(), 929u);
    }
    // Tells duplicates across clusters apart from those within one: a pattern shared by two
    // clusters would pass the check on seen but fail here.
    EXPECT_EQ(all.size(), 3u * 929);
}

TEST(Pdf417Layout, RowsCarryPatternsIndicatorsAndCodewords)
{
    for (bool truncated : {false, true}) {
        SCOPED_TRACE(truncated);
        // Eight rows are no multiple of three, so (rows - 1) / 3 = 2 and (rows - 1) % 3 = 1 differ
        // and cannot be swapped unnoticed.
        const int level = 3, columns = 4, rows = 8;
        Pdf417Plan plan;
        for (int i = 0; i < rows * columns; ++i)
            plan.codewords.push_back((i * 37 + 11) % 929);
        ModuleMatrix m;
        BuildPdf417Rows(level, columns, truncated ? 2 : 4, plan, m);
        ASSERT_EQ(m.rows, rows);
        // The start pattern, left indicator and four data columns take 17 modules each; the
        // truncated form ends with one bar, the full one with a right indicator and an 18-module
        // stop pattern.
        ASSERT_EQ(m.rowModules, truncated ? 17 * 6 + 1 : 17 * 8 + 1);
        for (int r = 0; r < rows; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Modules(m, r, 0, 17), 0b11111111010101000u);  // start pattern
            // A reader's view of the left indicator: row group, then rows, level and columns.
            const int left = CodewordAt(m, r, 17);
            ASSERT_GE(left, 0);
            EXPECT_EQ(left / 30, r / 3);
            // Here the values are 2, 10 and 3, repeated every three rows on the left. The right
            // indicator carries the same three one row later, so row 0 has 2 on the left and 3 on
            // the right.
            const int info[3] = {(rows - 1) / 3, 3 * level + (rows - 1) % 3, columns - 1};
            EXPECT_EQ(left % 30, info[r % 3]);
            for (int c = 0; c < columns; ++c)
                EXPECT_EQ(CodewordAt(m, r, 34 + 17 * c), plan.codewords[static_cast<size_t>(r * columns + c)]);
            const int after = 34 + 17 * columns;
            if (truncated) {
                EXPECT_EQ(Modules(m, r, after, 1), 1u);
            } else {
                const int right = CodewordAt(m, r, after);
                EXPECT_EQ(right / 30, r / 3);
                EXPECT_EQ(right % 30, info[(r % 3 + 2) % 3]);
                EXPECT_EQ(Modules(m, r, after + 17, 18), 0b111111101000101001u);  // stop pattern
            }
            // Spaces up to the byte boundary.
            for (int x = m.rowModules; x < m.rowBytes * 8; ++x)
                EXPECT_FALSE(m.Bar(r, x));
        }
    }
}

namespace {

ModuleMatrix MatrixOf(const std::vector<std::string>& rows)
{
    // Rows must not be empty and must all be as long as the first, whose length sets the width.
    ModuleMatrix m;
    m.rows = static_cast<int>(rows.size());
    m.rowModules = static_cast<int>(rows[0].size());
    m.rowBytes = (m.rowModules + 7) / 8;
    m.bits.assign(static_cast<size_t>(m.rows) * m.rowBytes + 1, 0);
    for (int r = 0; r < m.rows; ++r)
        for (int x = 0; x < m.rowModules; ++x)
            if (rows[r][x] == '#') m.bits[static_cast<size_t>(r) * m.rowBytes + x / 8] |= 0x80 >> (x % 8);
    return m;
}

// The rendered pixels as text ('#' dark), checking that the padding is light.
std::vector<std::string> Render(const ModuleMatrix& m, int w, int h, int b)
{
    int height = 0, width = 0;
    HGLOBAL block = RenderPdf417Bitmap(m, height, width, w, h, b);
    EXPECT_TRUE(block);
    if (!block) return {};
    // Lines are padded to whole 16-bit words: a width of 7 takes 2 bytes, a width of 21 takes 4.
    const int stride = 2 * ((width + 15) / 16);
    EXPECT_EQ(GlobalSize(block), static_cast<size_t>(stride) * height);
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<std::string> out;
    for (int y = 0; y < height; ++y) {
        std::string line;
        for (int x = 0; x < stride * 8; ++x) {
            // A cleared bit is a dark pixel here, the opposite of ModuleMatrix, where a set bit is
            // a bar.
            const bool dark = !(bits[y * stride + x / 8] & (0x80 >> (x % 8)));
            if (x < width)
                line += dark ? '#' : '.';
            else
                EXPECT_FALSE(dark) << "padding at " << x;
        }
        out.push_back(line);
    }
    // The caller owns the returned block, so it is unlocked and then freed here.
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

}  // namespace

TEST(Pdf417Render, ScalesModulesWithoutReduction)
{
    const auto m = MatrixOf({"##.#..#", "#..###.", "###.#.#"});
    EXPECT_EQ(Render(m, 1, 1, 0), (std::vector<std::string>{"##.#..#", "#..###.", "###.#.#"}));
    EXPECT_EQ(Render(m, 3, 2, 0),
              (std::vector<std::string>{"######...###......###", "######...###......###", "###......#########...",
                                        "###......#########...", "#########...###...###", "#########...###...###"}));
}

TEST(Pdf417Render, BarReductionTakesPixelsFromBarsThatMeetSpaces)
{
    // w = 2, h = 2, b = 1: a bar followed by a space loses its right pixel column, a bar
    // above a space loses its bottom line, and every bar of the last row its bottom line.
    const auto m = MatrixOf({"##.#", "#.##"});
    // In the second line module 0 keeps only its left pixel although a bar follows it, because
    // that neighbour stands above a space and loses this line.
    EXPECT_EQ(Render(m, 2, 2, 1),
              (std::vector<std::string>{"###...#.",  // bars before a space and the last bar lose a pixel
                                        "#.....#.",  // above a space: the line goes; below the next: its pixel
                                        "#...###.", "........"}));  // the last row loses its bottom line
    // Without reduction nothing is taken.
    EXPECT_EQ(Render(m, 2, 2, 0), (std::vector<std::string>{"####..##", "####..##", "##..####", "##..####"}));
}

TEST(Pdf417Render, RefusesBitmapsPastTheBound)
{
    const auto m = MatrixOf({"#.#", "#.#", "#.#"});
    int height = 0, width = 0;
    // Three modules of 2^30 pixels already exceed an int. In the next call each side of 3 * 2^20
    // fits, but their product does not.
    EXPECT_EQ(RenderPdf417Bitmap(m, height, width, 1 << 30, 1, 0), nullptr);
    EXPECT_EQ(RenderPdf417Bitmap(m, height, width, 1 << 20, 1 << 20, 0), nullptr);
}

namespace {

// The cost model written out plainly, with whole plan texts, as the oracle for the
// planner's shared-plan and pruned form.
Pdf417Plan ReferencePlan(const std::string& data)
{
    struct Latch {
        double cost;
        const char* text;
    };
    // L[from][to] holds the cost in codewords and the plan text of a latch; indexes 0 to 5 are
    // upper, lower, mixed, punctuation, numeric and byte. A latch value inside text costs half a
    // codeword, and 1.1019 is one codeword plus the first numeric group's overhead. The diagonal
    // is above 0, so latching to the same mode never wins.
    static const Latch L[6][6] = {
        {{0.1, ""}, {0.5, "L"}, {0.5, "M"}, {1.0, "MP"}, {1.1019, "N"}, {1.0, "B"}},
        {{1.0, "MA"}, {0.1, ""}, {0.5, "M"}, {1.0, "MP"}, {1.1019, "N"}, {1.0, "B"}},
        {{0.5, "A"}, {0.5, "L"}, {0.1, ""}, {0.5, "P"}, {1.1019, "N"}, {1.0, "B"}},
        {{0.5, "A"}, {1.0, "AL"}, {1.0, "AM"}, {0.1, ""}, {1.1019, "N"}, {1.0, "B"}},
        {{1.0, "A"}, {1.5, "AL"}, {1.5, "AM"}, {2.0, "AMP"}, {0.1, ""}, {1.0, "B"}},
        {{1.0, "A"}, {1.5, "AL"}, {1.5, "AM"}, {2.0, "AMP"}, {1.1019, "N"}, {0.1, ""}},
    };
    const std::string tables[5] = {std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ "),
                                   std::string("abcdefghijklmnopqrstuvwxyz "),
                                   std::string("0123456789&\r\t,:#-.$/+%*=^ "),
                                   std::string(";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'"), std::string("0123456789")};
    // Zero bytes and bytes from 0x80 up are in no table, so only the byte mode or a byte shift can
    // carry them.
    auto holds = [&](int m, char c) { return c != 0 && tables[m].find(c) != std::string::npos; };
    auto runText = [](int run) { return run ? std::to_string(run) : std::string(); };
    // Encoding starts in upper case; 30000 marks the modes not yet reached.
    double cost[6] = {0, 30000, 30000, 30000, 30000, 30000};
    int run[6] = {};
    std::string plan[6];
    for (char c : data) {
        for (int f = 0; f < 6; ++f)
            for (int t = 0; t < 6; ++t) {
                // Entering or leaving the numeric or byte mode needs a whole codeword, so a
                // half-filled text pair is rounded up: 1.5 in upper case then a byte latch gives 2
                // + 1.0 = 3.0.
                const double cand = (f < 4 && t < 4 ? cost[f] : std::ceil(cost[f])) + L[f][t].cost;
                // The strict comparison keeps the earlier text when costs are equal. The order of
                // the loops therefore decides the plan, and the test compares plan texts exactly.
                if (cand < cost[t]) cost[t] = cand, plan[t] = plan[f] + runText(run[f]) + L[f][t].text, run[t] = 0;
            }
        // The new values go into separate arrays, since every choice for this character has to
        // start from the costs before it.
        double nc[6];
        int nr[6];
        std::string np[6];
        for (int m = 0; m < 6; ++m)
            nc[m] = 30000, nr[m] = 0, np[m] = plan[m];
        // The byte mode accepts any character at about five codewords for six bytes.
        nc[5] = cost[5] + 0.8333, nr[5] = run[5] + 1;
        for (int m = 0; m < 5; ++m)
            if (holds(m, c)) {
                nc[m] = cost[m] + (m == 4 ? 0.3385 : 0.5), nr[m] = run[m] + 1;
                // A full group pays the overhead of the next one in advance: 44 * 0.3385 + 0.1019
                // = 14.9959.
                if (m == 4 && nr[m] % 44 == 0) nc[m] += 0.1019;
            }
        auto shift = [&](int m, double v, const char* t) {
            // A shifted character is not part of a run: the run so far is written out before the
            // letter, and counting starts again at 0 in the same mode.
            if (v < nc[m]) nc[m] = v, np[m] = plan[m] + runText(run[m]) + t, nr[m] = 0;
        };
        if (holds(0, c)) shift(1, cost[1] + 1.0, "a");
        if (holds(3, c))
            for (int m : {0, 1, 2})
                shift(m, cost[m] + 1.0, "p");
        // A byte shift takes two whole codewords, the shift and the byte, so a half-filled pair is
        // rounded up first. Being tried last, it loses ties to the other shifts.
        for (int m = 0; m < 4; ++m)
            shift(m, std::ceil(cost[m]) + 2.0, "b");
        for (int m = 0; m < 6; ++m)
            cost[m] = nc[m], run[m] = nr[m], plan[m] = np[m];
    }
    int best = 0;
    // On equal cost the lower mode index wins.
    for (int m = 1; m < 6; ++m)
        if (cost[m] < cost[best]) best = m;
    Pdf417Plan out;
    out.plan = plan[best] + runText(run[best]);
    out.dataCodewords = static_cast<int>(std::ceil(cost[best])) + 1;
    return out;
}

}  // namespace

TEST(Pdf417Planner, AgreesWithThePlainCostModel)
{
    // The fixed seed makes a reported case number reproducible.
    std::mt19937 rng(11);
    const std::string kinds[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "abcdefghijklmnopqrstuvwxyz ", "0123456789",
                                 "&\r\t,:#-.$/+%*=^", ";<>@[\\]_`~!\n\"|()?{}'"};
    for (int i = 0; i < 1500; ++i) {
        std::string data;
        const int stretches = 1 + static_cast<int>(rng() % 10);
        for (int s = 0; s < stretches; ++s) {
            // Kind 5 draws from all 256 byte values, zero included. Digit stretches run up to 50,
            // long enough to make the numeric mode pay and to cross a 44-digit group.
            const int kind = static_cast<int>(rng() % 6);
            const int length = 1 + static_cast<int>(rng() % (kind == 2 ? 50 : 12));
            for (int k = 0; k < length; ++k)
                data += kind < 5 ? kinds[kind][rng() % kinds[kind].size()] : static_cast<char>(rng() % 256);
        }
        const auto want = ReferencePlan(data);
        const auto got = Plan(data);
        ASSERT_EQ(got.plan, want.plan) << "case " << i;
        ASSERT_EQ(got.dataCodewords, want.dataCodewords) << "case " << i;
    }
}
