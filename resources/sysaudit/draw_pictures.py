#!/usr/bin/env python3
"""Draws the two pictures of the system-audit pages with nothing but the standard library:

    python3 resources/sysaudit/draw_pictures.py

shading.gif is the soft band at the top of every page; viewer.gif the small page-and-lens icon
that the catalog links each report with.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from gif_writer import write_gif  # noqa: E402


def shading(path):
    width, height = 1000, 40
    top = (200, 212, 232)
    palette = []
    for i in range(height):
        t = i / (height - 1)
        palette.append(tuple(round(c + (255 - c) * t) for c in top))
    pixels = [y for y in range(height) for _ in range(width)]
    write_gif(path, width, height, palette, pixels)


def viewer(path):
    white, blue, red = 0, 1, 2
    rows = [[white] * 16 for _ in range(16)]
    for y in range(1, 15):
        for x in range(2, 12):
            if x in (2, 11) or y in (1, 14):
                rows[y][x] = blue
    for y, x0, x1 in ((4, 4, 9), (6, 4, 9), (8, 4, 8)):
        for x in range(x0, x1 + 1):
            rows[y][x] = blue
    for y in range(16):
        for x in range(16):
            d = (x - 11) ** 2 + (y - 10) ** 2
            if 4 <= d <= 9:
                rows[y][x] = red
    for i in range(3):
        rows[13 + i][13 + i] = red
    write_gif(path, 16, 16, [(255, 255, 255), (0, 0, 153), (204, 51, 0)], [p for r in rows for p in r])


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    shading(os.path.join(here, "shading.gif"))
    viewer(os.path.join(here, "viewer.gif"))
