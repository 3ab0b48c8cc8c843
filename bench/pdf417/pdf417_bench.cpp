// PDF417 encoding time and symbol size against zint, for the same data and
// error-correction level. Prints the time ratio and, from each symbol's own
// modules, rows x columns and the data codewords used (padding left out).
// Before any timing zxing-cpp reads every symbol of both encoders, and each
// must give its data back.

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "pdf417/ClusterPatterns.h"
#include "pdf417/Stackbar32.h"
#include "tests/pdf417/SymbolReader.h"

namespace {

// Both encoders get this level in the read-back, the timing and the shape report, so the figures
// compare like with like. Level 4 adds 2^(4+1) = 32 error-correction codewords to a symbol, none
// of which count as data here.
constexpr int kLevel = 4;

// The name ends up in the benchmark names and in the lookup of their times, so each case needs a
// name of its own.
struct Case {
    const char* name;
    std::string data;
};

std::vector<Case> Cases()
{
    std::string digits;
    std::string binary;
    // A fixed seed and the raw generator output, with no distribution object, give the same data
    // on each run. Both strings draw from the one generator, so swapping the loops would change
    // both.
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i)
        digits += static_cast<char>('0' + rng() % 10);
    // Bytes run from 0 to 255 and can include zero, so the data has to travel with its size and
    // not as a C string.
    for (int i = 0; i < 300; ++i)
        binary += static_cast<char>(rng() % 256);
    return {
        {"digits", digits},
        {"text", "PDF417 is a stacked linear barcode format used in a variety of applications such as "
                 "transport, identification cards, and inventory management. Each row holds 1 to 30 "
                 "data codewords between its row indicators."},
        {"binary", binary},
        {"settings", "232BAD9;232PAR0;232STP0;232DLK0;TRGMOD0;TRGSTO30000;BEPLVL3;BEPGEN1;PREBK2995C80;"
                     "SUFBK2990D;DLYINT0;SHWNRM1;KSLMSNTEST.!"},
    };
}

// Symbol rows as module bits, read back into the data codewords of the symbol.
struct SymbolShape {
    int rows = 0;
    int columns = 0;
    // Includes codeword 0, the length descriptor, which counts itself.
    int used = 0;  // data codewords before the padding
};

// Expects one row and one column per module in what module(r, x) answers, true meaning dark. A row
// is 17 modules each for the start pattern, both row indicators and each data column, and 18 for
// the stop pattern, hence width = 17 * columns + 69; a width of 120 gives 3 columns.
template <typename Module>
SymbolShape Shape(int rows, int width, Module module)
{
    // Maps a pattern back to its codeword value, one map per cluster. It is built on the first
    // call and kept, once for each lambda type the template is instantiated with.
    static const auto inverse = [] {
        std::vector<std::map<uint16_t, int>> maps(3);
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 929; ++v)
                maps[c][pdf417::kClusterPatterns[c][v]] = v;
        return maps;
    }();
    SymbolShape s;
    s.rows = rows;
    s.columns = (width - 17 * 4 - 1) / 17;
    std::vector<int> codewords;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            uint16_t inner = 0;
            // A codeword starts with a bar module and ends with a space module, so only the 15
            // between them tell patterns apart. Column 0 begins at module 34, after the start
            // pattern and left indicator, and is read from modules 35 to 49.
            for (int m = 1; m <= 15; ++m)
                inner = static_cast<uint16_t>(inner << 1 | (module(r, 34 + 17 * c + m) ? 1 : 0));
            // Rows cycle through the three clusters, so the row number picks the map. A pattern
            // not found is stored as -1, which keeps the later codewords at their right index.
            const auto it = inverse[r % 3].find(inner);
            codewords.push_back(it == inverse[r % 3].end() ? -1 : it->second);
        }
    if (codewords.empty()) return s;
    // The descriptor covers itself, the data and the padding but not the error correction, so
    // counting back from it skips the check codewords. A descriptor of 20 with three 900s at the
    // end gives 17.
    int used = codewords[0];
    while (used > 1 && codewords[used - 1] == 900)
        --used;
    s.used = used;
    return s;
}

SymbolShape OurShape(const std::string& data)
{
    PDF417EncodeParams p{reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int32_t>(data.size()),
                         kLevel,
                         PDF417_AUTO,
                         1,
                         1,
                         0,
                         0};
    int h = 0, w = 0;
    void* bits = nullptr;
    HGLOBAL block = PDF417Encode(&p, &h, &w, &bits);
    if (!block) return {};
    const auto* b = static_cast<const uint8_t*>(bits);
    // Bitmap rows are padded to 16 bits: a width of 120 needs 15 bytes and takes 16. A dark module
    // is a zero bit, highest bit leftmost, hence the negation in the lambda.
    const int stride = 2 * ((w + 15) / 16);
    const auto shape = Shape(h, w, [&](int r, int x) { return !(b[r * stride + x / 8] & (0x80 >> (x % 8))); });
    // The lambda reads straight from the block, so the shape must be complete before the block is
    // released.
    GlobalUnlock(block);
    GlobalFree(block);
    return shape;
}

SymbolShape ZintShape(const std::string& data)
{
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_PDF417;
    z->option_1 = kLevel;
    SymbolShape shape;
    // Results below 5 are success or a mere warning, and a symbol exists; otherwise the shape
    // stays 0 x 0. zint packs modules lowest bit first, so module 10 is bit 2 of byte 1.
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) < 5)
        shape = Shape(z->rows, z->width, [&](int r, int x) { return (z->encoded_data[r][x >> 3] >> (x & 7)) & 1; });
    ZBarcode_Delete(z);
    return shape;
}

void BM_Stackbar32(benchmark::State& state, std::string data)
{
    PDF417EncodeParams p{reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int32_t>(data.size()),
                         kLevel,
                         PDF417_AUTO,
                         1,
                         1,
                         0,
                         0};
    int h, w;
    void* bits;
    // Releasing the block is part of the timed work, as each call hands back a new one.
    for (auto _ : state) {
        HGLOBAL block = PDF417Encode(&p, &h, &w, &bits);
        benchmark::DoNotOptimize(bits);
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void BM_Zint(benchmark::State& state, std::string data)
{
    zint_symbol* z = ZBarcode_Create();
    for (auto _ : state) {
        // One symbol object serves all iterations, so its creation is not timed, but the previous
        // output has to be cleared before the next encoding.
        ZBarcode_Clear(z);
        z->symbology = BARCODE_PDF417;
        z->option_1 = kLevel;
        z->option_2 = 0;
        ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(z->encoded_data);
    }
    ZBarcode_Delete(z);
}

// zint's symbol as a bitmap of the exported interface's layout, each module
// row drawn three pixels high as zint draws it.
pdf417test::Bitmap ZintBitmap(const std::string& data)
{
    constexpr int kRowHeight = 3;
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_PDF417;
    z->option_1 = kLevel;
    pdf417test::Bitmap b;
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) < 5) {
        b.width = z->width;
        b.height = z->rows * kRowHeight;
        // Starts all white, since a set bit is light in this layout; dark modules then clear their
        // bit. The bit order also flips, from zint's lowest first to highest first.
        b.bits.assign(size_t(b.RowBytes()) * b.height, 0xFF);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if ((z->encoded_data[y / kRowHeight][x >> 3] >> (x & 7)) & 1)
                    b.bits[size_t(y) * b.RowBytes() + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    ZBarcode_Delete(z);
    return b;
}

// What zxing-cpp makes of each encoder's symbol of each case; empty when
// every symbol reads back to its data.
std::string ReadBackFailures(const std::vector<Case>& cases)
{
    std::string failures;
    for (const auto& c : cases) {
        // An encoder that yields no symbol is reported as unread, like a symbol the reader cannot
        // decode.
        const auto ours = pdf417test::Encode(c.data, {.level = kLevel});
        const auto oursRead = ours ? pdf417test::Read(*ours) : std::nullopt;
        if (!oursRead || oursRead->bytes != c.data)
            failures += std::string(" stackbar32/") + c.name + (oursRead ? " (other bytes)" : " (unread)");
        const auto zintRead = pdf417test::Read(ZintBitmap(c.data));
        if (!zintRead || zintRead->bytes != c.data)
            failures += std::string(" zint/") + c.name + (zintRead ? " (other bytes)" : " (unread)");
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto cases = Cases();
    const std::string failures = ReadBackFailures(cases);
    // Stops before anything is registered, so no time is printed for symbols that do not hold
    // their data.
    if (!failures.empty()) {
        std::fprintf(stderr, "symbols not read back to their data:%s\n", failures.c_str());
        return 1;
    }
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark((std::string("stackbar32/") + c.name).c_str(), BM_Stackbar32, c.data);
        benchmark::RegisterBenchmark((std::string("zint/") + c.name).c_str(), BM_Zint, c.data);
    }
    return benchrun::Run(
        argc, argv,
        [&](const benchrun::Figures& figures) {
            std::printf(
                "\nlevel %d, automatic columns; data = codewords before the padding\n%-10s %7s %12s %12s %10s %10s %12s %16s\n",
                kLevel, "case", "bytes", "ours rxc", "zint rxc", "ours data", "zint data", "ours/zint t", "faster");
            for (const auto& c : cases) {
                // Encodes once more for the report, outside the timed loops.
                const auto ours = OurShape(c.data);
                const auto zint = ZintShape(c.data);
                // These names must match the registered ones exactly. With 2 ms against 4 ms the
                // ratio prints as 0.50; it prints as 0.00 if either time is not above zero.
                const double a = figures.Seconds(std::string("stackbar32/") + c.name);
                const double b = figures.Seconds(std::string("zint/") + c.name);
                std::printf("%-10s %7zu %8dx%-3d %8dx%-3d %10d %10d %12.2f %16s\n", c.name, c.data.size(), ours.rows,
                            ours.columns, zint.rows, zint.columns, ours.used, zint.used, a > 0 && b > 0 ? a / b : 0.0,
                            benchrun::Faster("ours", a, "zint", b).c_str());
            }
            std::printf("(ours/zint t: our encoding time against zint's; above 1 zint is faster)\n");
        },
        /*medianOfFive*/ true);
}
