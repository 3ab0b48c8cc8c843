#pragma once
// The imager's side of image shipping: a picture encoded in any of the ten wire
// encodings (F 0..9), shipped as a tagged IMGSHP command (P 2) or pushed raw
// (the "]!!)" header and the pixels, or a self-describing file). Written apart
// from the host's coders, over the outside libraries where a file format has one
// (libtiff, libjpeg, zlib), so that a misreading shared by both sides cannot hide.
#include <cstdint>
#include <string>
#include <vector>

#include "devcomm/WireConstants.h"

namespace devsim {

// 8-bit grey pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A binary PGM (P5, largest value 255). Throws std::runtime_error naming the file.
Picture LoadPicture(const std::string& path);
// A bare name is looked up in the folder of built-in pictures.
Picture LoadNamedPicture(const std::string& nameOrPath);
std::string PictureFolder();

// The pixels as the device codes them for encoding f; 1-bit encodings take a
// pixel below 128 as black. Throws std::invalid_argument for an encoding the
// picture cannot take (run-length of a picture that starts with one white pixel,
// which would read back as the black marker).
std::string EncodePicture(const Picture& picture, int f);

// The bytes of a raw push: the wire header and the data for 0, 4, 5 and 7, the
// file itself for 1, 2, 3, 6 and 8. Throws std::invalid_argument for 9, which
// has no raw form.
std::string RawPush(const Picture& picture, int f);

// The items of the whole picture (window 0..width-1, 0..height-1, step 1, its
// depth and encoding f), GS and the pixel data: what follows the announcement.
std::string TaggedBody(const Picture& picture, int f);

// The framed tagged command of TaggedBody, sent with protocol 2.
std::string TaggedShip(const Picture& picture, int f, const std::string& name = wire::command::IMGSHP);

}  // namespace devsim
