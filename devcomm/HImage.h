#pragma once
// HIMAGE: an image ship command that also turns its pixel data from any of the
// ten wire encodings (F, see ImageShip.h) into one byte per pixel (F 5) and back.
// Decoded pixels are 8-bit grey, rows from the top; 1-bit images decode to 0x00
// (black) and 0xFF (white).

#include "devcomm/ImageShip.h"
#include "strings/HBitString.h"
#include "strings/HString.h"

class HIMAGE : public HTAG_IMAGE_SHIP {
public:
    HIMAGE();
    // An 8-bit image of width x height pixels, window 0..width-1, 0..height-1.
    // The pixels are taken only when the window validates, so an image wider or
    // higher than 4096 pixels stays empty.
    HIMAGE(const unsigned char* pixels, int width, int height);

    // 0xFF for a byte at or above Threshold, else 0x00; the size and flag do not
    // change the result.
    virtual void Binarize(HSTRING* source, HSTRING* target, int width, int height, bool flag);
    // The binarisation used before run-length coding (encoding 7).
    virtual void BinarizeForFormat(HSTRING* source, HSTRING* target, int width, int height, bool flag);

    void Reset();
    // Decodes the pixel data in place into one byte per pixel; F becomes 5.
    // False leaves F as it was (the pixels may then hold partial output).
    bool Decode();
    static bool DecodeData(HIMAGE* image, bool fastDct, bool smoothing);
    // Encodes one byte per pixel (F 5) into format, in place. False, with the
    // pixels and F untouched, for another F, a format outside 0..9 or a failed
    // encoding.
    bool Encode(int format);
    // The TDX body: width and height as eight digits, then the nibble-delta code.
    static bool EncodeTdxData(HBITSTRING* output, HSTRING* pixels, int width, int height);

    int JpegSmoothing = 0;
    bool DecodeSmoothing = true;
    bool FastDct = true;
    int Threshold = 128;

private:
    bool EncodeInto(int format, HBITSTRING* out);
    // Takes the size of a decoded file: the file's own where the image has none
    // or a different one, the image's where the file only pads its rows.
    bool AdoptFileSize(HSTRING* pixels, int fileWidth, int fileHeight);
};
