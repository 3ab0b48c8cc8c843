// The image view's repaint, offscreen: at every depth, with grey and colour
// tables, at whole and fractional zooms and several scroll positions, the
// client area shows the picture's own colours; a new colour table, new pixels
// and a new picture show at the next paint.
#include <QImage>
#include <QPainter>

#include <vector>

#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

constexpr QSize kClient(50, 40);
constexpr int kWidth = 37, kHeight = 23;

QRgb AsRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// An info header followed by a table of entries: grey ramps or distinct colours.
std::vector<BYTE> Header(int bits, bool grey, int shift = 0)
{
    const UINT entries = bits <= 8 ? 1u << bits : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(kWidth, kHeight, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (UINT i = 0; i < entries; ++i) {
        const BYTE v = BYTE((i * 255 / (entries - 1) + shift) & 0xFF);
        table[i] = grey ? RGBQUAD{v, v, v, 0} : RGBQUAD{BYTE(i * 17 + shift), BYTE(255 - i * 13), BYTE(i * 101), 0};
    }
    return block;
}

// Pixel (x, y) takes entry (x + 2y + seed) of the table, or a colour of its own at 24 bits.
CDib* Picture(int bits, bool grey, int seed = 0)
{
    auto* dib = new CDib;
    const std::vector<BYTE> header = Header(bits, grey);
    EXPECT_TRUE(dib->Create(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), nullptr));
    const auto& table = dib->ColorTable();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (bits == 24) {
                dib->SetPixel(CPoint(x, y), RGB(BYTE(x * 7 + seed), BYTE(y * 11), BYTE(x * y)));
                continue;
            }
            const RGBQUAD& q = table[size_t(x + 2 * y + seed) % table.size()];
            dib->SetPixel(CPoint(x, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    return dib;
}

struct Viewer {
    CDibDoc document;
    CImgView* view = new CImgView;
    explicit Viewer(CDib* dib)
    {
        document.m_pDib.reset(dib);
        document.AddView(view);
        view->resize(kClient);
        view->OnInitialUpdate();
    }
    ~Viewer() { delete view; }
    QImage Shot() const
    {
        QImage shot(kClient, QImage::Format_RGB32);
        shot.fill(qRgb(1, 2, 3));
        view->render(&shot);
        return shot;
    }
};

// What the client area must show (up to the scroll bars): the picture's colours zoomed from the
// scroll position, white beside it. At whole zooms each client pixel is the
// image pixel it covers; fractional zooms sample as Qt does for a picture in a
// format of its own, which is how the view drew before it kept its own copy.
QImage Expected(CDib& dib, double zoom, CPoint scroll)
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, AsRgb(dib.GetPixel(CPoint(x, y))));
    const int zoomedWidth = int(kWidth * zoom), zoomedHeight = int(kHeight * zoom);
    QImage want(kClient, QImage::Format_RGB32);
    want.fill(Qt::white);
    if (zoom >= 1) {
        const int z = int(zoom);
        for (int y = 0; y < kClient.height(); ++y)
            for (int x = 0; x < kClient.width(); ++x) {
                const int px = x + scroll.x, py = y + scroll.y;
                if (px < zoomedWidth && py < zoomedHeight) want.setPixel(x, y, picture.pixel(px / z, py / z));
            }
        return want;
    }
    QPainter painter(&want);
    painter.translate(-scroll.x, -scroll.y);
    painter.drawImage(QRect(0, 0, zoomedWidth, zoomedHeight), picture);
    return want;
}

void ExpectShows(Viewer& viewer, CDib& dib, const char* what)
{
    const QImage shot = viewer.Shot();
    const QImage want = Expected(dib, viewer.view->m_dZoom, viewer.view->GetScrollPosition());
    // Beside the scroll bars, where they show.
    const CSize client = viewer.view->GetClientSize();
    for (int y = 0; y < client.cy; ++y)
        for (int x = 0; x < client.cx; ++x)
            ASSERT_EQ(shot.pixel(x, y), want.pixel(x, y))
                << what << " at step " << viewer.view->m_nZoomStep << ", scroll " << viewer.view->GetScrollPosition().x
                << "," << viewer.view->GetScrollPosition().y << ", pixel " << x << "," << y;
}

struct Depth {
    int bits;
    bool grey;
};
constexpr Depth kDepths[] = {{1, true}, {1, false}, {4, true}, {4, false}, {8, true}, {8, false}, {24, false}};

TEST(ViewRepaint, EveryDepthAndTableAtEveryZoomAndScrollPosition)
{
    for (const Depth& depth : kDepths) {
        SCOPED_TRACE(testing::Message() << depth.bits << (depth.grey ? " bits grey" : " bits colour"));
        CDib* dib = Picture(depth.bits, depth.grey);
        Viewer viewer(dib);
        for (int step : {-8, -2, 1, 2, 4, 16}) {
            viewer.view->SetZoom(step);
            ASSERT_EQ(viewer.view->m_nZoomStep, step);
            for (CPoint at : {CPoint(0, 0), CPoint(13, 7), CPoint(10000, 10000)}) {
                viewer.view->ScrollToPosition(at);
                ExpectShows(viewer, *dib, "picture");
            }
        }
    }
}

TEST(ViewRepaint, ANewTableNewPixelsAndANewPictureShowAtTheNextPaint)
{
    for (const Depth& depth : kDepths) {
        SCOPED_TRACE(testing::Message() << depth.bits << (depth.grey ? " bits grey" : " bits colour"));
        CDib* dib = Picture(depth.bits, depth.grey);
        Viewer viewer(dib);
        viewer.view->SetZoom(2);
        viewer.view->ScrollToPosition(CPoint(5, 3));
        ExpectShows(viewer, *dib, "first paint");

        if (depth.bits <= 8) {
            // The pixels keep their indexes; every one of them changes colour.
            const std::vector<BYTE> shifted = Header(depth.bits, depth.grey, 40);
            ASSERT_TRUE(dib->CreatePalette(reinterpret_cast<const BITMAPINFOHEADER*>(shifted.data())));
            ExpectShows(viewer, *dib, "new table");
        }

        const RGBQUAD& last = depth.bits <= 8 ? dib->ColorTable().back() : RGBQUAD{9, 8, 7, 0};
        dib->SetPixel(CPoint(3, 2), RGB(last.rgbRed, last.rgbGreen, last.rgbBlue));
        ExpectShows(viewer, *dib, "new pixel");

        CDib* other = Picture(depth.bits, !depth.grey && depth.bits <= 8, 5);
        viewer.document.m_pDib.reset(other);
        viewer.document.UpdateAllViews(nullptr);
        ExpectShows(viewer, *other, "new picture");
    }
}

}  // namespace
