/*
 * Turns BMP data into one in-memory form, bottom-up rows of 1, 2, 4, 8 or 24 bits with a colour
 * table, and writes that form back. Read checks the file header, UnpackBmp reduces the info header
 * to 40 bytes plus table or masks, and Create converts the pixels and sets header, rows and table
 * together. GetPixel and SetPixel work on this stored form alone, so they have no effect until
 * Create has succeeded. A damaged file ends in a message and an exception from ReportAndStop,
 * while Create reports an unusable header and returns FALSE.
 */
#include "imaging/Dib.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "services/MessageBoxes.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_SERIAL_CLASS(CDib, CObject, 0)

namespace {

// Larger pictures than any imager or page the program handles: a header beyond
// this is damaged.
constexpr int64_t kMaxDimension = 32768;
// With this cap of 1 GiB, a picture of 32768 x 32768 just fits at 8 bits and is refused at 24.
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

bool SupportedDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The depths that Create widens to 24 bits, and the only ones that may carry channel masks.
bool DirectDepth(int bitCount) { return bitCount == 16 || bitCount == 32; }

// A header whose pixels this class can hold.
bool UsableHeader(const BITMAPINFOHEADER& h)
{
    // Only a minimum size is asked: larger header versions begin with the same 40 bytes, and
    // biSize tells how far to skip.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !SupportedDepth(h.biBitCount)) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && DirectDepth(h.biBitCount))) return false;
    // Widened before negating, because the most negative 32-bit height has no positive counterpart
    // in 32 bits.
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxDimension || height == 0 || height > kMaxDimension) return false;
    // At most one entry per pixel value, such as 16 at 4 bits, which keeps the table within 1024
    // bytes.
    if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return false;
    return int64_t(DibRowBytes(h.biWidth, h.biBitCount)) * height <= kMaxImageBytes;
}

// Each mask one run of set bits inside the pixel, no two overlapping.
bool ValidMasks(const DibChannelMasks& m, int bitCount)
{
    // Held in 64 bits because a 32-bit value cannot be shifted by 32. At 16 bits the limit is
    // 65536, so a mask that uses bit 16 fails.
    const uint64_t limit = uint64_t(1) << bitCount;
    uint32_t seen = 0;
    for (uint32_t mask : m.mask) {
        if (mask == 0 || mask >= limit || (mask & seen)) return false;
        const uint32_t low = mask >> std::countr_zero(mask);
        // Moved down to bit 0, an unbroken run shares no bit with its successor: 0x7C00 becomes
        // 31, and 31 & 32 is 0. A mask with a gap does: 5 & 6 leaves 4.
        if ((low & (low + 1)) != 0) return false;
        seen |= mask;
    }
    return true;
}

// A channel of n bits widened to 8 by repeating its bits, as other readers do
// (5 bits: v << 3 | v >> 2); wider channels keep their top 8 bits.
BYTE ExpandChannel(uint32_t pixel, uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return BYTE(v >> (width - 8));
    uint32_t out = 0;
    int filled = 0;
    // For 5 bits and v = 22, two passes give 22 * 32 + 22 = 726 in 10 bits, and dropping the
    // lowest 2 leaves 181. Full scale stays full: 31 gives 1023, then 255. The mask must not be 0,
    // since a width of 0 would never end the loop; ValidMasks rules that out.
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return BYTE(out >> (filled - 8));
}

}  // namespace

void CDib::ReportAndStop(const char* text)
{
    ShowMessageBox(text, MB_OK);
    throw CUserException();
}

UINT DibColorTableSize(const BITMAPINFOHEADER* header)
{
    if (!header || header->biBitCount == 0 || header->biBitCount > 8) return 0;
    // A used count of 0 stands for the full table of the depth: 4 bits give 16 entries or 64
    // bytes, a count of 10 gives 40 bytes. The count is taken as it is, so UsableHeader has to
    // have bounded it.
    return 4 * (header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount));
}

// For bit fields the caller must provide at least 52 readable bytes, as the masks are read from
// behind the 40-byte structure. In that case out is overwritten even when the masks turn out
// invalid and the result is false.
bool DibChannelMasksOf(const BITMAPINFOHEADER* header, DibChannelMasks* out)
{
    if (!header || !DirectDepth(header->biBitCount)) return false;
    if (header->biCompression == BI_RGB) {
        *out = header->biBitCount == 16 ? DibChannelMasks{{0x7C00, 0x03E0, 0x001F}}
                                        : DibChannelMasks{{0xFF0000, 0x00FF00, 0x0000FF}};
        return true;
    }
    if (header->biCompression != BI_BITFIELDS) return false;
    // After a plain header the masks follow it; larger headers hold them at the same place.
    std::memcpy(out->mask, reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER), sizeof out->mask);
    return ValidMasks(*out, header->biBitCount);
}

BITMAPINFOHEADER DibInfoHeader(int width, int height, int bitCount)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = WORD(bitCount);
    header.biCompression = BI_RGB;
    return header;
}

BYTE RgbToGray(COLORREF colour)
{
    const double r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // The weights add up to 1 (about 0.812 green, 0.177 red, 0.011 blue), and the 0.5 rounds to
    // nearest. Full green alone gives 207, full red 45 and full blue 3.
    return BYTE(((g * 4.5907 + b * 0.0601) + r) * 0.17696609329652438 + 0.5);
}

CDib::CDib() = default;

// Reads the source through its virtual GetSize and GetPixel, so a derived image is copied as it
// presents itself. Every colour goes back through the palette search, so a pixel that used the
// second of two equal table entries gets the index of the first. The selection is not copied.
CDib::CDib(const CDib& source) : CObject(source)
{
    const std::vector<BYTE> header = source.GetPackedHeader();
    if (header.empty()) return;
    m_bGray = source.m_bGray;
    // Called without bits, Create lays out zeroed rows and loads the colour table, which SetPixel
    // needs to find its indices.
    if (!Create(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), nullptr)) return;
    const CSize size = source.GetSize();
    for (int x = 0; x < size.cx; ++x)
        for (int y = 0; y < size.cy; ++y)
            SetPixel(CPoint(x, y), source.GetPixel(CPoint(x, y)));
}

CDib::~CDib() = default;

void CDib::Serialize(CArchive& archive)
{
    // The picture bypasses the archive and goes straight to its file, so whatever the archive has
    // buffered must be settled first.
    archive.Flush();
    // A failed write has been reported; the save must not count as done.
    if (archive.IsStoring()) {
        if (!Write(archive.GetFile())) throw CUserException();
    } else {
        Read(archive.GetFile());
    }
}

CSize CDib::GetSize() const { return IsEmpty() ? CSize() : CSize(m_header.biWidth, m_header.biHeight); }

// Each FALSE return comes before the first member is written, so a refused header leaves the
// present picture as it was. The header must be followed by as many table entries as it declares,
// and bits must cover all rows at the header's own depth, padding included.
BOOL CDib::Create(const BITMAPINFOHEADER* header, const void* bits)
{
    if (!header) return FALSE;
    if (!UsableHeader(*header)) {
        ShowMessageBox("DIB Section Creation Failed", MB_OK);
        return FALSE;
    }
    const bool topDown = header->biHeight < 0;
    const int height = topDown ? -header->biHeight : header->biHeight;
    // 16- and 32-bit pixels are held as 24-bit ones, which every accessor reads.
    DibChannelMasks masks{};
    const bool direct = DirectDepth(header->biBitCount);
    if (direct && !DibChannelMasksOf(header, &masks)) {
        ShowMessageBox("DIB Section Creation Failed", MB_OK);
        return FALSE;
    }
    const int storedBits = direct ? 24 : header->biBitCount;
    const UINT rowBytes = DibRowBytes(header->biWidth, storedBits);
    std::vector<BYTE> pixels;
    try {
        // Filled with 0, so that without bits each pixel starts as index 0 or black, and the row
        // padding has a fixed value.
        pixels.assign(size_t(rowBytes) * height, 0);
    } catch (const std::bad_alloc&) {
        ShowMessageBox("DIB Section Creation Failed", MB_OK);
        return FALSE;
    }
    if (bits && direct) {
        const BYTE* from = static_cast<const BYTE*>(bits);
        const UINT fromRowBytes = DibRowBytes(header->biWidth, header->biBitCount);
        const int pixelBytes = header->biBitCount / 8;
        for (int r = 0; r < height; ++r) {
            const BYTE* in = from + size_t(r) * fromRowBytes;
            // Stored row 0 is the bottom one, so a top-down source is filled from the end: of 100
            // rows, its first lands in row 99.
            BYTE* out = pixels.data() + size_t(topDown ? height - 1 - r : r) * rowBytes;
            for (int x = 0; x < header->biWidth; ++x, in += pixelBytes) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, in, size_t(pixelBytes));  // little-endian, as in the file
                // Stored pixels run blue, green, red, the reverse of the masks' order.
                out[3 * x] = ExpandChannel(pixel, masks.mask[2]);
                out[3 * x + 1] = ExpandChannel(pixel, masks.mask[1]);
                out[3 * x + 2] = ExpandChannel(pixel, masks.mask[0]);
            }
        }
    } else if (bits) {
        const BYTE* from = static_cast<const BYTE*>(bits);
        // These depths are stored unchanged, so source and stored rows are equally long and a
        // bottom-up picture can be copied in one piece.
        if (!topDown)
            std::memcpy(pixels.data(), from, pixels.size());
        else  // stored bottom-up, so the accessors' row rule holds for every image
            for (int r = 0; r < height; ++r)
                std::memcpy(pixels.data() + size_t(height - 1 - r) * rowBytes, from + size_t(r) * rowBytes, rowBytes);
    }
    m_header = *header;
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = WORD(storedBits);
    // The masks are spent once the pixels are converted. UsableHeader refuses bit fields at 24
    // bits, so keeping the old value would make a copy of this image fail.
    if (direct) m_header.biCompression = BI_RGB;
    // A table beside direct colours only suggests a palette; the files written keep none.
    if (storedBits > 8) m_header.biClrUsed = m_header.biClrImportant = 0;
    m_header.biSizeImage = UINT(pixels.size());
    m_rowBytes = rowBytes;
    m_bits = std::move(pixels);
    // Takes the caller's header, not m_header, because the colour table lies behind the caller's.
    CreatePalette(header);
    m_bBitsChanged = TRUE;
    return TRUE;
}

BOOL CDib::CreatePalette(const BITMAPINFOHEADER* header)
{
    if (!header) return FALSE;
    m_drawImage.reset();  // its colours are the old table's
    m_palette.clear();
    if (header->biBitCount > 8) return !IsEmpty();  // direct colour: pixels carry their own colours
    // Needs the count bounded and the table present behind the header; neither is checked here.
    const UINT entries = DibColorTableSize(header) / 4;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    m_palette.assign(table, table + entries);
    for (RGBQUAD& q : m_palette)
        q.rgbReserved = 0;
    return entries > 0;
}

UINT CDib::GetNearestPaletteIndex(COLORREF colour) const
{
    UINT best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (UINT i = 0; i < m_palette.size(); ++i) {
        const int dr = int(m_palette[i].rgbRed) - GetRValue(colour);
        const int dg = int(m_palette[i].rgbGreen) - GetGValue(colour);
        const int db = int(m_palette[i].rgbBlue) - GetBValue(colour);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. In a table of black and white,
        // gray 127 is nearer to black and 128 nearer to white. The largest sum, 3 * 255 * 255 =
        // 195075, fits easily in an int, and an empty table gives index 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

COLORREF CDib::PaletteColour(UINT index) const
{
    // A table may be shorter than the depth allows, for example 10 entries at 4 bits; pixels with
    // the values 10 to 15 then read as black.
    if (index >= m_palette.size()) return 0;
    const RGBQUAD& q = m_palette[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void CDib::SetPixel(CPoint p, COLORREF colour)
{
    if (IsEmpty() || p.x < 0 || p.y < 0 || p.x >= m_header.biWidth || p.y >= m_header.biHeight) return;
    BYTE* row = RowOf(p.y);
    switch (m_header.biBitCount) {
    case 1: {
        // The leftmost pixel has the highest bit: x = 10 lies in byte 1 at shift 5. The other
        // seven pixels of the byte are kept.
        const int shift = 7 - p.x % 8;
        row[p.x / 8] = BYTE((row[p.x / 8] & ~(1 << shift)) | ((GetNearestPaletteIndex(colour) & 1) << shift));
        break;
    }
    case 2: {
        // Four pixels share a byte, the leftmost on top: x = 5 lies in byte 1 at shift 4.
        const int shift = 2 * (3 - p.x % 4);
        row[p.x / 4] = BYTE((row[p.x / 4] & ~(3 << shift)) | ((GetNearestPaletteIndex(colour) & 3) << shift));
        break;
    }
    case 4: {
        // An even x has the upper half of the byte, an odd one the lower.
        const int shift = p.x % 2 ? 0 : 4;
        row[p.x / 2] = BYTE((row[p.x / 2] & ~(0xF << shift)) | ((GetNearestPaletteIndex(colour) & 0xF) << shift));
        break;
    }
    case 8: row[p.x] = BYTE(GetNearestPaletteIndex(colour)); break;
    case 24:
        row[3 * p.x] = GetBValue(colour);
        row[3 * p.x + 1] = GetGValue(colour);
        row[3 * p.x + 2] = GetRValue(colour);
        break;
    default: break;
    }
    m_bBitsChanged = TRUE;
}

COLORREF CDib::GetPixel(CPoint p) const
{
    // A point outside gives 0, which is also plain black, so a caller that must tell the two apart
    // has to check the range itself.
    if (IsEmpty() || p.x < 0 || p.y < 0 || p.x >= m_header.biWidth || p.y >= m_header.biHeight) return 0;
    const BYTE* row = RowOf(p.y);
    switch (m_header.biBitCount) {
    case 1: return PaletteColour((row[p.x / 8] >> (7 - p.x % 8)) & 1);
    case 2: return PaletteColour((row[p.x / 4] >> (2 * (3 - p.x % 4))) & 3);
    case 4: return PaletteColour((row[p.x / 2] >> (p.x % 2 ? 0 : 4)) & 0xF);
    case 8: return PaletteColour(row[p.x]);
    case 24: return RGB(row[3 * p.x + 2], row[3 * p.x + 1], row[3 * p.x]);
    default: return 0;
    }
}

std::vector<BYTE> CDib::GetPackedHeader() const
{
    if (IsEmpty()) return {};
    const UINT tableBytes = DibColorTableSize(&m_header);
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + tableBytes, 0);
    std::memcpy(block.data(), &m_header, sizeof(BITMAPINFOHEADER));
    auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    // The block's size follows the header's entry count; entries that the palette lacks stay 0,
    // which is black.
    for (UINT i = 0; i < tableBytes / 4 && i < m_palette.size(); ++i)
        table[i] = RGBQUAD{m_palette[i].rgbBlue, m_palette[i].rgbGreen, m_palette[i].rgbRed, 0};
    return block;
}

// The caller provides cx * cy bytes without row padding: in an image 10 wide, pixel (3, 2) goes to
// byte 23. For an empty image out is left untouched.
void CDib::GetGrayPixels(BYTE* out) const
{
    if (IsEmpty()) return;
    const CSize size = GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const COLORREF c = GetPixel(CPoint(x, y));
            // With m_bGray set the three channels are taken as equal, so blue alone stands for the
            // level and the weighting is skipped.
            out[size_t(y) * size.cx + x] = m_bGray ? GetBValue(c) : RgbToGray(c);
        }
}

BOOL CDib::CreateFromPixels(const BYTE* pixels, int width, int height, BOOL showProgress, BOOL blackWhite)
{
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(width, height, 8);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (int i = 0; i < 256; ++i) {
        const BYTE v = blackWhite ? (i == 1 ? 255 : 0) : BYTE(i);
        table[i] = RGBQUAD{v, v, v, 0};
    }
    if (!Create(header, nullptr)) return FALSE;
    if (!blackWhite) {
        // In the gray ramp a byte is its own table index, so rows are copied as they are. RowOf
        // reverses their order and skips the padding.
        for (int r = 0; r < height; ++r)
            std::memcpy(RowOf(r), pixels + size_t(r) * width, size_t(width));
        return TRUE;
    }
    const std::unique_ptr<IOperationReport> progress = CreateProgressWindow("Creating Bitmap Image", showProgress);
    progress->SetRange(0, height);
    for (int y = 0; y < height; ++y) {
        progress->SetPosition(y);
        // Going through the colour reduces the bytes to two values: 2 to 255 have black entries,
        // and the search for black stops at index 0, so only 0 and 1 are stored.
        for (int x = 0; x < width; ++x)
            SetPixel(CPoint(x, y), PaletteColour(pixels[size_t(y) * width + x]));
    }
    return TRUE;
}

namespace {

// A packed DIB's header part: its plain info header (with colour table or
// channel masks), where that part ends and how many pixel bytes follow it.
// False for damaged headers.
bool UnpackHeader(const BYTE* packed, size_t size, std::vector<BYTE>& header, uint64_t& tableEnd, uint64_t& pixelBytes)
{
    BITMAPINFOHEADER info{};
    if (size < sizeof info) return false;
    std::memcpy(&info, packed, sizeof info);
    if (!UsableHeader(info) || info.biSize > size) return false;
    // Channel masks of a bit-field image: after a plain header, else inside it.
    const UINT masksAfterHeader = info.biCompression == BI_BITFIELDS && info.biSize == sizeof info ? 12 : 0;
    DibChannelMasks masks{};
    if (info.biCompression == BI_BITFIELDS) {
        // The masks fill bytes 40 to 51, so the data must reach 52 bytes, and a header longer than
        // 40 must be long enough to hold them whole.
        if (uint64_t(sizeof info) + sizeof masks.mask > size || (info.biSize > sizeof info && info.biSize < 52))
            return false;
        std::memcpy(masks.mask, packed + sizeof info, sizeof masks.mask);
        if (!ValidMasks(masks, info.biBitCount)) return false;
    }
    // A plain 8-bit header with a full table ends at 40 + 1024 = 1064, a plain 16-bit one with
    // masks at 40 + 12 = 52. In a larger header biSize already counts the masks.
    tableEnd = uint64_t(info.biSize) + DibColorTableSize(&info) + masksAfterHeader;
    if (tableEnd > size) return false;
    const int64_t height = info.biHeight < 0 ? -int64_t(info.biHeight) : info.biHeight;
    pixelBytes = uint64_t(DibRowBytes(info.biWidth, info.biBitCount)) * height;
    // Only a plain 40-byte header is kept: larger ones carry colour-space data.
    header.assign(sizeof info + DibColorTableSize(&info) + (info.biCompression == BI_BITFIELDS ? 12 : 0), 0);
    std::memcpy(header.data(), &info, sizeof info);
    // CreatePalette looks for the table biSize bytes in, so the size has to match the shortened
    // header or the wrong bytes would become colours.
    reinterpret_cast<BITMAPINFOHEADER*>(header.data())->biSize = sizeof info;
    if (info.biCompression == BI_BITFIELDS)
        std::memcpy(header.data() + sizeof info, masks.mask, sizeof masks.mask);
    else
        std::memcpy(header.data() + sizeof info, packed + info.biSize, DibColorTableSize(&info));
    return true;
}

}  // namespace

bool CDib::UnpackDib(const BYTE* packed, size_t size, std::vector<BYTE>& header, size_t& bitsOffset)
{
    // The packed DIB must hold the header, its colour table and all its pixels.
    uint64_t tableEnd = 0, pixelBytes = 0;
    // Bytes left over after the pixels are accepted.
    if (!UnpackHeader(packed, size, header, tableEnd, pixelBytes) || tableEnd + pixelBytes > size) return false;
    bitsOffset = size_t(tableEnd);
    return true;
}

bool CDib::UnpackBmp(const BYTE* packed, size_t size, DWORD fileBitOffset, std::vector<BYTE>& header,
                     size_t& bitsOffset)
{
    uint64_t tableEnd = 0, pixelBytes = 0;
    if (!UnpackHeader(packed, size, header, tableEnd, pixelBytes)) return false;
    // An offset inside the headers (0, as some writers leave it) says nothing:
    // the pixels then follow the table, as they do in most files.
    const uint64_t offset = uint64_t(fileBitOffset) < sizeof(BITMAPFILEHEADER) + tableEnd
                                ? tableEnd
                                : uint64_t(fileBitOffset) - sizeof(BITMAPFILEHEADER);
    // The offset counts from the end of the 14-byte file header. For an 8-bit file with a full
    // table, a file offset of 1078 gives 1064, the end of the table, and an offset of 0 gives the
    // same.
    if (offset + pixelBytes > size) return false;
    bitsOffset = size_t(offset);
    return true;
}

BOOL CDib::Read(CFile* file)
{
    BITMAPFILEHEADER fileHeader{};
    // 0x4D42 is the letters BM read as a little-endian word.
    if (file->Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader || fileHeader.bfType != 0x4D42)
        ReportAndStop("Corrupt BMP file header");
    const uint64_t length = file->GetLength();
    // The size field counts what follows the file header; a file shorter than it
    // says cannot be read whole.
    if (fileHeader.bfSize < sizeof fileHeader || length < sizeof fileHeader ||
        fileHeader.bfSize - sizeof fileHeader > length - sizeof fileHeader ||
        length - sizeof fileHeader > uint64_t(kMaxImageBytes) + (1u << 20))
        ReportAndStop("Corrupt BMP file header");
    std::vector<BYTE> packed(size_t(length - sizeof fileHeader), 0);
    // Never more than the buffer holds, since the declared size was checked against the file's
    // length. Bytes beyond the declared size are not read.
    const UINT want = fileHeader.bfSize - UINT(sizeof fileHeader);
    if (file->Read(packed.data(), want) != want) ReportAndStop("Corrupt BMP file header");

    std::vector<BYTE> header;
    size_t bitsOffset = 0;
    // UnpackBmp has already checked header and masks, so this class's Create can fail here only
    // for want of memory, and its own message then comes before this one.
    if (!UnpackBmp(packed.data(), want, fileHeader.bfOffBits, header, bitsOffset) ||
        !Create(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), packed.data() + bitsOffset))
        ReportAndStop("Corrupt BMP file");
    return TRUE;
}

BITMAPFILEHEADER DibFileHeader(UINT tableBytes, UINT imageBytes)
{
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfSize = UINT(sizeof fileHeader + sizeof(BITMAPINFOHEADER) + tableBytes + imageBytes);
    // A 1-bit image with two table entries has its pixels at 14 + 40 + 8 = 62.
    fileHeader.bfOffBits = UINT(sizeof fileHeader + sizeof(BITMAPINFOHEADER) + tableBytes);
    return fileHeader;
}

BOOL CDib::Write(CFile* file)
{
    const std::vector<BYTE> header = GetPackedHeader();
    if (header.empty()) return FALSE;
    const BITMAPFILEHEADER fileHeader =
        DibFileHeader(UINT(header.size() - sizeof(BITMAPINFOHEADER)), UINT(m_bits.size()));
    try {
        file->Write(&fileHeader, sizeof fileHeader);
        file->Write(header.data(), UINT(header.size()));
        // The rows are held bottom-up and padded to 4 bytes, just as the file needs them, so they
        // go out in one piece.
        file->Write(m_bits.data(), UINT(m_bits.size()));
    } catch (const CFrameworkException&) {
        ShowMessageBox("Write error--possible disk full condition", MB_OK);
        // Part of the file may already be written by now; Serialize turns this result into an
        // exception, which stops the save.
        return FALSE;
    }
    return TRUE;
}
