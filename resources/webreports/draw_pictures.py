#!/usr/bin/env python3
"""Draws the nine pictures of the web-report sites:

    python3 resources/webreports/draw_pictures.py

The five row icons and the printer icon are GIFs written with the standard library alone; the
three logos are drawn the same way and stored as JPEG by ImageMagick's convert (Debian's
imagemagick), which only this script needs, never the build.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from gif_writer import write_gif  # noqa: E402

WHITE = (255, 255, 255)
NAVY = (0, 0, 153)


def write_rows_gif(path, rows):
    """rows: lists of RGB tuples; colour 0 of the palette is the first colour met."""
    palette = []
    pixels = []
    for row in rows:
        for colour in row:
            if colour not in palette:
                palette.append(colour)
            pixels.append(palette.index(colour))
    write_gif(path, len(rows[0]), len(rows), palette, pixels)


def write_jpeg(path, rows):
    height, width = len(rows), len(rows[0])
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(b"P6 %d %d 255\n" % (width, height))
        for row in rows:
            for colour in row:
                f.write(bytes(colour))
        ppm = f.name
    try:
        subprocess.run(["/usr/bin/convert", ppm, "-quality", "92", "-strip", path], check=True)
    finally:
        os.unlink(ppm)


def canvas(width, height, colour=WHITE):
    return [[colour] * width for _ in range(height)]


def disc(rows, cx, cy, radius, colour):
    for y in range(len(rows)):
        for x in range(len(rows[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                rows[y][x] = colour


def box(rows, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            rows[y][x] = colour


# 5x7 strokes of the few letters the pictures hold.
GLYPHS = {
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "x": [".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def text(rows, x, y, word, colour, scale=1):
    for ch in word:
        for dy, line in enumerate(GLYPHS[ch]):
            for dx, mark in enumerate(line):
                if mark == "#":
                    box(rows, x + dx * scale, y + dy * scale, x + (dx + 1) * scale, y + (dy + 1) * scale, colour)
        x += 6 * scale


def sign(colour, glyph):
    rows = canvas(16, 16)
    disc(rows, 8, 8, 7.5, colour)
    text(rows, 6, 4, glyph, WHITE)
    return rows


def warning():
    rows = canvas(16, 16)
    yellow = (240, 190, 0)
    for y in range(1, 15):
        half = (y - 1) * 7 // 13
        box(rows, 8 - half - 1, y, 8 + half + 1, y + 1, yellow)
    text(rows, 6, 6, "!", (0, 0, 0))
    return rows


def key(colour):
    rows = canvas(16, 16)
    disc(rows, 5, 8, 4, colour)
    disc(rows, 5, 8, 1.5, WHITE)
    box(rows, 8, 7, 15, 9, colour)
    box(rows, 12, 9, 14, 12, colour)
    return rows


def printer():
    rows = canvas(16, 16)
    grey = (120, 120, 120)
    box(rows, 4, 1, 12, 6, WHITE)
    for x in range(4, 12):
        rows[1][x] = grey
    for y in range(1, 6):
        rows[y][4] = rows[y][11] = grey
    box(rows, 1, 6, 15, 12, grey)
    box(rows, 12, 7, 14, 8, (0, 200, 0))
    box(rows, 4, 10, 12, 15, WHITE)
    for y in range(10, 15):
        rows[y][4] = rows[y][11] = (0, 0, 0)
    for x in range(4, 12):
        rows[14][x] = (0, 0, 0)
    return rows


def logo(width, height, scale, words):
    rows = canvas(width, height)
    for y in range(height):
        t = y / max(height - 1, 1)
        for x in range(width):
            rows[y][x] = tuple(round(c + (255 - c) * t) for c in (200, 212, 232))
    disc(rows, height / 2, height / 2, height / 2 - 3, NAVY)
    text(rows, int(height / 2 - 2.5 * scale), int(height / 2 - 3.5 * scale), "T", WHITE, scale)
    x = height + 4
    for i, word in enumerate(words):
        text(rows, x, 4 + i * 9 * scale, word, NAVY, scale)
    return rows


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = lambda name: os.path.join(here, name)
    write_rows_gif(out("Tarvex_info_icon.gif"), sign((30, 90, 200), "i"))
    write_rows_gif(out("Tarvex_warn_icon.gif"), warning())
    write_rows_gif(out("Tarvex_error_icon.gif"), sign((200, 30, 30), "x"))
    write_rows_gif(out("Tarvex_audit_success_icon.gif"), key((200, 160, 0)))
    write_rows_gif(out("Tarvex_audit_failure_icon.gif"), key((110, 110, 110)))
    write_rows_gif(out("Tarvex_printer_icon.gif"), printer())
    write_jpeg(out("Tarvex_logo.jpg"), logo(120, 40, 2, ["TARVEX"]))
    write_jpeg(out("Tarvex_vantrel_large.jpg"), logo(300, 80, 3, ["TARVEX", "CORVANE"]))
    write_jpeg(out("Tarvex_vantrel_small.jpg"), logo(200, 50, 2, ["TARVEX", "CORVANE"]))
