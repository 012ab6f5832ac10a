#!/usr/bin/env python3
"""Draws the demo pack's images: mod icons and pictures, interface icons and the add-ons' textures.

Standard library only (zlib, struct), deterministic: the same script writes the same bytes.
Run from anywhere: python3 packs/demo/tools/make_images.py
"""
import math
import os
import struct
import zlib

PACK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def blend(self, x, y, c, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = (c[3] / 255.0) * cover
        if a <= 0:
            return
        d = self.px[y * self.w + x]
        da = d[3] / 255.0
        oa = a + da * (1 - a)
        for i in range(3):
            d[i] = int(round((c[i] * a + d[i] * da * (1 - a)) / oa)) if oa > 0 else 0
        d[3] = int(round(oa * 255))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, c)

    def rounded(self, x0, y0, x1, y1, r, c):
        """Anti-aliased rounded rectangle (by coverage of the corner circles)."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                cx = min(max(x + 0.5, x0 + r), x1 - r)
                cy = min(max(y + 0.5, y0 + r), y1 - r)
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = min(1.0, max(0.0, r - d + 0.5))
                self.blend(x, y, c, cover)

    def circle(self, cx, cy, r, c, inner=0.0):
        for y in range(max(0, int(cy - r - 1)), min(self.h, int(cy + r + 2))):
            for x in range(max(0, int(cx - r - 1)), min(self.w, int(cx + r + 2))):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = min(1.0, max(0.0, r - d + 0.5))
                if inner > 0:
                    cover = min(cover, min(1.0, max(0.0, d - inner + 0.5)))
                self.blend(x, y, c, cover)

    def line(self, x0, y0, x1, y1, width, c):
        """Thick anti-aliased segment with round caps."""
        minx, maxx = int(min(x0, x1) - width), int(max(x0, x1) + width) + 1
        miny, maxy = int(min(y0, y1) - width), int(max(y0, y1) + width) + 1
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy or 1
        for y in range(max(0, miny), min(self.h, maxy)):
            for x in range(max(0, minx), min(self.w, maxx)):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / ll))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.blend(x, y, c, min(1.0, max(0.0, width / 2 - d + 0.5)))

    def vgradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
            for x in range(self.w):
                self.blend(x, y, c)

    def pixels(self, art, palette, x0, y0, cell):
        for j, row in enumerate(art):
            for i, ch in enumerate(row):
                if ch in palette:
                    self.rect(x0 + i * cell, y0 + j * cell, x0 + (i + 1) * cell, y0 + (j + 1) * cell, palette[ch])

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(self.px[y * self.w + x])

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        full = os.path.join(PACK, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(png)


def rgb(h, a=255):
    return ((h >> 16) & 255, (h >> 8) & 255, h & 255, a)


WHITE = (255, 255, 255, 255)

# 8x8 motifs of the five mods; '.' is transparent.
MOTIFS = {
    "crystal": (["...aa...", "..abba..", ".abccba.", "abccccba", ".abccba.", "..abba..", "...aa...", "........"],
                {"a": rgb(0x6b3fa0), "b": rgb(0x9b6fd6), "c": rgb(0xd9c2ff)}),
    "leaves": (["..aab...", ".abbbb..", "abbcbba.", "abcccbba", ".bbcbbb.", "..bbba..", "...d....", "...d...."],
               {"a": rgb(0xb8461f), "b": rgb(0xe07a2f), "c": rgb(0xf6c14b), "d": rgb(0x6d4a2a)}),
    "chicken": (["...aa...", "..aaab..", "..aaac..", ".aaaaa..", "aaaaaa..", ".aaaa...", "..d.d...", "..d.d..."],
                {"a": WHITE, "b": rgb(0x222222), "c": rgb(0xf2a93b), "d": rgb(0xf2a93b)}),
    "golem": (["..aaaa..", "..abab..", "..aaaa..", ".ccccc..", "cccccccc", ".ccccc..", ".cc..cc.", ".cc..cc."],
              {"a": rgb(0x8fbf6a), "b": rgb(0x1d3b1a), "c": rgb(0x6e8a4f)}),
    "island": (["........", "..aaaa..", ".aaaaaa.", "bbbbbbbb", ".cccccc.", "..cccc..", "...cc...", "....c..."],
               {"a": rgb(0x4caf50), "b": rgb(0x7cc576), "c": rgb(0x8b5a3c)}),
}

MODS = [
    ("crystal_caves", "crystal", 0x3b2a63, 0x7b5cc4),
    ("autumn_leaves", "leaves", 0x5c2a12, 0xd0702c),
    ("generous_chickens", "chicken", 0x2e5b7a, 0x62a8d6),
    ("garden_golem", "golem", 0x24452a, 0x5e9b55),
    ("sky_island", "island", 0x1f4e79, 0x7fc4ef),
]


def mod_icon(name, motif, dark, light):
    c = Canvas(256, 256)
    c.rounded(8, 8, 248, 248, 48, rgb(dark))
    c.rounded(16, 16, 240, 176, 40, rgb(light, 90))
    art, pal = MOTIFS[motif]
    c.pixels(art, pal, 48, 40, 20)
    c.save("images/mods/%s_icon.png" % name)


def mod_picture(name, motif, dark, light):
    w, h = 720, 405
    c = Canvas(w, h, rgb(dark))
    c.vgradient(rgb(light), rgb(dark))
    # Two rows of soft hills.
    for k, (amp, base, col) in enumerate(((28, 300, 0x2f5d3a), (20, 340, 0x234a2c))):
        for x in range(w):
            top = int(base + amp * math.sin(x / (70.0 + 30 * k) + k))
            for y in range(top, h):
                c.blend(x, y, rgb(col))
    c.circle(600, 90, 42, rgb(0xfff4c2, 230))
    art, pal = MOTIFS[motif]
    c.pixels(art, pal, 240, 60, 30)
    c.save("images/mods/%s_picture.png" % name)


def icon(path, draw, size=96):
    c = Canvas(size, size)
    draw(c, size)
    c.save(path)


def draw_close(c, s):
    c.line(s * .28, s * .28, s * .72, s * .72, s * .1, WHITE)
    c.line(s * .72, s * .28, s * .28, s * .72, s * .1, WHITE)


def draw_back(c, s):
    c.line(s * .3, s * .5, s * .72, s * .5, s * .1, WHITE)
    c.line(s * .3, s * .5, s * .5, s * .3, s * .1, WHITE)
    c.line(s * .3, s * .5, s * .5, s * .7, s * .1, WHITE)


def draw_next(c, s):
    c.line(s * .4, s * .28, s * .62, s * .5, s * .1, WHITE)
    c.line(s * .62, s * .5, s * .4, s * .72, s * .1, WHITE)


def draw_speaker(c, s, on):
    c.rect(int(s * .2), int(s * .4), int(s * .34), int(s * .6), WHITE)
    for y in range(int(s * .22), int(s * .78)):
        half = (y - s * .5)
        x1 = s * .34 + (s * .18) * (1 - abs(half) / (s * .28))
        for x in range(int(s * .34), int(max(s * .34, min(s * .52, s * .34 + s * .18)))):
            if abs(half) <= (x - s * .34) / (s * .18) * (s * .28) + s * .1:
                c.blend(x, y, WHITE)
        del x1
    if on:
        for r in (s * .18, s * .3):
            for a in range(-40, 41, 2):
                t = math.radians(a)
                c.circle(s * .5 + r * math.cos(t), s * .5 + r * math.sin(t), s * .035, WHITE)
    else:
        c.line(s * .62, s * .38, s * .82, s * .62, s * .08, WHITE)
        c.line(s * .82, s * .38, s * .62, s * .62, s * .08, WHITE)


def draw_help(c, s):
    c.circle(s / 2, s / 2, s * .42, WHITE, inner=s * .34)
    for a in range(200, 361, 4):
        t = math.radians(a)
        c.circle(s / 2 + s * .13 * math.cos(t), s * .42 + s * .13 * math.sin(t), s * .045, WHITE)
    for a in range(0, 91, 4):
        t = math.radians(a)
        c.circle(s / 2 + s * .13 * math.cos(t), s * .42 + s * .13 * math.sin(t), s * .045, WHITE)
    c.line(s / 2, s * .55, s / 2, s * .6, s * .09, WHITE)
    c.circle(s / 2, s * .72, s * .05, WHITE)


def draw_shield(c, s):
    for y in range(int(s * .18), int(s * .84)):
        t = (y - s * .18) / (s * .66)
        half = s * .3 if t < .45 else s * .3 * (1 - (t - .45) / .55) ** .8
        for x in range(int(s / 2 - half), int(s / 2 + half)):
            c.blend(x, y, WHITE)
    c.line(s * .38, s * .5, s * .47, s * .6, s * .07, rgb(0x2f6b45))
    c.line(s * .47, s * .6, s * .64, s * .4, s * .07, rgb(0x2f6b45))


def star(c, s, color, ox=0):
    """A five-pointed star filling an s-by-s square whose left edge is at ox."""
    pts = []
    for k in range(10):
        r = s * (.42 if k % 2 == 0 else .18)
        t = math.radians(-90 + k * 36)
        pts.append((ox + s / 2 + r * math.cos(t), s / 2 + r * math.sin(t)))
    for y in range(s):
        for x in range(ox, ox + s):
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y + .5) != (yj > y + .5) and x + .5 < (xj - xi) * (y + .5 - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                c.blend(x, y, color)


def draw_star(c, s):
    star(c, s, rgb(0xfabb40))


def stars(path, s=96):
    """Five white stars in a row (a rating, tinted and filled from the left as far as it goes)."""
    c = Canvas(5 * s, s)
    for i in range(5):
        star(c, s, WHITE, i * s)
    c.save(path)


def draw_check(c, s):
    c.line(s * .25, s * .52, s * .43, s * .7, s * .11, WHITE)
    c.line(s * .43, s * .7, s * .76, s * .32, s * .11, WHITE)


def draw_download(c, s):
    c.line(s / 2, s * .2, s / 2, s * .62, s * .1, WHITE)
    c.line(s / 2, s * .62, s * .32, s * .45, s * .1, WHITE)
    c.line(s / 2, s * .62, s * .68, s * .45, s * .1, WHITE)
    c.line(s * .22, s * .8, s * .78, s * .8, s * .1, WHITE)


def draw_spinner(c, s):
    for a in range(0, 300, 2):
        t = math.radians(a - 90)
        alpha = int(255 * (0.15 + 0.85 * a / 300))
        c.circle(s / 2 + s * .38 * math.cos(t), s / 2 + s * .38 * math.sin(t), s * .07, (255, 255, 255, alpha))


def draw_logo(c, s):
    c.rounded(0, 0, s, s, s // 5, rgb(0x2b5a3f))
    c.rounded(s // 10, s // 10, s - s // 10, s // 2, s // 8, rgb(0x4cb06b, 120))
    art = ["aaaaaaaa", "abbbbbba", "abccccba", "abcddcba", "abcddcba", "abccccba", "abbbbbba", "aaaaaaaa"]
    pal = {"a": rgb(0x3d8b55), "b": rgb(0x59b36f), "c": rgb(0x8fd49a), "d": rgb(0xfabb40)}
    cell = s // 12
    c.pixels(art, pal, (s - 8 * cell) // 2, (s - 8 * cell) // 2, cell)


def texture(path, base, accents, seed):
    """A 16x16 block texture: base colour with seeded speckles."""
    c = Canvas(16, 16, rgb(base))
    state = seed
    for y in range(16):
        for x in range(16):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            k = state % 11
            if k < len(accents):
                c.px[y * 16 + x] = list(rgb(accents[k]))
    c.save(path)


def main():
    for m in MODS:
        mod_icon(*m)
        mod_picture(*m)
    icon("images/ui/close.png", draw_close)
    icon("images/ui/back.png", draw_back)
    icon("images/ui/next.png", draw_next)
    icon("images/ui/sound_on.png", lambda c, s: draw_speaker(c, s, True))
    icon("images/ui/sound_off.png", lambda c, s: draw_speaker(c, s, False))
    icon("images/ui/help.png", draw_help)
    icon("images/ui/privacy.png", draw_shield)
    icon("images/ui/star.png", draw_star)
    stars("images/ui/stars.png")
    icon("images/ui/check.png", draw_check)
    icon("images/ui/download.png", draw_download)
    icon("images/ui/spinner.png", draw_spinner, 160)
    icon("images/ui/logo.png", draw_logo, 384)

    src = "addons-src/"
    texture(src + "CrystalCaves.mcpack/textures/blocks/stone.png", 0x6d6a80, [0x8a7fb8, 0x9b6fd6, 0x5a5670], 7)
    texture(src + "CrystalCaves.mcpack/textures/blocks/glass.png", 0xcdb8f2, [0xe9dcff, 0xffffff], 11)
    texture(src + "CrystalCaves.mcpack/pack_icon.png", 0x7b5cc4, [0xd9c2ff, 0x3b2a63], 5)
    texture(src + "AutumnLeaves.mcpack/textures/blocks/leaves_oak.png", 0xc9602a, [0xe07a2f, 0xf6c14b, 0x8a3a16], 3)
    texture(src + "AutumnLeaves.mcpack/textures/blocks/leaves_birch.png", 0xe2a53a, [0xf6d36b, 0xc97a22], 9)
    texture(src + "AutumnLeaves.mcpack/pack_icon.png", 0xd0702c, [0xf6c14b, 0x5c2a12], 13)
    texture(src + "GenerousChickens.mcpack/pack_icon.png", 0x62a8d6, [0xffffff, 0xf2a93b], 17)
    texture(src + "GardenGolem.mcaddon/GardenGolem_RP/textures/entity/garden_golem.png", 0x6e8a4f,
            [0x8fbf6a, 0x4d6b35, 0x1d3b1a], 19)
    texture(src + "GardenGolem.mcaddon/GardenGolem_RP/pack_icon.png", 0x5e9b55, [0x8fbf6a, 0x24452a], 23)
    texture(src + "GardenGolem.mcaddon/GardenGolem_BP/pack_icon.png", 0x5e9b55, [0x6e8a4f, 0x24452a], 29)
    texture(src + "SkyIsland.mctemplate/world_icon.png", 0x7fc4ef, [0x4caf50, 0x8b5a3c], 31)


if __name__ == "__main__":
    main()
