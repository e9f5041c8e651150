#!/usr/bin/env python3
"""Draws every picture of the program: tool bar glyphs, button pictures and the hand cursor as
pixel art written straight to PNG, the program icon and the about banner as SVG turned into PNG
with ImageMagick's `convert`. Run from anywhere; the pictures land beside this script."""

import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

COLORS = {
    "k": (40, 40, 40, 255),  # outline
    "w": (255, 255, 255, 255),
    "l": (230, 230, 230, 255),  # light grey
    "g": (150, 150, 150, 255),  # grey
    "d": (96, 96, 96, 255),  # dark grey
    "b": (60, 120, 210, 255),  # blue
    "B": (25, 60, 130, 255),  # dark blue
    "c": (170, 205, 245, 255),  # pale blue
    "y": (250, 205, 70, 255),  # yellow
    "Y": (170, 120, 20, 255),  # ochre
    "G": (60, 170, 60, 255),  # green
    "D": (20, 110, 30, 255),  # dark green
    "r": (220, 50, 40, 255),  # red
    "R": (140, 20, 20, 255),  # dark red
    "o": (235, 140, 40, 255),  # orange
    "p": (250, 225, 190, 255),  # pencil wood
}


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = COLORS[c] if isinstance(c, str) else c

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.pixels[y][x]
        return (0, 0, 0, 0)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, fill, edge="k"):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def shape(self, inside, fill, edge="k"):
        """Fills the pixels whose centre `inside` accepts and outlines the filled area."""
        mask = {(x, y) for y in range(self.height) for x in range(self.width)
                if inside(x + 0.5, y + 0.5)}
        for (x, y) in mask:
            border = any((x + dx, y + dy) not in mask
                         for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            self.set(x, y, edge if border and edge else fill)

    def polygon(self, points, fill, edge="k"):
        def inside(px, py):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shape(inside, fill, edge)

    def disc(self, cx, cy, r, fill, edge="k"):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, fill, edge)

    def grid(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != ".":
                    self.set(x0 + dx, y0 + dy, ch)

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row)
                       for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- tool bar glyphs, 16 x 16 -------------------------------------------------------------

def page(c, x0, y0, x1, y1, fold=4):
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], "w")
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, "k")
    c.line(x1 - fold, y0 + fold, x1 - 1, y0 + fold, "k")
    c.rect(x1 - fold + 1, y0 + 1, x1 - 2, y0 + fold - 1, "l")


def glyph_new(c):
    page(c, 2, 0, 14, 16)
    for y in (6, 8, 10, 12):
        c.line(4, y, 11, y, "g")
    c.disc(12.5, 12.5, 3.6, "y", "Y")
    c.line(12, 10, 12, 14, "Y")
    c.line(10, 12, 14, 12, "Y")


def glyph_open(c):
    c.polygon([(0, 3), (6, 3), (7, 5), (14, 5), (14, 15), (0, 15)], "Y")
    c.polygon([(3, 8), (15.5, 8), (13, 15), (0, 15)], "y", "Y")
    c.line(0, 15, 13, 15, "k")
    c.line(0, 3, 0, 15, "k")


def glyph_save(c):
    c.polygon([(1, 1), (13, 1), (15, 3), (15, 15), (1, 15)], "b", "B")
    c.box(4, 1, 11, 6, "w", "B")
    c.rect(9, 2, 10, 5, "B")
    c.box(3, 9, 12, 15, "l", "B")
    c.line(5, 11, 10, 11, "g")
    c.line(5, 13, 10, 13, "g")


def glyph_copy(c):
    page(c, 0, 0, 9, 11, 3)
    for y in (4, 6, 8):
        c.line(2, y, 6, y, "g")
    page(c, 5, 4, 15, 16, 3)
    for y in (8, 10, 12, 14):
        c.line(7, y, 12, y, "b")


def glyph_add(c):
    c.polygon([(6, 1), (10, 1), (10, 6), (15, 6), (15, 10), (10, 10), (10, 15), (6, 15), (6, 10),
               (1, 10), (1, 6), (6, 6)], "G", "D")


def glyph_delete(c):
    def inside(x, y):
        a, b = x - 8, y - 8
        return (abs(a - b) < 2.9 or abs(a + b) < 2.9) and abs(a) < 6.6 and abs(b) < 6.6
    c.shape(inside, "r", "R")


def glyph_edit(c):
    # A pencil lying from the lower left to the upper right over a line of writing.
    c.polygon([(1, 15), (2, 11), (12, 1), (15, 4), (5, 14)], "o", "k")
    c.polygon([(1, 15), (2, 11), (5, 14)], "p", "k")
    c.set(1, 14, "k")
    c.set(2, 14, "k")
    c.polygon([(10, 3), (12, 1), (15, 4), (13, 6)], "r", "k")
    c.line(4, 12, 12, 4, "Y")


def arrow(c, up, top_bar=False, bottom_bar=False):
    pts = [(8, 1), (15, 8), (11, 8), (11, 15), (5, 15), (5, 8), (1, 8)]
    if top_bar or bottom_bar:
        pts = [(8, 4), (15, 10), (11, 10), (11, 15), (5, 15), (5, 10), (1, 10)]
    if not up:
        pts = [(x, 16 - y) for (x, y) in pts]
    c.polygon(pts, "b", "B")
    if top_bar:
        c.box(1, 0, 14, 2, "b", "B")
    if bottom_bar:
        c.box(1, 13, 14, 15, "b", "B")


def glyph_options(c):
    import math

    def inside(x, y):
        a, b = x - 8, y - 8
        r = math.hypot(a, b)
        angle = math.atan2(b, a)
        tooth = math.cos(8 * angle) > -0.25
        return 2.2 < r < (7.9 if tooth else 5.9)
    c.shape(inside, "l", "d")
    c.disc(8, 8, 2.2, (0, 0, 0, 0), None)


def glyph_about(c):
    c.disc(8, 8, 7.6, "b", "B")
    c.rect(7, 3, 8, 4, "w")
    c.rect(7, 6, 8, 12, "w")
    c.rect(6, 6, 6, 6, "w")
    c.rect(6, 12, 9, 12, "w")


def glyph_exit(c):
    c.box(1, 0, 9, 15, "Y")
    c.polygon([(1, 0), (7, 2), (7, 15), (1, 15)], "o", "k")
    c.set(5, 8, "k")
    c.polygon([(9, 5), (12, 5), (12, 2), (16, 7), (12, 12), (12, 9), (9, 9)], "G", "D")


def glyph_sort(c):
    for i, w in enumerate((3, 5, 7, 9)):
        y = 2 + i * 3
        c.box(0, y, w, y + 2, "b", "B")
    c.polygon([(13, 1), (13, 10), (16, 10), (12, 15), (8, 10), (11, 10), (11, 1)], "G", "D")


def glyph_link(c):
    # A globe with an arrow leaving it to the upper right.
    c.disc(7, 9, 6.6, "c", "B")
    c.line(1, 9, 13, 9, "B")
    c.line(7, 3, 7, 15, "B")
    c.line(3, 5, 11, 5, "b")
    c.line(3, 13, 11, 13, "b")
    c.polygon([(9, 6), (13, 2), (11, 0), (16, 0), (16, 5), (14, 3), (10, 7)], "G", "D")


GLYPHS = [
    glyph_new, glyph_open, glyph_save, glyph_copy, glyph_add, glyph_delete, glyph_edit,
    lambda c: arrow(c, True, top_bar=True), lambda c: arrow(c, True),
    lambda c: arrow(c, False), lambda c: arrow(c, False, bottom_bar=True),
    glyph_options, glyph_about, glyph_exit, glyph_sort, glyph_link,
]


# ---- button pictures, 18 x 18 -------------------------------------------------------------

def button_ok(c):
    c.polygon([(1, 9), (4, 6), (7, 10), (14, 2), (17, 5), (7, 16)], "G", "D")


def button_cancel(c):
    def inside(x, y):
        a, b = x - 9, y - 9
        return (abs(a - b) < 3.0 or abs(a + b) < 3.0) and abs(a) < 7.6 and abs(b) < 7.6
    c.shape(inside, "r", "R")


# ---- the hand cursor, 32 x 32, fingertip at (6, 0) ----------------------------------------

HAND = [
    "......kk..........",
    ".....kwwk.........",
    ".....kwwk.........",
    ".....kwwk.........",
    ".....kwwk.........",
    ".....kwwkkk.......",
    ".....kwwkwwkkk....",
    ".....kwwkwwkwwkk..",
    ".....kwwkwwkwwkwk.",
    ".kk..kwwwwwwwwwwk.",
    "kwwk.kwwwwwwwwwwk.",
    "kwwwkkwwwwwwwwwwk.",
    ".kwwwkwwwwwwwwwwk.",
    "..kwwkwwwwwwwwwwk.",
    "..kwwwwwwwwwwwwwk.",
    "...kwwwwwwwwwwwwk.",
    "...kwwwwwwwwwwwk..",
    "....kwwwwwwwwwwk..",
    "....kwwwwwwwwwwk..",
    ".....kwwwwwwwwk...",
    ".....kwwwwwwwwk...",
    ".....kkkkkkkkkk...",
]


def draw_cursor(c):
    c.grid(0, 0, HAND)


# ---- program icon and about banner (SVG) ---------------------------------------------------

ICON_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="14" y="6" width="100" height="116" rx="12" fill="#003878" />
  <rect x="22" y="26" width="84" height="88" rx="4" fill="#fff8d8" />
  <rect x="30" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
  <rect x="59" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
  <rect x="88" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
  <rect x="32" y="48" width="64" height="12" rx="3" fill="#e03020" />
  <rect x="32" y="70" width="52" height="12" rx="3" fill="#202020" />
  <rect x="32" y="92" width="40" height="12" rx="3" fill="#909090" />
</svg>
"""

ABOUT_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="250" height="80" viewBox="0 0 250 80">
  <rect x="-10" y="-10" width="270" height="100" fill="#003878" />
  <rect x="0" y="0" width="250" height="3" fill="#1a5aa0" />
  <g transform="translate(16,10) scale(0.42)">
    <rect x="14" y="6" width="100" height="116" rx="12" fill="#1a5aa0" />
    <rect x="22" y="26" width="84" height="88" rx="4" fill="#fff8d8" />
    <rect x="30" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
    <rect x="59" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
    <rect x="88" y="14" width="10" height="22" rx="5" fill="#d8d8d8" stroke="#202020" stroke-width="3" />
    <rect x="32" y="48" width="64" height="12" rx="3" fill="#e03020" />
    <rect x="32" y="70" width="52" height="12" rx="3" fill="#202020" />
    <rect x="32" y="92" width="40" height="12" rx="3" fill="#909090" />
  </g>
  <text x="84" y="50" font-family="DejaVu Sans" font-weight="bold" font-size="38"
        fill="#ffff80">Tarvik</text>
</svg>
"""


def svg_to_png(svg_path, png_path, size=None):
    args = ["convert", "-background", "none", "-density", "384", svg_path]
    if size:
        args += ["-resize", f"{size[0]}x{size[1]}"]
    subprocess.run(args + ["-strip", f"PNG32:{png_path}"], check=True)


def main():
    for sub in ("glyphs", "cursor", "icons", "buttons"):
        os.makedirs(os.path.join(HERE, sub), exist_ok=True)
    for index, draw in enumerate(GLYPHS):
        c = Canvas(16, 16)
        draw(c)
        c.save(os.path.join(HERE, "glyphs", f"{index}.png"))
    for name, draw in (("ok", button_ok), ("cancel", button_cancel)):
        c = Canvas(18, 18)
        draw(c)
        c.save(os.path.join(HERE, "buttons", f"{name}.png"))
    c = Canvas(32, 32)
    draw_cursor(c)
    c.save(os.path.join(HERE, "cursor", "pointer.png"))

    icon_svg = os.path.join(HERE, "icons", "tarvik.svg")
    with open(icon_svg, "w") as out:
        out.write(ICON_SVG)
    for size in (16, 32, 48, 128):
        svg_to_png(icon_svg, os.path.join(HERE, "icons", f"tarvik-{size}.png"), (size, size))

    about_svg = os.path.join(HERE, "about.svg")
    with open(about_svg, "w") as out:
        out.write(ABOUT_SVG)
    svg_to_png(about_svg, os.path.join(HERE, "about.png"), (250, 80))
    os.remove(about_svg)


if __name__ == "__main__":
    main()
