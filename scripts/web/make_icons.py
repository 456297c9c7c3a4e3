#!/usr/bin/env python3
# Writes the page's home-screen icons: the game's grinning face (drawn by
# content/textures/make_faces.py, at the icon's own resolution and smoothed
# by drawing at twice the size) on the loading screen's colour, kept inside
# the circle that phones leave visible when they crop an icon to their
# shape.   python3 scripts/web/make_icons.py OUTDIR
import os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "content", "textures"))
import make_faces  # noqa: E402  (its main() runs only as a script)

BACKGROUND = (0xF6, 0xD7, 0xB0)
GRIN = ((110, 210, 110), 1.0)  # the face of a perfect level
SIZES = (192, 512)
FACE = 0.62  # of the icon's width: inside a maskable icon's safe circle (0.8)


def icon(size):
    big = 2 * size
    face_size = int(round(big * FACE))
    make_faces.SIZE = face_size
    face = make_faces.face(*GRIN)
    off = (big - face_size) // 2
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0]
            for sy in (0, 1):
                for sx in (0, 1):
                    fx, fy = 2 * x + sx - off, 2 * y + sy - off
                    px = face[fy][fx] if 0 <= fx < face_size and 0 <= fy < face_size else None
                    c = px[:3] if px and px[3] else BACKGROUND
                    for k in range(3):
                        acc[k] += c[k]
            row.append([(v + 2) // 4 for v in acc] + [255])
        out.append(row)
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        make_faces.png(os.path.join(out, "icon-%d.png" % size), icon(size))


if __name__ == "__main__":
    main()
