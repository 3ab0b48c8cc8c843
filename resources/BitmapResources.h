#pragma once
// Bitmap resources as data, in the 16 standard colours of a 4-bit bitmap: a
// bitmap is a row of equally wide pictures side by side (a toolbar's strip
// holds one per button, in the order of its toolbar resource), each picture
// drawn as rows of colour letters.
//
// Light grey is the button face, so it is the transparent part of a toolbar
// picture; black, dark grey, light grey and white are the shades a window
// shows in its own text, shadow, face and highlight colours.
#include <cstdint>
#include <span>

#include "resources/ResourceIds.h"

namespace orv::res {

struct RgbColour {
    uint8_t red, green, blue;
};

// Indices of StandardColours() that stand for the window's own shades.
inline constexpr int kColourBlack = 0;
inline constexpr int kColourLightGrey = 7;
inline constexpr int kColourDarkGrey = 8;
inline constexpr int kColourWhite = 15;

struct BitmapResource {
    Id id;
    int cellWidth;  // one picture's width
    int height;
    std::span<const char* const> rows;  // height rows per picture, picture after picture

    int PictureCount() const { return height > 0 ? static_cast<int>(rows.size()) / height : 0; }
    int Width() const { return PictureCount() * cellWidth; }
    // The colour of pixel (x, y) as an index into StandardColours(); -1 outside
    // the bitmap or for a letter that names no colour.
    int Pixel(int x, int y) const;
};

// Black, dark red, dark green, olive, navy, purple, teal, light grey, dark grey,
// red, green, yellow, blue, magenta, cyan, white.
std::span<const RgbColour, 16> StandardColours();
// The letters the pictures are drawn in, one per standard colour in that order.
inline constexpr char kColourLetters[] = "kreybmc.gRGYBMCw";

// Null when there is no bitmap of that number.
const BitmapResource* FindBitmap(Id id);

}  // namespace orv::res
