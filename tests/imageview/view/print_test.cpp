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

// The bounding box of the dark pixels of a binary PGM file.
QRect DarkBox(const QString& pgm)
{
    QFile file(pgm);
    if (!file.open(QIODevice::ReadOnly)) return QRect();
    const QByteArray data = file.readAll();
    // "P5\n<w> <h>\n255\n" then the pixels.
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
    if (fields.size() < 4 || fields[0] != "P5") return QRect();
    const int w = fields[1].toInt(), h = fields[2].toInt();
    if (data.size() - at < qsizetype(w) * h) return QRect();
    QRect box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uchar(data[at + qsizetype(y) * w + x]) < 128) box |= QRect(x, y, 1, 1);
    return box;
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
