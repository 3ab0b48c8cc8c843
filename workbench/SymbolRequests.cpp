#include "workbench/SymbolRequests.h"

#include <cstring>
#include <utility>

#include "framework/GlobalMemory.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imaging/Bitmap.h"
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
    CBitmap bitmap;
    if (bits && width > 0 && height > 0 && GlobalSize(block) >= size_t(2 * ((width + 15) / 16)) * size_t(height) &&
        bitmap.CreateBitmap(width, height, 1, 1, bits)) {
        dib = std::make_unique<CDib>();
        if (!dib->CreateFromMonoBitmap(&bitmap)) dib.reset();
    }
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

void SetSymbolDocumentOpener(SymbolDocumentOpener opener) { Opener() = std::move(opener); }

bool CanShowSymbols() { return bool(Opener()); }

void ShowCommandSymbol(bool aztec, const BYTE* data, int length)
{
    std::unique_ptr<CDib> dib = aztec ? MakeAztecSymbol(data, length) : MakePdfSymbol(data, length);
    if (dib && Opener()) Opener()(std::move(dib));  // a document that cannot be made deletes the image
}
