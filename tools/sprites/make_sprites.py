#!/usr/bin/env python3
"""Draws the editor's sprites (PNG, with their "@2x" twins) into resources/UI/png/.

Our own pictures at the sizes the editor lays out: background, bypass mask, buttons, the knob's sprite sheet
and the circle visualization's textures. Run from anywhere: python3 tools/sprites/make_sprites.py
"""

import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "UI", "png")

# 5 x 7 capitals for the few words the sprites carry.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "-": ["00000", "00000", "00000", "01110", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


class Picture:
    """RGBA floats 0..1, drawn in points and stored at `scale` pixels per point."""

    def __init__(self, width, height, scale):
        self.w, self.h, self.s = width * scale, height * scale, scale
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

    def blend(self, x, y, colour, coverage=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or coverage <= 0:
            return
        r, g, b, a = colour
        a *= min(coverage, 1.0)
        p = self.px[y * self.w + x]
        out = a + p[3] * (1 - a)
        if out <= 0:
            return
        for i, c in enumerate((r, g, b)):
            p[i] = (c * a + p[i] * p[3] * (1 - a)) / out
        p[3] = out

    def fill(self, colour_at):
        """colour_at(x, y) in points at pixel centres."""
        for y in range(self.h):
            for x in range(self.w):
                self.blend(x, y, colour_at((x + 0.5) / self.s, (y + 0.5) / self.s))

    def shape(self, distance, colour, box=None):
        """Fills where the signed distance (points, negative inside) is below 0, with a one-pixel edge."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w / self.s, self.h / self.s)
        for y in range(max(0, int(y0 * self.s) - 1), min(self.h, int(y1 * self.s) + 2)):
            for x in range(max(0, int(x0 * self.s) - 1), min(self.w, int(x1 * self.s) + 2)):
                d = distance((x + 0.5) / self.s, (y + 0.5) / self.s) * self.s
                self.blend(x, y, colour, 0.5 - d)

    def text(self, word, left, top, size, colour):
        """Capitals `size` points per glyph cell row (7 rows), one cell apart."""
        cell = size / 7.0
        for i, ch in enumerate(word):
            rows = GLYPHS[ch]
            for r, row in enumerate(rows):
                for c, bit in enumerate(row):
                    if bit == "1":
                        gx = left + (i * 6 + c) * cell
                        gy = top + r * cell
                        self.shape(lambda x, y, gx=gx, gy=gy: max(gx - x, x - gx - cell, gy - y, y - gy - cell),
                                   colour, (gx, gy, gx + cell, gy + cell))

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw.extend(max(0, min(255, int(round(v * 255)))) for v in p)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def rgba(hex_rgb, alpha=1.0):
    return ((hex_rgb >> 16 & 255) / 255.0, (hex_rgb >> 8 & 255) / 255.0, (hex_rgb & 255) / 255.0, alpha)


def rounded_box(left, top, right, bottom, radius):
    def d(x, y):
        qx = max(left + radius - x, x - (right - radius), 0)
        qy = max(top + radius - y, y - (bottom - radius), 0)
        inside = max(left + radius - x, x - (right - radius), top + radius - y, y - (bottom - radius))
        return math.hypot(qx, qy) - radius if (qx > 0 or qy > 0) else min(inside, 0) - radius
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


ORANGE = 0xF8A529
TEXT = 0xA5ACB2


def background(s):
    p = Picture(500, 400, s)
    p.fill(lambda x, y: rgba(0x1E2228) if y < 50 else rgba(0x15181C) if y >= 50 else None)
    p.shape(lambda x, y: abs(y - 50) - 0.5, rgba(0x2E343C))
    # The circle's seat behind the visualization.
    p.shape(ring(249.5, 224.5, 163, 1.0), rgba(0x262B32))
    p.text("TESSALY", 60, 13, 14, rgba(0xE8EBEE))
    p.shape(circle(28, 25, 10), rgba(ORANGE, 0.9))
    p.shape(circle(28, 25, 5), rgba(0x1E2228))
    return p


# The bypass mask is laid 100 points below the editor's top, over the circle's square (89, 64 to 410, 385 in
# the editor), which dims itself. It darkens the face around the square and fades out towards the square's
# edges and its own top edge, so that neither edge shows as a seam.
MASK_TOP = 100
SQUARE = (89.0, 64.0 - MASK_TOP, 410.0, 385.0 - MASK_TOP)
MASK_ALPHA = 0.4
MASK_FADE_SQUARE = 8.0
MASK_FADE_TOP = 40.0


def smooth(u):
    u = max(0.0, min(1.0, u))
    return u * u * (3 - 2 * u)


def outer_mask(s):
    p = Picture(500, 350, s)
    left, top, right, bottom = SQUARE

    def at(x, y):
        dx = max(left - x, x - right, 0.0)
        dy = max(top - y, y - bottom, 0.0)
        outside = math.hypot(dx, dy)
        return rgba(0x0B0D10, MASK_ALPHA * smooth(outside / MASK_FADE_SQUARE) * smooth(y / MASK_FADE_TOP))

    p.fill(at)
    return p


def button(width, height, word, state, text_size=10):
    def draw(s):
        p = Picture(width, height, s)
        face = {"normal": 0x1E2228, "hover": 0x2A3038, "active": 0x3A2A10}[state]
        edge = {"normal": 0x3A414A, "hover": 0x56606B, "active": ORANGE}[state]
        colour = {"normal": TEXT, "hover": 0xE8EBEE, "active": ORANGE}[state]
        p.shape(rounded_box(0.5, 0.5, width - 0.5, height - 0.5, 4), rgba(edge))
        p.shape(rounded_box(1.5, 1.5, width - 1.5, height - 1.5, 3), rgba(face))
        text_width = (len(word) * 6 - 1) * text_size / 7.0
        p.text(word, (width - text_width) / 2, (height - text_size) / 2, text_size, rgba(colour))
        return p
    return draw


def knob_sheet(s):
    p = Picture(473, 516, s)
    for frame in range(129):
        cx, cy = (frame % 11) * 43 + 21.5, (frame // 11) * 43 + 21.5
        box = (cx - 21.5, cy - 21.5, cx + 21.5, cy + 21.5)
        start, sweep = math.radians(135), math.radians(270) * frame / 128
        p.shape(circle(cx, cy, 16), rgba(0x2A3038), box)
        p.shape(ring(cx, cy, 19, 1.2), rgba(0x30363E), box)

        def arc(x, y, cx=cx, cy=cy, sweep=sweep):
            a = (math.atan2(y - cy, x - cx) - start) % (2 * math.pi)
            if a > sweep:
                return 1.0
            return abs(math.hypot(x - cx, y - cy) - 19) - 1.5

        if frame > 0:
            p.shape(arc, rgba(ORANGE), box)
        angle = start + sweep
        tip = (cx + math.cos(angle) * 12, cy + math.sin(angle) * 12)

        def pointer(x, y, cx=cx, cy=cy, tip=tip):
            vx, vy = tip[0] - cx, tip[1] - cy
            t = max(0.0, min(1.0, ((x - cx) * vx + (y - cy) * vy) / (vx * vx + vy * vy)))
            return math.hypot(x - cx - t * vx, y - cy - t * vy) - 1.5

        p.shape(pointer, rgba(0xE8EBEE), box)
    return p


def radial(size, inner, outer, colour, peak):
    """A soft ring between radii inner and outer (fractions of half the size)."""
    def draw(s):
        p = Picture(size, size, s)
        half = size / 2.0

        def at(x, y):
            r = math.hypot(x - half, y - half) / half
            if r < inner or r > outer:
                return (0, 0, 0, 0)
            t = (r - inner) / (outer - inner)
            return colour[:3] + (peak * math.sin(math.pi * t) ** 2,)

        p.fill(at)
        return p
    return draw


def disc(size, fill, rim):
    def draw(s):
        p = Picture(size, size, s)
        h = size / 2.0
        p.shape(circle(h, h, h - 1), rgba(rim))
        p.shape(circle(h, h, h - 2.5), rgba(fill))
        return p
    return draw


def outer_circle(s):
    p = Picture(321, 321, s)
    p.shape(ring(160.5, 160.5, 158, 1.0), rgba(0x3A414A))
    return p


def mask(s):
    p = Picture(321, 321, s)
    p.fill(lambda x, y: rgba(0x15181C, 0.0 if math.hypot(x - 160.5, y - 160.5) < 150 else 1.0))
    return p


SPRITES = {
    "background/Bg.png": background,
    "background/outer-mask.png": outer_mask,
    "buttons/bypass.png": button(70, 30, "BYPASS", "normal"),
    "buttons/bypass_hover.png": button(70, 30, "BYPASS", "hover"),
    "buttons/bypass_active.png": button(70, 30, "BYPASS", "active"),
    "buttons/tips.png": button(89, 30, "TIPS", "normal"),
    "buttons/tips_hover.png": button(89, 30, "TIPS", "hover"),
    "buttons/tips_active.png": button(89, 30, "TIPS", "active"),
    "buttons/effect-only.png": button(74, 13, "EFFECT ONLY", "normal", 7),
    "buttons/effect-only_active.png": button(74, 13, "EFFECT ONLY", "active", 7),
    "knobs/knob.png": knob_sheet,
    "visualization/outer-circle.png": outer_circle,
    "visualization/mask.png": mask,
    "visualization/glow.png": radial(321, 0.25, 0.95, rgba(ORANGE), 0.55),
    "visualization/center-circle.png": disc(154, 0x1E2228, 0x3A414A),
    "visualization/effect-only-center.png": disc(154, 0x2A2010, ORANGE),
    "visualization/node.png": disc(24, 0xE8EBEE, 0x9AA2AA),
    "visualization/node_active.png": disc(24, ORANGE, 0xFFD08A),
    "visualization/node_disabled.png": disc(24, 0x4A5058, 0x3A414A),
}


def main():
    for name, draw in SPRITES.items():
        base, ext = os.path.splitext(name)
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(ROOT, base + suffix + ext)
            draw(scale).save(path)
            print(os.path.relpath(path, os.path.join(ROOT, "..", "..", "..")))


if __name__ == "__main__":
    main()
