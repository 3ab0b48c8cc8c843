// The flicker hook's erase: only the strips right of and below the picture are
// filled, with the painter's background colour, and the erase always counts
// as done; the image view's own paint leaves the picture to the view.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "imageview/ImageFlickerHook.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

namespace {

constexpr QRgb kUntouched = 0xFF00FF00;
constexpr QRgb kBackground = 0xFF2040C0;

// The window's erase on a canvas: which pixels it filled, and whether a hook erased.
QImage Erase(QWidget& window, bool* handled)
{
    QImage canvas(window.size(), QImage::Format_RGB32);
    canvas.fill(kUntouched);
    QPainter painter(&canvas);
    painter.setBackground(QColor::fromRgb(kBackground));
    CEraseBkgndEvent erase(&painter);
    QCoreApplication::sendEvent(&window, &erase);
    *handled = erase.Erased();
    return canvas;
}

TEST(FlickerHook, FillsOnlyTheStripsBesideThePicture)
{
    QWidget window;
    window.resize(100, 80);
    CImageFlickerHook hook;
    bool handled = false;
    // Not installed: nothing is filled and the window would erase itself.
    Erase(window, &handled);
    EXPECT_FALSE(handled);
    hook.HookWindow(&window);

    struct Case {
        CSize picture;
        QRect filledRight, filledBelow;  // empty when nothing is filled there
    };
    const Case cases[] = {
        {CSize(0, 0), QRect(0, 0, 100, 80), QRect()},
        {CSize(40, 30), QRect(40, 0, 60, 80), QRect(0, 30, 40, 50)},
        {CSize(150, 30), QRect(), QRect(0, 30, 100, 50)},  // wider than the client area
        {CSize(40, 100), QRect(40, 0, 60, 80), QRect()},   // taller
        {CSize(150, 100), QRect(), QRect()},               // larger both ways: nothing, still erased
    };
    for (const Case& c : cases) {
        hook.m_sizeImage = c.picture;
        const QImage canvas = Erase(window, &handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(hook.LastMessage().message, CEraseBkgndEvent::EraseBkgnd());
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool filled = c.filledRight.contains(x, y) || c.filledBelow.contains(x, y);
                ASSERT_EQ(canvas.pixel(x, y), filled ? kBackground : kUntouched)
                    << c.picture.cx << "x" << c.picture.cy << " at " << x << "," << y;
            }
    }
    // Other events pass on to the window.
    QEvent other(QEvent::User);
    EXPECT_FALSE(hook.WindowProc(&other));
}

class ViewPaint : public imageviewtest::ViewFixture {};

TEST_F(ViewPaint, TheViewPaintsThePictureZoomedAndTheHookTheRest)
{
    CDibDoc* document = Ramp(30, 20);
    CImgView* view = ViewOf(document);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    Show(view, 100, 70);
    ASSERT_EQ(view->m_flickerHook.m_sizeImage, CSize(60, 40));
    ASSERT_EQ(view->m_flickerHook.HookedWnd(), view);
    QImage shot(view->size(), QImage::Format_RGB32);
    shot.fill(kUntouched);
    view->render(&shot);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb want = x < 60 && y < 40 ? qRgb((x / 2 + 3 * (y / 2)) % 256, (x / 2 + 3 * (y / 2)) % 256,
                                                      (x / 2 + 3 * (y / 2)) % 256)
                                               : qRgb(255, 255, 255);
            ASSERT_EQ(shot.pixel(x, y), want) << x << "," << y;
        }
}

}  // namespace
