#pragma once
// The pictures of a toolbar's bitmap resource as the window shows them: the
// standard shades (black, dark grey, light grey, white) in the palette's own
// text, shadow, face and highlight colours, the face transparent, each picture
// with its embossed form for a disabled command.
#include <QIcon>
#include <QImage>
#include <QPalette>

#include <vector>

#include "framework/Types.h"

// Bitmap resource id with its shades mapped to the palette; null when there is
// no such bitmap.
QImage LoadSysColorBitmap(UINT id, const QPalette& palette);

// A picture's disabled form: its drawn parts (all but the transparent face and
// the highlight) as one shape in the shadow colour over the same shape in the
// highlight colour one pixel down and right.
QImage EmbossedImage(const QImage& picture, const QPalette& palette);

// The bitmap cut into pictures of the given width, left to right.
std::vector<QIcon> SplitPictures(const QImage& bitmap, int pictureWidth, const QPalette& palette);
