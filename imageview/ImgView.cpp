/*
 * Shows a document's picture at a chosen zoom and turns mouse and menu input into zooming,
 * selecting, measuring and shipping. A client point goes through the scroll position and m_dZoom
 * to an image pixel, then through the document's step and origin to a sensor point. SetZoom is
 * where the zoom changes: it sets m_nZoomStep and m_dZoom together, then has the document update
 * its views, and OnUpdate rebuilds what depends on picture or zoom. The drag points stay in client
 * coordinates, while the selection is kept in the image itself, in image pixels.
 */
#include "imageview/ImgView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <new>
#include <vector>

#include "devcomm/WireConstants.h"
#include "device/kinds/ImageDevice.h"
#include "framework/qt/CmdUI.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imageview/DibDoc.h"
#include "imageview/ImageDocHost.h"
#include "imageview/RegionStatistics.h"
#include "imaging/Dib.h"
#include "resources/ResourceIds.h"

namespace {

// The size of a window whose picture is empty.
constexpr QSize kEmptySize(160, 120);

// The view's cursor: an arrow with a magnifying glass, hot spot at the arrow's tip.
QCursor ZoomCursor()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QPoint arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow, int(std::size(arrow)));
    // Smoothing starts only here, so the arrow keeps hard edges and the glass gets soft ones.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QPoint(20, 20), 6, 6);
    painter.drawLine(QPoint(24, 24), QPoint(30, 30));
    // Painting ends before the cursor copies the pixmap, which must not be shared while a painter
    // is active on it.
    painter.end();
    return QCursor(picture, 1, 1);
}

}  // namespace

CImgView::CImgView(QWidget* parent) : CScrollView(parent)
{
    // The background is the flicker hook's; a press is seen before its release.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held too, since the sensor point and colour are refreshed
    // on each move.
    setMouseTracking(true);
    setCursor(ZoomCursor());
}

CImgView::~CImgView()
{
    // Whichever view it pointed at: the status bar stops reading views that go.
    ImageDocHost().SetCurrentImageView(nullptr);
}

// A document of another type gives null, just as no document does, so callers test the result.
CDibDoc* CImgView::GetDocument() const { return dynamic_cast<CDibDoc*>(CView::GetDocument()); }

CDib* CImgView::GetImage() const
{
    CDibDoc* document = GetDocument();
    CDib* dib = document ? document->GetDib() : nullptr;
    return dib && !dib->IsEmpty() ? dib : nullptr;
}

QSize CImgView::sizeHint() const
{
    if (!GetImage()) return kEmptySize;
    const CSize size = GetZoomedSize();
    return QSize(size.cx, size.cy);
}

// Fractions are dropped: 101 pixels at step -1, scale 0.5, give 50. Without an image the size is
// zero.
CSize CImgView::GetZoomedSize() const
{
    CDibDoc* document = GetDocument();
    CDib* dib = document ? document->GetDib() : nullptr;
    if (!dib) return CSize();
    const CSize size = dib->GetSize();
    return CSize(int(size.cx * m_dZoom), int(size.cy * m_dZoom));
}

// With scroll 100, client x 50 and zoom 4 the result is 150 / 4 = 37.5, cut to pixel 37. Nothing
// is clipped, so a point beyond the picture gives a pixel outside it.
CPoint CImgView::ClientToImage(CPoint point) const
{
    const CPoint scroll = GetScrollPosition();
    return CPoint(int((scroll.x + point.x) / m_dZoom), int((scroll.y + point.y) / m_dZoom));
}

// Image x 37 with step 2 and origin 10 is sensor x 84. Without a document the image pixel itself
// is returned.
CPoint CImgView::ClientToSensor(CPoint point) const
{
    const CPoint image = ClientToImage(point);
    CDibDoc* document = GetDocument();
    if (!document) return image;
    return CPoint(document->m_nStep * image.x + document->m_nOriginX,
                  document->m_nStep * image.y + document->m_nOriginY);
}

// Steps run -8, -4, -2, -1, 1, 2 and so on to 32. Zero is skipped, because ZoomScale would make it
// a scale of 0 and ClientToImage divides by the scale. At 32 the step comes back unchanged, which
// OnZoomIn takes as nothing to do.
int CImgView::ZoomInStep(int step)
{
    if (step == -1) return 1;
    if (step < -1) return step / 2;
    return step < 32 ? step * 2 : step;
}

// The mirror of ZoomInStep: 1 goes to -1 (scale 1/2), then -2 (1/3), -4 (1/5) and -8 (1/9), where
// it stays.
int CImgView::ZoomOutStep(int step)
{
    if (step == 1) return -1;
    if (step > 1) return step / 2;
    return step > -8 ? step * 2 : step;
}

void CImgView::SetZoom(int step)
{
    const double scale = ZoomScale(step);
    CDib* dib = GetImage();
    if (!dib) return;
    // A draw at the new scale must succeed before the view takes it.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    CRect at(0, 0, 0, 0);
    const BOOL drawn = dib->Draw(&painter, &at, scale, TRUE, FALSE);
    painter.end();
    if (!drawn) return;
    // Both fields are set before the views are told, since the update computes scroll range and
    // frame size from m_dZoom. GetDocument cannot be null here: GetImage has just found a picture
    // through it.
    m_nZoomStep = step;
    m_dZoom = scale;
    GetDocument()->UpdateAllViews(nullptr);
}

void CImgView::OnZoomIn()
{
    const int next = ZoomInStep(m_nZoomStep);
    if (next != m_nZoomStep) SetZoom(next);
}

void CImgView::OnZoomOut()
{
    const int next = ZoomOutStep(m_nZoomStep);
    if (next != m_nZoomStep) SetZoom(next);
}

void CImgView::OnInitialUpdate()
{
    // Comes before the hooks, because it fills the palette and gives it to m_palHandler, which
    // DoRealizePalette is then asked to realize.
    OnUpdate(nullptr);
    CDib* dib = GetImage();
    if (!dib) return;
    // The hooks go in once, however often this runs. A view without a picture has already
    // returned, so it is hooked by a later call that finds one.
    if (!m_bHooked) {
        m_palHandler.HookWindow(this);
        m_palHandler.DoRealizePalette(TRUE);
        // Installed last, so it answers the erase first.
        m_flickerHook.HookWindow(this);
        m_bHooked = true;
    }
    m_flickerHook.m_sizeImage = GetZoomedSize();
    const CSize size = dib->GetSize();
    dib->m_rcSelection = CRect(0, 0, size.cx, size.cy);
}

void CImgView::OnUpdate(CView* /*sender*/)
{
    update();
    // The drag frame is in client points, which no longer fit the picture once it or its zoom has
    // changed.
    m_bFrameShown = false;
    SetScrollSizes(GetZoomedSize());
    // The size hint depends on picture and zoom, so layouts must drop the one they hold before the
    // frame is fitted.
    updateGeometry();
    FitFrameToImage();
    m_flickerHook.m_sizeImage = GetZoomedSize();
    ShowPalette();
    if (CDib* dib = GetImage()) {
        const CSize size = dib->GetSize();
        // An update puts the selection back to the whole picture, so a region dragged before it is
        // no longer what gets measured.
        dib->m_rcSelection = CRect(0, 0, size.cx, size.cy);
    }
}

void CImgView::ShowPalette()
{
    // The document may hold a new image: the old image's colours are gone with it.
    std::vector<PALETTEENTRY> entries;
    if (CDib* dib = GetImage())
        for (const RGBQUAD& c : dib->ColorTable())
            entries.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
    if (entries.empty())
        m_palette.DeleteObject();
    else
        m_palette.CreatePalette(entries);
    // The handler gets a pointer to this view's own palette, or null when the image has no colour
    // table or no palette could be made from it.
    m_palHandler.m_pPalette = m_palette.GetEntryCount() ? &m_palette : nullptr;
}

void CImgView::FitFrameToImage()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(GetParentFrame());
    // A maximized or minimized window has its size from that state, so only a normal one is
    // fitted.
    if (!frame || frame->isMaximized() || frame->isMinimized()) return;
    // The sub-window's border and title bar around its widget, this view.
    const QMargins border = frame->contentsMargins();
    const CSize wanted = CalcWindowSize(GetZoomedSize());
    // Never so narrow that the title bar cuts the file's name.
    int frameWidth = std::max(wanted.cx + border.left() + border.right(), TitleFrameWidth(frame));
    int frameHeight = wanted.cy + border.top() + border.bottom();
    if (QMdiArea* area = frame->mdiArea()) {
        const QSize client = area->viewport()->size();
        const QPoint at = frame->pos();
        // The frame may reach only to the area's right and bottom edges from where it stands: at x
        // 100 in an area 800 wide, at most 700.
        frameWidth = std::min(frameWidth, client.width() - at.x());
        frameHeight = std::min(frameHeight, client.height() - at.y());
    }
    // The minimum is applied last so that it wins. A frame standing beyond the area's edge has a
    // negative width by now and would otherwise get no usable size.
    frame->resize(std::max(frameWidth, frame->minimumSizeHint().width()),
                  std::max(frameHeight, frame->minimumSizeHint().height()));
    // The view takes its new size now, so that a centring that follows sees it.
    if (QLayout* layout = frame->layout()) layout->activate();
}

void CImgView::ZoomUpSmallPicture()
{
    CDib* dib = GetImage();
    auto* frame = qobject_cast<QMdiSubWindow*>(GetParentFrame());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!dib || !area) return;
    // Half of each side makes a quarter of the area.
    const QSize room = area->viewport()->size() / 2;
    const CSize size = dib->GetSize();
    int step = m_nZoomStep;
    // In an area of 1000 x 800 the room is 500 x 400; a 100 x 100 picture passes at 200 and 400
    // pixels, fails at 800, and ends at step 4. A reduced view, with a negative step, is left
    // alone. The step is found first and set once, so the views update only once.
    while (step >= 1 && step < 32 && size.cx * step * 2 <= room.width() && size.cy * step * 2 <= room.height())
        step *= 2;
    if (step != m_nZoomStep) SetZoom(step);
}

int CImgView::TitleFrameWidth(const QMdiSubWindow* frame)
{
    // What the title bar keeps for its icon and buttons, measured on a wide bar.
    constexpr int kProbe = 2000;
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = frame->windowFlags();
    option.titleBarState = int(frame->windowState());
    option.text = frame->windowTitle();
    // The height is at least 1, so that the style never measures an empty bar.
    option.rect = QRect(0, 0, kProbe, std::max(frame->contentsMargins().top(), 1));
    const QRect label = frame->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, frame);
    // An active title may be drawn bold.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // If the label gets 1900 of the 2000 pixels, icon and buttons take 100; the bold title's width
    // and two average characters of slack are added to that.
    return kProbe - label.width() + metrics.horizontalAdvance(frame->windowTitle()) + 2 * metrics.averageCharWidth();
}

void CImgView::OnPaintBackground(QPainter* painter)
{
    // A drawing context's background is white unless someone sets another.
    painter->setBackground(Qt::white);
    // The event is delivered before sendEvent returns, so the painter is still valid for whichever
    // hook answers, and Erased can be read at once. The base class paints only when nobody has
    // erased.
    CEraseBkgndEvent erase(painter);
    QCoreApplication::sendEvent(this, &erase);
    if (!erase.Erased()) CScrollView::OnPaintBackground(painter);
}

void CImgView::OnDraw(QPainter* painter)
{
    CDib* dib = GetImage();
    if (!dib) return;
    CRect at(0, 0, 0, 0);
    if (!dib->Draw(painter, &at, m_dZoom, FALSE, FALSE)) {
        // Draw takes the rectangle by pointer and may have changed it, so the second try starts
        // from zeros again. It passes the same flag as the test draw in SetZoom.
        at = CRect(0, 0, 0, 0);
        dib->Draw(painter, &at, m_dZoom, TRUE, FALSE);
    }
    if (!m_bDragging && !m_bFrameShown) return;
    // The drag frame, inverted so that it shows on any picture.
    painter->resetTransform();
    // The frame's points are client points, hence no scroll transform. XOR with white turns a
    // channel value of 40 into 215.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->setPen(QPen(Qt::white, 1));
    painter->setBrush(Qt::NoBrush);
    const QRect frame =
        QRect(QPoint(m_ptDragStart.x, m_ptDragStart.y), QPoint(m_ptDragEnd.x, m_ptDragEnd.y)).normalized();
    // An outline one pixel wide covers one pixel more than the rectangle's size, so it is shrunk
    // by one: a drag from x 10 to x 20 ends its line on 20.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CImgView::OnLButtonDown(CPoint point)
{
    // The value (-1, -1) means not yet set. Once both points are known, the old frame is dropped
    // and its end moved to this press, or a paint before the next move would stretch a frame to
    // the old end.
    if (m_ptDragEnd != CPoint(-1, -1) && m_ptDragStart != CPoint(-1, -1)) {
        m_bFrameShown = false;
        update();
        m_ptDragEnd = point;
    }
    m_ptDragStart = point;
    m_bDragging = TRUE;
}

void CImgView::OnMouseMove(CPoint point)
{
    const CPoint image = ClientToImage(point);
    CDib* dib = GetImage();
    m_crCursor = dib ? dib->GetPixel(image) : 0;
    m_ptCursor = ClientToSensor(point);
    if (m_bDragging) {
        m_bFrameShown = true;
        update();
    }
    m_ptDragEnd = point;
    // Called last, so that the point and colour are already current when the view is announced.
    ImageDocHost().SetCurrentImageView(this);
}

void CImgView::OnLButtonUp(CPoint point)
{
    // Only a release on the very pixel of the press is a click; one pixel of movement makes it a
    // drag.
    if (point == m_ptDragStart) {
        // A click: zoom in on the clicked image point.
        const CPoint image = ClientToImage(point);
        OnZoomIn();
        // The image point was taken at the old zoom and is scaled by the new one: pixel 37 after
        // zooming to 8 is centred at 296.
        CenterOnPoint(CPoint(int(image.x * m_dZoom), int(image.y * m_dZoom)));
    } else {
        m_ptCursor = ClientToSensor(point);
        const CPoint start = ClientToSensor(m_ptDragStart);
        CRect sensor(start.x, start.y, m_ptCursor.x, m_ptCursor.y);
        sensor.NormalizeRect();
        CString command;
        // Each number stands before its letter: corners (10, 20) and (110, 220) give
        // 10L20T110R220B1S after the prefix.
        command.Format("%s%dL%dT%dR%dB1S", wire::menu::ImageShip, sensor.left, sensor.top, sensor.right, sensor.bottom);
        ImageDocHost().SetCommandCenterText(command);
        // The selection stays in image pixels, which the statistics measure.
        const CPoint from = ClientToImage(m_ptDragStart), to = ClientToImage(point);
        CRect selection(from.x, from.y, to.x, to.y);
        // A drag from x 30 back to x 10 becomes left 10, right 30. It may still reach outside the
        // picture; MeasureRegion clips it.
        selection.NormalizeRect();
        if (CDib* dib = GetImage()) dib->m_rcSelection = selection;
        m_bFrameShown = true;
        update();
    }
    m_bDragging = FALSE;
}

void CImgView::OnRButtonDown(CPoint point)
{
    // The pixel is read before the zoom changes, as for a left click. At the smallest step the
    // zoom stays, but the view is still centred.
    const CPoint image = ClientToImage(point);
    OnZoomOut();
    CenterOnPoint(CPoint(int(image.x * m_dZoom), int(image.y * m_dZoom)));
}

namespace {

CPoint ClientPoint(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return CPoint(p.x(), p.y());
}

}  // namespace

void CImgView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDown(ClientPoint(event));
    if (event->button() == Qt::RightButton) OnRButtonDown(ClientPoint(event));
}

void CImgView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The window takes no double clicks: the second press is a press again.
    mousePressEvent(event);
}

void CImgView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonUp(ClientPoint(event));
}

void CImgView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(ClientPoint(event));
    CScrollView::mouseMoveEvent(event);
}

void CImgView::OnSnrCalculator()
{
    CDib* dib = GetImage();
    if (!dib) return;
    const CSize size = dib->GetSize();
    std::vector<BYTE> gray;
    try {
        // Widened before multiplying, since 50000 x 50000 would overflow an int. One byte per
        // pixel with no row padding is the layout MeasureRegion indexes.
        gray.resize(size_t(size.cx) * size_t(size.cy));
    } catch (const std::bad_alloc&) {
        return;  // no room for the working copy: nothing to say
    }
    dib->GetGrayPixels(gray.data());
    const RegionStatistics statistics = MeasureRegion(gray, size.cx, size.cy, dib->m_rcSelection);
    // A dragged region is measured once; the next measurement covers the whole image.
    dib->m_rcSelection = CRect(0, 0, size.cx, size.cy);
    AfxMessageBox(statistics.Text(), MB_OK);
}

void CImgView::OnShipImage()
{
    CDib* dib = GetImage();
    if (!dib) return;
    const CSize size = dib->GetSize();
    CWinApp* app = AfxGetApp();
    // Without an application object the fallback applies, so unset values mean the whole picture
    // at step 1, buffer 0.
    auto setting = [app](const char* key, int fallback) {
        return app ? app->GetProfileInt(kDumpSection, key, fallback) : fallback;
    };
    CRect region(setting("left", 0), setting("top", 0), setting("right", size.cx), setting("bottom", size.cy));
    const int step = setting("Step", 1), buffer = setting("Buffer", 0);
    // Settings written by hand may name a region outside this image or a step
    // that would never advance: refused before anything is sent.
    region = CRect(std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, size.cx),
                   std::min(region.bottom, size.cy));
    // A region wholly outside ends up inverted by the clipping, and so counts as empty: left 700
    // and right 800 in a 640 wide picture become 700 and 640.
    if (step < 1 || region.IsRectEmpty()) {
        AfxMessageBox(kShipRegionInvalid, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CImageDevice* device = ImageDocHost().ImagingDevice();
    // No device and a failed transfer give the same message; success is silent.
    if (!device || !device->SendImage(dib, region, step, buffer)) AfxMessageBox(kShipFailed, MB_OK);
}

void CImgView::OnEditCopy()
{
    if (CDib* dib = GetImage()) dib->CopyToClipboard();
}

// True ends the routing. A command added here must be added to HasCommandHandler as well, which
// answers for the same identifiers.
bool CImgView::OnCmdMsg(UINT id)
{
    switch (id) {
    case orv::res::ID_ZOOM_IN: OnZoomIn(); return true;
    case orv::res::ID_ZOOM_OUT: OnZoomOut(); return true;
    case orv::res::ID_EDIT_COPY: OnEditCopy(); return true;
    case orv::res::ID_SNR_CALCULATOR: OnSnrCalculator(); return true;
    case orv::res::ID_FILE_PRINT: OnFilePrint(); return true;
    case orv::res::ID_SHIP_IMAGE: OnShipImage(); return true;
    case orv::res::ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); return true;
    default: break;
    }
    CDibDoc* document = GetDocument();
    return document && document->OnCmdMsg(id);
}

bool CImgView::OnUpdateCmdUI(CCmdUI* ui)
{
    // Print is the one command whose state the view decides itself; the others are left to the
    // document.
    if (ui->m_nID == orv::res::ID_FILE_PRINT) {
        OnUpdateFilePrint(ui);
        return true;
    }
    CDibDoc* document = GetDocument();
    return document && document->OnUpdateCmdUI(ui);
}

bool CImgView::HasCommandHandler(UINT id) const
{
    switch (id) {
    case orv::res::ID_ZOOM_IN:
    case orv::res::ID_ZOOM_OUT:
    case orv::res::ID_EDIT_COPY:
    case orv::res::ID_SNR_CALCULATOR:
    case orv::res::ID_FILE_PRINT:
    case orv::res::ID_FILE_PRINT_PREVIEW:
    case orv::res::ID_SHIP_IMAGE: return true;
    default: break;
    }
    CDibDoc* document = GetDocument();
    return document && document->HasCommandHandler(id);
}
