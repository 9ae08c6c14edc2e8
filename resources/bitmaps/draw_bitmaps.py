#!/usr/bin/env python3
"""Draws the console's bitmaps (plain RGB PNGs, named by resource id) with nothing but the
standard library, so the artwork can be changed here and drawn again:

    python3 resources/bitmaps/draw_bitmaps.py

Bitmaps whose transparency is a colour key keep that colour in the background: magenta 0xFF00FF
for toolbars and most image lists, white for the logo and the severity images. The test strip of
the toolbar tests goes to tests/console/ui/data/bitmaps/.
"""
import os
import struct
import zlib

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.rows = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1):
            self.put(x, y0, colour)
            self.put(x, y1 - 1, colour)
        for y in range(y0, y1):
            self.put(x0, y, colour)
            self.put(x1 - 1, y, colour)

    def disc(self, cx, cy, r, colour, outline=None):
        for y in range(self.height):
            for x in range(self.width):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if d <= r * r:
                    inside = outline is None or d <= (r - 1) * (r - 1)
                    self.put(x, y, colour if inside else outline)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def save(self, path):
        raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def darker(colour):
    return tuple(c * 3 // 5 for c in colour)


def tile():
    c = Canvas(32, 32, (214, 222, 232))
    for i in range(0, 32, 8):
        c.line(i, 0, 0, i, (204, 213, 225))
        c.line(31, i + 1, i + 1, 31, (204, 213, 225))
    return c


def logo():
    # A stack of log lines beside a round badge: the product's mark.
    c = Canvas(200, 96, WHITE)
    c.disc(46, 48, 40, (24, 72, 140), outline=(12, 40, 90))
    c.disc(46, 48, 24, (250, 250, 250))
    c.rect(34, 36, 58, 40, (24, 72, 140))
    c.rect(34, 46, 52, 50, (24, 72, 140))
    c.rect(34, 56, 58, 60, (24, 72, 140))
    for n, (width, colour) in enumerate([(100, (24, 72, 140)), (80, (60, 130, 200)), (96, (24, 72, 140)),
                                         (64, (230, 140, 20)), (88, (60, 130, 200))]):
        y = 14 + n * 15
        c.rect(98, y, 98 + width, y + 9, colour)
    return c


def splash():
    # The product's mark on a blue band; the lower part stays white for the version and copyright.
    c = Canvas(400, 240, WHITE)
    c.rect(0, 0, 400, 150, (24, 72, 140))
    c.disc(90, 75, 52, (250, 250, 250), outline=(12, 40, 90))
    c.disc(90, 75, 34, (24, 72, 140))
    c.rect(72, 60, 108, 65, (250, 250, 250))
    c.rect(72, 73, 100, 78, (250, 250, 250))
    c.rect(72, 86, 108, 91, (250, 250, 250))
    for n, (width, colour) in enumerate([(200, (250, 250, 250)), (160, (120, 170, 230)), (190, (250, 250, 250)),
                                         (120, (230, 140, 20)), (170, (120, 170, 230))]):
        y = 30 + n * 20
        c.rect(170, y, 170 + width, y + 11, colour)
    c.rect(0, 150, 400, 154, (230, 140, 20))
    c.frame(0, 0, 400, 240, (12, 40, 90))
    return c


def about():
    # The mark alone, small enough for the corner of the About box.
    c = Canvas(130, 92, WHITE)
    c.disc(40, 46, 36, (24, 72, 140), outline=(12, 40, 90))
    c.disc(40, 46, 22, (250, 250, 250))
    c.rect(29, 35, 51, 39, (24, 72, 140))
    c.rect(29, 44, 46, 48, (24, 72, 140))
    c.rect(29, 53, 51, 57, (24, 72, 140))
    for n, (width, colour) in enumerate([(44, (24, 72, 140)), (34, (60, 130, 200)), (40, (230, 140, 20))]):
        y = 30 + n * 13
        c.rect(84, y, 84 + width, y + 8, colour)
    return c


def severity(colour, mark):
    c = Canvas(16, 16, WHITE)
    c.disc(8, 8, 7, colour, outline=darker(colour))
    if mark == "i":
        c.rect(7, 4, 9, 6, WHITE)
        c.rect(7, 7, 9, 12, WHITE)
    elif mark == "!":
        c.rect(7, 3, 9, 9, WHITE)
        c.rect(7, 10, 9, 12, WHITE)
    elif mark == "x":
        c.line(5, 5, 10, 10, WHITE)
        c.line(10, 5, 5, 10, WHITE)
        c.line(6, 5, 11, 10, WHITE)
        c.line(11, 5, 6, 10, WHITE)
    elif mark == "-":
        c.rect(4, 7, 12, 9, WHITE)
    elif mark == "+":
        c.rect(4, 7, 12, 9, WHITE)
        c.rect(7, 4, 9, 12, WHITE)
    return c


def computer(screen, background=MAGENTA):
    c = Canvas(16, 16, background)
    c.rect(1, 2, 15, 11, (64, 64, 64))
    c.rect(2, 3, 14, 10, screen)
    c.rect(6, 11, 10, 13, (96, 96, 96))
    c.rect(3, 13, 13, 15, (64, 64, 64))
    return c


def stroke(c, points, width, colour):
    # A polyline of the given width, stamped with discs along each segment.
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps = max(int(max(abs(x1 - x0), abs(y1 - y0)) * 4), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            c.disc(x, y, width / 2.0, colour)


def agent_state(kind):
    # The agents list's row pictures: what the last status query said, readable at 16 pixels.
    c = Canvas(16, 16, MAGENTA)
    if kind == "tick":
        green = (30, 150, 50)
        stroke(c, [(2.5, 8.5), (6, 12), (13.5, 3.5)], 2.6, darker(green))
        stroke(c, [(2.5, 8.5), (6, 12), (13.5, 3.5)], 1.6, green)
    elif kind == "cross":
        red = (210, 35, 35)
        for points in ([(3, 3), (13, 13)], [(13, 3), (3, 13)]):
            stroke(c, points, 2.8, darker(red))
        for points in ([(3, 3), (13, 13)], [(13, 3), (3, 13)]):
            stroke(c, points, 1.8, red)
    elif kind == "arrow":
        blue = (30, 100, 210)
        c.rect(1, 6, 9, 10, blue)
        for n in range(7):
            c.rect(8 + n, 1 + n, 9 + n, 15 - n, blue)
    elif kind == "question":
        yellow = (235, 185, 20)
        c.disc(8, 8, 7.5, yellow, outline=darker(yellow))
        ink = (70, 50, 0)
        c.rect(6, 3, 10, 5, ink)
        c.rect(9, 4, 11, 7, ink)
        c.rect(7, 7, 10, 9, ink)
        c.rect(7, 9, 9, 10, ink)
        c.rect(7, 11, 9, 13, ink)
    return c


def agents_toolbar():
    # Six 32 x 32 buttons on magenta: add agent, delete agent, show logfile, set targets,
    # refresh, refresh all.
    c = Canvas(192, 32, MAGENTA)

    def screen(x, colour):
        c.rect(x + 3, 5, x + 25, 21, (64, 64, 64))
        c.rect(x + 5, 7, x + 23, 19, colour)
        c.rect(x + 11, 21, x + 17, 24, (96, 96, 96))
        c.rect(x + 6, 24, x + 22, 27, (64, 64, 64))

    def badge(x, colour, plus):
        c.disc(x + 24, 23, 7, colour, outline=darker(colour))
        c.rect(x + 20, 22, x + 29, 25, (250, 250, 250))
        if plus:
            c.rect(x + 23, 19, x + 26, 28, (250, 250, 250))

    screen(0, (90, 170, 240))
    badge(0, (40, 150, 60), True)
    screen(32, (90, 170, 240))
    badge(32, (210, 40, 40), False)
    # Show logfile: a page of lines.
    c.rect(70, 3, 90, 29, (250, 250, 250))
    c.frame(70, 3, 90, 29, (80, 80, 80))
    c.rect(71, 4, 89, 8, (40, 110, 210))
    for y in (11, 15, 19, 23):
        c.rect(73, y, 87, y + 2, (120, 120, 120))
    # Set targets: a target of rings.
    for r, colour in ((13, (210, 40, 40)), (10, (250, 250, 250)), (7, (210, 40, 40)), (4, (250, 250, 250)),
                      (2, (210, 40, 40))):
        c.disc(112, 16, r, colour)
    stroke(c, [(112, 16), (124, 4)], 2, (60, 60, 60))
    # Refresh: a green ring with an arrow head; Refresh All: two of them.
    def ring(cx, cy, r, colour):
        c.disc(cx, cy, r, colour)
        c.disc(cx, cy, r - 3, MAGENTA)
        c.rect(int(cx), int(cy - r), int(cx + r + 1), int(cy), MAGENTA)
        for n in range(5):
            c.rect(int(cx + 1 + n), int(cy - r - 3 + n), int(cx + 2 + n), int(cy - r + 4 - n), colour)

    ring(144, 16, 11, (40, 150, 60))
    ring(172, 12, 8, (40, 150, 60))
    ring(182, 21, 8, (30, 100, 210))
    return c


def report_page(c, x, band):
    # A page with a coloured heading band and grey lines.
    c.rect(x + 6, 3, x + 26, 29, (250, 250, 250))
    c.frame(x + 6, 3, x + 26, 29, (80, 80, 80))
    c.rect(x + 7, 4, x + 25, 8, band)
    for y in (11, 15, 19, 23):
        c.rect(x + 9, y, x + 23, y + 2, (150, 150, 150))


def delta_badge(c, x, colour, bars):
    # A comparison: two pages offset, and a badge with one to three bars for week, month, year.
    c.rect(x + 2, 2, x + 18, 24, (230, 230, 230))
    c.frame(x + 2, 2, x + 18, 24, (120, 120, 120))
    report_page(c, x + 4, (40, 110, 210))
    c.disc(x + 23, 23, 8, colour, outline=darker(colour))
    for n in range(bars):
        c.rect(x + 19 + n * 3, 20, x + 20 + n * 3, 27, (250, 250, 250))


def folder(c, x, colour):
    c.rect(x + 3, 8, x + 13, 11, darker(colour))
    c.rect(x + 3, 11, x + 28, 26, colour)
    c.frame(x + 3, 11, x + 28, 26, darker(colour))


def sysaudit_toolbar():
    # Eight 32 x 32 buttons on magenta: report, changes this week, month and year, destination
    # folder, create all reports, create reports by definitions, report definitions.
    c = Canvas(256, 32, MAGENTA)
    report_page(c, 0, (40, 110, 210))
    delta_badge(c, 32, (40, 150, 60), 1)
    delta_badge(c, 64, (230, 140, 20), 2)
    delta_badge(c, 96, (210, 40, 40), 3)
    folder(c, 128, (235, 190, 70))
    # Create all: a folder with a green star of pages.
    folder(c, 160, (235, 190, 70))
    report_page(c, 166, (40, 150, 60))
    # Create by definitions: a folder with a page of a list.
    folder(c, 192, (235, 190, 70))
    report_page(c, 198, (140, 60, 180))
    # Definitions: a list of ticked lines.
    c.rect(230, 3, 252, 29, (250, 250, 250))
    c.frame(230, 3, 252, 29, (80, 80, 80))
    for y in (7, 13, 19, 25):
        c.rect(233, y, 236, y + 3, (40, 150, 60))
        c.rect(239, y + 1, 249, y + 2, (120, 120, 120))
    return c


def definitions_toolbar():
    # Five 32 x 32 buttons on magenta: save, add, copy, edit, delete.
    c = Canvas(160, 32, MAGENTA)
    # Save: a diskette.
    c.rect(5, 4, 27, 28, (40, 80, 160))
    c.rect(9, 4, 23, 12, (230, 230, 230))
    c.rect(9, 18, 23, 28, (250, 250, 250))
    c.rect(18, 5, 21, 10, (40, 80, 160))
    # Add: a page with a green plus.
    report_page(c, 32, (140, 60, 180))
    c.disc(56, 23, 7, (40, 150, 60), outline=darker((40, 150, 60)))
    c.rect(52, 22, 61, 25, (250, 250, 250))
    c.rect(55, 19, 58, 28, (250, 250, 250))
    # Copy: two pages.
    report_page(c, 60, (140, 60, 180))
    report_page(c, 68, (140, 60, 180))
    # Edit: a page and a pencil.
    report_page(c, 96, (140, 60, 180))
    stroke(c, [(104, 28), (124, 8)], 3, (230, 160, 20))
    c.rect(102, 26, 105, 29, (60, 60, 60))
    # Delete: a red cross.
    stroke(c, [(134, 6), (154, 26)], 4, (210, 40, 40))
    stroke(c, [(154, 6), (134, 26)], 4, (210, 40, 40))
    return c


def database(body):
    c = Canvas(16, 16, MAGENTA)
    c.rect(3, 3, 13, 14, body)
    c.disc(8, 3.5, 5, darker(body))
    c.frame(3, 3, 13, 14, darker(body))
    c.rect(3, 7, 13, 8, darker(body))
    c.rect(3, 10, 13, 11, darker(body))
    return c


def document(band):
    c = Canvas(16, 16, WHITE)
    c.rect(3, 1, 13, 15, (250, 250, 250))
    c.frame(3, 1, 13, 15, (80, 80, 80))
    c.rect(4, 2, 12, 5, band)
    for y in (7, 9, 11, 13):
        c.rect(5, y, 11, y + 1, (120, 120, 120))
    return c


def log_document(colour, mark):
    """An event log with a sign over its lower right corner: information, warning or error."""
    c = document(colour)
    c.disc(11, 11, 5, colour, outline=darker(colour))
    if mark == "i":
        c.rect(10, 7, 12, 9, WHITE)
        c.rect(10, 10, 12, 14, WHITE)
    elif mark == "!":
        c.rect(10, 7, 12, 12, WHITE)
        c.rect(10, 13, 12, 15, WHITE)
    elif mark == "x":
        c.line(8, 8, 13, 13, WHITE)
        c.line(13, 8, 8, 13, WHITE)
        c.line(9, 8, 14, 13, WHITE)
        c.line(14, 8, 9, 13, WHITE)
    return c


def separator():
    c = Canvas(16, 16, WHITE)
    c.rect(1, 7, 15, 9, (110, 110, 110))
    return c


def star():
    c = Canvas(16, 16, WHITE)
    gold = (240, 190, 20)
    points = [(8, 1), (10, 6), (15, 6), (11, 9), (13, 15), (8, 11), (3, 15), (5, 9), (1, 6), (6, 6)]
    for i in range(len(points)):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % len(points)]
        c.line(x0, y0, x1, y1, darker(gold))
    c.disc(8, 8.5, 3.5, gold)
    return c


def diskette():
    c = Canvas(16, 16, WHITE)
    c.rect(1, 1, 15, 15, (40, 70, 150))
    c.rect(4, 1, 12, 6, (220, 220, 220))
    c.rect(9, 2, 11, 5, (40, 70, 150))
    c.rect(3, 9, 13, 15, (250, 250, 250))
    return c


def registry():
    c = Canvas(16, 16, WHITE)
    for n, colour in enumerate(((60, 140, 220), (60, 180, 90), (220, 140, 40))):
        y = 1 + n * 5
        c.rect(2 + n * 2, y, 8 + n * 2, y + 4, colour)
        c.frame(2 + n * 2, y, 8 + n * 2, y + 4, darker(colour))
    return c


def bell():
    c = Canvas(16, 16, WHITE)
    gold = (230, 170, 30)
    c.disc(8, 7, 5, gold, outline=darker(gold))
    c.rect(3, 7, 13, 12, gold)
    c.rect(2, 12, 14, 13, darker(gold))
    c.disc(8, 14, 1.5, darker(gold))
    return c


def highlight(background, cross):
    # A marker pen over a yellow stroke; the removal picture crosses it out.
    c = Canvas(16, 16, background)
    c.rect(1, 11, 15, 15, (250, 230, 60))
    for n in range(7):
        c.rect(4 + n, 9 - n, 7 + n, 11 - n, (60, 60, 60))
    c.rect(3, 10, 5, 12, (250, 230, 60))
    if cross:
        c.line(2, 2, 13, 13, (20, 20, 160))
        c.line(13, 2, 2, 13, (20, 20, 160))
        c.line(3, 2, 14, 13, (20, 20, 160))
        c.line(14, 2, 3, 13, (20, 20, 160))
    return c


def side_bar_image(kind, size):
    # The report side bar's items, on magenta; each drawn at 16 and at 32 pixels.
    c = Canvas(size, size, MAGENTA)
    k = size / 16.0

    def r(x0, y0, x1, y1, colour):
        c.rect(round(x0 * k), round(y0 * k), round(x1 * k), round(y1 * k), colour)

    def page(colour):
        r(3, 1, 13, 15, (250, 250, 250))
        c.frame(round(3 * k), round(1 * k), round(13 * k), round(15 * k), (90, 90, 90))
        for n in range(4):
            r(5, 4 + n * 2.5, 11, 5 + n * 2.5, colour)

    if kind == "edit":
        page((170, 170, 170))
        for n in range(int(8 * k)):
            c.rect(round(6 * k) + n, round(13 * k) - n - round(2 * k), round(6 * k) + n + round(2 * k),
                   round(13 * k) - n, (210, 120, 30))
    elif kind == "new":
        page((170, 170, 170))
        r(9, 9, 15, 11, (40, 150, 60))
        r(11, 7, 13, 13, (40, 150, 60))
    elif kind == "default":
        page((40, 110, 210))
    elif kind == "value":
        c.disc(8 * k, 8 * k, 5 * k, (60, 140, 220), outline=(20, 60, 130))
    elif kind == "folder":
        r(1, 4, 15, 14, (235, 190, 70))
        r(1, 2, 7, 4, (235, 190, 70))
    elif kind == "refresh":
        c.disc(8 * k, 8 * k, 6 * k, (40, 150, 60))
        c.disc(8 * k, 8 * k, 3.5 * k, MAGENTA)
        r(8, 0, 16, 8, MAGENTA)
        r(9, 3, 14, 5, (40, 150, 60))
        r(12, 1, 14, 7, (40, 150, 60))
    elif kind == "time":
        c.disc(8 * k, 8 * k, 7 * k, (250, 250, 250), outline=(60, 60, 60))
        r(7.5, 3, 8.5, 8.5, (30, 30, 30))
        r(8, 7.5, 12, 8.5, (30, 30, 30))
    return c


def service_button(start):
    # Start: a green triangle pointing right; stop: a red square. White is transparent.
    c = Canvas(16, 16, WHITE)
    if start:
        green = (40, 160, 70)
        for x in range(3, 14):
            half = (x - 3) * 6 // 10
            c.rect(x, 8 - (6 - half), x + 1, 8 + (6 - half), green)
        c.line(3, 2, 3, 13, darker(green))
    else:
        red = (210, 40, 40)
        c.rect(3, 3, 13, 13, red)
        c.frame(3, 3, 13, 13, darker(red))
    return c


def paste(strip, picture, index, key=MAGENTA):
    """Copies a 16 x 16 picture into image `index` of a strip. The picture's background, the
    pixels of `key` reached from its border, stays the strip's magenta; `key` inside the picture
    (the white sign of an information disc) is kept."""
    outside = set()
    todo = [(x, y) for x in range(16) for y in (0, 15)] + [(x, y) for y in range(16) for x in (0, 15)]
    while todo:
        x, y = todo.pop()
        if (x, y) in outside or not (0 <= x < 16 and 0 <= y < 16) or picture.rows[y][x] != key:
            continue
        outside.add((x, y))
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(16):
        for x in range(16):
            if (x, y) not in outside:
                strip.put(index * 16 + x, y, picture.rows[y][x])


def icon():
    return Canvas(16, 16, MAGENTA)


def page(band, lines=(120, 120, 120)):
    c = icon()
    c.rect(3, 1, 13, 15, (250, 250, 250))
    c.frame(3, 1, 13, 15, (80, 80, 80))
    c.rect(4, 2, 12, 5, band)
    for y in (7, 9, 11, 13):
        c.rect(5, y, 11, y + 1, lines)
    return c


def plus_badge(c, colour=(40, 150, 60)):
    c.disc(11.5, 11.5, 4.5, colour, outline=darker(colour))
    c.rect(9, 11, 15, 13, WHITE)
    c.rect(11, 9, 13, 15, WHITE)
    return c


def small_window(c, x0, y0, x1, y1, title=(40, 110, 210)):
    c.rect(x0, y0, x1, y1, (250, 250, 250))
    c.frame(x0, y0, x1, y1, (70, 70, 70))
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, title)


def gear():
    c = icon()
    steel = (90, 110, 140)
    c.rect(6, 0, 10, 16, steel)
    c.rect(0, 6, 16, 10, steel)
    for x, y in ((2, 2), (11, 2), (2, 11), (11, 11)):
        c.rect(x, y, x + 3, y + 3, steel)
    c.disc(8, 8, 6, steel)
    c.disc(8, 8, 2.5, MAGENTA)
    return c


def clock():
    c = icon()
    c.disc(8, 8, 7.5, (250, 250, 250), outline=(60, 60, 60))
    c.rect(7, 3, 9, 9, (30, 30, 30))
    c.rect(8, 7, 12, 9, (30, 30, 30))
    return c


def magnifier_over_page():
    c = page((40, 110, 210))
    c.disc(6.5, 6.5, 4.5, (60, 60, 60))
    c.disc(6.5, 6.5, 3.2, (170, 215, 245))
    stroke(c, [(9.5, 9.5), (14, 14)], 2.4, (60, 60, 60))
    return c


def cascade():
    c = icon()
    for n in range(3):
        small_window(c, 1 + n * 3, 1 + n * 3, 10 + n * 3, 9 + n * 3)
    return c


def tiled_windows():
    c = icon()
    for x0, y0 in ((0, 1), (8, 1), (0, 9), (8, 9)):
        small_window(c, x0, y0, x0 + 8, y0 + 7)
    return c


def globe():
    c = icon()
    sea = (50, 120, 210)
    c.disc(8, 8, 7.5, sea, outline=darker(sea))
    land = (60, 170, 80)
    c.rect(4, 4, 8, 7, land)
    c.rect(5, 7, 7, 10, land)
    c.rect(9, 8, 12, 12, land)
    c.rect(10, 3, 12, 5, land)
    return c


def side_bar_window():
    c = icon()
    small_window(c, 0, 1, 16, 15)
    c.rect(1, 4, 6, 14, (235, 190, 70))
    c.rect(6, 4, 7, 14, (70, 70, 70))
    return c


def all_data():
    c = icon()
    for n, band in enumerate(((140, 60, 180), (40, 150, 60), (40, 110, 210))):
        x, y = n * 2, n * 2
        c.rect(x + 2, y + 1, x + 10, y + 11, (250, 250, 250))
        c.frame(x + 2, y + 1, x + 10, y + 11, (80, 80, 80))
        c.rect(x + 3, y + 2, x + 9, y + 4, band)
    return c


def lightning():
    c = icon()
    yellow = (245, 190, 20)
    points = [(10, 0), (4, 9), (8, 9), (5, 16), (13, 6), (9, 6), (12, 0)]
    stroke(c, points[:4], 2.2, darker(yellow))
    stroke(c, points[:4], 1.2, yellow)
    stroke(c, [(5, 15), (12, 6)], 1.6, yellow)
    return c


def window_records():
    c = icon()
    small_window(c, 0, 1, 16, 15)
    for y in (6, 9, 12):
        c.rect(2, y, 4, y + 2, (40, 110, 210))
        c.rect(5, y + 1, 14, y + 2, (120, 120, 120))
    return c


def no_entry():
    c = icon()
    red = (210, 40, 40)
    c.disc(8, 8, 7.5, red, outline=darker(red))
    c.rect(3, 7, 13, 10, WHITE)
    return c


def diffs():
    c = icon()
    for x, band in ((0, (40, 110, 210)), (8, (230, 140, 20))):
        c.rect(x, 1, x + 8, 15, (250, 250, 250))
        c.frame(x, 1, x + 8, 15, (80, 80, 80))
        c.rect(x + 1, 2, x + 7, 4, band)
    c.rect(2, 7, 6, 8, (120, 120, 120))
    c.rect(2, 10, 6, 11, (210, 40, 40))
    c.rect(10, 7, 14, 8, (120, 120, 120))
    c.rect(10, 10, 14, 11, (40, 150, 60))
    return c


def double_tick():
    c = icon()
    green = (30, 150, 50)
    for dx in (-2, 3):
        stroke(c, [(1.5 + dx, 8.5), (4.5 + dx, 12), (10.5 + dx, 3.5)], 2.4, darker(green))
        stroke(c, [(1.5 + dx, 8.5), (4.5 + dx, 12), (10.5 + dx, 3.5)], 1.4, green)
    return c


def columns():
    c = icon()
    c.rect(0, 2, 16, 14, (250, 250, 250))
    c.frame(0, 2, 16, 14, (80, 80, 80))
    c.rect(1, 3, 15, 6, (40, 110, 210))
    for x in (5, 10):
        c.rect(x, 3, x + 1, 13, (80, 80, 80))
    return c


def html_page():
    c = page((230, 140, 20), lines=(250, 250, 250))
    blue = (30, 90, 200)
    stroke(c, [(7.5, 6.5), (4.5, 9.5), (7.5, 12.5)], 1.3, blue)
    stroke(c, [(8.5, 6.5), (11.5, 9.5), (8.5, 12.5)], 1.3, blue)
    return c


def widths():
    c = columns()
    black = (40, 40, 40)
    c.rect(2, 9, 14, 10, black)
    for n in range(3):
        c.rect(2 + n, 8 - n, 3 + n, 11 + n, black)
        c.rect(13 - n, 8 - n, 14 - n, 11 + n, black)
    return c


def full_screen():
    c = icon()
    small_window(c, 0, 1, 16, 15)
    blue = (30, 90, 200)
    for x, y, dx, dy in ((3, 6, 1, 1), (12, 6, -1, 1), (3, 12, 1, -1), (12, 12, -1, -1)):
        c.rect(min(x, x + 3 * dx), y, max(x, x + 3 * dx) + 1, y + 1, blue)
        c.rect(x, min(y, y + 3 * dy), x + 1, max(y, y + 3 * dy) + 1, blue)
    return c


def main_frame_strips():
    """The main frame's five toolbars, 16 x 16 per button in the order of their buttons:
    153 Main, 150 Report, 194 Database, 226 Web Reports, 242 Full Screen."""
    activity_log = page((90, 90, 90))
    for y, colour in ((7, (40, 150, 60)), (9, (40, 110, 210)), (11, (235, 170, 20)), (13, (210, 40, 40))):
        activity_log.rect(5, y, 7, y + 1, colour)
    pictures = {
        153: [(plus_badge(page((40, 110, 210))), MAGENTA), (computer((90, 170, 240)), MAGENTA),
              (log_document((40, 110, 210), "i"), WHITE), (activity_log, MAGENTA),
              (database((60, 140, 220)), MAGENTA), (gear(), MAGENTA), (magnifier_over_page(), MAGENTA),
              (cascade(), MAGENTA), (tiled_windows(), MAGENTA), (bell(), WHITE), (globe(), MAGENTA)],
        150: [(side_bar_window(), MAGENTA), (all_data(), MAGENTA), (lightning(), MAGENTA),
              (page((40, 150, 60)), MAGENTA), (page((140, 60, 180)), MAGENTA), (window_records(), MAGENTA),
              (clock(), MAGENTA), (no_entry(), MAGENTA), (diffs(), MAGENTA),
              (side_bar_image("refresh", 16), MAGENTA), (agent_state("tick"), MAGENTA),
              (double_tick(), MAGENTA), (agent_state("cross"), MAGENTA), (columns(), MAGENTA),
              (html_page(), MAGENTA), (widths(), MAGENTA)],
        194: [(database((60, 140, 220)), MAGENTA), (database((60, 170, 90)), MAGENTA),
              (database((230, 150, 40)), MAGENTA)],
        226: [(globe(), MAGENTA), (plus_badge(page((230, 140, 20))), MAGENTA)],
        242: [(full_screen(), MAGENTA)],
    }
    strips = {}
    for number, icons in pictures.items():
        strip = Canvas(16 * len(icons), 16, MAGENTA)
        for index, (picture, key) in enumerate(icons):
            paste(strip, picture, index, key)
        strips[number] = strip
    return strips


def toolbar_strip():
    # Four 32 x 32 buttons: a plain square, a disc, a cross and a bar chart, all on magenta.
    c = Canvas(128, 32, MAGENTA)
    c.rect(6, 6, 26, 26, (30, 110, 200))
    c.frame(6, 6, 26, 26, (10, 50, 110))
    c.disc(48, 16, 11, (220, 60, 40), outline=(120, 20, 10))
    c.rect(78, 6, 82, 26, (40, 150, 60))
    c.rect(70, 14, 90, 18, (40, 150, 60))
    for n, h in enumerate((8, 16, 12, 22)):
        c.rect(100 + n * 6, 28 - h, 104 + n * 6, 28, (230, 160, 20))
    c.rect(98, 28, 124, 29, (60, 60, 60))
    return c


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "resources", "bitmaps")
    pictures = {
        132: tile(),
        204: logo(),
        169: splash(),
        638: about(),
        # Severity images of the report view, in the order it adds them.
        155: severity((40, 110, 210), "i"),
        156: severity((235, 170, 20), "!"),
        154: severity((210, 40, 40), "x"),
        157: severity((40, 160, 70), "+"),  # audit success
        158: severity((130, 130, 130), "-"),  # audit failure
        639: severity((140, 60, 180), "i"),
        # Agents.
        # Agents: the rows' pictures (last query answered, failed, under way, never queried)
        # and the agents window's toolbar.
        134: agent_state("tick"),
        141: agent_state("cross"),
        135: agent_state("arrow"),
        136: computer((230, 180, 40)),
        137: agent_state("question"),
        140: agents_toolbar(),
        # The system-audit window's toolbar and its definitions dialog's.
        248: sysaudit_toolbar(),
        253: definitions_toolbar(),
        # Active databases.
        654: database((60, 140, 220)),
        653: database((150, 150, 150)),
        # Report view buttons: highlight new entries (white key), remove highlighting (red key).
        197: highlight(WHITE, False),
        652: highlight((255, 0, 0), True),
        # Event logs: information (the manager's logs that are not full), warning (full ones),
        # error; the log lines of these types show them too.
        161: log_document((40, 110, 210), "i"),
        181: log_document((235, 170, 20), "!"),
        162: log_document((210, 40, 40), "x"),
        # Activity log lines, on white as the severity images.
        640: separator(),
        641: star(),
        642: diskette(),
        643: computer((90, 170, 240), WHITE),
        648: registry(),
        649: bell(),
        # The collector service's start and stop buttons of the interactive poll.
        193: service_button(True),
        647: service_button(False),
    }
    pictures.update(main_frame_strips())
    # The report side bar's image lists: large and small, in the order the bar adds them.
    side_bar = ("edit", "new", "default", "value", "folder", "refresh", "time")
    for kind, large, small in zip(side_bar, (174, 650, 179, 172, 176, 644, 201),
                                  (175, 651, 180, 173, 177, 645, 203)):
        pictures[large] = side_bar_image(kind, 32)
        pictures[small] = side_bar_image(kind, 16)
    for number, canvas in pictures.items():
        canvas.save(os.path.join(out, "%u.png" % number))
    tests = os.path.join(root, "tests", "console", "ui", "data", "bitmaps")
    os.makedirs(tests, exist_ok=True)
    toolbar_strip().save(os.path.join(tests, "9100.png"))


if __name__ == "__main__":
    main()
