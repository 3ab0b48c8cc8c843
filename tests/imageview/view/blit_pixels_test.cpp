// The image view paints what Qt's own scaled blit of the whole picture
// paints, pixel for pixel, at every zoom and from several scroll positions:
// for pictures the view keeps whole in the screen's format and for pictures
// too large for that (4000 x 4000 among them), which it paints from their
// bits; and a repaint of a part of the window shows the pixels a whole
// repaint does.
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/BlitComparison.h"

namespace {

constexpr QSize kClient(1024, 768);

struct Viewer {
    CDibDoc document;
    CImgView* view = new CImgView;
    QImage picture;  // the same pixels in the screen's format
    Viewer(CDib* dib, QImage screenFormat) : picture(std::move(screenFormat))
    {
        document.m_pDib.reset(dib);
        document.AddView(view);
        view->resize(kClient);
        view->OnInitialUpdate();
    }
    Viewer(int width, int height)
        : Viewer(Gray(width, height), blitcheck::ScreenFormat(blitcheck::Pattern(width, height), width, height))
    {}
    ~Viewer() { delete view; }

    static CDib* Gray(int width, int height)
    {
        auto* dib = new CDib;
        EXPECT_TRUE(dib->CreateFromPixels(blitcheck::Pattern(width, height).data(), width, height, FALSE, FALSE));
        return dib;
    }
};

// A picture of bits a pixel with a table of distinct colours (none at 24
// bits), its rows and columns patterned differently.
CDib* Coloured(int bits, int width, int height)
{
    const int entries = bits <= 8 ? 1 << bits : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + size_t(entries) * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(width, height, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (int i = 0; i < entries; ++i)
        table[i] = RGBQUAD{BYTE(i * 37 + 11), BYTE(255 - i * 13), BYTE(i * 101 + 3), 0};
    const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<BYTE> pixels(rowBytes * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = BYTE(i * 7 + i / rowBytes * 13 + (i % 251) * (i / rowBytes % 7));
    auto* dib = new CDib;
    EXPECT_TRUE(dib->Create(header, pixels.data()));
    return dib;
}

QImage ScreenFormatOf(CDib& dib)
{
    const CSize size = dib.GetSize();
    QImage image(size.cx, size.cy, QImage::Format_RGB32);
    for (int y = 0; y < size.cy; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.cx; ++x) {
            const COLORREF c = dib.GetPixel(CPoint(x, y));
            row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    return image;
}

// The scroll positions of a pan across the picture, the far corner last.
std::vector<CPoint> Pans(CSize total)
{
    const int spanX = std::max(total.cx - kClient.width(), 1), spanY = std::max(total.cy - kClient.height(), 1);
    std::vector<CPoint> pans;
    for (int i : {0, 7, 31})
        pans.emplace_back((i * 97) % spanX, (i * 61) % spanY);
    pans.emplace_back(total.cx, total.cy);
    return pans;
}

struct Size {
    int width, height;
};

class BlitPixels : public ::testing::TestWithParam<Size> {};

TEST_P(BlitPixels, EveryZoomAndScrollPositionPaintsWhatTheBlitPaints)
{
    Viewer viewer(GetParam().width, GetParam().height);
    for (int step : CImgView::kZoomSteps) {
        viewer.view->SetZoom(step);
        ASSERT_EQ(viewer.view->m_nZoomStep, step);
        for (CPoint at : Pans(viewer.view->GetTotalSize())) {
            viewer.view->ScrollToPosition(at);
            EXPECT_EQ(blitcheck::FirstDifference(viewer.view, viewer.picture), "");
        }
    }
}

// 4000 x 4000 is the picture whose rows went astray at 1/3; the others are
// just past what the view keeps whole, long and narrow, and one it keeps whole.
INSTANTIATE_TEST_SUITE_P(Sizes, BlitPixels,
                         ::testing::Values(Size{4000, 4000}, Size{2049, 2048}, Size{7001, 613}, Size{613, 7001},
                                           Size{1600, 1200}),
                         [](const ::testing::TestParamInfo<Size>& shown) {
                             return std::to_string(shown.param.width) + "x" + std::to_string(shown.param.height);
                         });

// Past what the view keeps whole, at every depth it reads from the bits.
TEST(BlitPixelsDepths, EveryDepthPaintsWhatTheBlitPaints)
{
    for (int bits : {1, 4, 24}) {
        SCOPED_TRACE(bits);
        CDib* dib = Coloured(bits, 2100, 2050);
        Viewer viewer(dib, ScreenFormatOf(*dib));
        for (int step : {-8, -2, -1, 1, 4}) {
            viewer.view->SetZoom(step);
            ASSERT_EQ(viewer.view->m_nZoomStep, step);
            for (CPoint at : {CPoint(0, 0), CPoint(977, 613)}) {
                viewer.view->ScrollToPosition(at);
                EXPECT_EQ(blitcheck::FirstDifference(viewer.view, viewer.picture), "");
            }
        }
    }
}

TEST(BlitPixelsRepaint, APartOfTheWindowRepaintsAsTheWholeWindowPaints)
{
    Viewer viewer(4000, 4000);
    for (int step : {-8, -2, -1, 2}) {
        viewer.view->SetZoom(step);
        viewer.view->ScrollToPosition(CPoint(301, 157));
        QImage whole(kClient, QImage::Format_RGB32);
        blitcheck::RenderView(viewer.view, whole);
        // The window system asks for a band in the middle, as after a dialog closed over it.
        const QRect band(113, 291, 517, 203);
        QImage part(kClient, QImage::Format_RGB32);
        part.fill(Qt::black);
        viewer.view->render(&part, band.topLeft(), QRegion(band), QWidget::DrawWindowBackground);
        EXPECT_TRUE(part.copy(band) == whole.copy(band)) << "zoom step " << step;
    }
}

}  // namespace
