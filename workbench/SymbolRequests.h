#pragma once
// Device commands as symbol images that another device scans: the Aztec request
// over bullseye32 and the PDF417 one over stackbar32. Each runs on the
// user-interface thread, copies the encoder's bitmap into a new image and frees the
// encoder's block before returning.
#include <functional>
#include <memory>

#include "framework/Types.h"

class CDib;

inline constexpr const char* kAztecSymbolFailed = "Failed to create Aztec Menu Symbol";
inline constexpr const char* kPdfSymbolFailed = "Failed to create PDF Menu Symbol";

// The user's symbol size (section "Settings", key "Barcode Size", default 3).
int SymbolElementSize();

// The Aztec symbol of the bytes at the user's symbol size. A length of 0 or less
// gives null without a call or a message; an encoder failure shows
// "Failed to create Aztec Menu Symbol" and gives null.
std::unique_ptr<CDib> MakeAztecSymbol(const BYTE* data, int length);

// The PDF417 symbol of the bytes (level 4, 4 columns, one pixel per module and
// row). An encoder failure, too many rows included, shows
// "Failed to create PDF Menu Symbol" and gives null.
std::unique_ptr<CDib> MakePdfSymbol(const BYTE* data, int length);

// Where symbols are shown: the program's image documents register how a new one is
// made (under a temporary name, taking the image); false when none could be made.
// Until one is registered the symbol commands stay disabled.
using SymbolDocumentOpener = std::function<bool(std::unique_ptr<CDib>)>;
void SetSymbolDocumentOpener(SymbolDocumentOpener opener);
bool CanShowSymbols();

// Renders contents with the chosen encoder and opens the symbol as a new document;
// an encoder failure shows its message and opens nothing.
void ShowCommandSymbol(bool aztec, const BYTE* data, int length);
