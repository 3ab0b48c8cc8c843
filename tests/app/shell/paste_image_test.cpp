// Edit > Paste Image on the offscreen platform: a picture on the clipboard,
// copied by this program in any depth or by another one, opens in a new bitmap
// window under a fresh temporary ".BMP" name with the same pixels; the item is
// enabled only while the clipboard holds a picture, and a clipboard that
// cannot be opened is reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>

#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "app/TempFileNames.h"
#include "framework/gui/Clipboard.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// width x height at the depth, pixel (x, y) of a colour of its own: up to 8
// bits entry (x + 3y) mod 2^bits of a table of distinct colours (a gray ramp
// with gray), else a colour made of x and y.
std::unique_ptr<CDib> Picture(int width, int height, int bits, bool gray)
{
    const UINT entries = bits <= 8 ? 1u << bits : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(width, height, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (UINT i = 0; i < entries; ++i) {
        const BYTE level = BYTE(i * 255 / (entries - 1));
        table[i] = gray ? RGBQUAD{level, level, level, 0} : RGBQUAD{BYTE(i * 37), BYTE(255 - i * 11), BYTE(i * 91), 0};
    }
    auto dib = std::make_unique<CDib>();
    EXPECT_TRUE(dib->Create(header, nullptr));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF colour = RGB(BYTE(x * 20), BYTE(y * 40), BYTE(200 - x * 5));
            if (entries) {
                const RGBQUAD& e = table[UINT(x + 3 * y) % entries];
                colour = RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
            }
            dib->SetPixel(CPoint(x, y), colour);
        }
    return dib;
}

void ExpectSamePixels(CDib& seen, CDib& expected)
{
    ASSERT_EQ(seen.GetSize(), expected.GetSize());
    for (int y = 0; y < expected.GetSize().cy; ++y)
        for (int x = 0; x < expected.GetSize().cx; ++x)
            ASSERT_EQ(seen.GetPixel(CPoint(x, y)), expected.GetPixel(CPoint(x, y))) << x << "," << y;
}

class PasteImage : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ShowFrameWithTemplates());
    }
    void TearDown() override
    {
        SetClipboardHook({});
        App().CloseAllDocuments();
        MainFrameFixture::TearDown();
    }
    // The item as the Edit popup shows it when it opens.
    bool Enabled()
    {
        QMenu* edit = m_frame->FindPopup(IDR_MAINFRAME, "Edit");
        EXPECT_NE(edit, nullptr);
        if (edit) m_frame->UpdatePopup(edit);
        return m_frame->CommandAction(ID_PASTE_IMAGE)->isEnabled();
    }
    std::vector<CDocument*> Bitmaps()
    {
        std::vector<CDocument*> documents;
        for (const auto& document : App().m_pBitmapTemplate->GetDocuments())
            documents.push_back(document.get());
        return documents;
    }
    // Pastes with Ctrl+W's command; the one new bitmap document.
    CDibDoc* Paste()
    {
        const size_t before = Bitmaps().size();
        EXPECT_TRUE(m_frame->SendCommand(ID_PASTE_IMAGE));
        QApplication::processEvents();
        const std::vector<CDocument*> after = Bitmaps();
        EXPECT_EQ(after.size(), before + 1);
        return after.size() == before + 1 ? dynamic_cast<CDibDoc*>(after.back()) : nullptr;
    }
};

TEST_F(PasteImage, APictureOfEveryDepthPastesIntoANewWindowWithTheSamePixels)
{
    struct Case {
        int bits;
        bool gray;
    };
    const QString tempFolder = ToQString(PrivateTempFolder());
    QStringList names;
    for (const Case& c : {Case{8, true}, Case{8, false}, Case{4, false}, Case{1, true}, Case{24, false}}) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.gray ? " gray" : " colour"));
        std::unique_ptr<CDib> source = Picture(21, 7, c.bits, c.gray);
        ASSERT_TRUE(source->CopyToClipboard());
        EXPECT_TRUE(Enabled());
        CDibDoc* document = Paste();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetDib()->BitCount(), c.bits);
        EXPECT_EQ(document->GetDib()->ColorTable().size(), source->ColorTable().size());
        ExpectSamePixels(*document->GetDib(), *source);

        // Named after a fresh temporary file ending in ".BMP", that is not on disk.
        const QString path = ToQString(document->GetPathName());
        EXPECT_TRUE(path.endsWith(".BMP")) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), tempFolder);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(names.contains(path));
        names.append(path);
        EXPECT_EQ(document->GetTitle(), document->GetPathName());
        EXPECT_FALSE(document->IsModified());
        // Its own visible window, showing this picture.
        CView* view = document->GetFirstView();
        ASSERT_NE(dynamic_cast<CImgView*>(view), nullptr);
        ASSERT_NE(view->GetParentFrame(), nullptr);
        EXPECT_TRUE(view->GetParentFrame()->isVisible());
        EXPECT_EQ(m_frame->MDIClient()->activeSubWindow(), view->GetParentFrame());
    }
}

TEST_F(PasteImage, AnotherProgramsPicturePastesAsTwentyFourBits)
{
    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, 250 - y * 60, 9));
    // What a picture copied elsewhere (image/png) is to Qt.
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    QApplication::clipboard()->setImage(QImage::fromData(png, "PNG"));
    EXPECT_TRUE(Enabled());
    CDibDoc* document = Paste();
    ASSERT_NE(document, nullptr);
    CDib* dib = document->GetDib();
    ASSERT_EQ(dib->GetSize(), CSize(6, 4));
    EXPECT_EQ(dib->BitCount(), 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dib->GetPixel(CPoint(x, y)), RGB(BYTE(x * 40), BYTE(250 - y * 60), 9)) << x << "," << y;
}

TEST_F(PasteImage, DisabledWithoutAPictureAndReportedWhenTheClipboardCannotBeOpened)
{
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Enabled());
    EXPECT_FALSE(m_frame->SendCommand(ID_PASTE_IMAGE));
    QApplication::clipboard()->setText("no picture");
    EXPECT_FALSE(Enabled());
    // Sent anyway, the command opens nothing and says nothing.
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_PASTE_IMAGE));
    EXPECT_TRUE(Bitmaps().empty());
    EXPECT_TRUE(boxes.Texts().empty());

    ASSERT_TRUE(Picture(3, 3, 8, true)->CopyToClipboard());
    ASSERT_TRUE(Enabled());
    // The clipboard lets the update rule look, then another program holds it.
    int opens = 0;
    SetClipboardHook([&](ClipboardStep step) { return step != ClipboardStep::Open || opens++ == 0; });
    EXPECT_TRUE(m_frame->SendCommand(ID_PASTE_IMAGE));
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{"Failed to open Clipboard"});
    EXPECT_TRUE(Bitmaps().empty());
    // While it is held the item is disabled.
    EXPECT_FALSE(Enabled());
}

}  // namespace
