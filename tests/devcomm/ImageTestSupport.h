#pragma once
// Test pictures, byte helpers and the outside readers (libtiff's tools and
// ImageMagick) that check the image files we write.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "strings/HBitString.h"
#include "strings/HString.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline Bytes Contents(const HSTRING& s) { return Bytes(s.Buffer, s.Buffer + s.Length); }

inline void Fill(HSTRING* s, const Bytes& b) { ASSERT_TRUE(s->Copy(b.data(), unsigned(b.size()))); }

inline HBITSTRING BitString(const Bytes& b)
{
    HBITSTRING s(unsigned(b.size()) + 16, true);
    s.Copy(b.data(), unsigned(b.size()));
    return s;
}

// Grey pictures -------------------------------------------------------------
inline Bytes Gradient(int width, int height)
{
    Bytes p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * width + x] = uint8_t((x * 3 + y * 5 + (x * y) % 11) & 0xFF);
    return p;
}

inline Bytes Noise(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes p(size_t(width) * height);
    for (auto& v : p)
        v = uint8_t(rng());
    return p;
}

// Two-level pictures (0x00 and 0xFF) ------------------------------------------
inline Bytes Checkerboard(int width, int height, int cell)
{
    Bytes p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * width + x] = ((x / cell + y / cell) % 2) ? 0xFF : 0x00;
    return p;
}

inline Bytes BinaryNoise(int width, int height, unsigned seed, int blackPercent)
{
    std::mt19937 rng(seed);
    Bytes p(size_t(width) * height);
    for (auto& v : p)
        v = int(rng() % 100) < blackPercent ? 0x00 : 0xFF;
    return p;
}

// A page-like picture: text-sized blocks, long runs, a frame and a diagonal.
inline Bytes Document(int width, int height)
{
    Bytes p(size_t(width) * height, 0xFF);
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
            const bool diagonal = std::abs(x - y * width / height) < 2;
            const bool text = (y / 12) % 3 == 1 && (x / 7) % 4 != 3 && ((x * 31 + y * 17) % 5) < 3;
            if (frame || diagonal || text) p[size_t(y) * width + x] = 0x00;
        }
    return p;
}

inline Bytes Binarized(const Bytes& grey, int threshold = 128)
{
    Bytes b(grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
        b[i] = grey[i] >= threshold ? 0xFF : 0x00;
    return b;
}

// Files and commands ----------------------------------------------------------
class TempDir {
public:
    TempDir()
    {
        std::string pattern = ::testing::TempDir() + "orv_image_XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        Path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a command line built by the test from its own temporary paths.
inline CommandResult RunCommand(const std::string& command)
{
    CommandResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool HaveTool(const char* name)
{
    return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

// A binary PGM (P5) of 8-bit grey pixels.
inline Bytes Pgm(const Bytes& pixels, int width, int height)
{
    const std::string head = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(head.begin(), head.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Reads what ImageMagick makes of a file, as 8-bit grey pixels.
inline bool MagickPixels(const std::string& file, int* width, int* height, Bytes* pixels)
{
    TempDir dir;
    const std::string pgm = dir.File("out.pgm");
    const CommandResult r = RunCommand("convert -quiet '" + file + "[0]' -colorspace Gray -depth 8 'pgm:" + pgm + "'");
    if (r.status != 0) {
        ADD_FAILURE() << "convert: " << r.output;
        return false;
    }
    const Bytes data = ReadFile(pgm);
    // "P5", width, height and the largest value, each after white space or a comment,
    // then one white-space byte.
    size_t at = 2;
    int fields[3] = {0, 0, 0};
    for (int& field : fields) {
        while (at < data.size() && (std::isspace(data[at]) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
        while (at < data.size() && std::isdigit(data[at]))
            field = field * 10 + (data[at++] - '0');
    }
    ++at;
    if (data.size() < 2 || data[0] != 'P' || data[1] != '5' || fields[2] != 255 || at > data.size()) {
        ADD_FAILURE() << "not an 8-bit PGM from convert";
        return false;
    }
    *width = fields[0];
    *height = fields[1];
    pixels->assign(data.begin() + long(at), data.end());
    return pixels->size() == size_t(*width) * size_t(*height);
}

// ImageMagick's compare: the number of differing pixels between two files.
inline std::string MagickDifference(const std::string& a, const std::string& b)
{
    // compare prints the metric on standard error and exits 1 when they differ.
    return RunCommand("compare -quiet -metric AE '" + a + "' '" + b + "' null:").output;
}

}  // namespace imagetest
