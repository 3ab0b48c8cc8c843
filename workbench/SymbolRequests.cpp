#include "workbench/SymbolRequests.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/GlobalMemory.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imaging/Dib.h"
#include "outside/bullseye32/Bullseye32.h"
#include "pdf417/Stackbar32.h"

namespace {

SymbolDocumentOpener& Opener()
{
    static SymbolDocumentOpener opener;
    return opener;
}

// Copies the encoder's bitmap out, then unlocks and frees its block; from here the
// encoder's bits are not touched.
std::unique_ptr<CDib> TakeBitmap(HGLOBAL block, const void* bits, int width, int height)
{
    std::unique_ptr<CDib> dib;
    if (bits && width > 0 && height > 0 && GlobalSize(block) >= size_t(2 * ((width + 15) / 16)) * size_t(height))
        dib = DibFromMonoBits(bits, width, height);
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

std::unique_ptr<CDib> DibFromMonoBits(const void* bits, int width, int height)
{
    if (!bits || width <= 0 || height <= 0)
        return nullptr;
    // Index 0 black, 1 white: the encoder's bits go in as they are.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biClrUsed = 2;
    info.colours[1] = {255, 255, 255, 0};
    const size_t fromRow = size_t(2 * ((width + 15) / 16));
    const size_t toRow = DibRowBytes(width, 1);
    std::vector<BYTE> rows(toRow * size_t(height), 0xFF);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + size_t(y) * toRow, static_cast<const BYTE*>(bits) + size_t(y) * fromRow, fromRow);
    auto dib = std::make_unique<CDib>();
    if (!dib->Create(&info.header, rows.data()))
        return nullptr;
    return dib;
}

std::unique_ptr<CDib> MakeAztecSymbol(const BYTE* data, int length)
{
    if (length <= 0)
        return nullptr;
    AztecSymbolParams params;
    std::memset(&params, 0, sizeof params);
    params.data = data;
    params.dataLength = length;
    params.elementSize = SymbolElementSize();
    params.fixed20 = 1;
    params.fixed24 = 1;
    int height = 0, width = 0;
    void* bits = nullptr;
    HGLOBAL block = AztecEncode(&params, &height, &width, &bits);
    if (!block) {
        AfxMessageBox(kAztecSymbolFailed, MB_OK);
        return nullptr;
    }
    return TakeBitmap(block, bits, width, height);
}

std::unique_ptr<CDib> MakePdfSymbol(const BYTE* data, int length)
{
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

void SetSymbolDocumentOpener(SymbolDocumentOpener opener)
{
    Opener() = std::move(opener);
}

bool CanShowSymbols()
{
    return bool(Opener());
}

void ShowCommandSymbol(bool aztec, const BYTE* data, int length)
{
    std::unique_ptr<CDib> dib = aztec ? MakeAztecSymbol(data, length) : MakePdfSymbol(data, length);
    if (dib && Opener())
        Opener()(std::move(dib));  // a document that cannot be made deletes the image
}
