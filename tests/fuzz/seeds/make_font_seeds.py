#!/usr/bin/env python3
"""Writes small TrueType fonts as seeds of the font fuzz target: four glyphs
(a box, a curved shape of two contours, a composite of both, an empty
space) under each kind of character map the reader knows (formats 0, 4, 6
and 12). A real font is far larger than the fuzzer's inputs; these hold
every table the reader checks in a few hundred bytes. Running it again
writes the same bytes."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "font")


def simple_glyph(contours):
    """contours: lists of (x, y, on_curve) in absolute units."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    ends, n = [], 0
    for c in contours:
        n += len(c)
        ends.append(n - 1)
    flags, xdata, ydata = [], b"", b""
    px = py = 0
    for x, y, on in points:
        f = 1 if on else 0
        dx, dy = x - px, y - py
        px, py = x, y
        if dx == 0:
            f |= 16
        elif abs(dx) < 256:
            f |= 2 | (16 if dx > 0 else 0)
            xdata += struct.pack(">B", abs(dx))
        else:
            xdata += struct.pack(">h", dx)
        if dy == 0:
            f |= 32
        elif abs(dy) < 256:
            f |= 4 | (32 if dy > 0 else 0)
            ydata += struct.pack(">B", abs(dy))
        else:
            ydata += struct.pack(">h", dy)
        flags.append(f)
    packed, i = b"", 0
    while i < len(flags):  # runs of one flag use the repeat bit
        run = 1
        while i + run < len(flags) and flags[i + run] == flags[i] and run < 255:
            run += 1
        if run > 1:
            packed += struct.pack(">BB", flags[i] | 8, run - 1)
        else:
            packed += struct.pack(">B", flags[i])
        i += run
    head = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    body = b"".join(struct.pack(">H", e) for e in ends) + struct.pack(">H", 0) + packed + xdata + ydata
    return head + body


def composite_glyph():
    head = struct.pack(">hhhhh", -1, 0, -50, 600, 750)
    # glyph 1 moved by word offsets (50, 50), more components follow
    first = struct.pack(">HHhh", 0x0001 | 0x0002 | 0x0020, 1, 50, 50)
    # glyph 0 moved by byte offsets (10, -10) at half size
    second = struct.pack(">HHbbh", 0x0002 | 0x0008, 0, 10, -10, 8192)
    return head + first + second


GLYPHS = [
    simple_glyph([[(0, 0, 1), (500, 0, 1), (500, 700, 1), (0, 700, 1)]]),
    simple_glyph([
        [(100, 0, 1), (300, -50, 0), (500, 0, 1), (520, 400, 0), (300, 700, 0), (100, 600, 1)],
        [(200, 200, 0), (400, 200, 1), (300, 420, 1)],
    ]),
    composite_glyph(),
    b"",
]
METRICS = [(600, 0), (620, 100), (640, 0)]  # glyph 3 takes the last advance


def cmap_format0():
    ids = bytes((c % 3) + 1 if 33 <= c <= 126 else (3 if c == 32 else 0) for c in range(256))
    return struct.pack(">HHH", 0, 262, 0) + ids


def cmap_format4():
    seg = [(32, 32, 3 - 32, 0), (33, 126, 0, None), (160, 160, 1 - 160, 0), (0xFFFF, 0xFFFF, 1, 0)]
    n = len(seg)
    ends = b"".join(struct.pack(">H", s[1]) for s in seg)
    starts = b"".join(struct.pack(">H", s[0]) for s in seg)
    deltas = b"".join(struct.pack(">h", s[2]) for s in seg)
    offsets = b"".join(struct.pack(">H", (n - i) * 2 if s[3] is None else 0) for i, s in enumerate(seg))
    ids = b"".join(struct.pack(">H", 1 + (c % 2)) for c in range(33, 127))
    body = struct.pack(">HHH", n * 2, 8, 2) + struct.pack(">H", 0)  # rangeShift 2 * 4 - 8
    table = body + ends + struct.pack(">H", 0) + starts + deltas + offsets + ids
    return struct.pack(">HHH", 4, 6 + len(table), 0) + table


def cmap_format6():
    ids = b"".join(struct.pack(">H", [3, 1, 2, 0][c % 4]) for c in range(224))
    return struct.pack(">HHHHH", 6, 10 + len(ids), 0, 32, 224) + ids


def cmap_format12():
    groups = [(32, 32, 3), (65, 66, 1), (97, 97, 2), (200, 200, 0)]
    body = b"".join(struct.pack(">III", *g) for g in groups)
    return struct.pack(">HHIII", 12, 0, 16 + len(body), 0, len(groups)) + body


def cmap(platform, encoding, subtable):
    return struct.pack(">HHHHI", 0, 1, platform, encoding, 12) + subtable


def font(cmap_table):
    glyf, loca = b"", []
    for g in GLYPHS:
        loca.append(len(glyf) // 2)
        glyf += g + (b"\0" if len(g) % 2 else b"")
    loca.append(len(glyf) // 2)
    tables = {
        "cmap": cmap_table,
        "glyf": glyf,
        "head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                            -50, -50, 650, 750, 0, 8, 2, 0, 0),
        "hhea": struct.pack(">IhhhHhhhhhh4hhH", 0x10000, 800, -200, 90, 640, 0, 0, 600, 1, 0, 0,
                            0, 0, 0, 0, 0, len(METRICS)),
        "hmtx": b"".join(struct.pack(">Hh", *m) for m in METRICS) + struct.pack(">h", 0),
        "loca": b"".join(struct.pack(">H", o) for o in loca),
        "maxp": struct.pack(">IH", 0x5000, len(GLYPHS)),
    }
    names = sorted(tables)
    out = struct.pack(">IHHHH", 0x10000, len(names), 64, 2, len(names) * 16 - 64)
    offset = 12 + 16 * len(names)
    directory, data = b"", b""
    for name in names:
        t = tables[name]
        directory += struct.pack(">4sIII", name.encode(), 0, offset + len(data), len(t))
        data += t + b"\0" * (-len(t) % 4)
    return out + directory + data


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, table in [("cmap0.ttf", cmap(0, 3, cmap_format0())), ("cmap4.ttf", cmap(3, 1, cmap_format4())),
                        ("cmap6.ttf", cmap(0, 4, cmap_format6())), ("cmap12.ttf", cmap(3, 10, cmap_format12()))]:
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(font(table))


if __name__ == "__main__":
    main()
