#!/usr/bin/env python3
# Writes the seed inputs of the polyclose fuzz target: byte 0 mode, a float
# distance, then 9-byte point records (x, y little-endian floats, kind byte).
import math
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "polyclose")
os.makedirs(out, exist_ok=True)


def rec(mode, d, pts):
    b = bytes([mode]) + struct.pack("<f", d)
    for p in pts:
        b += struct.pack("<ffB", p[0], p[1], p[2] if len(p) > 2 else 0)
    return b


seeds = {
    "square": rec(4, 10, [(0, 0), (100, 0), (100, 100), (0, 100)]),
    "square_cw": rec(0, -10, [(0, 0), (0, 100), (100, 100), (100, 0)]),
    "circle2": rec(4, 5, [(0, 0), (10, 0, 1)]),
    "circle3": rec(8, -3, [(0, 0), (5, 0, 1), (0.005, 0.005)]),
    "keyhole": rec(12, 10, [(-5, 49.75), (0, 0, 1), (5, 49.75), (0, 52, 2)]),
    "neck": rec(0, -3, [(0, 0), (20, 0), (20, 8), (40, 8), (40, 0), (60, 0), (60, 20), (40, 20),
                        (40, 12), (20, 12), (20, 20), (0, 20)]),
    "eight": rec(4, 1, [(0, 0), (10, 10), (10, 0), (0, 10)]),
    "bowtie": rec(4, 1, [(0, 0), (10, 0), (5, 5), (10, 10), (0, 10), (5, 5)]),
    "twocentres": rec(4, 1, [(0, 0), (1, 0, 1), (2, 0, 2), (3, 0)]),
    "badkind": rec(4, 1, [(0, 0), (1, 0, 7), (2, 2)]),
    "nan": rec(4, float("nan"), [(0, 0), (float("nan"), 0), (10, 10), (0, 10)]),
    "inf": rec(4, float("inf"), [(0, 0), (float("inf"), 0), (10, 10, 1), (0, 10)]),
    "huge": rec(4, 1e30, [(-3e38, -3e38), (3e38, -3e38), (3e38, 3e38), (-3e38, 3e38)]),
    "tiny": rec(4, 1e-30, [(0, 0), (1e-6, 0), (1e-6, 1e-6)]),
    "short": b"\x04\x00\x00",
    "truncated": rec(4, 2, [(0, 0), (10, 0), (10, 10)])[:-5],
}
star = []
for i in range(60):
    a = 2 * math.pi * i / 60
    r = 50 + 20 * (i % 3)
    star.append((r * math.cos(a), r * math.sin(a)))
    if i % 7 == 3:
        star.append((0, 0, 1 + i % 2))
seeds["star60"] = rec(5, 4, star)

for name, data in seeds.items():
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(data)
