// Compression methods 1 (LZSS), 2 (delta + adaptive Huffman), 6 (deflate, level 9)
// and 8 (LZO) on a 640 x 480 grey image and 1 MB of text, beside zlib levels 6 and 9
// and zlib's Huffman-only coding (the entropy coder alone, the Huffman decoder's
// peer) called directly. After the runs a table gives each codec's ratio, and its time
// against zlib level 9 (compression) and zlib's inflate (decompression).
// Method 2's delta filter runs at the image's row stride on the image and with
// one stride over the whole text (no rows: the bytes coded as they are).
// Before any timing every codec's stream of each sample is decoded and must
// give the sample back.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "strings/Compression.h"
#include "strings/HString.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A smooth scene with edges and sensor noise, as an imager's picture.
Bytes GreyImage()
{
    // The fixed seed makes each call draw the same noise, so figures from separate runs of one
    // build are taken on the same picture.
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 2.0);
    Bytes image(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Before noise the scene stays between 30 and about 210: 90 plus or minus at most 60,
            // plus a ramp that reaches 479 / 8 = 59.9 at the bottom row.
            double v = 90 + 60 * std::sin(x / 70.0) * std::cos(y / 50.0) + y / 8.0;
            // Squares of 40 pixels alternate between bars and scene inside the central region. At
            // x = 208, y = 121 the cells are 5 and 3, whose sum is even, so the pixel is in a
            // barred square; 208 / 8 = 26 is even, which makes it a dark bar, and x = 216 starts a
            // light one.
            if ((x / 40 + y / 40) % 2 == 0 && x > 200 && x < 440 && y > 120 && y < 360)
                v = (x / 8) % 2 ? 230 : 25;  // a barcode-like patch of bars
            // The clamp comes before the cast because converting a double outside 0 to 255 to
            // uint8_t is undefined, and the noise has no bound of its own.
            image[size_t(y) * 640 + x] = uint8_t(std::clamp(v + noise(rng), 0.0, 255.0));
        }
    }
    return image;
}

Bytes Text()
{
    static const char* words[] = {"scanner", "image",   "decode", "symbol", "firmware", "the",  "of",
                                  "and",     "Code128", "PDF417", "menu",   "setting",  "baud", "115200",
                                  "trigger", "aimer",   "result", "device", "frame"};
    std::mt19937 rng(2);
    std::string t;
    // The loop stops at the first word that reaches 1 MiB, so the string usually ends a little
    // over it; the resize below cuts it to exactly 1048576 bytes, perhaps in the middle of a word.
    while (t.size() < (1u << 20)) {
        t += words[rng() % (sizeof words / sizeof *words)];
        // About one word in eleven ends a line, the others are followed by a space.
        t += rng() % 11 == 0 ? ".\r\n" : " ";
    }
    t.resize(1u << 20);
    return Bytes(t.begin(), t.end());
}

const Bytes& Sample(int which)
{
    // Both samples are built on the first call, whichever is asked for, and live until the program
    // ends, so the references handed out stay valid. RoundTripFailures makes that first call,
    // which keeps the generation out of the timed loops.
    static const Bytes image = GreyImage(), text = Text();
    return which == 0 ? image : text;
}

const char* SampleName(int which) { return which == 0 ? "image" : "text"; }

constexpr int kImageWidth = 640, kImageHeight = 480, kJpegQuality = 80;

// Our compression of a sample; the stride is the delta filter's (method 2).
bool OurStream(HSTRING* s, int method, int which)
{
    // The text has no rows, so its stride is its full length, 1048576, against 640 for the image.
    // The coded bytes replace the contents of s, which is why callers read the compressed size
    // from s->Length afterwards.
    const int stride = which == 0 ? kImageWidth : int(Sample(which).size());
    return CompressString(s, method, stride, kImageWidth, kImageHeight, kJpegQuality, 0);
}

// A zlib stream at level; strategy Z_HUFFMAN_ONLY makes zlib an entropy coder
// alone, the peer of our adaptive Huffman coder.
Bytes ZlibDirect(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    // compressBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // the whole stream and no output loop is needed.
    Bytes out(compressBound(uLong(data.size())));
    z_stream z{};
    // Window bits of 15 select a 32 KiB window and the zlib wrapper, which uncompress expects when
    // it reads these streams back. Memory level 8 is zlib's default.
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The vector shrinks from the bound to the bytes really written, since callers take its size
    // as the compressed size.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zlib's levels 6 and 9, and level 9 Huffman-only as "zlib level 0".
int Strategy(int level) { return level == 0 ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY; }
// Level 0 is only a marker in this program, not zlib's stored mode: it becomes level 9 with
// Z_HUFFMAN_ONLY under the name "zlibhuff", while 6 stays level 6 with the default strategy as
// "zlib6". Strategy, Level and ZlibName must agree on it.
int Level(int level) { return level == 0 ? 9 : level; }
std::string ZlibName(int level) { return level == 0 ? "zlibhuff" : "zlib" + std::to_string(level); }

void OurCompress(benchmark::State& state, int method, int which)
{
    const Bytes& data = Sample(which);
    size_t compressed = 0;
    for (auto _ : state) {
        // Each pass needs a new string because OurStream leaves the coded bytes in the one it is
        // given; a second pass over the same string would compress compressed data. Its
        // construction counts in the measured time.
        HSTRING s(data.data(), unsigned(data.size()), true, false, false);
        if (!OurStream(&s, method, which)) {
            state.SkipWithError("compression failed");
            return;
        }
        compressed = s.Length;
        benchmark::DoNotOptimize(s.Buffer);
    }
    // The rate counts uncompressed bytes, here and in the decompression runs, so that codecs with
    // different ratios can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(data.size()) / double(compressed);
}

void OurDecompress(benchmark::State& state, int method, int which)
{
    const Bytes& data = Sample(which);
    HSTRING stream(data.data(), unsigned(data.size()), true, false, false);
    // The stream is coded once, ahead of the loop, so only decoding is timed.
    OurStream(&stream, method, which);
    state.counters["ratio"] = double(data.size()) / double(stream.Length);
    for (auto _ : state) {
        // DecompressString also works in place, so every pass starts again from the coded stream.
        HSTRING s(&stream, true, false);
        if (!DecompressString(&s, method, false, int(data.size()))) {
            state.SkipWithError("decompression failed");
            return;
        }
        benchmark::DoNotOptimize(s.Buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void ZlibCompressDirect(benchmark::State& state, int level, int which)
{
    const Bytes& data = Sample(which);
    size_t compressed = 0;
    for (auto _ : state) {
        // The time includes allocating the output vector and setting up and freeing zlib's state,
        // as ZlibDirect does all of it on each call.
        const Bytes out = ZlibDirect(data, Level(level), Strategy(level));
        compressed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(data.size()) / double(compressed);
}

void ZlibDecompressDirect(benchmark::State& state, int level, int which)
{
    const Bytes& data = Sample(which);
    const Bytes stream = ZlibDirect(data, Level(level), Strategy(level));
    state.counters["ratio"] = double(data.size()) / double(stream.size());
    Bytes out(data.size());
    for (auto _ : state) {
        // uncompress takes the buffer's capacity in n and overwrites it with the decoded length,
        // so n is set again on each pass. The buffer itself is reused and its allocation is not
        // timed.
        uLongf n = uLongf(out.size());
        uncompress(out.data(), &n, stream.data(), uLong(stream.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// These names are parts of the benchmark names that Register builds, and PrintTable looks figures
// up by them. A codec added or renamed there must be changed here too, or its row is lost.
const char* const kCodecs[] = {"lzss", "huffman", "deflate", "lzo", "zlib6", "zlib9", "zlibhuff"};

void PrintTable(const benchrun::Figures& figures)
{
    std::printf("\n%-10s %-6s %8s %10s %10s %12s %15s %12s %15s\n", "codec", "sample", "ratio", "comp MB/s", "dec MB/s",
                "comp/zlib9 t", "faster", "dec/inflate", "faster");
    for (int which = 0; which < 2; ++which) {
        const std::string sample = SampleName(which);
        // Megabytes are decimal: the image is 0.3072 MB, so a run of 4 ms shows as 76.8 MB/s.
        const double mb = double(Sample(which).size()) / 1e6;
        const double zlibCompress = figures.Seconds("compress/zlib9/" + sample);
        const double zlibDecompress = figures.Seconds("decompress/zlib9/" + sample);
        for (const char* codec : kCodecs) {
            const std::string compress = "compress/" + std::string(codec) + "/" + sample;
            const double c = figures.Seconds(compress);
            const std::string decompress = "decompress/" + std::string(codec) + "/" + sample;
            const double d = figures.Seconds(decompress);
            // This comes ahead of the zero check so that a failed codec is named even when it has
            // no time to show.
            if (figures.Failed(compress) || figures.Failed(decompress))
                std::printf("%-10s %-6s failed\n", codec, sample.c_str());
            // A missing time would be a divisor in the MB/s columns, so the row is left out.
            if (c == 0 || d == 0) continue;
            std::printf("%-10s %-6s %8.2f %10.1f %10.1f %12.2f %15s %12.2f %15s\n", codec, sample.c_str(),
                        figures.Counter(compress, "ratio"), mb / c, mb / d, zlibCompress > 0 ? c / zlibCompress : 0.0,
                        benchrun::Faster(codec, c, "zlib9", zlibCompress).c_str(),
                        zlibDecompress > 0 ? d / zlibDecompress : 0.0,
                        benchrun::Faster(codec, d, "inflate", zlibDecompress).c_str());
        }
    }
    std::printf("(comp/zlib9 t: compression time against zlib level 9; dec/inflate: decompression time\n"
                " against zlib's inflate of the level-9 stream; above 1 zlib is faster)\n");
    // Method 2 is an entropy coder alone: its peer is zlib's Huffman-only stream.
    for (int which = 0; which < 2; ++which) {
        const std::string sample = SampleName(which);
        // A quotient of 2.00 here means that our decoder takes twice as long as the peer; 0.00 is
        // printed when the peer has no time.
        const double ours = figures.Seconds("decompress/huffman/" + sample);
        const double peer = figures.Seconds("decompress/zlibhuff/" + sample);
        std::printf("huffman decoding the %s against zlib's Huffman-only decoding: %.2f (%s)\n", sample.c_str(),
                    peer > 0 ? ours / peer : 0.0, benchrun::Faster("huffman", ours, "zlibhuff", peer).c_str());
    }
}

// Every stream decoded once, outside the timing: a figure of a codec that
// does not give its input back is no figure. Empty when all round trips hold.
std::string RoundTripFailures()
{
    std::string failures;
    // Register holds the same list. A method added only there would be timed without its round
    // trip being checked.
    const std::pair<const char*, int> ours[] = {{"lzss", COMPRESSION_LZSS},
                                                {"huffman", COMPRESSION_HUFFMAN},
                                                {"deflate", COMPRESSION_ZLIB},
                                                {"lzo", COMPRESSION_LZO}};
    for (int which = 0; which < 2; ++which) {
        const Bytes& data = Sample(which);
        const std::string sample = SampleName(which);
        for (const auto& [name, method] : ours) {
            HSTRING s(data.data(), unsigned(data.size()), true, false, false);
            const bool coded = OurStream(&s, method, which);
            const bool decoded = coded && DecompressString(&s, method, false, int(data.size()));
            // The test for a failed decode comes first, so the buffer is compared only after both
            // steps succeeded.
            if (!decoded || Bytes(s.Buffer, s.Buffer + s.Length) != data) {
                failures += ' ';
                failures += name;
                failures += '/';
                failures += sample;
                // Each failure is appended with a leading space, as in " lzss/image (no decode)",
                // which lets main print the list straight after its colon.
                failures += coded ? (decoded ? " (other bytes)" : " (no decode)") : " (no code)";
            }
        }
        for (int level : {6, 9, 0}) {
            const Bytes stream = ZlibDirect(data, Level(level), Strategy(level));
            Bytes out(data.size());
            uLongf n = uLongf(out.size());
            // The length is checked as well as the bytes because out starts zero-filled at full
            // size: a short result could otherwise pass if the sample ended in zeros.
            if (uncompress(out.data(), &n, stream.data(), uLong(stream.size())) != Z_OK || n != data.size() ||
                out != data) {
                failures += ' ';
                failures += ZlibName(level);
                failures += '/';
                failures += sample;
            }
        }
    }
    return failures;
}

void Register()
{
    const std::pair<const char*, int> ours[] = {{"lzss", COMPRESSION_LZSS},
                                                {"huffman", COMPRESSION_HUFFMAN},
                                                {"deflate", COMPRESSION_ZLIB},
                                                {"lzo", COMPRESSION_LZO}};
    for (int which = 0; which < 2; ++which) {
        const std::string sample = SampleName(which);
        for (const auto& [name, method] : ours) {
            // The arguments after the function are passed to it behind the state on each run. The
            // name has the form "compress/lzss/image", the key that PrintTable asks for.
            benchmark::RegisterBenchmark(("compress/" + std::string(name) + "/" + sample).c_str(), OurCompress, method,
                                         which)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("decompress/" + std::string(name) + "/" + sample).c_str(), OurDecompress,
                                         method, which)
                ->Unit(benchmark::kMillisecond);
        }
        for (int level : {6, 9, 0}) {
            const std::string name = ZlibName(level);
            benchmark::RegisterBenchmark(("compress/" + name + "/" + sample).c_str(), ZlibCompressDirect, level, which)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("decompress/" + name + "/" + sample).c_str(), ZlibDecompressDirect, level,
                                         which)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // This must stay ahead of Register and Run: on a failure the program ends with 1 and no
    // benchmark has been started.
    const std::string failures = RoundTripFailures();
    if (!failures.empty()) {
        std::fprintf(stderr, "round trip failed:%s\n", failures.c_str());
        return 1;
    }
    Register();
    return benchrun::Run(argc, argv, PrintTable);
}
