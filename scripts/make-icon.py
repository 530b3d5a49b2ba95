#!/usr/bin/env python3
"""Draws the program icon (a play mark on a rounded tile) and writes runner/windows/resources/app_icon.ico
holding seven 32-bit PNG images of 16, 24, 32, 48, 64, 128 and 256 pixels. Run once after changing the
drawing; only the standard library is needed."""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, for anti-aliasing

TOP = (0x2B, 0x6C, 0xF0)
BOTTOM = (0x7A, 0x2F, 0xD8)
MARK = (0xFF, 0xFF, 0xFF)


def inside_rounded_square(x, y, radius):
    # Unit square [0,1]^2 with rounded corners.
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and 0 <= x <= 1 and 0 <= y <= 1


def inside_play_mark(x, y):
    # A triangle pointing right, its centroid a little right of the tile's centre.
    a, b, c = (0.38, 0.27), (0.38, 0.73), (0.76, 0.50)

    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    d1, d2, d3 = side(a, b, (x, y)), side(b, c, (x, y)), side(c, a, (x, y))
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def render(size):
    rows = []
    margin = 0.04 if size >= 32 else 0.0
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            tile = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    ux = (x - margin) / (1 - 2 * margin)
                    uy = (y - margin) / (1 - 2 * margin)
                    if inside_rounded_square(ux, uy, 0.22):
                        tile += 1
                        if inside_play_mark(ux, uy):
                            mark += 1
            total = SAMPLES * SAMPLES
            t = py / max(1, size - 1)
            base = [round(TOP[i] + (BOTTOM[i] - TOP[i]) * t) for i in range(3)]
            if tile == 0:
                row += bytes((0, 0, 0, 0))
                continue
            f = mark / tile
            colour = [round(base[i] + (MARK[i] - base[i]) * f) for i in range(3)]
            row += bytes(colour + [round(255 * tile / total)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + entries + b"".join(data for _, data in images)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = os.path.join(top, "runner", "windows", "resources", "app_icon.ico")
    images = [(size, render(size)) for size in SIZES]
    with open(target, "wb") as f:
        f.write(ico(images))
    if len(sys.argv) > 1:  # a folder to write the separate PNGs to, for a look
        for size, data in images:
            with open(os.path.join(sys.argv[1], f"icon-{size}.png"), "wb") as f:
                f.write(data)
    print(target)


if __name__ == "__main__":
    main()
