// Device commands as symbols: the Aztec and PDF417 requests turn bytes into images
// that zxing-cpp reads back to exactly those bytes, and the developer window's
// Program Active and Save To Symbol render their commands through them.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <ZXing/ReadBarcode.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "memblock/GlobalMemory.h"
#include "imaging/Dib.h"
#include "pdf417/Stackbar32.h"
#include "tests/outside/bullseye32/AztecReadBack.h"
#include "tests/workbench/WorkbenchFixture.h"
#include "workbench/CommandSymbols.h"
#include "workbench/StoreProgramDlg.h"
#include "workbench/SymbolRequests.h"

namespace {

using namespace workbench_test;
using D = CScriptDeveloperDlg;

// Only pure black counts as dark; a pixel of any other colour reads as light.
bool Dark(const CDib& dib, int x, int y) { return dib.GetPixel(CPoint(x, y)) == RGB(0, 0, 0); }

// An Aztec symbol is read pixel by pixel through a callback, a PDF417 one from a grey image built
// here. The result is empty when the reader finds no valid symbol, so comparing it with the
// expected bytes fails instead of reading garbage.
std::optional<std::string> ReadSymbol(const CDib& dib, bool aztec)
{
    const CSize size = dib.GetSize();
    if (aztec) return aztectest::ReadAztec(size.cx, size.cy, [&](int x, int y) { return Dark(dib, x, y); });
    // PDF417 rows are one pixel high here: stretch them for the reader.
    const int sx = 2, sy = 6, quiet = 16;
    // The margin is added on both sides after scaling: a symbol of 100 x 20 pixels gives an image
    // of 232 x 152.
    const int w = size.cx * sx + 2 * quiet, h = size.cy * sy + 2 * quiet;
    // Everything starts white, so the loop below writes only the dark pixels and the margin stays
    // light.
    std::vector<uint8_t> lum(size_t(w) * h, 255);
    // The integer divisions map each 2 x 6 block back to one symbol pixel: x = 5, y = 13 reads
    // pixel (2, 2).
    for (int y = 0; y < size.cy * sy; ++y)
        for (int x = 0; x < size.cx * sx; ++x)
            if (Dark(dib, x / sx, y / sy)) lum[size_t(y + quiet) * w + x + quiet] = 0;
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417).setTryHarder(true);
    const auto result = ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, h, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid()) return std::nullopt;
    // The raw bytes are taken, not the decoded text, because the tests compare data with zeros and
    // values above 127.
    return std::string(result.bytes().begin(), result.bytes().end());
}

// Returns null when no symbol was made, so callers check the pointer before using it.
std::unique_ptr<CDib> Make(bool aztec, const std::string& data)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    return aztec ? MakeAztecSymbol(bytes, int(data.size())) : MakePdfSymbol(bytes, int(data.size()));
}

// Adds to the window fixture a symbol opener that keeps the images instead of showing them, and a
// way to answer a modal dialog from inside the click that opens it.
class CommandSymbols : public WorkbenchFixture {
protected:
    void SetUp() override
    {
        WorkbenchFixture::SetUp();
        // Installed before a test opens its window, since a window opened without an opener has
        // its symbol buttons disabled.
        SetSymbolDocumentOpener([this](std::unique_ptr<CDib> dib) {
            shown.push_back(std::move(dib));
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be gone before the fixture is.
        SetSymbolDocumentOpener({});
        WorkbenchFixture::TearDown();
    }
    // Answers the Store Program dialog once it is up.
    void WhenStoreDialog(std::function<void(CStoreProgramDlg*)> action)
    {
        // Call this before the click: the click returns only when the dialog has closed, so the
        // answer has to come from the event loop running meanwhile. The action is captured by
        // value because it outlives this call.
        QTimer::singleShot(0, &context, [this, action] {
            if (auto* window = dynamic_cast<CStoreProgramDlg*>(QApplication::activeModalWidget())) {
                action(window);
                return;
            }
            // The dialog is not up yet, so the wait is armed again for the next pass. Once the
            // action has run nothing is armed, so one call answers one dialog.
            WhenStoreDialog(action);
        });
    }
    static void Fill(CStoreProgramDlg* store, const char* name, bool aztec, bool active = false)
    {
        store->SetDlgItemText(CStoreProgramDlg::IDC_NAME, name);
        qobject_cast<QAbstractButton*>(
            store->GetDlgItem(aztec ? CStoreProgramDlg::IDC_AZTEC : CStoreProgramDlg::IDC_PDF))
            ->setChecked(true);
        // The box is optional here: if the control is missing or is no button, it is skipped.
        if (auto* box = qobject_cast<QAbstractButton*>(store->GetDlgItem(CStoreProgramDlg::IDC_ACTIVE)))
            box->setChecked(active);
        // Accepts the dialog, so the name and the choices must be set before this.
        store->OnOK();
    }

    // Receiver of the dialog timers: one still pending when the fixture is destroyed is cancelled
    // with it.
    QObject context;
    // Symbols in the order they were opened. Tests that loop clear it after each round, so that
    // the check for exactly one holds.
    std::vector<std::unique_ptr<CDib>> shown;
};

TEST_F(CommandSymbols, BothEncodersSymbolsReadBackToExactlyTheBytes)
{
    // A longer command list: 6 characters, 40 entries of 10 and the final full stop make 407
    // bytes.
    std::string clone = "DEFALT";
    for (int i = 0; i < 40; ++i)
        clone += ";SUFCA2" + std::to_string(i % 10) + "0D";
    clone += ".";
    // Each byte value once, zero included, so a length taken from a terminator would show as an
    // empty symbol or a short read.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    for (bool aztec : {true, false})
        for (const std::string& data : {std::string("KSLMSNTEST."), clone, binary}) {
            SCOPED_TRACE(std::string(aztec ? "Aztec " : "PDF417 ") + data.substr(0, 12));
            const auto dib = Make(aztec, data);
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(dib->BitCount(), 1);
            EXPECT_EQ(ReadSymbol(*dib, aztec), data);
        }
    EXPECT_TRUE(boxes.Texts().empty());
}

// The width and height the encoder itself reports for the data.
CSize EncoderSize(bool aztec, const std::string& data, int elementSize)
{
    // The element size applies to Aztec only; the PDF417 parameters are fixed.
    if (aztec) {
        const auto [width, height] = aztectest::EncodedAztecSize(data, elementSize);
        return CSize(width, height);
    }
    PDF417EncodeParams params{reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), 4, 4, 1, 1, 0, 0};
    int height = 0, width = 0;
    void* bits = nullptr;
    // Only the dimensions are wanted, so the block is unlocked and freed at once and the bits are
    // never read.
    HGLOBAL block = PDF417Encode(&params, &height, &width, &bits);
    if (!block) return CSize(0, 0);
    GlobalUnlock(block);
    GlobalFree(block);
    return CSize(width, height);
}

TEST_F(CommandSymbols, ThePictureIsAsLargeAsTheEncodersSymbol)
{
    // The bitmaps' rows run to whole 16-bit words; what lies past the symbol's
    // width is no part of the picture. Widths that are no multiple of 16 show it.
    bool unevenWidth = false;
    for (bool aztec : {true, false})
        for (const std::string data : {"KSLESNABC.", "BEPLVL3.", "DEFALT;SUFCA200D;PRECA200D."}) {
            SCOPED_TRACE(std::string(aztec ? "Aztec " : "PDF417 ") + data);
            const auto dib = Make(aztec, data);
            ASSERT_NE(dib, nullptr);
            // 3 is the module size in force while the profile holds no setting.
            const CSize encoded = EncoderSize(aztec, data, 3);
            EXPECT_EQ(dib->GetSize(), encoded);
            // A width of 45 would leave 3 padding bits in a 48-bit row (45 % 16 = 13). The flag
            // proves that at least one sample has such padding; without it the size check could
            // pass while testing nothing of the kind.
            unevenWidth = unevenWidth || encoded.cx % 16 != 0;
            EXPECT_EQ(ReadSymbol(*dib, aztec), data);
        }
    EXPECT_TRUE(unevenWidth);
}

TEST_F(CommandSymbols, TheAztecModuleIsTheUsersBarcodeSize)
{
    const std::string data = "KSLESNABC.";
    const auto standard = Make(true, data);  // no setting: 3 pixels a module
    // The setting is read when a symbol is made, so the standard one has to be made before this
    // line.
    app->WriteProfileInt("Settings", "Barcode Size", 1);
    const auto small = Make(true, data);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetSize(), EncoderSize(true, data, 1));
    EXPECT_EQ(standard->GetSize(), CSize(small->GetSize().cx * 3, small->GetSize().cy * 3));
    // Each small pixel must fill a 3 x 3 block: (7, 4) in the standard symbol matches (2, 1) in
    // the small one. The assertion stops at the first mismatch instead of reporting thousands.
    for (int y = 0; y < standard->GetSize().cy; ++y)
        for (int x = 0; x < standard->GetSize().cx; ++x)
            ASSERT_EQ(Dark(*standard, x, y), Dark(*small, x / 3, y / 3)) << x << "," << y;
}

TEST_F(CommandSymbols, FailuresShowTheEncodersMessageAndNothingElse)
{
    // Nothing to encode: no call and no message.
    EXPECT_EQ(Make(true, ""), nullptr);
    EXPECT_TRUE(boxes.Texts().empty());
    // More than the largest symbol holds.
    EXPECT_EQ(Make(true, std::string(4000, 'A')), nullptr);
    EXPECT_EQ(Make(false, std::string(4000, 'A')), nullptr);  // more rows than 4 columns allow
    // With a size of 0 even a short command that otherwise encodes must fail.
    app->WriteProfileInt("Settings", "Barcode Size", 0);
    EXPECT_EQ(Make(true, "KSLMSNTEST."), nullptr);
    // The whole list is compared, so order and number count: one message for each failed call,
    // none for the empty data.
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{kAztecSymbolFailed, kPdfSymbolFailed, kAztecSymbolFailed}));
}

TEST_F(CommandSymbols, ProgramActiveRendersTheActivationCommandOfTheNameInEitherEncoding)
{
    // The mode selects the command's prefix, KSLMSN for 1 and KSLESN for 0; the name and a full
    // stop follow.
    const struct {
        int mode;
        bool aztec;
        const char* expected;
    } cases[] = {{1, true, "KSLMSNTEST."}, {1, false, "KSLMSNTEST."}, {0, true, "KSLESNTEST."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + std::string(c.aztec ? " Aztec" : " PDF417"));
        auto dlg = Open(c.mode);
        // Both start at the opposite of what is expected, so the test fails if the dialog callback
        // never runs.
        bool symbolType = false, storeOptions = true;
        WhenStoreDialog([&](CStoreProgramDlg* store) {
            // Visibility is read before Fill, which closes the dialog.
            symbolType = store->GetDlgItem(CStoreProgramDlg::IDC_SYMBOL_TYPE)->isVisible();
            storeOptions = store->GetDlgItem(CStoreProgramDlg::IDC_ACTIVE)->isVisible();
            Fill(store, "TEST", c.aztec);
        });
        Click(*dlg, D::IDC_PROGRAM_ACTIVE);
        EXPECT_TRUE(symbolType);
        EXPECT_FALSE(storeOptions);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(ReadSymbol(*shown[0], c.aztec), c.expected);
        shown.clear();
    }
}

TEST_F(CommandSymbols, SaveToSymbolCarriesTheWholeStoreCommandWithTheCompiledImage)
{
    const std::string source = "Program\r\nSend(\"stored\")\r\nEnd\r\n";
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        auto dlg = Open(mode);
        SetSource(*dlg, source);
        WhenStoreDialog([&](CStoreProgramDlg* store) { Fill(store, "TEST", true, true); });
        Click(*dlg, D::IDC_SAVE_TO_SYMBOL);
        EXPECT_FALSE(Listing(*dlg).empty());
        ASSERT_EQ(shown.size(), 1u);
        const auto read = ReadSymbol(*shown[0], true);
        ASSERT_TRUE(read.has_value());
        // The host's own parser takes the symbol's bytes as one framed store command.
        HTAG_SCRIPT command(mode == 1 ? "KSLSMS" : "KSLSES", nullptr, nullptr, nullptr);
        // The data goes in by explicit length, since the compiled image within it may hold zero
        // bytes.
        HSTRING data(static_cast<unsigned>(read->size()) + 1, true);
        data.Copy(read->data(), static_cast<unsigned>(read->size()));
        EXPECT_EQ(command.ParseCommand(&data, true), wire::status::Success);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(command.FILE.Buffer), command.FILE.Length), "TEST");
        EXPECT_EQ(command.DEF, 1);
        EXPECT_EQ(command.WG, 0);
        EXPECT_EQ(command.P, 2);
        // The reference is compiled without compression, which matches the window because its
        // compression box starts unchecked.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(command.Data.Buffer), command.Data.Length),
                  CompileDirectly(source).image);
        shown.clear();
    }
}

TEST_F(CommandSymbols, CancelOrACompileErrorRendersNothing)
{
    auto dlg = Open(1);
    SetSource(*dlg, "Program\r\nSend(\"x\")\r\nEnd\r\n");
    for (int id : {D::IDC_PROGRAM_ACTIVE, D::IDC_SAVE_TO_SYMBOL}) {
        // Armed anew for each button, as one call answers a single dialog.
        WhenStoreDialog([](CStoreProgramDlg* store) { store->OnCancel(); });
        Click(*dlg, id);
    }
    SetSource(*dlg, "Program\r\nBeeep(1)\r\nEnd\r\n");
    WhenStoreDialog([](CStoreProgramDlg* store) { Fill(store, "BAD", true); });
    Click(*dlg, D::IDC_SAVE_TO_SYMBOL);
    EXPECT_EQ(Result(*dlg), "Compiler error>\r\nLine 2:  Unrecognized command encountered\r\n");
    // Both lists gather over all three clicks, so a single check at the end covers the two cancels
    // and the compile error.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(CommandSymbols, TheButtonsWaitForSomewhereToShowASymbol)
{
    // Undoes what SetUp installed, and does so before the window opens.
    SetSymbolDocumentOpener({});
    auto dlg = Open(1);
    for (int id : {D::IDC_PROGRAM_ACTIVE, D::IDC_SAVE_TO_SYMBOL})
        EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
}

}  // namespace
