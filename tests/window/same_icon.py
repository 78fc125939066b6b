#!/usr/bin/env python3
"""Checks that a window's _NET_WM_ICON holds an 8-bit RGBA PNG pixel for pixel.

Usage: same_icon.py ICON.png PROPERTY

PROPERTY is the output of `xprop -id WINDOW -notype 32c _NET_WM_ICON`: width,
height, then one ARGB value per pixel, row by row. Exit status 0 when they
agree; else the counts and the first values of both.
"""
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
chunks, at = {}, 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
    at += 12 + length
width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
if (depth, colour_type, interlace) != (8, 6, 0):
    sys.exit("the test reads 8-bit RGBA PNGs only")
raw, stride, previous, expected = zlib.decompress(chunks[b"IDAT"]), width * 4, bytes(width * 4), [width, height]
for y in range(height):
    kind = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = line[x - 4] if x >= 4 else 0
        b = previous[x]
        c = previous[x - 4] if x >= 4 else 0
        pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
        paeth = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        line[x] = (line[x] + [0, a, b, (a + b) // 2, paeth][kind]) & 0xFF
    for x in range(0, stride, 4):
        r, g, b, alpha = line[x:x + 4]
        expected.append(alpha << 24 | r << 16 | g << 8 | b)
    previous = line
values = [int(v) for v in open(sys.argv[2]).read().split("=", 1)[1].replace(",", " ").split()]
if values != expected:
    sys.exit("%d values, first %s; expected %d, first %s" % (len(values), values[:3], len(expected), expected[:3]))
