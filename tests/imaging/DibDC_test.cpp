// The drawing context of a bitmap draw, on a painter over a white image: where
// its text calls put their pixels (read back from the image), what its
// visibility calls see through a clip, the tab expansion's extent, and the
// palette and stretch mode calls on the context it wraps.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "imaging/DibDC.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

struct Ink {
    QRect box;          // of the pixels that are not white
    int darkest = 255;  // lowest gray level among them
    QRgb any = 0;       // one of them
};

// What draw leaves on a white 200 x 80 image, black pen.
Ink InkOf(const std::function<void(CDibDC&, QPainter&)>& draw)
{
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        CDibDC dc(&painter);
        draw(dc, painter);
    }
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); pixel != qRgb(255, 255, 255)) {
                ink.box |= QRect(x, y, 1, 1);
                ink.darkest = std::min(ink.darkest, qGray(pixel));
                ink.any = pixel;
            }
    return ink;
}

QFontMetrics Metrics()
{
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    return painter.fontMetrics();
}

TEST(DibDC, VisibilityFollowsTheClipElseTheDevice)
{
    InkOf([](CDibDC& dc, QPainter& painter) {
        EXPECT_TRUE(dc.PtVisible(0, 0));
        EXPECT_TRUE(dc.PtVisible(199, 79));
        EXPECT_FALSE(dc.PtVisible(200, 10));
        EXPECT_TRUE(dc.RectVisible(CRect(190, 70, 260, 120)));
        EXPECT_FALSE(dc.RectVisible(CRect(200, 0, 260, 40)));

        painter.setClipRect(QRect(10, 10, 20, 20));
        EXPECT_TRUE(dc.PtVisible(10, 10));
        EXPECT_TRUE(dc.PtVisible(29, 29));
        EXPECT_FALSE(dc.PtVisible(30, 29));
        EXPECT_FALSE(dc.PtVisible(5, 15));
        EXPECT_TRUE(dc.RectVisible(CRect(0, 0, 11, 11)));
        EXPECT_FALSE(dc.RectVisible(CRect(0, 0, 10, 10)));
    });
}

TEST(DibDC, TextCallsDrawWhereTheySay)
{
    const QFontMetrics metrics = Metrics();

    // From the text's top-left corner.
    const Ink text = InkOf([](CDibDC& dc, QPainter&) { EXPECT_TRUE(dc.TextOut(20, 15, "HHH")); });
    ASSERT_FALSE(text.box.isNull());
    EXPECT_GE(text.box.top(), 15);
    EXPECT_LE(text.box.bottom(), 15 + metrics.height());
    EXPECT_GE(text.box.left(), 20);
    EXPECT_LE(text.box.left(), 20 + metrics.averageCharWidth());
    EXPECT_LT(text.darkest, 60);

    // Opaque: the rectangle in the background colour, whatever the text.
    const Ink opaque = InkOf([](CDibDC& dc, QPainter& painter) {
        painter.setBackground(QColor(255, 0, 0));
        const CRect rect(100, 40, 140, 60);
        EXPECT_TRUE(dc.ExtTextOut(0, 0, ETO_OPAQUE, &rect, "", nullptr));
    });
    EXPECT_EQ(opaque.box, QRect(100, 40, 40, 20));
    EXPECT_EQ(opaque.any, qRgb(255, 0, 0));

    // Clipped: nothing outside the rectangle.
    const Ink clipped = InkOf([](CDibDC& dc, QPainter&) {
        const CRect rect(0, 0, 15, 40);
        EXPECT_TRUE(dc.ExtTextOut(0, 0, ETO_CLIPPED, &rect, "WWWWWWWW", nullptr));
    });
    ASSERT_FALSE(clipped.box.isNull());
    EXPECT_LT(clipped.box.right(), 15);

    // Given widths place each character.
    const int widths[] = {120, 0};
    const Ink spaced =
        InkOf([&](CDibDC& dc, QPainter&) { EXPECT_TRUE(dc.ExtTextOut(10, 10, 0, nullptr, "II", widths)); });
    EXPECT_GT(spaced.box.width(), 120);

    // Gray: the disabled text colour, never black.
    const QColor disabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    const Ink gray = InkOf([](CDibDC& dc, QPainter&) { EXPECT_TRUE(dc.GrayString("HHH", 20, 15)); });
    ASSERT_FALSE(gray.box.isNull());
    EXPECT_NEAR(gray.darkest, qGray(disabled.rgb()), 8);
}

TEST(DibDC, DrawTextMeasuresAndPlaces)
{
    const QFontMetrics metrics = Metrics();
    // Measuring draws nothing and gives the extent.
    CRect measured(10, 10, 10, 10);
    int height = 0;
    const Ink none = InkOf([&](CDibDC& dc, QPainter&) { height = dc.DrawText("Hello", &measured, DT_CALCRECT); });
    EXPECT_TRUE(none.box.isNull());
    EXPECT_EQ(measured.left, 10);
    EXPECT_NEAR(measured.Width(), metrics.horizontalAdvance("Hello"), 1);
    EXPECT_EQ(measured.Height(), metrics.height());
    EXPECT_EQ(height, metrics.height());

    // A centred single line sits in the middle of the rectangle.
    const Ink centred = InkOf([](CDibDC& dc, QPainter&) {
        CRect all(0, 0, 200, 80);
        EXPECT_GT(dc.DrawText("HH", &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    });
    ASSERT_FALSE(centred.box.isNull());
    EXPECT_NEAR(centred.box.center().x(), 100, 3);
    EXPECT_NEAR(centred.box.center().y(), 40, metrics.height() / 2);

    // Kept inside the rectangle unless told otherwise.
    for (UINT format : {DT_LEFT, DT_NOCLIP}) {
        SCOPED_TRACE(format);
        const Ink long_ = InkOf([&](CDibDC& dc, QPainter&) {
            CRect narrow(0, 0, 30, 80);
            dc.DrawText("WWWWWWWWWW", &narrow, format | DT_SINGLELINE);
        });
        if (format == DT_NOCLIP)
            EXPECT_GE(long_.box.right(), 30);
        else
            EXPECT_LT(long_.box.right(), 30);
    }
}

TEST(DibDC, TabsExpandToTheirStops)
{
    const QFontMetrics metrics = Metrics();
    const int b = metrics.horizontalAdvance("b"), c = metrics.horizontalAdvance("c");
    const int fifty[] = {50};
    const int list[] = {30, 90};
    struct Case {
        const char* text;
        int x, count;
        const int* stops;
        int origin;
        int width;
    };
    for (const Case& t : {
             Case{"a\tb", 0, 1, fifty, 0, 50 + b},
             Case{"a\tb", 10, 1, fifty, 10, 50 + b},  // stops count from the origin
             Case{"a\tb\tc", 0, 2, list, 0, 90 + c},
             Case{"a\tb", 0, 0, nullptr, 0, 8 * metrics.averageCharWidth() + b},
         }) {
        SCOPED_TRACE(t.text);
        CSize extent;
        const Ink ink = InkOf(
            [&](CDibDC& dc, QPainter&) { extent = dc.TabbedTextOut(t.x, 5, t.text, t.count, t.stops, t.origin); });
        EXPECT_EQ(extent.cx, t.width);
        EXPECT_EQ(extent.cy, metrics.height());
        EXPECT_GE(ink.box.right(), t.x + t.width - std::max(b, c) - 1);  // the last piece is drawn at its stop
    }
    // The extent is a packed pair of 16-bit numbers: a line wider than 32767 comes out negative.
    const CString wide(QByteArray(40000 / std::max(1, metrics.horizontalAdvance("W")) + 1, 'W').constData());
    CSize extent;
    InkOf([&](CDibDC& dc, QPainter&) { extent = dc.TabbedTextOut(0, 0, wide, 0, nullptr, 0); });
    EXPECT_EQ(extent.cx, int16_t(metrics.horizontalAdvance(QString(wide.GetLength(), 'W'))));
    EXPECT_LT(extent.cx, 0);
}

TEST(DibDC, PaletteAndStretchModeActOnTheWrappedContext)
{
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter painter(&image);
    {
        CDibDC dc(&painter);
        CMfxPalette first, second;
        EXPECT_EQ(dc.SelectPalette(&first, FALSE), nullptr);
        EXPECT_EQ(dc.SelectPalette(&second, TRUE), &first);
        EXPECT_EQ(dc.RealizePalette(), 0u);  // a true-colour device changes no entries
        EXPECT_EQ(dc.Escape(8, 0, nullptr, nullptr), 0);
        EXPECT_EQ(dc.SetStretchBltMode(HALFTONE), COLORONCOLOR);
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        EXPECT_EQ(dc.SetStretchBltMode(COLORONCOLOR), HALFTONE);
        dc.SetStretchBltMode(HALFTONE);
    }
    // The draw's end gives the painter's mode back.
    EXPECT_FALSE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
}

}  // namespace
