#!/usr/bin/python3
"""BMP files as other programs lay them out, for the bitmap class's reader.

Usage: bmp_layouts.py FOLDER

Pillow (and ImageMagick for the 4-bit file) write the pictures; some are then
laid out as other writers lay them out: a gap before the pixels, a colour
table in a 24-bit file, a bit offset past the end. Beside each NAME.bmp that
a reader should take, NAME.rgb holds the picture as Pillow reads it (numpy,
top row first, 3 bytes a pixel) and NAME.size its width and height. Files a
reader must refuse have no .rgb.
"""
import os
import struct
import subprocess
import sys

import numpy as np
from PIL import Image

W, H = 13, 7


def picture(mode):
    y, x = np.mgrid[0:H, 0:W]
    if mode == "1":
        return Image.fromarray((x * 3 + y * 5) % 7 < 3)
    if mode == "L":
        return Image.fromarray(((x * 19 + y * 37) % 256).astype(np.uint8), "L")
    rgb = np.stack([(x * 23) % 256, (y * 41) % 256, (x * 7 + y * 13) % 256], -1).astype(np.uint8)
    return Image.fromarray(rgb, "RGB")


def pillow_bmp(mode):
    path = os.path.join(folder, "source.bmp")
    picture(mode).save(path, "BMP")
    with open(path, "rb") as f:
        return bytearray(f.read())


def magick_4bit():
    path = os.path.join(folder, "source4.bmp")
    subprocess.run(["convert", "-size", f"{W}x{H}", "gradient:red-blue", "-colors", "16", "-type", "Palette",
                    "BMP3:" + path], check=True)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    assert struct.unpack_from("<H", data, 28)[0] == 4, "ImageMagick wrote no 4-bit file"
    return data


def magick_form(kind, options, prefix):
    """An 8-bit picture of 40 colours in a form of ImageMagick's."""
    y, x = np.mgrid[0:H, 0:W]
    image = Image.fromarray(((x * 3 + y * 5) % 40).astype(np.uint8), "P")
    image.putpalette([v for i in range(256) for v in ((i * 37) % 256, (i * 91) % 256, (255 - i * 11) % 256)])
    source = os.path.join(folder, "forty.png")
    image.save(source)
    path = os.path.join(folder, kind + ".bmp")
    subprocess.run(["convert", source, *options, prefix + path], check=True)
    with open(path, "rb") as f:
        return bytearray(f.read())


def offset(data):
    return struct.unpack_from("<I", data, 10)[0]


def with_offset(data, value):
    data = bytearray(data)
    struct.pack_into("<I", data, 10, value)
    return data


def insert(data, at, extra):
    """extra bytes at 'at', with the size field and the bit offset moved past them."""
    data = data[:at] + bytearray(extra) + data[at:]
    struct.pack_into("<I", data, 2, len(data))
    struct.pack_into("<I", data, 10, offset(data) + len(extra))
    return data


def write(name, data, truth=None):
    """The file, and Pillow's reading of truth (the file itself by default)."""
    path = os.path.join(folder, name + ".bmp")
    with open(path, "wb") as f:
        f.write(data)
    if truth is False:
        return
    source = path
    if truth is not None:
        source = os.path.join(folder, name + ".truth.bmp")
        with open(source, "wb") as f:
            f.write(truth)
    with Image.open(source) as image:
        rgb = np.asarray(image.convert("RGB"), dtype=np.uint8)
    with open(os.path.join(folder, name + ".rgb"), "wb") as f:
        f.write(rgb.tobytes())
    with open(os.path.join(folder, name + ".size"), "w") as f:
        f.write(f"{rgb.shape[1]} {rgb.shape[0]}")


folder = sys.argv[1]
sources = {"1": pillow_bmp("1"), "8": pillow_bmp("L"), "24": pillow_bmp("RGB"), "4": magick_4bit()}
for bits, data in sources.items():
    write("plain" + bits, data)
    # Some writers align the pixels, or leave room, after the colour table.
    write("gap" + bits, insert(data, offset(data), b"\x5a" * 10))
    # A bit offset that points past the file, or leaves no room for the pixels.
    write("beyond" + bits, with_offset(data, len(data) + 4), False)
    write("noroom" + bits, with_offset(data, offset(data) + 2), False)
    # 0, as some writers leave it, and an offset inside the headers say nothing:
    # the pixels follow the table, as Pillow also reads a 0.
    write("zero" + bits, with_offset(data, 0), data)
    write("inside" + bits, with_offset(data, 14 + 20), data)

# A 24-bit file that carries a colour table (of "colours used" entries) before its pixels.
rgb = sources["24"]
table = insert(rgb, 54, b"\x10\x20\x30\x00" * 2)
struct.pack_into("<I", table, 46, 2)
write("table24", table)

# The smallest such file: one red pixel behind a one-entry table.
write("red62", bytes.fromhex("424d3e000000000000003a000000280000000100000001000000010018000000000004000000130b0000"
                             "130b00000100000000000000000000000000ff00"))

# Forms that only Qt reads, for the clipboard: run-length coded, and an OS/2 core header.
rle = magick_form("rle8", ["-type", "Palette", "-compress", "RLE"], "BMP3:")
assert struct.unpack_from("<I", rle, 30)[0] == 1, "ImageMagick wrote no run-length coded file"
write("rle8", rle)
core = magick_form("core8", ["-type", "Palette"], "BMP2:")
assert struct.unpack_from("<I", core, 14)[0] == 12, "ImageMagick wrote no core header"
write("core8", core)
