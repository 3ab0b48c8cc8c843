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
    QImage picture;
    Viewer(int width, int height)
    {
        const std::vector<BYTE> gray = blitcheck::Pattern(width, height);
        auto* dib = new CDib;
        EXPECT_TRUE(dib->CreateFromPixels(gray.data(), width, height, FALSE, FALSE));
        document.m_pDib.reset(dib);
        document.AddView(view);
        view->resize(kClient);
        view->OnInitialUpdate();
        picture = blitcheck::ScreenFormat(gray, width, height);
    }
    ~Viewer() { delete view; }
};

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
