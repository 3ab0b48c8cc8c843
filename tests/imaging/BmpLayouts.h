#pragma once
// The BMP files of tests/imaging/tools/bmp_layouts.py (Pillow's and
// ImageMagick's pictures, laid out as other programs lay them out) with
// Pillow's reading of each, for the tests of the file reader and the clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Color.h"
#include "imaging/Dib.h"
#include "tests/imaging/ImagingTestFiles.h"
#include "tests/strings/OutsideTool.h"

namespace bmplayouts {

// Writes the files into a folder of the test's own; empty when that failed
// (the reason as a test failure).
inline std::string Make()
{
    const std::string folder = TestPath("layouts");
    std::filesystem::create_directories(folder);
    std::string output;
    const bool made = outside_tool::Capture(
        outside_tool::Python() + " '" ORV_SOURCE_DIR "/tests/imaging/tools/bmp_layouts.py' '" + folder + "' 2>&1",
        &output);
    EXPECT_TRUE(made) << output;
    return made ? folder : std::string();
}

// Pillow's reading of a file: RGB bytes, top row first. Empty for a file a
// reader must refuse.
struct Truth {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    COLORREF At(int x, int y) const
    {
        const unsigned char* p = rgb.data() + (size_t(y) * width + x) * 3;
        return RGB(p[0], p[1], p[2]);
    }
};

inline Truth ReadTruth(const std::string& folder, const std::string& name)
{
    Truth truth;
    truth.rgb = ReadBytes(folder + "/" + name + ".rgb");
    std::ifstream(folder + "/" + name + ".size") >> truth.width >> truth.height;
    EXPECT_EQ(truth.rgb.size(), size_t(truth.width) * size_t(truth.height) * 3) << name;
    return truth;
}

inline void ExpectPixels(const CDib& dib, const Truth& truth)
{
    ASSERT_EQ(dib.GetSize(), CSize(truth.width, truth.height));
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x)
            ASSERT_EQ(dib.GetPixel(CPoint(x, y)), truth.At(x, y)) << x << "," << y;
}

}  // namespace bmplayouts
