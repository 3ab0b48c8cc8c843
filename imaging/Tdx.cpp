/*
 * Converts 8-bit gray images to and from a body of 4-bit codes, each pixel coded against the one
 * before it. Reading a file or a memory block ends in Decode, which strips the size header, builds
 * the gray image through CreateGray and sets its pixels one by one. Saving and compressing go
 * through Encode unless a kept body can serve. That body and the count of its bytes that the
 * pixels use are shared state and are set together after each coding. Encode and Decode must
 * update their predictors alike, or every later difference goes astray.
 */
#include "imaging/Tdx.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessageBoxes.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_CREATABLE_CLASS(CTdx, CDib)

namespace {

constexpr int kMaxSide = 4096;
constexpr UINT kHeaderBytes = 8;

int SizeField(const BYTE* field)
{
    int value = 0;
    // Decimal digits, most significant first: "0640" gives 640.
    for (int i = 0; i < 4; ++i)
        value = value * 10 + (int(field[i]) - '0');
    return value;
}

// Rightmost four characters of "0000%d".
void PutSizeField(char* out, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0000%d", value);
    // The four zeros in front ensure four characters even for a single digit: 640 prints as
    // "0000640" and leaves "0640". No terminator is copied.
    std::memcpy(out, text + std::strlen(text) - 4, 4);
}

// Packs codes high nibble first.
class NibbleWriter {
public:
    explicit NibbleWriter(BYTE* out) : m_out(out) {}
    void Put(int code)
    {
        // A negative m_pending means that no half byte is waiting. Codes 8 and 15 come out as the
        // byte 0x8F.
        if (m_pending < 0) {
            m_pending = code;
        } else {
            m_out[m_count++] = BYTE((m_pending << 4) | code);
            m_pending = -1;
        }
    }
    UINT Finish()
    {
        // An odd number of codes leaves half a byte, filled with an escape that has no value after
        // it. A decoder that has all its pixels stops before reading it.
        if (m_pending >= 0) Put(8);
        return m_count;
    }

private:
    BYTE* m_out;
    UINT m_count = 0;
    int m_pending = -1;
};

// Hands codes back in the order NibbleWriter packs them. m_next counts codes, not bytes, so its
// parity picks the nibble.
class NibbleReader {
public:
    NibbleReader(const BYTE* data, UINT size) : m_data(data), m_codes(size_t(size) * 2) {}
    std::optional<int> Next()
    {
        if (m_next >= m_codes) return std::nullopt;
        const BYTE b = m_data[m_next / 2];
        const int code = m_next % 2 ? b & 0xF : b >> 4;
        ++m_next;
        return code;
    }
    // Rounds up, so a half-used last byte counts whole: 5 codes use 3 bytes.
    UINT BytesUsed() const { return UINT((m_next + 1) / 2); }

private:
    const BYTE* m_data;
    size_t m_codes;
    size_t m_next = 0;
};

}  // namespace

CTdx::CTdx() = default;

CTdx::CTdx(const BYTE* data, UINT size, int width, int height, BOOL showProgress)
{
    try {
        m_tdxBody.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        // Short memory leaves an empty image without an exception, unlike corrupt data, which
        // Decode reports by throwing.
        return;
    }
    Decode(width, height, showProgress);
}

CTdx::CTdx(CDib* source)
{
    const std::unique_ptr<IOperationReport> progress =
        CreateProgressWindow("Converting to TDX (top-down) data...", true);
    const CSize size = source->GetSize();
    // An empty source fails here, and this image stays empty too.
    if (!CreateGray(size)) return;
    progress->SetRange(0, size.cy);
    for (int y = 0; y < size.cy; ++y) {
        progress->SetPosition(y);
        for (int x = 0; x < size.cx; ++x) {
            const COLORREF col = source->GetPixel(CPoint(x, y));
            // A gray source's colour is taken over unchanged; any other is first reduced to one
            // gray level.
            if (source->m_bGray) {
                SetPixel(CPoint(x, y), col);
            } else {
                const BYTE g = RgbToGray(col);
                SetPixel(CPoint(x, y), RGB(g, g, g));
            }
        }
    }
}

CTdx::~CTdx() = default;

BOOL CTdx::CreateGray(const CSize& size)
{
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(size.cx, size.cy, 8);
    // Rows are padded to 4 bytes: a width of 5 takes 8 bytes a row.
    header->biSizeImage = UINT((size.cx + 3) / 4 * 4 * size.cy);
    header->biClrUsed = 256;
    header->biClrImportant = 256;
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // Entry i is gray level i, so a pixel's index is also its brightness.
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (size.cx <= 0 || size.cy <= 0 || !CreatePalette(header)) return FALSE;
    // No pixels are handed over; the callers fill them in afterwards with SetPixel.
    return Create(header, nullptr);
}

void CTdx::Decode(int width, int height, BOOL showProgress)
{
    UINT start = 0;
    // Both sides zero means that the data begin with the size header; otherwise they are the body
    // alone.
    if (width == 0 && height == 0) {
        if (m_tdxBody.size() < kHeaderBytes) ReportAndStop("Corrupt TDX file header");
        width = SizeField(m_tdxBody.data());
        height = SizeField(m_tdxBody.data() + 4);
        start = kHeaderBytes;
    }
    // Holds for sizes from the header and from the caller alike, before anything is allocated for
    // the pixels. ReportAndStop throws, so the code below can rely on the range.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) ReportAndStop("Corrupt TDX file header");
    // The body is kept without its size header.
    if (start) m_tdxBody.erase(m_tdxBody.begin(), m_tdxBody.begin() + start);
    if (!CreateGray(CSize(width, height))) ReportAndStop("Corrupt TDX file header");

    const std::unique_ptr<IOperationReport> progress = CreateProgressWindow("Expanding raw TDX data...", showProgress);
    progress->SetRange(0, height);
    CWaitCursor wait;
    NibbleReader codes(m_tdxBody.data(), UINT(m_tdxBody.size()));
    // Encode opens with an escape, which ignores this value; a body that opens with a difference
    // is read against 0.
    int predictor = 0;
    for (int y = 0; y < height; ++y) {
        progress->SetPosition(y);
        for (int x = 0; x < width; ++x) {
            const std::optional<int> code = codes.Next();
            // Running out between pixels is an error, while running out inside an escape is
            // accepted below.
            if (!code) ReportAndStop("Corrupt TDX file");
            int v;
            if (*code == 8) {
                const std::optional<int> high = codes.Next();
                const std::optional<int> low = high ? codes.Next() : std::nullopt;
                if (!low) {  // ends inside an escape: the rest stays black
                    m_nTdxBodyUsed = codes.BytesUsed();
                    return;
                }
                // Codes 8, 12, 5 give 12 * 16 + 5 = 197.
                v = *high * 16 + *low;
            } else {
                // Codes above 8 are negative: 13 means -3, so 200 becomes 197. The mask wraps the
                // sum into a byte, so 2 with code 13 gives 255.
                v = (predictor + (*code > 8 ? *code - 16 : *code)) & 0xFF;
            }
            SetPixel(CPoint(x, y), RGB(BYTE(v), BYTE(v), BYTE(v)));
            predictor = v;
        }
    }
    m_nTdxBodyUsed = codes.BytesUsed();
}

UINT CTdx::Encode(BYTE* out, CRect rect, int step, IOperationReport* progress)
{
    if (progress) progress->SetRange(0, rect.bottom - rect.top);
    // A step of 0 would never advance the loops.
    if (step < 1) step = 1;
    NibbleWriter writer(out);
    // Far enough below 0 that no gray level is within 7 of it, so the first pixel is always an
    // escape.
    int p = -9;
    for (int y = rect.top; y < rect.bottom; y += step) {
        for (int x = rect.left; x < rect.right; x += step) {
            if (progress) progress->SetPosition(y - rect.top);
            const int v = RgbToGray(GetPixel(CPoint(x, y)));
            // Only differences from -7 to 7 fit, which keeps code 8 free for the escape. After
            // 100, 97 is coded as 13, while 108 takes 8, 6, 12.
            if (p - 8 < v && v < p + 8) {
                writer.Put((v - p) & 0xF);
            } else {
                writer.Put(8);
                writer.Put(v / 16);
                writer.Put(v % 16);
            }
            p = v;
        }
    }
    return writer.Finish();
}

UINT CTdx::Compress(BYTE* out, CRect rect, int step, IOperationReport* progress)
{
    const CSize size = GetSize();
    // The kept body codes the whole image at every pixel, so it can answer only this request; any
    // other region or step is coded directly into out.
    if (step == 1 && rect == CRect(0, 0, size.cx, size.cy)) {
        if (m_tdxBody.empty()) {
            // An escape takes three codes, or 1.5 bytes, so two bytes a pixel hold the worst case,
            // final padding included.
            std::vector<BYTE> body(size_t(2) * size.cx * size.cy, 0);
            const UINT n = Encode(body.data(), rect, 1, progress);
            body.resize(n);
            m_tdxBody = std::move(body);
            m_nTdxBodyUsed = n;
        }
        // Only the codes the pixels use: a body read from a file may carry more
        // than the caller's block holds.
        std::memcpy(out, m_tdxBody.data(), m_nTdxBodyUsed);
        return m_nTdxBodyUsed;
    }
    return Encode(out, rect, step, progress);
}

BOOL CTdx::Read(CFile* file)
{
    const uint64_t length = file->GetLength();
    // The largest file a 4096 x 4096 image can need, with room for trailing bytes.
    if (length > uint64_t(kHeaderBytes) + 4ull * kMaxSide * kMaxSide) ReportAndStop("Corrupt TDX file header");
    try {
        m_tdxBody.assign(size_t(length), 0);
    } catch (const std::bad_alloc&) {
        ReportAndStop("Corrupt TDX file header");
    }
    if (file->Read(m_tdxBody.data(), UINT(length)) != length) {
        // Drops the partly filled buffer before throwing, so it cannot pass for a body.
        m_tdxBody.clear();
        ReportAndStop("Corrupt TDX file header");
    }
    // The zeros make Decode take the size from the data. Failure leaves by exception, so a return
    // is always TRUE.
    Decode(0, 0, TRUE);
    return TRUE;
}

UINT CTdx::ReservedSlot(int /*ignored*/) const { return 1024; }

BOOL CTdx::Write(CFile* file)
{
    const std::unique_ptr<IOperationReport> progress = CreateProgressWindow("Saving to Disk", true);
    const CSize size = GetSize();
    try {
        char header[kHeaderBytes];
        PutSizeField(header, size.cx);
        PutSizeField(header + 4, size.cy);
        file->Write(header, kHeaderBytes);
        // A kept body is reused only while the pixels are unchanged.
        if (m_bBitsChanged || m_tdxBody.empty()) {
            std::vector<BYTE> body(size_t(2) * size.cx * size.cy, 0);
            const UINT n = Encode(body.data(), CRect(0, 0, size.cx, size.cy), 1, progress.get());
            body.resize(n);
            m_tdxBody = std::move(body);
            m_nTdxBodyUsed = n;
        }
        // Writes the whole body, so trailing bytes read from a file are kept, whereas Compress
        // copies only the used part.
        file->Write(m_tdxBody.data(), UINT(m_tdxBody.size()));
    } catch (const CFrameworkException&) {
        ShowMessageBox("Write error--possible disk full condition", MB_OK);
        return FALSE;
    }
    return TRUE;
}
