// File > Print into a PDF file at 600 dpi, read back by poppler's pdftoppm at
// that resolution: the picture prints at its on-screen size (zoom 2 from a
// 96-dpi screen: 12.5 printer pixels per image pixel). Print Preview draws the
// same single page; Print is enabled only with a picture.
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPageLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "framework/qt/CmdUI.h"
#include "framework/qt/PrintSetup.h"
#include "imageview/ImgViewPrint.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

using namespace imageviewtest;

namespace {

// A binary PGM or PPM file ("P5" or "P6", "<w> <h>", "255", then the pixels).
struct Pnm {
    int width = 0, height = 0, channels = 0;
    QByteArray pixels;
    int At(int x, int y, int channel = 0) const
    {
        return uchar(pixels[(qsizetype(y) * width + x) * channels + channel]);
    }
};

Pnm ReadPnm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    QList<QByteArray> fields;
    int at = 0;
    while (fields.size() < 4 && at < data.size()) {
        while (at < data.size() && QChar(data[at]).isSpace())
            ++at;
        const int start = at;
        while (at < data.size() && !QChar(data[at]).isSpace())
            ++at;
        fields.append(data.mid(start, at - start));
    }
    ++at;
    if (fields.size() < 4 || (fields[0] != "P5" && fields[0] != "P6")) return {};
    Pnm pnm{fields[1].toInt(), fields[2].toInt(), fields[0] == "P5" ? 1 : 3, {}};
    const qsizetype bytes = qsizetype(pnm.width) * pnm.height * pnm.channels;
    if (data.size() - at < bytes) return {};
    pnm.pixels = data.mid(at, bytes);
    return pnm;
}

// The bounding box of the dark pixels of a binary PGM file.
QRect DarkBox(const QString& path)
{
    const Pnm pgm = ReadPnm(path);
    QRect box;
    for (int y = 0; y < pgm.height; ++y)
        for (int x = 0; x < pgm.width; ++x)
            if (pgm.At(x, y) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

// What poppler's pdfimages lists of a PDF's images: one row each, its
// columns (page, num, type, width, height, color, comp, bpc, enc, ...).
std::vector<QStringList> PdfImages(const QString& pdf)
{
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    if (!list.waitForFinished(30000) || list.exitCode() != 0) return {};
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i)  // after the heading and its rule
        rows.push_back(lines[i].split(' ', Qt::SkipEmptyParts));
    return rows;
}

// The first page's size in points, as poppler's pdfinfo reads it.
QSizeF PdfPageSize(const QString& pdf)
{
    QProcess info;
    info.start("pdfinfo", {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) return QSizeF();
    const QRegularExpressionMatch size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
}

class Printing : public ViewFixture {
protected:
    void TearDown() override
    {
        SetPageSetupHandler({});
        SetPrintDialogHandler({});
        SetPrintPreviewHandler({});
        ViewFixture::TearDown();
    }
};

TEST_F(Printing, APdfAt600DpiHoldsThePictureAtItsScreenSize)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    CDibDoc* document = Picture(Bytes(40 * 24, 0), 40, 24);
    CImgView* view = ViewOf(document);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    int dialogs = 0;
    SetPrintDialogHandler([&](QPrinter& printer) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        return dialogs == 1 ? IDCANCEL : IDOK;
    });
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT));
    EXPECT_FALSE(QFile::exists(pdf));  // cancelled: no job
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT));
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess render;
    render.start("pdftoppm", {"-r", "600", "-gray", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QRect box = DarkBox(dir.filePath("page-1.pgm"));
    ASSERT_FALSE(box.isNull());
    const int dpi = view->logicalDpiX();
    EXPECT_NEAR(box.width(), 80.0 * 600 / dpi, 1.0);
    EXPECT_NEAR(box.height(), 48.0 * 600 / view->logicalDpiY(), 1.0);
    if (dpi == 96) {
        EXPECT_NEAR(box.width(), 40 * 12.5, 1.0);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("page-2.pgm")));  // one page
}

// A symbol printed to be scanned: Print and the print button of Print Preview
// put the picture into the PDF at its own pixels without lossy coding
// (pdfimages), and poppler renders it back to exactly the picture's pixels,
// for a 1-bit and an 8-bit picture of noise.
TEST_F(Printing, APdfHoldsThePicturesOwnPixels)
{
    for (const char* tool : {"pdftoppm", "pdfimages"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " (poppler-utils) missing";
    const int width = 40, height = 24;
    Bytes noise(size_t(width) * height);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = BYTE((i * 2654435761u) >> 13);
    auto* oneBit = new CDib;
    const struct {
        BITMAPINFOHEADER header = DibInfoHeader(width, height, 1);
        RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } mono;
    ASSERT_TRUE(oneBit->Create(&mono.header, nullptr));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            oneBit->SetPixel(CPoint(x, y), noise[size_t(y) * width + x] & 1 ? RGB(255, 255, 255) : 0);
    auto* gray = new CDib;
    ASSERT_TRUE(gray->CreateFromPixels(noise.data(), width, height, FALSE, FALSE));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    auto toPdf = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        printer.setFullPage(true);  // the picture at the page's corner, on the rendering's pixel grid
    };
    SetPrintDialogHandler([&](QPrinter& printer) {
        toPdf(printer);
        return IDOK;
    });
    SetPrintPreviewHandler([&](QPrintPreviewDialog& preview) {
        toPdf(*preview.printer());
        auto* widget = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        widget->print();
    });
    for (CDib* dib : {oneBit, gray}) {
        CDibDoc* document = Picture(dib);
        const int dpi = ViewOf(document)->logicalDpiX();
        for (UINT command : {orv::res::ID_FILE_PRINT, orv::res::ID_FILE_PRINT_PREVIEW}) {
            SCOPED_TRACE(testing::Message() << dib->BitCount() << " bits, command " << command);
            QFile::remove(pdf);
            ASSERT_TRUE(Command(document, command));
            ASSERT_TRUE(QFile::exists(pdf));
            const std::vector<QStringList> images = PdfImages(pdf);
            ASSERT_EQ(images.size(), 1u);
            ASSERT_GT(images[0].size(), 8);
            EXPECT_EQ(images[0][3].toInt(), width);
            EXPECT_EQ(images[0][4].toInt(), height);
            EXPECT_EQ(images[0][8].toStdString(), "image") << images[0].join(' ').toStdString();  // not "jpeg"

            // Four times the screen's resolution, where poppler draws each picture
            // pixel as a block of 4 x 4 without smoothing.
            QProcess render;
            render.start("pdftoppm", {"-r", QString::number(4 * dpi), pdf, dir.filePath("page")});
            ASSERT_TRUE(render.waitForFinished(30000));
            ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
            const Pnm page = ReadPnm(dir.filePath("page-1.ppm"));
            ASSERT_GE(page.width, 4 * width);
            ASSERT_GE(page.height, 4 * height);
            for (int y = 0; y < 4 * height; ++y)
                for (int x = 0; x < 4 * width; ++x) {
                    const COLORREF c = dib->GetPixel(CPoint(x / 4, y / 4));
                    ASSERT_EQ(RGB(page.At(x, y, 0), page.At(x, y, 1), page.At(x, y, 2)), c) << x << "," << y;
                }
        }
    }
}

TEST_F(Printing, PreviewDrawsOnePageAndPrintNeedsAPicture)
{
    CDibDoc* document = Picture(Bytes(30 * 20, 50), 30, 20);
    CImgView* view = ViewOf(document);
    int pages = -1;
    SetPrintPreviewHandler([&](QPrintPreviewDialog& preview) {
        auto* widget = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        widget->updatePreview();
        pages = widget->pageCount();
    });
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(pages, 1);

    CCmdUI ui;
    ui.m_nID = orv::res::ID_FILE_PRINT;
    ASSERT_TRUE(view->OnUpdateCmdUI(&ui));
    EXPECT_TRUE(ui.Enabled());
    document->SetDib(nullptr);
    CCmdUI empty;
    empty.m_nID = orv::res::ID_FILE_PRINT;
    ASSERT_TRUE(view->OnUpdateCmdUI(&empty));
    EXPECT_FALSE(empty.Enabled());
}

TEST_F(Printing, PrintSetupsChoiceReachesThePrintedPageAndThePreview)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) missing";
    CDibDoc* document = Picture(Bytes(20 * 10, 0), 20, 10);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return IDOK;
    });
    // Without a choice: the printer's own page, upright.
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT));
    const QSizeF before = PdfPageSize(pdf);
    ASSERT_TRUE(before.isValid());
    EXPECT_LT(before.width(), before.height());
    ASSERT_TRUE(QFile::remove(pdf));

    // File > Print Setup, the application's command: A5 landscape, 595 x 420 points.
    int setups = 0;
    SetPageSetupHandler([&](QPrinter& printer) {
        ++setups;
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        return IDOK;
    });
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT_SETUP));
    EXPECT_EQ(setups, 1);
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT));
    const QSizeF page = PdfPageSize(pdf);
    EXPECT_NEAR(page.width(), 595.3, 1.0);
    EXPECT_NEAR(page.height(), 419.5, 1.0);

    // The preview lays the page out the same way.
    QPageLayout previewed;
    SetPrintPreviewHandler([&](QPrintPreviewDialog& preview) { previewed = preview.printer()->pageLayout(); });
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(previewed.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(previewed.orientation(), QPageLayout::Landscape);
}

}  // namespace
