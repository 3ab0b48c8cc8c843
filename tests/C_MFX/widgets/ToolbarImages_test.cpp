// The toolbar's pictures as the window shows them: the resource's shades in the
// palette's colours, the face transparent, and the embossed disabled form.
#include "C_MFX/ToolbarImages.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include "resources/BitmapResources.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// Each role gets a colour with a single non-zero channel, all three different, so a shade mapped
// to the wrong role cannot pass by chance.
QPalette Shades()
{
    QPalette palette;
    palette.setColor(QPalette::ButtonText, QColor(200, 0, 0));
    palette.setColor(QPalette::Dark, QColor(0, 100, 0));
    palette.setColor(QPalette::Light, QColor(0, 0, 250));
    return palette;
}

}  // namespace

TEST(ToolbarImages, TheStandardShadesTakeThePalettesColoursAndTheFaceIsTransparent)
{
    const BitmapResource* bitmap = FindBitmap(IDR_MAINFRAME);
    ASSERT_NE(bitmap, nullptr);
    const QImage image = LoadSysColorBitmap(IDR_MAINFRAME, Shades());
    // Must hold before the loop, which reads the image and the resource at the same coordinates.
    ASSERT_EQ(image.size(), QSize(bitmap->Width(), bitmap->height));
    const auto standard = StandardColours();
    int faces = 0, others = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The resource holds colour indices, the image finished colours. Black must become
            // ButtonText, dark grey Dark and white Light.
            switch (const int colour = bitmap->Pixel(x, y)) {
            case kColourLightGrey:
                ++faces;
                // Only the alpha is checked, as the colour behind a fully transparent pixel does
                // not show.
                ASSERT_EQ(qAlpha(p), 0) << x << "," << y;
                break;
            case kColourBlack: ASSERT_EQ(p, qRgb(200, 0, 0)); break;
            case kColourDarkGrey: ASSERT_EQ(p, qRgb(0, 100, 0)); break;
            case kColourWhite: ASSERT_EQ(p, qRgb(0, 0, 250)); break;
            default: ++others; ASSERT_EQ(p, qRgb(standard[colour].red, standard[colour].green, standard[colour].blue));
            }
        }
    // Without these counts the loop would also pass on a strip that has no face pixels or no
    // colours of its own.
    EXPECT_GT(faces, 0);
    EXPECT_GT(others, 0);  // the pictures' own colours stay
    EXPECT_TRUE(LoadSysColorBitmap(99, Shades()).isNull());
}

TEST(ToolbarImages, DisabledPicturesAreEmbossedInShadowAndHighlight)
{
    const QPalette palette = Shades();
    const QImage strip = LoadSysColorBitmap(IDR_MAINFRAME, palette);
    const std::vector<QIcon> pictures = SplitPictures(strip, 16, palette);
    ASSERT_EQ(pictures.size(), size_t(strip.width() / 16));

    const QImage picture = strip.copy(0, 0, 16, 16);  // the open folder
    const QImage embossed = EmbossedImage(picture, palette);
    const QRgb highlight = qRgb(0, 0, 250), shadow = qRgb(0, 100, 0);
    // Tells whether a pixel casts a shadow: opaque and not already in the highlight colour.
    // Coordinates below 0 count as not drawn, which the x - 1, y - 1 lookup needs in the top row
    // and left column.
    auto drawn = [&](int x, int y) {
        return x >= 0 && y >= 0 && qAlpha(picture.pixel(x, y)) && picture.pixel(x, y) != highlight;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const QRgb p = embossed.pixel(x, y);
            // Shadow wins over highlight. If (5,5) is drawn it turns to shadow, and (6,6) turns to
            // highlight only if it is not drawn itself; the rest stays transparent.
            if (drawn(x, y))
                EXPECT_EQ(p, shadow);
            else if (drawn(x - 1, y - 1))
                EXPECT_EQ(p, highlight);
            else
                EXPECT_EQ(qAlpha(p), 0);
        }
    // The icon hands out that form for a disabled command.
    const QImage shown =
        pictures[0].pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, embossed);
    const QImage normal =
        pictures[0].pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    // The normal form is the cell of the strip unchanged, so embossing touches only the disabled
    // one.
    EXPECT_EQ(normal, picture);
}
