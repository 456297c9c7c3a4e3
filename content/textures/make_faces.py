#!/usr/bin/env python3
# Writes the smiley faces (six for a won level, from a frown to a grin, and
# one for a lost level), the gem icon and the rounded chips behind the
# interface's read-outs as small PNGs, and their texture and sprite assets. Plain geometry, no randomness: a second run writes the
# same bytes.   python3 content/textures/make_faces.py
import json, math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 256  # drawn at up to about 160 px on a phone: no texel shows
SUB = 3     # samples per pixel along each axis: edges are smoothed

def png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(sum(row, [])) for row in pixels)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def smooth(sample):
    """A SIZE x SIZE picture of `sample(dx, dy)` (an RGBA list or None for
    clear, over the square -1..1), each pixel the average of SUB x SUB
    samples, colours weighted by their cover."""
    c = SIZE / 2
    img = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc, alpha = [0.0, 0.0, 0.0], 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    px = sample((x + (sx + 0.5) / SUB - c) / c, (c - y - (sy + 0.5) / SUB) / c)
                    if px:
                        a = px[3] / 255
                        for k in range(3): acc[k] += px[k] * a
                        alpha += a
            n = SUB * SUB
            row.append([int(round(acc[k] / alpha)) if alpha else 0 for k in range(3)] + [int(round(255 * alpha / n))])
        img.append(row)
    return img

def face(color, mouth):
    """mouth in [-1, 1]: -1 a deep frown, 0 a straight mouth, 1 a broad grin."""
    ink = [40, 30, 20, 255]
    def sample(dx, dy):
        r2 = dx * dx + dy * dy
        if r2 > 0.97: return None
        if r2 > 0.80: return ink
        for ex in (-0.35, 0.35):
            if (dx - ex) ** 2 + (dy - 0.3) ** 2 < 0.012: return ink
        if abs(dx) < 0.5:
            curve = -0.3 - mouth * 0.25 * (1 - (dx / 0.5) ** 2)
            if abs(dy - curve) < 0.06: return ink
        return list(color) + [255]
    return smooth(sample)

def gem():
    return smooth(lambda dx, dy: [60, 214, 242, 255] if abs(dx) + abs(dy) <= 0.98 else None)

def chip(width, height):
    """A white rounded bar (ends of half its height), edges smoothed over a
    pixel; the interface tints it. Drawn at the aspect of the rectangle it
    backs, so the ends stay round."""
    r = height / 2
    img = []
    for y in range(height):
        row = []
        for x in range(width):
            cx = min(max(x + 0.5, r), width - r)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - r)
            a = max(0.0, min(1.0, r - d + 0.5))
            row.append([255, 255, 255, int(round(255 * a))])
        img.append(row)
    return img

def main():
    assets = []
    def add(name, pixels):
        png(os.path.join(HERE, name + ".png"), pixels)
        assets.append({"id": "tex." + name, "class": "Texture",
                       "fields": {"path": "textures/" + name + ".png", "filter": "Linear", "wrap": "Clamp"}})
        assets.append({"id": "sprite." + name, "class": "Sprite",
                       "fields": {"texture": {"asset": "tex." + name}, "pixelsPerUnit": 100}})
    # A level starts on a calm, expectant face (no frown: nothing is lost
    # yet), which smiles wider as the money comes in.
    colors = [(245, 200, 90), (245, 205, 80), (240, 215, 80), (215, 220, 80), (170, 215, 90), (110, 210, 110)]
    for i, col in enumerate(colors):
        add("face%d" % i, face(col, i / 5))
    add("faceLost", face((150, 150, 170), -1))
    add("gem", gem())
    add("chipWide", chip(200, 56))    # the level label and the boss title (about 3.6 : 1)
    add("chipShort", chip(150, 48))   # the money and percentage read-outs (3.125 : 1)
    add("disc", chip(128, 128))       # the round chip behind the smiley
    with open(os.path.join(HERE, "..", "assets", "ui", "faces.json"), "w") as f:
        json.dump({"assets": assets}, f, indent=1)

if __name__ == "__main__":
    main()
