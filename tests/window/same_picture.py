#!/usr/bin/env python3
"""Checks that a capture of the window shows the screen that a screenshot of
the same session holds, pixel for pixel at the window's zoom.

Usage: same_picture.py CAPTURE.ppm SCREENSHOT.png ZOOM

CAPTURE.ppm is the window as `import -window ID ppm:FILE` saves it (binary
PPM); SCREENSHOT.png is morvilka's --screenshot, a palette PNG. Capture pixel
(x, y) must be the colour of screenshot pixel (x // ZOOM, y // ZOOM), and the
capture exactly the picture's size times ZOOM. Exit status 0 when they agree;
1, with the first differing pixel and the count, when not.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from make_doc_pictures import read_palette_png  # noqa: E402


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    offset = 0
    while len(fields) < 4:
        while data[offset:offset + 1].isspace():
            offset += 1
        if data[offset:offset + 1] == b"#":
            offset = data.index(b"\n", offset) + 1
            continue
        end = offset
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[offset:end])
        offset = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not a binary 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[offset + 1:]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    capture_path, shot_path, zoom = sys.argv[1], sys.argv[2], int(sys.argv[3])
    capture_w, capture_h, rgb = read_ppm(capture_path)
    shot_w, shot_h, palette, rows = read_palette_png(shot_path)
    if (capture_w, capture_h) != (shot_w * zoom, shot_h * zoom):
        print(f"the capture is {capture_w}x{capture_h}, the screenshot {shot_w}x{shot_h} at zoom {zoom}")
        return 1
    differing = 0
    first = None
    for y in range(capture_h):
        shot_row = rows[y // zoom]
        expected = b"".join(bytes(palette[shot_row[x // zoom]]) for x in range(capture_w))
        actual = rgb[y * capture_w * 3:(y + 1) * capture_w * 3]
        if actual == expected:
            continue
        for x in range(capture_w):
            if actual[3 * x:3 * x + 3] != expected[3 * x:3 * x + 3]:
                differing += 1
                if first is None:
                    first = (x, y, tuple(actual[3 * x:3 * x + 3]), tuple(expected[3 * x:3 * x + 3]))
    if differing:
        x, y, found, wanted = first
        print(f"{differing} window pixels differ from the screenshot; the first at ({x}, {y}) "
              f"(screen pixel ({x // zoom}, {y // zoom})): {found} shown, {wanted} expected")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
