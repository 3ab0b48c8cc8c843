// The image view's zoom steps, clicks and drags: the zoom table through the
// View commands and the status bar's zoom pane, clicks that zoom in or out
// centred on the clicked point, drags that leave the selection in image
// pixels and the region command in sensor coordinates, and the status panes
// of the view the mouse is over.
#include <QImage>
#include <QScrollBar>

#include "imaging/Dib.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

using namespace imageviewtest;

namespace {

class ZoomAndSelection : public ViewFixture {};

TEST_F(ZoomAndSelection, ZoomStepsTheirScalesAndThePaneThatShowsThem)
{
    struct Step {
        int step, in, out;
        double scale;
        const char* pane;
    };
    const Step steps[] = {
        {-8, -4, -8, 1.0 / 9, "Zoom: 11%"}, {-4, -2, -8, 1.0 / 5, "Zoom: 20%"}, {-2, -1, -4, 1.0 / 3, "Zoom: 33%"},
        {-1, 1, -2, 0.5, "Zoom: 50%"},      {1, 2, -1, 1.0, "Zoom: 100%"},      {2, 4, 1, 2.0, "Zoom: 200%"},
        {4, 8, 2, 4.0, "Zoom: 400%"},       {8, 16, 4, 8.0, "Zoom: 800%"},      {16, 32, 8, 16.0, "Zoom: 1600%"},
        {32, 32, 16, 32.0, "Zoom: 3200%"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(CImgView::ZoomInStep(s.step), s.in) << s.step;
        EXPECT_EQ(CImgView::ZoomOutStep(s.step), s.out) << s.step;
        EXPECT_EQ(CImgView::ZoomScale(s.step), s.scale) << s.step;
    }

    CDibDoc* document = Ramp(90, 45);
    CImgView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nZoomStep, 1);
    EXPECT_EQ(view->m_dZoom, 1.0);
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_ZOOM), "");  // no view under the mouse yet
    Move(view, CPoint(1, 1));
    // Down to the smallest step and one more, then up to the largest and one more.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    EXPECT_EQ(view->m_nZoomStep, -8);
    for (int i = 0; i < 10; ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(view->m_nZoomStep, s.step);
        EXPECT_EQ(view->m_dZoom, s.scale);
        EXPECT_EQ(Pane(orv::res::ID_INDICATOR_ZOOM), s.pane);
        EXPECT_EQ(view->GetZoomedSize(), CSize(int(90 * s.scale), int(45 * s.scale))) << s.step;
        EXPECT_EQ(view->GetTotalSize(), view->GetZoomedSize());
        ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    }
    EXPECT_EQ(view->m_nZoomStep, 32);
}

TEST_F(ZoomAndSelection, AZoomWhoseTestDrawFailsIsRefused)
{
    // A picture without pixels cannot be drawn at any scale.
    CDibDoc* document = Ramp(8, 8);
    document->SetDib(nullptr);
    CImgView* view = ViewOf(document);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    EXPECT_EQ(view->m_nZoomStep, 1);
    EXPECT_EQ(view->m_dZoom, 1.0);
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(ZoomAndSelection, SensorPointsOfADeviceImageWithOriginAndStep)
{
    CDibDoc* document = Ramp(120, 80);
    document->m_nOriginX = 64, document->m_nOriginY = 48, document->m_nStep = 2;
    CImgView* view = ViewOf(document);
    Show(view, 120, 80);
    EXPECT_EQ(view->ClientToSensor(CPoint(10, 10)), CPoint(84, 68));
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));  // zoom 2: client 10 is image pixel 5
    EXPECT_EQ(view->ClientToSensor(CPoint(10, 11)), CPoint(74, 58));
    // Scrolled, the scroll position counts in zoomed pixels.
    Show(view, 100, 60);
    view->ScrollToPosition(CPoint(40, 20));
    ASSERT_EQ(view->GetScrollPosition(), CPoint(40, 20));
    EXPECT_EQ(view->ClientToSensor(CPoint(10, 10)), CPoint(64 + 2 * 25, 48 + 2 * 15));
    EXPECT_EQ(view->ClientToImage(CPoint(10, 10)), CPoint(25, 15));
}

TEST_F(ZoomAndSelection, ADragGivesTheRegionCommandAndTheSelectionEitherWay)
{
    CDibDoc* document = Ramp(320, 320);
    CImgView* view = ViewOf(document);
    Show(view, 320, 320);
    ASSERT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    CCommandCenterDlg* center = CommandCenter();
    ASSERT_NE(center, nullptr);
    for (const auto& [from, to] :
         {std::pair{CPoint(200, 100), CPoint(40, 300)}, std::pair{CPoint(40, 300), CPoint(200, 100)},
          std::pair{CPoint(40, 100), CPoint(200, 300)}}) {
        center->SetCommandText("");
        Drag(view, from, to);
        EXPECT_EQ(center->m_strCommand, "IMGSHP40L100T200R300B1S");
        EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(40, 100, 200, 300));
        EXPECT_EQ(view->m_ptCursor, to);
        EXPECT_FALSE(view->m_bDragging);
    }
    // Any zoom change gives the selection back to the whole image.
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(0, 0, 320, 320));
    // So does a new image, and without a Command Center a drag still selects.
    Drag(view, CPoint(10, 10), CPoint(30, 20));
    EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(20, 20, 60, 40));
    delete App().m_pCommandCenter;
    App().m_pCommandCenter = nullptr;
    Drag(view, CPoint(30, 20), CPoint(10, 10));
    EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(20, 20, 60, 40));
    auto* dib = new CDib;
    const Bytes gray(50 * 40, 9);
    ASSERT_TRUE(dib->CreateFromPixels(gray.data(), 50, 40, FALSE, FALSE));
    document->SetDib(dib);
    EXPECT_EQ(dib->m_rcSelection, CRect(0, 0, 50, 40));
}

TEST_F(ZoomAndSelection, TheSelectionOfAnImageWithOriginAndStepIsInImagePixels)
{
    CDibDoc* document = Ramp(200, 150);
    document->m_nOriginX = 64, document->m_nOriginY = 48, document->m_nStep = 2;
    CImgView* view = ViewOf(document);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    Show(view, 400, 300);
    CCommandCenterDlg* center = CommandCenter();
    Drag(view, CPoint(100, 60), CPoint(20, 140));  // image pixels (50, 30) and (10, 70)
    EXPECT_EQ(center->m_strCommand, "IMGSHP84L108T164R188B1S");
    EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(10, 30, 50, 70));
}

TEST_F(ZoomAndSelection, ClicksZoomInAndOutCentredOnTheClickedPoint)
{
    CDibDoc* document = Ramp(400, 300);
    CImgView* view = ViewOf(document);
    Show(view, 200, 150);
    // A click on image pixel (250, 180) once scrolled there.
    view->ScrollToPosition(CPoint(150, 100));
    const CPoint scrolled = view->GetScrollPosition();
    ASSERT_EQ(scrolled, CPoint(150, 100));
    const CPoint at(250 - scrolled.x, 180 - scrolled.y);
    Press(view, at);
    Move(view, CPoint(at.x + 30, at.y + 5));  // away and back: still a click
    Move(view, at);
    Release(view, at);
    EXPECT_EQ(view->m_nZoomStep, 2);
    const CSize client = view->GetClientSize();
    CPoint centre = view->ClientToImage(CPoint(client.cx / 2, client.cy / 2));
    EXPECT_NEAR(centre.x, 250, 1);
    EXPECT_NEAR(centre.y, 180, 1);

    // A double click is two clicks; a right double click two steps out.
    const CPoint middle(client.cx / 2, client.cy / 2);
    Press(view, middle);
    Release(view, middle);
    Mouse(view, QEvent::MouseButtonDblClick, middle);
    Release(view, middle);
    EXPECT_EQ(view->m_nZoomStep, 8);
    Press(view, middle, Qt::RightButton);
    Release(view, middle, Qt::RightButton);
    Mouse(view, QEvent::MouseButtonDblClick, middle, Qt::RightButton);
    Release(view, middle, Qt::RightButton);
    EXPECT_EQ(view->m_nZoomStep, 2);
    centre = view->ClientToImage(CPoint(client.cx / 2, client.cy / 2));
    EXPECT_NEAR(centre.x, 250, 2);
    EXPECT_NEAR(centre.y, 180, 2);
    EXPECT_EQ(document->GetDib()->m_rcSelection, CRect(0, 0, 400, 300));
}

TEST_F(ZoomAndSelection, StatusPanesShowTheViewUnderTheMouseUntilItGoes)
{
    const BITMAPINFOHEADER header = DibInfoHeader(40, 30, 24);
    auto* dib = new CDib;
    ASSERT_TRUE(dib->Create(&header, nullptr));
    dib->SetPixel(CPoint(7, 5), RGB(10, 20, 30));
    CDibDoc* document = Ramp(40, 30);
    document->m_nOriginX = 100, document->m_nStep = 3;
    document->SetDib(dib);
    CImgView* view = ViewOf(document);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    Show(view, 80, 60);
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_CURSOR), "");
    Move(view, CPoint(15, 11));  // image pixel (7, 5)
    EXPECT_EQ(m_frame->m_pCurrentView, view);
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_CURSOR), "121,15");
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_COLOR), "RGB=(10,20,30)");
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_ZOOM), "Zoom: 200%");
    Move(view, CPoint(79, 59));  // outside the picture's pixels: black
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_COLOR), "RGB=(0,0,0)");
    document->OnCloseDocument();
    EXPECT_EQ(m_frame->m_pCurrentView, nullptr);
    EXPECT_EQ(Pane(orv::res::ID_INDICATOR_ZOOM), "");
}

}  // namespace
