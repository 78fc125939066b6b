#!/usr/bin/env python3
"""Checks that a capture of the window shows the screen that a screenshot of
the same session holds, by the rule of the window's zoom.

Usage: same_picture.py CAPTURE.ppm SCREENSHOT.png ZOOM [PLACE]

CAPTURE.ppm is the window as `import -window ID ppm:FILE` saves it (binary
PPM); SCREENSHOT.png is morvilka's --screenshot, a palette PNG. PLACE,
WIDTHxHEIGHT+LEFT+TOP, is where the picture lies in the capture (by default
the whole capture); every capture pixel outside it must be black. ZOOM is
  N       a whole zoom: picture pixel (x, y) is the colour of screenshot
          pixel (x // N, y // N), and the picture the screenshot's size times N
  smooth  any zoom up: each channel of a picture pixel lies between those of
          the two by two screenshot pixels around its centre, and some pixel
          is a mixed colour, none of the screenshot's
  shrunk  a zoom down: a picture pixel has the colour of one of the
          screenshot pixels it covers, and is black only where all of them
          are, so that no line of the chart is lost
Exit status 0 when they agree; 1, with the first differing pixel and the
count, when not.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from make_doc_pictures import read_palette_png  # noqa: E402

BLACK = (0, 0, 0)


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


def parse_place(text):
    size, left, top = text.split("+")
    width, height = size.split("x")
    return int(width), int(height), int(left), int(top)


def whole_zoom_rule(zoom, shot_w, shot_h, palette, rows):
    """The colours a picture pixel may have, at a whole zoom."""
    def allowed(x, y):
        return [palette[rows[y // zoom][x // zoom]]]
    return allowed


def spans(shown_px, shot_px, pick):
    return [pick(t, shown_px, shot_px) for t in range(shown_px)]


def smooth_rule(shown_w, shown_h, shot_w, shot_h, palette, rows):
    """Per channel, the lowest and highest value around each picture pixel's centre."""
    # A centre within 1/128 of a screenshot pixel's may be taken for either side of it.
    def around(t, shown_px, shot_px):
        centre = (t + 0.5) * shot_px / shown_px - 0.5
        first = max(math.floor(centre - 1 / 128), 0)
        last = min(math.floor(centre + 1 / 128) + 1, shot_px - 1)
        return range(first, last + 1)
    columns = spans(shown_w, shot_w, around)
    row_spans = spans(shown_h, shot_h, around)

    def allowed(x, y):
        colours = [palette[rows[sy][sx]] for sy in row_spans[y] for sx in columns[x]]
        return [tuple(min(c[i] for c in colours) for i in range(3)), tuple(max(c[i] for c in colours) for i in range(3))]
    return allowed


def shrunk_rule(shown_w, shown_h, shot_w, shot_h, palette, rows):
    """The colours of the screenshot pixels each picture pixel covers, black left out unless alone."""
    def covered(t, shown_px, shot_px):
        return range(t * shot_px // shown_px, -(-(t + 1) * shot_px // shown_px))
    columns = spans(shown_w, shot_w, covered)
    row_spans = spans(shown_h, shot_h, covered)

    def allowed(x, y):
        colours = {palette[rows[sy][sx]] for sy in row_spans[y] for sx in columns[x]}
        lit = colours - {BLACK}
        return sorted(lit) if lit else [BLACK]
    return allowed


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[2])
    capture_path, shot_path, zoom = sys.argv[1], sys.argv[2], sys.argv[3]
    capture_w, capture_h, rgb = read_ppm(capture_path)
    shot_w, shot_h, palette, rows = read_palette_png(shot_path)
    shown_w, shown_h, left, top = parse_place(sys.argv[4]) if len(sys.argv) == 5 else (capture_w, capture_h, 0, 0)
    if left < 0 or top < 0 or left + shown_w > capture_w or top + shown_h > capture_h:
        print(f"the capture is {capture_w}x{capture_h}, too small for a picture {shown_w}x{shown_h}+{left}+{top}")
        return 1
    ranged = zoom == "smooth"
    if zoom.isdigit():
        if (shown_w, shown_h) != (shot_w * int(zoom), shot_h * int(zoom)):
            print(f"the picture is {shown_w}x{shown_h}, the screenshot {shot_w}x{shot_h} at zoom {zoom}")
            return 1
        allowed = whole_zoom_rule(int(zoom), shot_w, shot_h, palette, rows)
    elif zoom in ("smooth", "shrunk"):
        rule = smooth_rule if ranged else shrunk_rule
        allowed = rule(shown_w, shown_h, shot_w, shot_h, palette, rows)
    else:
        sys.exit(f"no zoom {zoom}: a whole number, smooth or shrunk")

    def expected_row(y):
        """The capture's row y as the rule has it, where it allows one colour only (else None)."""
        if not top <= y < top + shown_h:
            return bytes(3 * capture_w)
        if not zoom.isdigit():
            return None
        shot_row = rows[(y - top) // int(zoom)]
        picture = b"".join(bytes(palette[shot_row[x // int(zoom)]]) for x in range(shown_w))
        return bytes(3 * left) + picture + bytes(3 * (capture_w - left - shown_w))

    shot_colours = set(palette[: max(max(row) for row in rows) + 1])
    differing = 0
    mixed = 0
    first = None
    for y in range(capture_h):
        if not ranged and rgb[3 * y * capture_w:3 * (y + 1) * capture_w] == expected_row(y):
            continue
        for x in range(capture_w):
            at = 3 * (y * capture_w + x)
            found = tuple(rgb[at:at + 3])
            inside = left <= x < left + shown_w and top <= y < top + shown_h
            if not inside:
                wanted = [BLACK]
                good = found == BLACK
            else:
                wanted = allowed(x - left, y - top)
                if ranged:
                    good = all(wanted[0][i] <= found[i] <= wanted[1][i] for i in range(3))
                    mixed += found not in shot_colours
                else:
                    good = found in wanted
            if not good:
                differing += 1
                if first is None:
                    first = (x, y, found, wanted)
    if differing:
        x, y, found, wanted = first
        print(f"{differing} window pixels differ from the screenshot; the first at ({x}, {y}): {found} shown, "
              f"{' to '.join(map(str, wanted)) if ranged else ' or '.join(map(str, wanted))} expected")
        return 1
    if ranged and mixed == 0:
        print("no window pixel mixes colours: the picture is not smooth")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
