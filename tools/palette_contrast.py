#!/usr/bin/env python3
"""How far apart a chart picture's colours stay for readers with and without
colour blindness.

Reads a palette PNG written by morvilka (--render or --screenshot), takes the
colours of the black background, the white outline and the six type colours
(colour numbers 0, 15, 5, 9, 3, 2, 14 and 12, which are the PNG's palette
entries of the same numbers), and prints the smallest CIE76 colour difference
(Delta E in CIELAB, D65) among them under normal vision and under simulated
protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes
2009, severity 1.0, on linear sRGB), then the figure: the smallest of the four.

Usage: palette_contrast.py PICTURE.png [--at-least N]
With --at-least the exit status is 1 when the figure is below N.
Only the standard library is needed (the PNG reader of make_doc_pictures.py);
the pixels are decoded too, to check that the picture uses the colours it is
measured by.
"""
import argparse
import itertools
import math
import sys

from make_doc_pictures import read_palette_png

COMPARED = (0, 15, 5, 9, 3, 2, 14, 12)

SIMULATIONS = {
    "normal": None,
    "protanopia": ((0.152286, 1.052583, -0.204868), (0.114503, 0.786281, 0.099216), (-0.003882, -0.048116, 1.051998)),
    "deuteranopia": ((0.367322, 0.860646, -0.227968), (0.280085, 0.672501, 0.047413), (-0.011820, 0.042940, 0.968881)),
    "tritanopia": ((1.255528, -0.076749, -0.178779), (-0.078411, 0.930809, 0.147602), (0.004733, 0.691367, 0.303900)),
}


def linear(component):
    c = component / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def lab_f(t):
    return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116


def lab_of(rgb, matrix):
    r, g, b = (linear(c) for c in rgb)
    if matrix is not None:
        r, g, b = (min(1.0, max(0.0, row[0] * r + row[1] * g + row[2] * b)) for row in matrix)
    x = 0.4124 * r + 0.3576 * g + 0.1805 * b
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = 0.0193 * r + 0.1192 * g + 0.9505 * b
    fx, fy, fz = lab_f(x / 0.95047), lab_f(y / 1.0), lab_f(z / 1.08883)
    return (116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz))


def smallest_difference(colours, matrix):
    labs = [lab_of(c, matrix) for c in colours]
    return min(math.dist(a, b) for a, b in itertools.combinations(labs, 2))


def read_picture(path):
    """The palette of a morvilka picture and the set of entries its pixels use."""
    _, _, palette, rows = read_palette_png(path)
    return palette, set().union(*(set(row) for row in rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("picture")
    parser.add_argument("--at-least", type=float, default=None, help="fail when the figure is below this")
    args = parser.parse_args()
    try:
        palette, used = read_picture(args.picture)
    except OSError as problem:
        sys.exit(f"palette_contrast: cannot read {args.picture}: {problem}")
    if len(palette) <= max(COMPARED):
        sys.exit(f"palette_contrast: {args.picture} has {len(palette)} palette entries; it needs 16")
    missing = [n for n in COMPARED if n not in used]
    if missing:
        sys.exit(f"palette_contrast: {args.picture} does not use colour numbers {missing}; "
                 "render a file that has every type code 0 to 6")
    colours = [palette[n] for n in COMPARED]
    figures = {name: smallest_difference(colours, matrix) for name, matrix in SIMULATIONS.items()}
    for name, figure in figures.items():
        print(f"{name:13} {figure:5.1f}")
    figure = min(figures.values())
    print(f"minimum       {figure:5.1f}")
    if args.at_least is not None and figure < args.at_least:
        print(f"palette_contrast: the figure {figure:.1f} is below {args.at_least:g}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
