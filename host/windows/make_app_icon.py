#!/usr/bin/env python3
"""Draws app_icon.ico: an amber ring with a tail (a "Q") on the dark panel colour, at the eight
sizes of the executable's icon group, as 32-bit PNG entries. Run it after changing the drawing."""
import math
import struct
import zlib

SIZES = [16, 24, 32, 48, 64, 96, 128, 256]
PANEL = (0x2C, 0x3E, 0x50)
AMBER = (0xFF, 0xA0, 0x00)
SAMPLES = 4


def coverage(x, y):
    """Colour and alpha of one point of the unit square."""
    # rounded square panel
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    d = math.hypot(x - 0.47, y - 0.47)
    ring = 0.22 <= d <= 0.32
    # the tail: a thick stroke from the ring's lower right outwards
    t = ((x - 0.58) + (y - 0.58)) / 2
    tail = -0.02 <= t <= 0.16 and abs((x - 0.58) - (y - 0.58)) <= 0.07
    return AMBER if ring or tail else PANEL


def png(size):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = coverage((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            n = SAMPLES * SAMPLES
            a = acc[3] // n
            if a:
                covered = acc[3] // 255
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, a])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


images = [png(s) for s in SIZES]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
for size, data in zip(SIZES, images):
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("app_icon.ico", "wb") as f:
    f.write(header + entries + b"".join(images))
