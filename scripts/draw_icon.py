#!/usr/bin/env python3
"""Draws the launcher's icon: a gold ring with a gap on a dark red rounded square, at 16, 32 and
48 pixels, written as one .ico file of 32-bit images. Usage: draw_icon.py OUT.ico"""
import math
import struct
import sys

GOLD = (232, 194, 122)
RED = (150, 28, 28)
DARK = (34, 27, 24)


def pixel(x, y, size):
    # Centre of the pixel in a unit square.
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    corner = 0.18
    dx = max(corner - u, 0, u - (1 - corner))
    dy = max(corner - v, 0, v - (1 - corner))
    if dx * dx + dy * dy > corner * corner:
        return None  # outside the rounded square: transparent
    r = math.hypot(u - 0.5, v - 0.5)
    angle = math.degrees(math.atan2(v - 0.5, u - 0.5))
    if 0.22 <= r <= 0.36 and not (-40 < angle < 40):
        return GOLD  # the ring, open to the right like a C
    if dx * dx + dy * dy > (corner - 1.5 / size) ** 2 and (dx > 0 or dy > 0):
        return DARK
    if min(u, v, 1 - u, 1 - v) < 1.0 / size:
        return DARK
    return RED


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up, as bitmaps are stored
        row = b""
        for x in range(size):
            c = pixel(x, y, size)
            row += struct.pack("BBBB", c[2], c[1], c[0], 255) if c else b"\0\0\0\0"
        rows.append(row)
    mask_row = b"\0" * (((size + 31) // 32) * 4)  # the alpha channel decides; the mask is all opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * size


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
