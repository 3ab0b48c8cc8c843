// CCITT Group 4 coding of 1-bit 640 x 480 and 1600 x 1200 pictures: our encoder
// (G4Encode) beside libtiff's own Group 4 encoder writing a one-strip TIFF into
// memory. Before timing, both codings are decoded by libtiff and must give the
// same pixels; after the runs a table gives the coded sizes and the time ratio.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "devcomm/Group4Encoder.h"
#include "devcomm/ImageCodecs.h"
#include "devcomm/TiffImage.h"
#include "strings/HString.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One picture in two forms: the packed rows are what both encoders are timed on, and the byte
// pixels are the reference that decoded output is compared with.
struct Picture {
    const char* name;
    int width, height;
    Bytes pixels;  // 0x00 black, 0xFF white
    HSTRING rows;  // packed, 1 for black
};

// A scanned page: text lines of small marks, a frame, a barcode and some speckle.
Bytes Page(int width, int height)
{
    std::mt19937 rng(3);
    Bytes p(size_t(width) * height, 0xFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool black = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            const int line = y % 24;
            // Rows 6 to 15 of every 24 carry marks, in words of five 9-pixel cells followed by one
            // empty cell. Two pixels in three take the pattern's value, the rest keep what they
            // had.
            if (line >= 6 && line < 16 && (x / 9) % 6 != 5 && rng() % 3 != 0) black = ((x * 13 + y * 7) % 9) < 4;
            // The colour depends on x / 3 alone, so bars are 3 pixels wide and run straight down,
            // which Group 4 codes cheaply against the row above. The unsigned product wraps, which
            // is well defined and serves only to scatter the widths.
            if (y > height / 2 && y < height * 3 / 4 && x > width / 3 && x < width * 2 / 3)
                black = ((x / 3) * 2654435761u >> 7) % 3 == 0;  // bars
            if (rng() % 500 == 0) black = !black;
            if (black) p[size_t(y) * width + x] = 0x00;
        }
    return p;
}

std::vector<Picture>& Pictures()
{
    // Built once, on the first call. A picture's position is the argument of the benchmarks: 0 is
    // 640x480 and 1 is 1600x1200.
    static std::vector<Picture> pictures = [] {
        std::vector<Picture> v;
        for (auto [w, h, name] : {std::tuple{640, 480, "640x480"}, std::tuple{1600, 1200, "1600x1200"}}) {
            Picture p{name, w, h, Page(w, h), HSTRING(0, true)};
            HSTRING pixels(p.pixels.data(), unsigned(p.pixels.size()), true, false, false);
            // Both widths are multiples of 8, so each row fills whole bytes, 80 and 200 of them,
            // the row sizes libtiff expects.
            image_codec::PackBits(&pixels, w, h, 128, false, &p.rows);
            v.push_back(std::move(p));
        }
        return v;
    }();
    return pictures;
}

// libtiff over a growable memory file.
struct MemoryFile {
    std::vector<uint8_t> data;
    toff_t position = 0;
};

tsize_t Read(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    // A position past the end leaves nothing to read instead of wrapping below zero. With 100
    // bytes, position 90 and a request for 20, the call returns 10, and libtiff takes the short
    // count as the end of the file.
    const toff_t left = f->position < f->data.size() ? f->data.size() - f->position : 0;
    const toff_t take = std::min<toff_t>(left, toff_t(n));
    std::memcpy(buf, f->data.data() + f->position, take);
    f->position += take;
    return tsize_t(take);
}

tsize_t Write(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    // The file grows only when a write passes its end. libtiff also goes back to fill in offsets
    // it wrote earlier, and those writes must leave the size alone.
    if (f->position + toff_t(n) > f->data.size()) f->data.resize(f->position + toff_t(n));
    std::memcpy(f->data.data() + f->position, buf, size_t(n));
    f->position += toff_t(n);
    return n;
}

toff_t Seek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    // toff_t is unsigned, so a negative offset arrives as a huge value and the addition wraps
    // round to the intended position.
    f->position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->data.size()) + off;
    return f->position;
}

// The bytes belong to the caller, who decodes them after TIFFClose, so nothing is released here.
int Close(thandle_t) { return 0; }

toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }

// libtiff's Group 4 coding of the picture; returns the coded strip's size.
size_t LibtiffEncode(const Picture& p, MemoryFile* file)
{
    // Clearing keeps the vector's capacity, so repeated timed calls on one file do not have to
    // allocate it afresh.
    file->data.clear();
    file->position = 0;
    TIFF* tif = TIFFClientOpen("bench", "w", file, Read, Write, Seek, Close, Size, nullptr, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Zero means white here, matching the packed rows, where a set bit is black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip holds the whole picture, so the size of strip 0 is the size of all the coded data,
    // without header and directory.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(p.height));
    const tmsize_t n =
        TIFFWriteEncodedStrip(tif, 0, const_cast<unsigned char*>(p.rows.Buffer), tmsize_t(p.rows.Length));
    // The count has to be read before TIFFClose, which frees the handle.
    const size_t strip = n < 0 ? 0 : size_t(TIFFGetStrileByteCount(tif, 0));
    TIFFClose(tif);
    return strip;
}

// Decodes a TIFF file in memory through our reader (libtiff's fax decoder).
Bytes Decode(const std::vector<uint8_t>& file)
{
    HSTRING data(file.data(), unsigned(file.size()), true, false, false);
    HSTRING out(0, true);
    int w, h, bits, compression;
    // A failed read returns no bytes, which can never equal a picture's pixels, so main reports it
    // as a difference.
    if (!ReadTiffImage(&data, &out, &w, &h, &bits, &compression, nullptr)) return {};
    return Bytes(out.Buffer, out.Buffer + out.Length);
}

struct Sizes {
    size_t ours = 0, libtiff = 0;
};
// main fills in the libtiff size before the runs and BM_OurGroup4 fills in ours, so our column
// stays 0 for a picture whose benchmark did not run.
std::map<std::string, Sizes> g_sizes;  // by picture

void BM_OurGroup4(benchmark::State& state)
{
    const Picture& p = Pictures()[size_t(state.range(0))];
    HSTRING out(p.rows.Length, true);
    for (auto _ : state) {
        G4Encode(p.rows.Buffer, p.rows.Length, uint16_t(p.width), uint16_t(p.height), &out);
        benchmark::DoNotOptimize(out.Buffer);
    }
    state.SetLabel(p.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * p.rows.Length);
    g_sizes[p.name].ours = out.Length;
}

void BM_LibtiffGroup4(benchmark::State& state)
{
    const Picture& p = Pictures()[size_t(state.range(0))];
    MemoryFile file;
    file.data.reserve(p.rows.Length);
    for (auto _ : state) {
        // This times the complete TIFF, with opening, tags and directory, while BM_OurGroup4 times
        // the coding call alone.
        LibtiffEncode(p, &file);
        benchmark::DoNotOptimize(file.data.data());
    }
    state.SetLabel(p.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * p.rows.Length);
}

BENCHMARK(BM_OurGroup4)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibtiffGroup4)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Same pixels from both codings, or no figures at all.
    for (const Picture& p : Pictures()) {
        HSTRING pixels(p.pixels.data(), unsigned(p.pixels.size()), true, false, false);
        HSTRING ours(0, true);
        EncodeTiff(&ours, &pixels, p.width, p.height, false, true, nullptr, false, 128);
        MemoryFile theirs;
        const size_t theirStrip = LibtiffEncode(p, &theirs);
        const Bytes a = Decode(std::vector<uint8_t>(ours.Buffer, ours.Buffer + ours.Length));
        const Bytes b = Decode(theirs.data);
        if (a != p.pixels || b != p.pixels) {
            std::fprintf(stderr, "%s: the decoded pixels differ (ours %s, libtiff %s)\n", p.name,
                         a == p.pixels ? "same" : "different", b == p.pixels ? "same" : "different");
            return 1;
        }
        g_sizes[p.name].libtiff = theirStrip;
    }

    return benchrun::Run(argc, argv, [](const benchrun::Figures& figures) {
        std::printf("\n%-10s %12s %14s %16s %16s\n", "picture", "our bytes", "libtiff bytes", "ours/libtiff t",
                    "faster");
        for (size_t i = 0; i < Pictures().size(); ++i) {
            const Picture& p = Pictures()[i];
            // Google Benchmark appends the argument to the function's name, so "BM_OurGroup4/1" is
            // the 1600x1200 run.
            const double ours = figures.Seconds("BM_OurGroup4/" + std::to_string(i));
            const double libtiff = figures.Seconds("BM_LibtiffGroup4/" + std::to_string(i));
            std::printf("%-10s %12zu %14zu %16.2f %16s\n", p.name, g_sizes[p.name].ours, g_sizes[p.name].libtiff,
                        ours > 0 && libtiff > 0 ? ours / libtiff : 0.0,
                        benchrun::Faster("ours", ours, "libtiff", libtiff).c_str());
        }
        std::printf("(ours/libtiff t: our encoding time against libtiff's; above 1 libtiff is faster)\n");
    });
}
