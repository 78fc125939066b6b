#!/usr/bin/env python3
"""Prints where two captures of the window differ: LEFT TOP RIGHT BOTTOM of
the smallest rectangle that holds every differing pixel (edges inclusive),
or "none" when they are the same.

Usage: changed_area.py BEFORE.ppm AFTER.ppm   (binary PPMs of one size, as
`import -window ID ppm:FILE` saves them)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from same_picture import read_ppm  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before_w, before_h, before = read_ppm(sys.argv[1])
    after_w, after_h, after = read_ppm(sys.argv[2])
    if (before_w, before_h) != (after_w, after_h):
        sys.exit(f"the captures differ in size: {before_w}x{before_h} and {after_w}x{after_h}")
    rows = [y for y in range(before_h) if before[y * before_w * 3:(y + 1) * before_w * 3] !=
            after[y * before_w * 3:(y + 1) * before_w * 3]]
    if not rows:
        print("none")
        return
    columns = [x for x in range(before_w)
               if any(before[(y * before_w + x) * 3:(y * before_w + x) * 3 + 3] !=
                      after[(y * before_w + x) * 3:(y * before_w + x) * 3 + 3] for y in rows)]
    print(columns[0], rows[0], columns[-1], rows[-1])


if __name__ == "__main__":
    main()
