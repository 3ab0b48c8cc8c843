// The image view drawn by a real X server (Xvfb): a picture zoomed to 4 times,
// scrolled, with a dragged selection frame on it, kept for a person to look at
// as build/artifacts/image-view-zoomed.png. On the screen each image pixel is a
// sharp 4 x 4 square. Without Xvfb the test is skipped.
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

#include "tests/framework/qt/XvfbTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

namespace {

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

class ViewScreenshot : public imageviewtest::ViewFixture {};

TEST_F(ViewScreenshot, AZoomedPictureWithASelectionUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    m_frame->resize(700, 540);
    // A checkerboard of 8-pixel squares in four gray levels.
    const int width = 160, height = 120;
    imagedoctest::Bytes gray(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gray[size_t(y) * width + x] = BYTE(40 + 60 * ((x / 8 + y / 8) % 4));
    CDibDoc* document = Picture(gray, width, height);
    CImgView* view = ViewOf(document);
    Settle(300);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    ASSERT_EQ(view->m_nZoomStep, 4);
    view->ScrollToPosition(CPoint(64, 32));
    Settle(300);
    const CPoint scroll = view->GetScrollPosition();
    Drag(view, CPoint(60, 50), CPoint(300, 220));
    Settle(500);

    const QImage whole = m_frame->screen()->grabWindow(m_frame->winId()).toImage();
    ASSERT_FALSE(whole.isNull());
    const QPoint origin = view->mapTo(m_frame, QPoint(0, 0));
    const QImage shot = whole.copy(QRect(origin, view->size()));
    // Away from the frame's lines, every client pixel is its image pixel's gray.
    int checked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const CPoint image((scroll.x + x) / 4, (scroll.y + y) / 4);
            const int want = 40 + 60 * ((image.x / 8 + image.y / 8) % 4);
            ASSERT_EQ(qGray(shot.pixel(x, y)), want) << x << "," << y;
            ++checked;
        }
    EXPECT_EQ(checked, 2000);
    // The frame's edge is drawn inverted over the picture.
    const CPoint corner((scroll.x + 150) / 4, (scroll.y + 50) / 4);
    EXPECT_EQ(qGray(shot.pixel(150, 50)), 255 - (40 + 60 * ((corner.x / 8 + corner.y / 8) % 4)));
    EXPECT_EQ(document->GetDib()->m_rcSelection,
              CRect((scroll.x + 60) / 4, (scroll.y + 50) / 4, (scroll.x + 300) / 4, (scroll.y + 220) / 4));

    const QString folder = QStringLiteral(ORV_BINARY_DIR "/../artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(whole.save(folder + "/image-view-zoomed.png"));
}

}  // namespace
