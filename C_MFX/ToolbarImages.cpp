/*
 * Turns a toolbar's bitmap resource into icons that follow a Qt palette. LoadSysColorBitmap yields
 * one wide strip, SplitPictures slices it into icons, and EmbossedImage draws the disabled look of
 * each slice. Both steps need the same palette, since the embossing recognises highlight pixels by
 * comparing them with the palette's Light colour.
 */
#include "C_MFX/ToolbarImages.h"

#include <QPixmap>

#include "resources/BitmapResources.h"

using namespace orv::res;

QImage LoadSysColorBitmap(UINT id, const QPalette& palette)
{
    const BitmapResource* bitmap = FindBitmap(id);
    if (!bitmap || bitmap->Width() <= 0) return QImage();
    const auto standard = StandardColours();
    QRgb colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = qRgb(standard[i].red, standard[i].green, standard[i].blue);
    colours[kColourBlack] = palette.color(QPalette::Active, QPalette::ButtonText).rgb();
    colours[kColourDarkGrey] = palette.color(QPalette::Active, QPalette::Dark).rgb();
    colours[kColourWhite] = palette.color(QPalette::Active, QPalette::Light).rgb();
    // The face is the mask: transparent, whatever colour the other shades take.
    colours[kColourLightGrey] = qRgba(0, 0, 0, 0);

    QImage image(bitmap->Width(), bitmap->height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int index = bitmap->Pixel(x, y);
            // A negative index has no entry in the table, so it becomes transparent instead of
            // reading outside the array.
            image.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : colours[index]);
        }
    return image;
}

QImage EmbossedImage(const QImage& picture, const QPalette& palette)
{
    const QRgb highlight = palette.color(QPalette::Active, QPalette::Light).rgb();
    const QRgb shadow = palette.color(QPalette::Active, QPalette::Dark).rgb();
    auto drawn = [&](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        // Alpha is forced to opaque on both sides so that red, green and blue alone decide whether
        // a pixel is highlight.
        return qAlpha(p) != 0 && (p | 0xFF000000u) != (highlight | 0xFF000000u);
    };
    QImage out(picture.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (!drawn(x, y)) continue;
            if (x + 1 < out.width() && y + 1 < out.height()) out.setPixel(x + 1, y + 1, highlight);
        }
    // The shadow goes on last so that it wins where the shapes overlap: with (3, 3) and (4, 4)
    // both drawn, (4, 4) ends in shadow.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (drawn(x, y)) out.setPixel(x, y, shadow);
    return out;
}

std::vector<QIcon> SplitPictures(const QImage& bitmap, int pictureWidth, const QPalette& palette)
{
    std::vector<QIcon> pictures;
    if (bitmap.isNull() || pictureWidth <= 0) return pictures;
    // A remainder narrower than one picture is dropped: a 50-pixel strip at width 16 gives three
    // icons.
    for (int x = 0; x + pictureWidth <= bitmap.width(); x += pictureWidth) {
        const QImage picture = bitmap.copy(x, 0, pictureWidth, bitmap.height());
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(EmbossedImage(picture, palette)), QIcon::Disabled);
        pictures.push_back(icon);
    }
    return pictures;
}
