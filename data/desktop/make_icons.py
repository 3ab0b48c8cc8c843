#!/usr/bin/python3
"""Draws the program's icon, a barcode crossed by a scan line, from one list of
shapes: the scalable orv32.svg and the PNG of each size a desktop asks for
(icons/<size>x<size>/orv32.png), each drawn at four times its size and scaled
down, so the small ones stay sharp; and data/orv32.png, the one among the
program's data that the user's desktop entry names. Run it again after
changing a shape:

    /usr/bin/python3 data/desktop/make_icons.py
"""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
UNITS = 256  # the shapes' coordinates span 0..UNITS

LABEL = (20, 44, 236, 212, 22)  # left, top, right, bottom, corner radius
LABEL_FILL, LABEL_EDGE, EDGE_WIDTH = "#ffffff", "#2e3440", 10
BARS = [(48, 10), (66, 5), (78, 14), (100, 5), (112, 9), (130, 5), (142, 14), (164, 5), (176, 9), (194, 14)]
BAR_TOP, BAR_BOTTOM, BAR_FILL = 68, 188, "#1b1f27"
BEAM = (8, 120, 248, 136)
BEAM_FILL = "#e0201c"


def svg():
    left, top, right, bottom, radius = LABEL
    half = EDGE_WIDTH / 2
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" viewBox="0 0 {UNITS} {UNITS}">',
        f'  <rect x="{left + half}" y="{top + half}" width="{right - left - EDGE_WIDTH}" '
        f'height="{bottom - top - EDGE_WIDTH}" rx="{radius}" fill="{LABEL_FILL}" stroke="{LABEL_EDGE}" '
        f'stroke-width="{EDGE_WIDTH}"/>',
    ]
    for x, width in BARS:
        parts.append(f'  <rect x="{x}" y="{BAR_TOP}" width="{width}" height="{BAR_BOTTOM - BAR_TOP}" fill="{BAR_FILL}"/>')
    x0, y0, x1, y1 = BEAM
    parts.append(f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" rx="{(y1 - y0) / 2}" fill="{BEAM_FILL}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def png(size):
    scale = size * 4 / UNITS
    big = Image.new("RGBA", (size * 4, size * 4), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    s = lambda *values: [round(v * scale) for v in values]
    left, top, right, bottom, radius = LABEL
    draw.rounded_rectangle(s(left, top, right - 1, bottom - 1), radius=round(radius * scale), fill=LABEL_FILL,
                           outline=LABEL_EDGE, width=max(1, round(EDGE_WIDTH * scale)))
    for x, width in BARS:
        draw.rectangle(s(x, BAR_TOP, x + width - 1, BAR_BOTTOM - 1), fill=BAR_FILL)
    x0, y0, x1, y1 = BEAM
    draw.rounded_rectangle(s(x0, y0, x1 - 1, y1 - 1), radius=round((y1 - y0) / 2 * scale), fill=BEAM_FILL)
    return big.resize((size, size), Image.LANCZOS)


def main():
    with open(os.path.join(HERE, "orv32.svg"), "w") as out:
        out.write(svg())
    for size in SIZES:
        folder = os.path.join(HERE, "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        png(size).save(os.path.join(folder, "orv32.png"), optimize=True)
    png(48).save(os.path.join(HERE, "..", "orv32.png"), optimize=True)


if __name__ == "__main__":
    main()
