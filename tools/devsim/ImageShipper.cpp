/*
 * Loads a grey picture and produces the bytes a device would send for it in a numbered encoding.
 * EncodePicture picks the coder, and the two ways of shipping build on it: RawPush puts a text
 * header before data that does not describe itself, while TaggedShip wraps the items and data from
 * TaggedBody in a counted frame. The coders rely on the picture having at least one pixel and a
 * pixel vector of exactly width times height, which LoadPicture ensures. Failures come out as
 * exceptions.
 */
#include "tools/devsim/ImageShipper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include "devcomm/WireConstants.h"
#include "tools/devsim/Profile.h"

namespace devsim {
namespace {

constexpr int kThreshold = 128;

bool Black(uint8_t v) { return v < kThreshold; }

// Low byte first, and bits above the sixteenth are dropped. Put32 builds on it, so 0x12345678 goes
// out as 78 56 34 12.
void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Rows of one bit per pixel, padded to whole bytes; a set bit where set(pixel).
template <typename Set>
std::string PackRows(const Picture& p, size_t rowBytes, Set set)
{
    // The leftmost pixel takes the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of its row.
    // Bits past the width stay zero.
    std::string out(rowBytes * size_t(p.height), '\0');
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (set(p.pixels[size_t(y) * p.width + x])) out[size_t(y) * rowBytes + x / 8] |= char(0x80 >> (x % 8));
    return out;
}

// A pixel within 7 of the one before takes one nibble, the difference in two's complement. Any
// other takes three: the marker 8, then its high and low halves. A step of -8 would have the same
// nibble as the marker, so it is sent whole. Pixels 100, 98, 200 give 8 6 4, E, 8 C 8, and with
// the filler the bytes 86 4E 8C 88.
std::string NibbleDelta(const Picture& p)
{
    std::vector<uint8_t> codes;
    int last = -1;  // no value yet: the first pixel is sent whole
    for (uint8_t v : p.pixels) {
        const int step = int(v) - last;
        if (last >= 0 && step >= -7 && step <= 7) {
            codes.push_back(uint8_t(step & 0x0F));
        } else {
            codes.push_back(8);
            codes.push_back(uint8_t(v >> 4));
            codes.push_back(uint8_t(v & 0x0F));
        }
        last = v;
    }
    // An odd count is filled with the marker, because a 0 would read as one more pixel equal to
    // the last.
    if (codes.size() % 2) codes.push_back(8);
    std::string out;
    for (size_t i = 0; i < codes.size(); i += 2)
        out += char(codes[i] << 4 | codes[i + 1]);
    out += char(wire::CR);
    out += char(wire::LF);
    return out;
}

// Run lengths alternate in colour and begin with white unless a leading 1 says black. A zero byte
// adds 255 to the run that the next byte completes. Three black pixels and then 300 white ones
// give 01 03 00 2D, as 300 - 255 = 45. Runs go on across row ends.
std::string RunLengths(const Picture& p)
{
    std::string out;
    bool black = Black(p.pixels[0]);
    if (black) out += char(1);
    size_t i = 0;
    while (i < p.pixels.size()) {
        size_t run = 0;
        while (i < p.pixels.size() && Black(p.pixels[i]) == black)
            ++run, ++i;
        // The output is still empty only for a white first run, since a black start has already
        // written its marker.
        if (out.empty() && run == 1) throw std::invalid_argument("a lone white pixel first has no run-length form");
        // Stopping at 255 rather than 0 keeps the closing byte between 1 and 255, so it is never
        // mistaken for a continuation.
        for (; run > 255; run -= 255)
            out += char(0);
        out += char(run);
        black = !black;
    }
    return out;
}

std::string Bitmap(const Picture& p, int depth)
{
    // Bitmap rows are padded to a multiple of four bytes: a width of 10 takes 12 bytes at depth 8,
    // and 2 rounded up to 4 at depth 1.
    const size_t rowBytes = ((depth == 8 ? size_t(p.width) : (size_t(p.width) + 7) / 8) + 3) / 4 * 4;
    const uint32_t palette = depth == 8 ? 1024 : 8;
    // The file header takes 14 bytes and the information header 40; the palette follows at four
    // bytes an entry.
    const uint32_t offset = 54 + palette;
    const uint32_t size = offset + uint32_t(rowBytes * p.height);
    std::string f = "BM";
    Put32(f, size);
    Put32(f, 0);
    Put32(f, offset);
    Put32(f, 40);
    Put32(f, uint32_t(p.width));
    Put32(f, uint32_t(p.height));
    Put16(f, 1);
    Put16(f, uint32_t(depth));
    // Compression, image size and the two resolutions. A zero size is allowed for uncompressed
    // pixels.
    for (int i = 0; i < 4; ++i)
        Put32(f, 0);
    Put32(f, palette / 4);
    Put32(f, palette / 4);
    for (uint32_t i = 0; i < palette / 4; ++i) {
        // At depth 1, entry 0 is black and entry 1 white, which is why the pixel loop sets bits
        // for white.
        const char g = char(depth == 8 ? i : (i ? 255 : 0));
        f += g;
        f += g;
        f += g;
        f += '\0';
    }
    // A positive height in the header means the bottom row is stored first.
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.pixels[size_t(y) * p.width + x];
            if (depth == 8)
                row[x] = char(v);
            else if (!Black(v))
                row[x / 8] |= char(0x80 >> (x % 8));
        }
        f += row;
    }
    return f;
}

// libtiff writes the file (into a temporary file, its simplest sink).
std::string Tiff(const Picture& p, int f)
{
    std::string path = (std::filesystem::temp_directory_path() / "orv-devsim-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) {
        std::remove(path.c_str());
        throw std::runtime_error("TIFFOpen " + path);
    }
    const bool grey = f == 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, grey ? 8 : 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f == 2 ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip spans the whole height, so the single write to strip 0 below carries every row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    const std::string rows = grey ? std::string(p.pixels.begin(), p.pixels.end())
                                  : PackRows(p, (size_t(p.width) + 7) / 8, Black);  // 1 is black
    const bool ok = TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(rows.data()), tmsize_t(rows.size())) >= 0;
    // Closing writes out the directory, so it has to come before the file is read back. The write
    // result is checked only after the temporary file is removed, so a failure leaves nothing
    // behind.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    if (!ok) throw std::runtime_error("TIFFWriteEncodedStrip");
    return file;
}

std::string Jpeg(const Picture& p)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates this buffer and leaves it to the caller, so it is copied and then
    // freed separately from the compressor.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < p.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.pixels[size_t(y) * p.width]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

std::string HuffmanOnlyDeflate(const Picture& p)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) != Z_OK) throw std::runtime_error("deflateInit2");
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    // Any other result is treated as an error.
    std::string out(deflateBound(&z, uLong(p.pixels.size())), '\0');
    z.next_in = const_cast<Bytef*>(p.pixels.data());
    z.avail_in = uInt(p.pixels.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

int DepthOf(int f) { return f == 1 || f == 2 || f == 4 || f == 7 ? 1 : 8; }

std::string WireHeader(const Picture& p, int f)
{
    char coding = (f == 0 || f == 7) ? 'T' : 'U';
    char text[96];
    // A 640 x 480 picture in encoding 5 gives "]!!)8bU(0640048000000000063904790001". The fields
    // have no separators, so each number must fit in four digits.
    std::snprintf(text, sizeof text, "]!!)%db%c(%04d%04d%04d%04d%04d%04d%04d", f == 0 ? 8 : DepthOf(f), coding, p.width,
                  p.height, 0, 0, p.width - 1, p.height - 1, 1);
    return text;
}

}  // namespace

Picture LoadPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Takes exactly the one whitespace byte after the largest value. Skipping more could swallow
    // pixels that happen to look like whitespace.
    in.get();
    // A number that could not be read ends up as zero and is refused here too. The size limit is
    // applied before the pixel memory is allocated.
    if (magic != "P5" || width < 1 || height < 1 || width > 4096 || height > 4096 || maximum != 255)
        throw std::runtime_error(path + ": not an 8-bit binary PGM of at most 4096 x 4096");
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height)};
    in.read(reinterpret_cast<char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
    if (in.gcount() != std::streamsize(p.pixels.size())) throw std::runtime_error(path + ": pixels cut short");
    return p;
}

std::string PictureFolder()
{
    if (const char* dir = std::getenv("ORV_DEVSIM_PICTURE_DIR")) return dir;
    return DataFolder("pictures");
}

Picture LoadNamedPicture(const std::string& nameOrPath)
{
    if (nameOrPath.find('/') != std::string::npos) return LoadPicture(nameOrPath);
    return LoadPicture(PictureFolder() + "/" + nameOrPath);
}

std::string EncodePicture(const Picture& p, int f)
{
    switch (f) {
    case 0: return NibbleDelta(p);
    case 1:
    case 2:
    case 3: return Tiff(p, f);
    case 4: return PackRows(p, (size_t(p.width) + 7) / 8, [](uint8_t v) { return !Black(v); });  // 1 is white
    case 5: return std::string(p.pixels.begin(), p.pixels.end());
    case 6: return Jpeg(p);
    case 7: return RunLengths(p);
    case 8: return Bitmap(p, 8);
    case 9: return HuffmanOnlyDeflate(p);
    default: throw std::invalid_argument("no encoding " + std::to_string(f));
    }
}

std::string RawPush(const Picture& p, int f)
{
    if (f == 9) throw std::invalid_argument("encoding 9 has no raw form");
    std::string data = EncodePicture(p, f);
    // These encodings carry no dimensions of their own, so the receiver needs the header to lay
    // out the pixels.
    if (f == 0 || f == 4 || f == 5 || f == 7) return WireHeader(p, f) + data;
    return data;
}

std::string TaggedBody(const Picture& p, int f)
{
    char items[160];
    // The right and bottom edges are inclusive: 640 x 480 in encoding 6 gives
    // "0L639R479B0T0M8D1S6F".
    std::snprintf(items, sizeof items, "0L%dR%dB0T0M%dD1S%dF", p.width - 1, p.height - 1, DepthOf(f), f);
    std::string body = items;
    body += char(wire::GS);
    return body + EncodePicture(p, f);
}

std::string TaggedShip(const Picture& p, int f, const std::string& name)
{
    const std::string body = name.substr(0, 6) + "2P" + TaggedBody(p, f);
    std::string frame{char(wire::SYN), char(wire::frame::Tagged)};
    // The count covers the name, "2P", the items and the data, but not the SYN, the tag byte, the
    // count itself or the CR.
    Put32(frame, uint32_t(body.size()));
    frame += char(wire::CR);
    return frame + body;
}

}  // namespace devsim
