// Our TIFF files as libtiff's tools and ImageMagick read them, and a Group 4 file
// of libtiff's own encoder as our reader reads it.
#include "devcomm/TiffImage.h"

#include <gtest/gtest.h>

#include <string>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// The two flags go straight to EncodeTiff; the name only labels failures.
struct Kind {
    const char* name;
    bool grey;
    bool group4;
};

// The order matters: GroupFourOfLibtiffReadsThroughUs takes entry 0 as the uncompressed 1-bit
// kind.
constexpr Kind kKinds[] = {
    {"1 bit uncompressed", false, false},
    {"1 bit Group 4", false, true},
    {"8 bit", true, false},
};

class TiffOutsideReaders : public ::testing::Test {
protected:
    // One missing tool skips every test of the fixture, including those that would not use it. A
    // skip in SetUp also keeps the test body from running.
    void SetUp() override
    {
        for (const char* tool : {"tiffinfo", "tiffcp", "convert", "compare"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }

    // Writes our file of the picture and returns its path.
    std::string WriteOurs(const Bytes& picture, int width, int height, const Kind& kind, const std::string& name)
    {
        HSTRING pixels(0, true), out(0, true);
        pixels.Copy(picture.data(), unsigned(picture.size()));
        // A failed encode is recorded without stopping, and the file is written regardless, so
        // later tool errors may only be a consequence of this one.
        EXPECT_TRUE(EncodeTiff(&out, &pixels, width, height, kind.grey, kind.group4, "", false, 128));
        const std::string path = Dir.File(name);
        WriteFile(path, Contents(out));
        return path;
    }

    // The fixture is built anew for each test, so tests do not share files. Within a test the
    // loops reuse the same names and overwrite the previous round's file.
    TempDir Dir;
};

}  // namespace

TEST_F(TiffOutsideReaders, LibtiffToolsReadOurFiles)
{
    // 640 is a multiple of 8, so Group 4 adds no padding columns and one comparison serves all
    // kinds. The text searched for in the tiffinfo output spells out both numbers and must change
    // with them.
    const int width = 640, height = 48;
    for (const Kind& kind : kKinds) {
        const Bytes picture = kind.grey ? Gradient(width, height) : Document(width, height);
        const std::string ours = WriteOurs(picture, width, height, kind, "ours.tif");
        // With -D tiffinfo reads the image data too, not just the directory.
        const CommandResult info = RunCommand("tiffinfo -D '" + ours + "'");
        EXPECT_EQ(info.status, 0) << kind.name << "\n" << info.output;
        // "rror" matches both "Error" and "error", so a reported problem counts even when the exit
        // status is 0.
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << kind.name << "\n" << info.output;
        EXPECT_NE(info.output.find("Image Width: 640 Image Length: 48"), std::string::npos) << kind.name << "\n"
                                                                                            << info.output;

        // tiffcp decodes the strip; its uncompressed copy, kept in one strip, reads
        // back through us.
        const std::string copy = Dir.File("copy.tif");
        // The row count is far above the height, which keeps the copy in one strip; our reader
        // refuses files with more.
        const CommandResult cp = RunCommand("tiffcp -c none -r 100000 '" + ours + "' '" + copy + "'");
        ASSERT_EQ(cp.status, 0) << kind.name << "\n" << cp.output;
        HSTRING data(0, true), out(0, true);
        const Bytes copied = ReadFile(copy);
        data.Copy(copied.data(), unsigned(copied.size()));
        int w, h, bits, compression;
        ASSERT_TRUE(ReadTiffImage(&data, &out, &w, &h, &bits, &compression, nullptr)) << kind.name;
        EXPECT_EQ(compression, 1) << kind.name;
        // The 1-bit kinds were given a picture that was not thresholded first, so the result is
        // held against Binarized, which the encoder has to agree with.
        EXPECT_TRUE(Contents(out) == (kind.grey ? picture : Binarized(picture))) << kind.name;
    }
}

TEST_F(TiffOutsideReaders, ImageMagickSeesTheSamePixels)
{
    // 1-bit files at a width that needs row padding; Group 4 at whole bytes, since
    // it declares the padded width.
    for (const Kind& kind : kKinds) {
        // 101 pixels take 13 bytes with three bits to spare; 104 fills 13 bytes exactly.
        const int width = kind.group4 ? 104 : 101, height = 37;
        // The 1-bit picture is reduced to two values beforehand, so ImageMagick's pixels can be
        // compared with it directly.
        const Bytes picture = kind.grey ? Gradient(width, height) : Binarized(Noise(width, height, 21), 100);
        const std::string ours = WriteOurs(picture, width, height, kind, "ours.tif");
        int w = 0, h = 0;
        Bytes seen;
        ASSERT_TRUE(MagickPixels(ours, &w, &h, &seen)) << kind.name;
        EXPECT_EQ(w, width) << kind.name;
        EXPECT_EQ(h, height) << kind.name;
        EXPECT_TRUE(seen == picture) << kind.name;

        const std::string reference = Dir.File("reference.pgm");
        WriteFile(reference, Pgm(picture, width, height));
        // The difference comes back as text, hence the string "0".
        EXPECT_EQ(MagickDifference(ours, reference), "0") << kind.name;
    }
}

TEST_F(TiffOutsideReaders, GroupFourOfLibtiffReadsThroughUs)
{
    // The pictures are compared as they are, without thresholding, so they must hold only black
    // and white. Width 37 matters here: the file keeps that width, whereas our own Group 4 encoder
    // would declare 40, so the reader has to cope with coded rows that end inside a byte.
    struct Case {
        const char* name;
        Bytes picture;
        int width, height;
    } cases[] = {
        {"document 640", Document(640, 120), 640, 120},
        {"noise, width 37", BinaryNoise(37, 50, 4, 40), 37, 50},
        {"checkerboard", Checkerboard(200, 30, 1), 200, 30},
    };
    for (const Case& c : cases) {
        const std::string plain = WriteOurs(c.picture, c.width, c.height, kKinds[0], std::string("plain.tif"));
        const std::string g4 = Dir.File("libtiff_g4.tif");
        // One strip, as the subset has it.
        const CommandResult cp =
            RunCommand("tiffcp -c g4 -r " + std::to_string(c.height) + " '" + plain + "' '" + g4 + "'");
        // The output path is the same for each case, so going on after a failure could read the
        // file of the case before.
        ASSERT_EQ(cp.status, 0) << c.name << "\n" << cp.output;
        const Bytes file = ReadFile(g4);
        HSTRING data(0, true), out(0, true);
        data.Copy(file.data(), unsigned(file.size()));
        int w, h, bits, compression;
        // A null description is allowed for callers that do not want the text.
        ASSERT_TRUE(ReadTiffImage(&data, &out, &w, &h, &bits, &compression, nullptr)) << c.name;
        EXPECT_EQ(compression, 4) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        EXPECT_TRUE(Contents(out) == c.picture) << c.name;
    }
}
