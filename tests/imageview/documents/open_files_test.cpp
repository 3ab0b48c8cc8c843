// The templates registered at start-up: BMP and TDX files open in image
// windows that show their pictures; damaged files open nothing.
#include <QImage>
#include <QMdiSubWindow>

#include "framework/CFile.h"
#include "imageview/ImgView.h"
#include "imaging/Tdx.h"
#include "resources/ResourceIds.h"
#include "workbench/SymbolRequests.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/documents/ImageDocFixture.h"

using namespace imagedoctest;
using namespace imagetest;

namespace {

// Opens files through the application's document templates and compares what the windows show,
// pixel by pixel, with pictures the tests computed themselves. ColourBmp and the TDX test first
// write a file with the imaging classes; OpenDocumentFile then picks the document type, and a grab
// of the view gives the pixels to compare. The damaged-file cases take the same route but must end
// with a null document, one message and no window.
class OpenFiles : public ImageDocFixture {
protected:
    // A colour BMP file written by the image class.
    std::string ColourBmp(const std::string& name, int width, int height)
    {
        const BITMAPINFOHEADER header = DibInfoHeader(width, height, 24);
        CDib dib;
        EXPECT_TRUE(dib.Create(&header, nullptr));
        // Red follows the column and green the row, so a mirrored, flipped or shifted picture is
        // noticed. At 23 x 14 the largest values are 22 * 9 = 198 and 13 * 11 = 143; a width above
        // 29 or a height above 24 would wrap in the BYTE cast.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                dib.SetPixel(CPoint(x, y), RGB(BYTE(x * 9), BYTE(y * 11), 200));
        const std::string path = InFolder(name);
        CFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(dib.Write(&file));
        return path;
    }
};

TEST_F(OpenFiles, TemplatesComeInStartUpOrder)
{
    std::vector<UINT> ids;
    for (const auto& docTemplate : App().GetDocTemplates())
        ids.push_back(docTemplate->GetResourceId());
    // Comparing whole vectors checks order and number together, so a template added at start-up
    // has to be added here too.
    EXPECT_EQ(ids, (std::vector<UINT>{orv::res::IDR_BITMAPTYPE, orv::res::IDR_TDXTYPE, orv::res::IDR_SCANTYPE}));
    CString extension;
    ASSERT_TRUE(Bitmaps()->GetDocString(extension, CDocTemplate::filterExt));
    EXPECT_EQ(extension, ".bmp");
    ASSERT_TRUE(Tdxs()->GetDocString(extension, CDocTemplate::filterExt));
    EXPECT_EQ(extension, ".tdx");
}

TEST_F(OpenFiles, ACommandSymbolOpensAsANewBitmapDocument)
{
    // The templates enable the symbol commands; a symbol is a new, unsaved
    // bitmap document under a temporary name that holds the encoder's picture.
    ASSERT_TRUE(CanShowSymbols());
    const std::string data = "KSLESNABC.";
    ShowCommandSymbol(false, reinterpret_cast<const BYTE*>(data.data()), int(data.size()));
    auto* document = dynamic_cast<CDibDoc*>(Bitmaps()->GetFirstDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(ToQString(document->GetPathName()).endsWith(".bmp", Qt::CaseInsensitive));
    // Encodes the same data a second time as the reference for the document's picture.
    const auto expected = MakePdfSymbol(reinterpret_cast<const BYTE*>(data.data()), int(data.size()));
    ASSERT_NE(expected, nullptr);
    CDib* shown = document->GetDib();
    ASSERT_NE(shown, nullptr);
    // Equal sizes must be settled first, since the loops take their bounds from the shown picture
    // and read both.
    ASSERT_EQ(shown->GetSize(), expected->GetSize());
    for (int y = 0; y < shown->GetSize().cy; ++y)
        for (int x = 0; x < shown->GetSize().cx; ++x)
            ASSERT_EQ(shown->GetPixel(CPoint(x, y)), expected->GetPixel(CPoint(x, y))) << x << "," << y;
    // Deletes the file behind the temporary name, so the test leaves none behind.
    std::remove(document->GetPathName());
}

TEST_F(OpenFiles, ABitmapOpensInAnImageWindowThatShowsIt)
{
    const std::string path = ColourBmp("colour.bmp", 23, 14);
    CDocument* document = App().OpenDocumentFile(path.c_str());
    auto* image = dynamic_cast<CDibDoc*>(document);
    ASSERT_NE(image, nullptr);
    // Both document types show images, so the test also rules out the TDX one.
    EXPECT_EQ(dynamic_cast<CTdxDoc*>(document), nullptr);
    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{path});
    auto* view = dynamic_cast<CImgView*>(image->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()), nullptr);
    EXPECT_EQ(view->sizeHint(), QSize(23, 14));

    // The active image window brings the bitmap menu.
    m_frame->MDIClient()->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()));
    // Lets pending activation events run before the menu is read.
    QApplication::processEvents();
    EXPECT_EQ(m_frame->ShownMenu(), orv::res::IDR_BITMAPTYPE);

    // Larger than the 23 x 14 picture, so all of it is visible and picture and view coordinates
    // agree from the top left corner.
    view->resize(30, 20);
    const QImage shown = view->grab().toImage();
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ(shown.pixel(x, y), qRgb(x * 9, y * 11, 200)) << x << "," << y;
    // Opening the same file again finds its window.
    EXPECT_EQ(App().OpenDocumentFile(path.c_str()), document);
}

// The template registers ".tdx" in small letters while the file is named PICTURE.TDX, so the match
// must ignore case.
TEST_F(OpenFiles, ATdxFileOpensInATdxWindowWhateverTheExtensionsCase)
{
    const Bytes gray = Gradient(12, 7);
    CTdx tdx;
    ASSERT_TRUE(tdx.CreateGray(CSize(12, 7)));
    // i runs through the picture row by row: i = 13 is column 13 % 12 = 1 of row 13 / 12 = 1.
    for (int i = 0; i < 12 * 7; ++i)
        tdx.SetPixel(CPoint(i % 12, i / 12), RGB(gray[size_t(i)], gray[size_t(i)], gray[size_t(i)]));
    const std::string path = InFolder("PICTURE.TDX");
    {
        // The inner block ends the CFile's life before the application opens the same path.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(tdx.Write(&file));
    }
    auto* document = dynamic_cast<CTdxDoc*>(App().OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    auto* view = dynamic_cast<CImgView*>(document->GetFirstView());
    ASSERT_NE(view, nullptr);
    const QImage shown = view->grab().toImage();
    for (int i = 0; i < 12 * 7; ++i)
        ASSERT_EQ(shown.pixel(i % 12, i / 12), qRgb(gray[size_t(i)], gray[size_t(i)], gray[size_t(i)])) << i;
}

TEST_F(OpenFiles, DamagedFilesAreReportedOnceAndOpenNothing)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The first file is shorter than a BMP header; the second is long enough but lacks the BM
    // signature. size.tdx declares a width of 4097 and is refused at its header, while body.tdx
    // has an accepted 4 x 4 header and fails in the codes after it, hence the different message.
    const Case cases[] = {
        {"short.bmp", {'B', 'M', 0, 0}, "Corrupt BMP file header"},
        {"notbmp.bmp", Bytes(80, 'x'), "Corrupt BMP file header"},
        {"size.tdx", {'4', '0', '9', '7', '0', '0', '0', '1', 0x80}, "Corrupt TDX file header"},
        {"body.tdx", {'0', '0', '0', '4', '0', '0', '0', '4', 0x8F, 0xF0}, "Corrupt TDX file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the comparison proves exactly one message per file.
        MessageBoxRecorder boxes;
        WriteFile(InFolder(c.name), c.bytes);
        EXPECT_EQ(App().OpenDocumentFile(InFolder(c.name).c_str()), nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<CString>{c.message});
        EXPECT_TRUE(Bitmaps()->GetDocuments().empty());
        EXPECT_TRUE(Tdxs()->GetDocuments().empty());
        // Handles pending events first, so the window list is read in its settled state.
        QApplication::processEvents();
        EXPECT_TRUE(m_frame->MDIClient()->subWindowList().isEmpty());
    }
    MessageBoxRecorder boxes;
    // A missing file is reported with the system's reason, not as a corrupt one.
    EXPECT_EQ(App().OpenDocumentFile(InFolder("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{CString("Unable to open ") + InFolder("missing.bmp").c_str() +
                                                  ".\r\nNo such file or directory."});
}

}  // namespace
