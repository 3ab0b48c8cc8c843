#pragma once
// The view of the image documents: the picture scrolled and zoomed in ten steps
// from one ninth to 32 times (View > Zoom In and Zoom Out, a left click zooms
// in and a right click out, each centred on the clicked point), copied,
// printed, and shipped into the device's frame buffer. A left-button drag marks
// a rectangle of the picture: it becomes the image's selection, which Tools >
// SNR Calculator measures, and, in the device's sensor coordinates, the
// region-capture command in the Command Center's box. While the mouse moves,
// the view keeps the sensor point and colour under it for the status bar.
//
// While it is active it is first on the frame's command route and hands the
// document's commands on to it.
#include <QSize>

#include "C_MFX/palette/MfxPalette.h"
#include "C_MFX/PalMsgHandler.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Color.h"
#include "framework/qt/CmdTarget.h"
#include "framework/qt/ScrollView.h"
#include "imageview/ImageFlickerHook.h"

class CCmdUI;
class QMdiSubWindow;
class CDib;
class CDibDoc;
class QPrinter;

class CImgView : public CScrollView, public CCmdTarget {
public:
    static constexpr int kZoomSteps[] = {-8, -4, -2, -1, 1, 2, 4, 8, 16, 32};
    static constexpr const char* kShipFailed = "Device was not ready to receive an image";
    static constexpr const char* kShipRegionInvalid =
        "The \"ImageDump\" settings name no part of this image or a step below 1; nothing was sent.";
    static constexpr const char* kDumpSection = "ImageDump";

    explicit CImgView(QWidget* parent = nullptr);
    ~CImgView() override;

    CDibDoc* GetDocument() const;
    // The document's picture; null without one or when it is empty.
    CDib* GetImage() const;
    // The zoomed picture's size, so that a new window fits it.
    QSize sizeHint() const override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender) override;
    void OnDraw(QPainter* painter) override;

    // The picture's size at the zoom, truncated toward zero.
    CSize GetZoomedSize() const;
    // The sensor point under a client point: step x (image pixel) + origin.
    CPoint ClientToSensor(CPoint point) const;
    // The image pixel under a client point.
    CPoint ClientToImage(CPoint point) const;
    // Takes the step when a test draw at its scale succeeds; else nothing changes.
    void SetZoom(int step);
    static int ZoomInStep(int step);
    static int ZoomOutStep(int step);
    static double ZoomScale(int step) { return step >= 0 ? step : 1.0 / (1.0 - step); }
    // The child frame just large enough for the zoomed picture, and wide enough
    // to show its whole title, within the MDI area.
    void FitFrameToImage();
    // A picture that takes less than a quarter of the MDI area is zoomed in to
    // the largest step at which it still takes no more than that (a new window
    // for a small picture from the device, not a window the user has zoomed).
    void ZoomUpSmallPicture();
    // The width of a frame whose title bar shows all of its title.
    static int TitleFrameWidth(const QMdiSubWindow* frame);

    void OnZoomIn();
    void OnZoomOut();
    void OnEditCopy();
    void OnShipImage();
    void OnSnrCalculator();
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnUpdateFilePrint(CCmdUI* ui);
    // Draws the page of a print job: the picture at its on-screen size.
    void PrintPage(QPrinter* printer);

    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnRButtonDown(CPoint point);
    void OnMouseMove(CPoint point);

    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* ui) override;
    bool HasCommandHandler(UINT id) const override;

    CPoint m_ptCursor;
    COLORREF m_crCursor = 0;
    CPalMsgHandler m_palHandler;
    int m_nZoomStep = 1;
    double m_dZoom = 1.0;
    CImageFlickerHook m_flickerHook;
    CPoint m_ptDragStart{-1, -1};
    CPoint m_ptDragEnd{-1, -1};
    BOOL m_bDragging = FALSE;

protected:
    void OnPaintBackground(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ShowPalette();

    // The image's colours, as the palette handler realises them.
    CMfxPalette m_palette;
    // The drag frame on the screen, in client points, until the next press.
    bool m_bFrameShown = false;
    bool m_bHooked = false;
};
