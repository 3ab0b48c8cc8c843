// A shipped picture whose payload was cut in transfer is no picture: the Group 4
// and JPEG decoders would fill what did not come, so their early end fails the
// decode. The whole payloads decode as libtiff and libjpeg read them.
#include "devcomm/HImage.h"

#include <gtest/gtest.h>

// libjpeg needs FILE and size_t declared before its header.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// libtiff's own reading of a 1-bit file: 0x00 for black, 0xFF for white.
Bytes LibtiffPixels(const std::string& path, int width, int height)
{
    Bytes pixels;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return pixels;
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), uint32_t(y), 0) < 0) break;
        for (int x = 0; x < width; ++x) {
            const bool set = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
            pixels.push_back(set == (photometric == PHOTOMETRIC_MINISWHITE) ? 0x00 : 0xFF);
        }
    }
    TIFFClose(tif);
    return pixels;
}

// libjpeg's own reading, with the image object's decode settings (fast DCT, block smoothing).
Bytes LibjpegPixels(const Bytes& stream)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_block_smoothing = TRUE;
    jpeg_start_decompress(&cinfo);
    Bytes pixels(size_t(cinfo.output_width) * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

TEST(CutPayload, GroupFourAndJpegDecodeWholeAsTheirLibrariesReadThemAndNotAtAllWhenCut)
{
    const int width = 640, height = 120;
    struct Case {
        const char* name;
        int format;
        Bytes picture;
    } cases[] = {
        {"TIFF Group 4", 2, Document(width, height)},
        {"TIFF 1 bit", 1, Document(width, height)},
        {"JPEG", 6, Gradient(width, height)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIMAGE image(c.picture.data(), width, height);
        ASSERT_TRUE(image.Encode(c.format));
        const Bytes payload = Contents(image.Pixels);

        HIMAGE whole;
        whole.OutputWidth = width;
        whole.OutputHeight = height;
        whole.F = c.format;
        Fill(&whole.Pixels, payload);
        ASSERT_TRUE(whole.Decode());
        Bytes reference;
        if (c.format == 6) {
            reference = LibjpegPixels(payload);
        } else {
            const std::string path = dir.File("whole.tif");
            WriteFile(path, payload);
            reference = LibtiffPixels(path, width, height);
        }
        ASSERT_EQ(reference.size(), size_t(width) * height);
        EXPECT_TRUE(Contents(whole.Pixels) == reference);

        for (const size_t kept : {payload.size() / 4, payload.size() / 2, payload.size() * 3 / 4}) {
            SCOPED_TRACE(kept);
            HIMAGE cut;
            cut.OutputWidth = width;
            cut.OutputHeight = height;
            cut.F = c.format;
            Fill(&cut.Pixels, Bytes(payload.begin(), payload.begin() + std::ptrdiff_t(kept)));
            EXPECT_FALSE(cut.Decode());
            EXPECT_EQ(cut.F, c.format);
        }
    }
}

}  // namespace
