// Tools > Decode Image through the decoder library the program loads, on
// symbols made by zxing-cpp; the menu item with and without the library.
#include <QDir>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <cstring>

#include "app/ScanDataDoc.h"
#include "app/ScanView.h"
#include "imaging/Tdx.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/documents/ImageDocFixture.h"
#include "tests/outside/imgread32/SymbolPictures.h"

using namespace imagedoctest;
using orv::res::ID_DECODE_IMAGE;

namespace {

// Sends symbols through the Decode Image command and reads the answer back from the text of the
// scan window. SetUp loads the decoder and opens that window, and both must be there before a
// command is sent. A test puts a picture into a bitmap or TDX document, runs the command with that
// document's window active, and compares the text DecodedText() cuts out of the report. The last
// test goes round the library: it installs a host of its own whose decoder records the buffer it
// is handed.
class DecodeImage : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        App().LoadDecoderLibrary(ORV_BINARY_DIR "/libimgread32.so");
        ASSERT_NE(App().m_pfnQzDecode, nullptr);
        ASSERT_NE(App().OpenScanDataWindow(), nullptr);
    }

    std::string ScanText()
    {
        auto* scan = dynamic_cast<CScanDataDoc*>(App().m_pScanTemplate->GetFirstDocument());
        return scan ? std::string(scan->m_strText) : std::string();
    }

    // The decoded text of the last decode the scan window shows.
    std::string DecodedText()
    {
        // Reports pile up in one text. The leading .* is greedy and the pattern is tied to the
        // end, so with reports for A and then B the capture is B. The time varies from run to run,
        // so any digits will do.
        static const QRegularExpression report(
            QStringLiteral(".*\\r\\nDecode String:(.*)\\r\\nDecode Time:  \\d+ ms\\r\\n$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = report.match(QString::fromStdString(ScanText()));
        // Without a match the check fails and the capture is empty; an empty text with a match
        // means that the decoder found nothing.
        EXPECT_TRUE(match.hasMatch()) << ScanText();
        return match.captured(1).toStdString();
    }

    QMenu* Tools() { return m_frame->FindPopup(orv::res::IDR_BITMAPTYPE, "Tools"); }
};

TEST_F(DecodeImage, SymbolsInAnImageWindowGiveTheirText)
{
    struct Case {
        ZXing::BarcodeFormat format;
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {ZXing::BarcodeFormat::QRCode, "https://example.org/orvane?id=31&q=decode", 200, 200},
        {ZXing::BarcodeFormat::Code128, "ORV-128 image 0042", 360, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const symboltest::Picture p = symboltest::Draw(c.format, c.text, c.width, c.height);
        // Documents of earlier cases stay open, so Command() has to activate this one's window for
        // the right picture to be decoded.
        CDibDoc* document = Picture(p.pixels, p.width, p.height);
        ASSERT_TRUE(Command(document, ID_DECODE_IMAGE));
        EXPECT_EQ(DecodedText(), c.text);
    }
}

// A zint symbol holding "café ü" in ISO 8859-1: the scan window shows those
// letters, not the UTF-8 bytes of them.
TEST_F(DecodeImage, LettersBeyondAsciiShowAsTheSymbolHoldsThem)
{
    const std::string folder = InFolder("symbols");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    std::string output;
    ASSERT_TRUE(symboltest::MakeLatinSymbols(folder, &output)) << output;
    for (const char* name : {"qr_zint", "code128_zint"}) {
        SCOPED_TRACE(name);
        const symboltest::Picture p = symboltest::ReadLatinSymbol(folder, name).picture;
        CDibDoc* document = Picture(p.pixels, p.width, p.height);
        ASSERT_TRUE(Command(document, ID_DECODE_IMAGE));
        // Compared as raw bytes, where the letters are the single bytes E9 and FC; in UTF-8 they
        // would be C3 A9 and C3 BC. DecodedText() is no use here, because it reads the text as
        // UTF-8 and a lone E9 is not valid there.
        EXPECT_NE(ScanText().rfind("\r\nDecode String:caf\xE9 \xFC\r\nDecode Time:  "), std::string::npos);
        auto* scan = dynamic_cast<CScanView*>(App().m_pScanTemplate->GetFirstDocument()->GetFirstView());
        ASSERT_NE(scan, nullptr);
        const QString shown = scan->Edit()->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8("Decode String:café ü"))) << shown.toStdString();
    }
}

TEST_F(DecodeImage, ATdxWindowDecodesItsOwnPicture)
{
    const symboltest::Picture p = symboltest::Draw(ZXing::BarcodeFormat::QRCode, "tdx picture", 160, 160);
    auto* tdx = new CTdx;
    ASSERT_TRUE(tdx->CreateGray(CSize(p.width, p.height)));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The picture is row after row from the top with no padding, so pixel (x, y) is at y *
            // width + x. Equal red, green and blue keep the gray value.
            const BYTE v = p.pixels[size_t(y) * p.width + x];
            tdx->SetPixel(CPoint(x, y), RGB(v, v, v));
        }
    auto* document = dynamic_cast<CTdxDoc*>(NewDocumentWithTempName(Tdxs()));
    ASSERT_NE(document, nullptr);
    document->SetTdx(tdx);
    ASSERT_TRUE(Command(document, ID_DECODE_IMAGE));
    EXPECT_EQ(DecodedText(), "tdx picture");
}

TEST_F(DecodeImage, TheMenuItemNamesTheDecoderAndGoesWithoutIt)
{
    CDibDoc* document = Picture(imagetest::Gradient(40, 30), 40, 30);
    // The bitmap menu is shown while a bitmap window is active, and the item is looked for in that
    // menu.
    m_frame->MDIClient()->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(document->GetFirstView()->GetParentFrame()));
    QApplication::processEvents();
    ASSERT_EQ(m_frame->ShownMenu(), orv::res::IDR_BITMAPTYPE);
    m_frame->UpdatePopup(Tools());
    QAction* item = m_frame->FindCommandAction(ID_DECODE_IMAGE);
    ASSERT_TRUE(Tools()->actions().contains(item));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), "&Decode Image (DLL rev " + ToQString(App().m_strDecoderRevision) + ")");
    EXPECT_TRUE(App().m_strDecoderRevision.Find("imgread32") >= 0);

    // A picture without a symbol: an empty text, and the time.
    ASSERT_TRUE(Command(document, ID_DECODE_IMAGE));
    EXPECT_EQ(DecodedText(), "");

    // The revision is emptied along with the library, as the item's caption is made from it.
    // Updating the popup then takes the item out of Tools.
    App().FreeDecoderLibrary();
    App().m_strDecoderRevision.Empty();
    m_frame->UpdatePopup(Tools());
    EXPECT_FALSE(Tools()->actions().contains(item));
    const std::string before = ScanText();
    EXPECT_FALSE(m_frame->SendCommand(ID_DECODE_IMAGE));
    EXPECT_FALSE(item->isEnabled());  // outside a menu the rule disables it
    document->OnDecodeImage();        // arriving some other way does nothing either
    EXPECT_EQ(ScanText(), before);
}

// The pixels as the decoder sees them.
struct Handed {
    int width = 0, height = 0, bits = 0;
    Bytes pixels;
    bool marginsZero = false;
};
// Global because the decoder is a plain function pointer and has no argument through which a test
// object could be passed.
Handed g_handed;

int RecordingDecode(int width, int height, const BYTE* pixels, int bits, char* result)
{
    g_handed = {width, height, bits, Bytes(pixels, pixels + size_t(width) * height), true};
    // Reads 1000 bytes on either side of the pixels, so the caller's buffer must have margins at
    // least that wide. For 13 by 5 the pixels are bytes 0 to 64, and the checks cover -1000 to -1
    // and 65 to 1064.
    for (int i = 1; i <= 1000; ++i)
        g_handed.marginsZero = g_handed.marginsZero && pixels[-i] == 0 && pixels[size_t(width) * height + i - 1] == 0;
    // Fills indexes 0 to 4094 and writes no terminating zero, so the caller must cope with both
    // that and the overlong count returned.
    std::memset(result, 'z', 4095);
    return 99999;  // more than the buffer holds
}

// A constant time lets the test compare the whole report exactly.
int FixedTime() { return 42; }

class RecordingHost : public CImageDocHost {
public:
    QzDecodeFn DecoderDecode() const override { return RecordingDecode; }
    QzGetDecodeTimeFn DecoderDecodeTime() const override { return FixedTime; }
    // Replaces the earlier text instead of adding to it, so after one decode it holds exactly that
    // report.
    void AppendScanText(const CString& text) override { appended = text; }
    CString appended;
};

TEST_F(DecodeImage, TheDecoderGetsGrayRowsFromTheTopWithZeroMargins)
{
    // A width of 13 is no multiple of four, while a DIB pads its rows to four bytes. The 65 bytes
    // match the gradient only if padding is dropped and the rows run from the top.
    Bytes gray = imagetest::Gradient(13, 5);
    CDibDoc* document = Picture(gray, 13, 5);
    RecordingHost host;
    CImageDocHost* previous = SetImageDocHost(&host);
    document->OnDecodeImage();
    // Put back before the checks, since the recording host is a local and must not stay installed
    // when the fixture closes the documents.
    SetImageDocHost(previous);

    EXPECT_EQ(g_handed.width, 13);
    EXPECT_EQ(g_handed.height, 5);
    EXPECT_EQ(g_handed.bits, 8);
    EXPECT_EQ(g_handed.pixels, gray);
    EXPECT_TRUE(g_handed.marginsZero);
    // A count beyond the buffer is cut to the 4095 characters it can hold.
    EXPECT_EQ(host.appended, "\r\nDecode String:" + CString('z', 4095) + "\r\nDecode Time:  42 ms\r\n");
}

}  // namespace
