#!/usr/bin/env python3
"""Draws TARNHOLD's app icons: a green keep on the console's dark ground.

Writes icon-192.png and icon-512.png into the folder given. Only the standard
library is used, and the files carry no time or other varying data, so that
every build writes the same bytes.

Usage: icons.py OUT_DIR
"""
import struct
import sys
import zlib

GROUND = (0x11, 0x11, 0x11)
KEEP = (0x88, 0xCC, 0x88)

# The picture on a grid of 512 units. The keep fills the middle of the icon,
# inside the circle a launcher may cut it to. Rectangles of one colour never
# overlap, so that their coverages of a pixel add up.
KEEP_PARTS = [
    (160, 176, 352, 376),  # the tower
    (160, 112, 200, 176),  # three merlons and the two gaps between them
    (236, 112, 276, 176),
    (312, 112, 352, 176),
    (120, 376, 392, 400),  # the rock it stands on
]
OPENINGS = [
    (236, 296, 276, 376),  # the gate
    (244, 216, 268, 252),  # a window
]


def overlap(pixel, size, rect):
    """How much of the pixel the rectangle covers, from 0 to 1."""
    x, y = pixel
    scale = 512 / size
    left, top, right, bottom = (edge / scale for edge in rect)
    width = min(x + 1, right) - max(x, left)
    height = min(y + 1, bottom) - max(y, top)
    return max(width, 0) * max(height, 0)


def coverage(pixel, size, rects):
    return min(1.0, sum(overlap(pixel, size, rect) for rect in rects))


def mix(under, over, amount):
    return tuple(round(a + (b - a) * amount) for a, b in zip(under, over))


def draw(size):
    rows = []
    for y in range(size):
        row = bytearray([0])  # no filter
        for x in range(size):
            colour = mix(GROUND, KEEP, coverage((x, y), size, KEEP_PARTS))
            colour = mix(colour, GROUND, coverage((x, y), size, OPENINGS))
            row.extend(colour)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(draw(size), 9)) + chunk(b"IEND", b""))


def main():
    out_dir = sys.argv[1]
    for size in (192, 512):
        with open(f"{out_dir}/icon-{size}.png", "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
