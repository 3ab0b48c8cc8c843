/*
 * Turns a run of bytes into a one-bit image through one of two barcode encoders and hands it to a
 * registered opener. Each encoder returns a memory block with the bits, width and height;
 * TakeBitmap copies the picture out, trims it and releases the block. ShowCommandSymbol picks the
 * encoder and passes ownership of the image on. The opener is one function object shared by the
 * whole program.
 */
#include "workbench/SymbolRequests.h"

#include <cstring>
#include <utility>
#include <vector>

#include "memblock/GlobalMemory.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imaging/Bitmap.h"
#include "imaging/Dib.h"
#include "outside/bullseye32/Bullseye32.h"
#include "pdf417/Stackbar32.h"

namespace {

// A function-local static is built on first use, so an opener can be registered even while other
// globals are still being constructed.
SymbolDocumentOpener& Opener()
{
    static SymbolDocumentOpener opener;
    return opener;
}

// The image of a monochrome bitmap runs to the end of its 16-bit rows; the
// picture is the symbol alone, as wide as the encoder said.
std::unique_ptr<CDib> TrimmedToWidth(std::unique_ptr<CDib> wide, int width)
{
    const CSize size = wide->GetSize();
    if (size.cx <= width) return wide;
    std::vector<BYTE> header = wide->GetPackedHeader();
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    // Only the width changes; the rest of the header carries over. A zero biSizeImage is valid for
    // uncompressed bitmaps and avoids keeping the wide image's size.
    info->biWidth = width;
    info->biSizeImage = 0;
    const size_t fromRow = DibRowBytes(size.cx, 1), toRow = DibRowBytes(width, 1);
    std::vector<BYTE> bits(toRow * size_t(size.cy));
    // Rows keep their stored order and start at the left edge, so what is lost is the padding on
    // the right.
    for (int r = 0; r < size.cy; ++r)
        std::memcpy(bits.data() + toRow * size_t(r), wide->Bits() + fromRow * size_t(r), toRow);
    auto trimmed = std::make_unique<CDib>();
    if (!trimmed->Create(info, bits.data())) return nullptr;
    return trimmed;
}

// Copies the encoder's bitmap out, then unlocks and frees its block; from here the
// encoder's bits are not touched.
std::unique_ptr<CDib> TakeBitmap(HGLOBAL block, const void* bits, int width, int height)
{
    std::unique_ptr<CDib> dib;
    CBitmap bitmap;
    // Rows are padded to 16 bits: 21 pixels take 2 * ((21 + 15) / 16) = 4 bytes, so 21 by 10 needs
    // 40. A smaller block is refused before its bits are read.
    if (bits && width > 0 && height > 0 && GlobalSize(block) >= size_t(2 * ((width + 15) / 16)) * size_t(height) &&
        bitmap.CreateBitmap(width, height, 1, 1, bits)) {
        dib = std::make_unique<CDib>();
        if (dib->CreateFromMonoBitmap(&bitmap))
            dib = TrimmedToWidth(std::move(dib), width);
        else
            dib.reset();
    }
    // Failures above fall through to here instead of returning, so the block is released on every
    // path.
    GlobalUnlock(block);
    GlobalFree(block);
    return dib;
}

}  // namespace

int SymbolElementSize()
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt("Settings", "Barcode Size", 3) : 3;
}

std::unique_ptr<CDib> MakeAztecSymbol(const BYTE* data, int length)
{
    if (length <= 0) return nullptr;
    AztecSymbolParams params;
    // Fields not set below reach the encoder as 0.
    std::memset(&params, 0, sizeof params);
    params.data = data;
    params.dataLength = length;
    params.elementSize = SymbolElementSize();
    params.fixed20 = 1;
    params.fixed24 = 1;
    int height = 0, width = 0;
    void* bits = nullptr;
    HGLOBAL block = AztecEncode(&params, &height, &width, &bits);
    // Only a null block shows the message; a bitmap that TakeBitmap rejects gives null silently.
    if (!block) {
        AfxMessageBox(kAztecSymbolFailed, MB_OK);
        return nullptr;
    }
    return TakeBitmap(block, bits, width, height);
}

std::unique_ptr<CDib> MakePdfSymbol(const BYTE* data, int length)
{
    // These sizes are fixed; the user's symbol size applies to Aztec only.
    PDF417EncodeParams params{data, length, 4, 4, 1, 1, 0, 0};
    int height = 0, width = 0;
    void* bits = nullptr;
    HGLOBAL block = PDF417Encode(&params, &height, &width, &bits);
    if (!block) {
        AfxMessageBox(kPdfSymbolFailed, MB_OK);
        return nullptr;
    }
    return TakeBitmap(block, bits, width, height);
}

// Registering an empty function makes CanShowSymbols false again.
void SetSymbolDocumentOpener(SymbolDocumentOpener opener) { Opener() = std::move(opener); }

bool CanShowSymbols() { return bool(Opener()); }

void ShowCommandSymbol(bool aztec, const BYTE* data, int length)
{
    std::unique_ptr<CDib> dib = aztec ? MakeAztecSymbol(data, length) : MakePdfSymbol(data, length);
    if (dib && Opener()) Opener()(std::move(dib));  // a document that cannot be made deletes the image
}
