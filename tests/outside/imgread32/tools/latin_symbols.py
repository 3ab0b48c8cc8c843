#!/usr/bin/python3
"""Symbols holding letters beyond ASCII, made by zint and python3-qrcode.

Usage: latin_symbols.py FOLDER

For each symbol NAME: NAME.gray (8-bit gray pixels, top row first, with a
white border), NAME.size (width and height) and NAME.bytes (the bytes that
zxing-cpp's own Python binding reads from the same pixels, in hex).
"""
import os
import subprocess
import sys

import numpy as np
import qrcode
import zxingcpp
from PIL import Image, ImageOps

TEXT = "café ü"

folder = sys.argv[1]


def zint(name, *options):
    path = os.path.join(folder, name + ".png")
    subprocess.run(["zint", *options, "--scale=3", "-d", TEXT, "-o", path], check=True)
    return Image.open(path)


symbols = {
    # zint puts ISO 8859-1, these symbologies' default, into the symbol.
    "qr_zint": zint("qr_zint", "-b", "58"),
    "code128_zint": zint("code128_zint", "-b", "20"),
    # An ECI that says UTF-8: the symbol's bytes are UTF-8.
    "qr_utf8_eci": zint("qr_utf8_eci", "-b", "58", "--eci=26"),
    # python3-qrcode given the ISO 8859-1 bytes.
    "qr_qrcode": qrcode.make(TEXT.encode("latin-1")).get_image(),
}
for name, image in symbols.items():
    gray = ImageOps.expand(image.convert("L"), border=20, fill=255)
    pixels = np.asarray(gray, dtype=np.uint8)
    found = zxingcpp.read_barcode(pixels)
    if not found or not found.valid:
        sys.exit(f"zxing-cpp reads nothing in {name}")
    with open(os.path.join(folder, name + ".gray"), "wb") as f:
        f.write(pixels.tobytes())
    with open(os.path.join(folder, name + ".size"), "w") as f:
        f.write(f"{pixels.shape[1]} {pixels.shape[0]}")
    with open(os.path.join(folder, name + ".bytes"), "w") as f:
        f.write(found.bytes.hex())
