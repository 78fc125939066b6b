#!/usr/bin/env python3
"""Makes the committed pictures in docs/ with the built program itself.

  docs/icons/morvilka-64.png, -128.png, -192.png  the desktop and page icon: the middle of the
      chart of a colourful sample file, scaled down, on a round transparent
      edge
  docs/start-screen.png                 the screen of a new file, for README.md
  docs/palette-vga.png, -colorblind.png  the chart of the same sample file in
      each palette, for README.md
  docs/figure-24-2-left.svg             the print figure of a 24-2 pattern for a
      left eye (docs/grids/24-2.csv imported for a right eye, then
      mirrored), its types named and its blind spot marked, for README.md
  docs/diff-vga.png, -colorblind.png     --diff --render of an edited copy of
      the sample file against it, in each palette, for README.md

Run once after a change to the chart's look, and commit the results:

    python3 tools/make_doc_pictures.py [--program build/morvilka]

Start reading at main(). Python 3, standard library only (zlib reads and
writes the PNG data).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS_DIR = os.path.join(REPO_ROOT, "docs")

POSITION_COUNT = 190
ICON_SIZES_PX = (64, 128, 192)
# The chart's centre on the 640x480 screen, and half the side of the square
# around it that the icon shows: the rings out to 20 degrees.
CHART_CENTRE_PX = (319, 239)
ICON_CROP_HALF_PX = 165
# The icon is round: fully opaque inside this fraction of its radius, fading
# out to nothing at the edge.
ICON_OPAQUE_RADIUS = 0.97

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def sample_codes():
    """Every type 1..6, spread over the chart, so that the icon is colourful."""
    return "".join(str(1 + (record * 5) % 6) for record in range(POSITION_COUNT))


# The 24-2 grid, for a right eye, and the names of the types of its pattern.
GRID_PATH = os.path.join(DOCS_DIR, "grids", "24-2.csv")
GRID_TYPES = "0=not tested\n1=tested\n5=in the blind spot\n"
GRID_TESTED_TYPE = 1
GRID_BLIND_SPOT_TYPE = 5


def grid_table():
    """The grid as a table to import: each point tested, a blind-spot point a type of its own."""
    with open(GRID_PATH, encoding="ascii") as file:
        rows = [line.strip().split(",") for line in file if line.strip()]
    header, points = rows[0], rows[1:]
    blind_spot = header.index("blind_spot")
    lines = ["x,y,type"]
    for point in points:
        point_type = GRID_BLIND_SPOT_TYPE if point[blind_spot] == "1" else GRID_TESTED_TYPE
        lines.append(f"{point[0]},{point[1]},{point_type}")
    return "\n".join(lines) + "\n"


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    if distances[0] <= distances[1] and distances[0] <= distances[2]:
        return left
    return up if distances[1] <= distances[2] else up_left


def read_palette_png(path):
    """Returns (width, height, palette, rows of indices) of an 8-bit palette PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(PNG_SIGNATURE):
        sys.exit(f"{path}: not a PNG file")
    offset = len(PNG_SIGNATURE)
    compressed = b""
    palette = []
    width = height = 0
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            width, height, bit_depth, colour_type = struct.unpack(">IIBB", body[:10])
            if (bit_depth, colour_type) != (8, 3):
                sys.exit(f"{path}: not an 8-bit palette PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, length, 3)]
        elif kind == b"IDAT":
            compressed += body
    raw = zlib.decompress(compressed)
    rows = []
    previous = bytearray(width)
    stride = width + 1
    for y in range(height):
        filter_type = raw[y * stride]
        row = bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            up_left = previous[x - 1] if x else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[filter_type]
            row[x] = (row[x] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, palette, rows


def write_rgba_png(path, size_px, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    row_bytes = size_px * 4
    raw = b"".join(b"\0" + bytes(rgba[y * row_bytes:(y + 1) * row_bytes]) for y in range(size_px))
    header = struct.pack(">IIBBBBB", size_px, size_px, 8, 6, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                   + chunk(b"IEND", b""))


def icon_pixels(chart, size_px):
    """The middle of the chart scaled to size_px square, RGBA bytes."""
    width, height, palette, rows = chart
    centre_x, centre_y = CHART_CENTRE_PX
    box_px = 2 * ICON_CROP_HALF_PX / size_px
    rgba = bytearray()
    for j in range(size_px):
        for i in range(size_px):
            left = centre_x - ICON_CROP_HALF_PX + i * box_px
            top = centre_y - ICON_CROP_HALF_PX + j * box_px
            sums = [0, 0, 0]
            count = 0
            for y in range(int(top), int(top + box_px)):
                for x in range(int(left), int(left + box_px)):
                    colour = palette[rows[y][x]] if 0 <= x < width and 0 <= y < height else (0, 0, 0)
                    for channel in range(3):
                        sums[channel] += colour[channel]
                    count += 1
            # The square root brightens the average, so that the chart's
            # one-pixel lines and small squares stay visible when scaled down.
            channels = [round(255 * (total / count / 255) ** 0.5) for total in sums]
            dx = i + 0.5 - size_px / 2
            dy = j + 0.5 - size_px / 2
            radius = (dx * dx + dy * dy) ** 0.5 / (size_px / 2)
            fade = (1 - radius) / (1 - ICON_OPAQUE_RADIUS)
            alpha = round(255 * min(1.0, max(0.0, fade)))
            rgba += bytes(channels + [alpha])
    return rgba


def edited_codes():
    """The sample file with a few positions changed, the way a grid is revised:
    some set to 0 (a white dot), the others to the next type."""
    codes = list(sample_codes())
    for index, record in enumerate((3, 17, 40, 41, 42, 120, 121, 160)):
        codes[record] = "0" if index % 2 == 0 else str(1 + int(codes[record]) % 6)
    return "".join(codes)


def run(program, args, cwd, exit_codes=(0,)):
    result = subprocess.run([program, *args], cwd=cwd, capture_output=True, text=True, check=False)
    if result.returncode not in exit_codes:
        sys.exit(f"{program} {' '.join(args)} failed ({result.returncode}): {result.stdout}{result.stderr}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(REPO_ROOT, "build", "morvilka"),
                        help="the built morvilka (default: build/morvilka)")
    program = os.path.abspath(parser.parse_args().program)

    os.makedirs(os.path.join(DOCS_DIR, "icons"), exist_ok=True)
    with tempfile.TemporaryDirectory() as work_dir:
        with open(os.path.join(work_dir, "sample.dat"), "w", encoding="ascii") as file:
            file.write(sample_codes())
        run(program, ["--render=chart.png", "sample.dat"], work_dir)
        chart = read_palette_png(os.path.join(work_dir, "chart.png"))
        for size_px in ICON_SIZES_PX:
            path = os.path.join(DOCS_DIR, "icons", f"morvilka-{size_px}.png")
            write_rgba_png(path, size_px, icon_pixels(chart, size_px))
            print(f"wrote {os.path.relpath(path, REPO_ROOT)}")

        # The screen as a new file starts, captions included: Esc at once.
        run(program, ["--display=headless", "--screenshot=start.png", "OUT.DAT"], work_dir)
        path = os.path.join(DOCS_DIR, "start-screen.png")
        shutil.copyfile(os.path.join(work_dir, "start.png"), path)
        print(f"wrote {os.path.relpath(path, REPO_ROOT)}")

        # The same caption, "OFile: chart.png", in both.
        for palette in ("vga", "colorblind"):
            run(program, [f"--palette={palette}", "--render=chart.png", "sample.dat"], work_dir)
            path = os.path.join(DOCS_DIR, f"palette-{palette}.png")
            shutil.copyfile(os.path.join(work_dir, "chart.png"), path)
            print(f"wrote {os.path.relpath(path, REPO_ROOT)}")

        # The edited file's chart with its changes framed: --diff exits with 1.
        with open(os.path.join(work_dir, "edited.dat"), "w", encoding="ascii") as file:
            file.write(edited_codes())
        for palette in ("vga", "colorblind"):
            run(program, [f"--palette={palette}", "--diff", "--render=diff.png", "sample.dat", "edited.dat"], work_dir,
                exit_codes=(1,))
            path = os.path.join(DOCS_DIR, f"diff-{palette}.png")
            shutil.copyfile(os.path.join(work_dir, "diff.png"), path)
            print(f"wrote {os.path.relpath(path, REPO_ROOT)}")

        # The 24-2 grid placed on the nearest positions for a right eye, then
        # mirrored: the sidecar carries the name and the type names, and the
        # mirror makes it the left eye's.
        with open(os.path.join(work_dir, "24-2.csv"), "w", encoding="ascii") as file:
            file.write(grid_table())
        with open(os.path.join(work_dir, "types.txt"), "w", encoding="utf-8") as file:
            file.write(GRID_TYPES)
        run(program, ["--import=24-2.csv", "--snap=3", "--fill=0", "--name=24-2", "--eye=right", "--types=types.txt",
                      "right.dat"], work_dir)
        run(program, ["--mirror", "right.dat", "left.dat"], work_dir)
        run(program, ["--blind-spot", "--render=left.svg", "left.dat"], work_dir)
        path = os.path.join(DOCS_DIR, "figure-24-2-left.svg")
        shutil.copyfile(os.path.join(work_dir, "left.svg"), path)
        print(f"wrote {os.path.relpath(path, REPO_ROOT)}")


if __name__ == "__main__":
    main()
