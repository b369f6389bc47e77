#!/usr/bin/env python3
"""Draws the toolbar, menu and button bitmaps of the screens as 24x24 PNG files.

Run it again after changing a drawing: python3 draw_bitmaps.py (writes into bitmaps/). Shapes are drawn
on a 4x larger canvas and averaged down, which smooths the edges without any imaging library.
"""
import math, os, struct, zlib

S = 4          # supersampling factor
N = 24         # final size
W = N * S

def rgb(h):
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)

INK = rgb("34495e"); PAPER = rgb("ffffff"); BLUE = rgb("2e86de"); GREEN = rgb("1e8449")
RED = rgb("c0392b"); YELLOW = rgb("f7dc6f"); GREY = rgb("95a5a6"); ORANGE = rgb("e67e22")
NAVY = rgb("1b2631"); LIGHT = rgb("d6eaf8"); MAROON = rgb("922b21")

class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * W for _ in range(W)]
    def put(self, x, y, c):
        if 0 <= x < W and 0 <= y < W:
            self.px[y][x] = c
    def fill(self, inside, c):
        for y in range(W):
            for x in range(W):
                if inside((x + 0.5) / S, (y + 0.5) / S):
                    self.px[y][x] = c
    def rect(self, x0, y0, x1, y1, c):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, c)
    def frame(self, x0, y0, x1, y1, c, t=1.0):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and
                  (x < x0 + t or x > x1 - t or y < y0 + t or y > y1 - t), c)
    def box(self, x0, y0, x1, y1, fill, edge, t=1.0):
        self.rect(x0, y0, x1, y1, fill); self.frame(x0, y0, x1, y1, edge, t)
    def disc(self, cx, cy, r, c):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)
    def ring(self, cx, cy, r, c, t=1.2):
        self.fill(lambda x, y: (r - t) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)
    def line(self, x0, y0, x1, y1, c, t=1.4):
        dx, dy = x1 - x0, y1 - y0
        L2 = dx * dx + dy * dy or 1e-9
        def inside(x, y):
            u = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / L2))
            px, py = x0 + u * dx, y0 + u * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (t / 2) ** 2
        self.fill(inside, c)
    def poly(self, pts, c):
        def inside(x, y):
            n, res, j = len(pts), False, len(pts) - 1
            for i in range(n):
                xi, yi = pts[i]; xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    res = not res
                j = i
            return res
        self.fill(inside, c)
    def polyline(self, pts, c, t=1.4):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], c, t)
    def png(self, path):
        rows = []
        for y in range(N):
            row = bytearray([0])
            for x in range(N):
                acc = [0, 0, 0, 0]
                for sy in range(S):
                    for sx in range(S):
                        r, g, b, a = self.px[y * S + sy][x * S + sx]
                        acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
                alpha = acc[3] / (S * S)
                if acc[3]:
                    row += bytes([acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], int(round(alpha))])
                else:
                    row += bytes([0, 0, 0, 0])
            rows.append(bytes(row))
        raw = zlib.compress(b"".join(rows), 9)
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
                    + chunk(b"IDAT", raw) + chunk(b"IEND", b""))

def page(c, x0=5, y0=2, x1=19, y1=22, fill=PAPER, edge=INK):
    c.box(x0, y0, x1, y1, fill, edge)

def text_lines(c, x0, x1, ys, col=GREY):
    for y in ys:
        c.rect(x0, y, x1, y + 0.9, col)

def magnifier(c, cx, cy, r, col=NAVY):
    c.disc(cx, cy, r, LIGHT); c.ring(cx, cy, r, col, 1.5)
    c.line(cx + r * 0.7, cy + r * 0.7, cx + r * 1.8, cy + r * 1.8, col, 2.4)

def calendar(c, accent):
    c.box(3, 4, 21, 21, PAPER, INK)
    c.rect(3, 4, 21, 8, accent)
    c.rect(7, 2, 8.5, 6, INK); c.rect(15.5, 2, 17, 6, INK)
    for r in range(3):
        for k in range(4):
            c.rect(5 + k * 4, 10 + r * 3.6, 7 + k * 4, 11.8 + r * 3.6, GREY)
    c.rect(13, 13.6, 15, 15.4, accent)

def draw(name):
    c = Canvas()
    if name == "copiar":
        page(c, 3, 2, 14, 16); text_lines(c, 5, 12, [5, 8, 11])
        page(c, 9, 8, 20, 22); text_lines(c, 11, 18, [11, 14, 17])
    elif name == "pegar":
        c.box(4, 4, 18, 22, rgb("ca8a3c"), INK); c.box(8, 2, 14, 6, GREY, INK)
        page(c, 10, 10, 21, 22); text_lines(c, 12, 19, [13, 16, 19])
    elif name == "cortar":
        c.line(8, 3, 15, 15, INK, 1.6); c.line(16, 3, 9, 15, INK, 1.6)
        c.ring(7, 18, 3.4, RED, 1.6); c.ring(17, 18, 3.4, RED, 1.6)
    elif name == "qbe":
        c.box(2, 3, 17, 17, PAPER, INK)
        for y in (7, 11): c.rect(2, y, 17, y + 0.8, GREY)
        for x in (7, 12): c.rect(x, 3, x + 0.8, 17, GREY)
        magnifier(c, 15, 14, 4.2)
    elif name == "lista":
        c.box(2, 4, 22, 20, PAPER, INK); c.rect(2, 4, 22, 8, BLUE)
        for y in (11, 14, 17): c.rect(3, y, 21, y + 0.8, GREY)
        c.rect(8, 8, 8.8, 20, GREY)
    elif name == "presentacion":
        page(c, 3, 2, 16, 21); text_lines(c, 5, 14, [5, 8, 11, 14])
        magnifier(c, 15, 14, 4.2)
    elif name == "confprint":
        page(c, 3, 2, 15, 21); text_lines(c, 5, 13, [5, 8, 11])
        c.disc(17, 16, 5, GREY); c.disc(17, 16, 2, PAPER)
        for a in range(0, 360, 45):
            r = math.radians(a); c.disc(17 + 5.2 * math.cos(r), 16 + 5.2 * math.sin(r), 1.3, GREY)
    elif name == "printer":
        c.box(6, 2, 18, 9, PAPER, INK); c.box(2, 8, 22, 17, GREY, INK)
        c.box(6, 14, 18, 22, PAPER, INK); text_lines(c, 8, 16, [17, 19]); c.disc(19, 11, 1, GREEN)
    elif name == "ayuda":
        c.disc(12, 12, 10, BLUE)
        c.polyline([(8.5, 9), (9.5, 6.5), (12, 5.5), (14.5, 6.5), (15.5, 9), (12, 12), (12, 15)], PAPER, 2.4)
        c.disc(12, 18.5, 1.5, PAPER)
    elif name == "excel":
        c.box(3, 3, 21, 21, GREEN, rgb("145a32")); c.line(8, 7, 16, 17, PAPER, 2.4); c.line(16, 7, 8, 17, PAPER, 2.4)
    elif name == "tzaccessexport":
        for y in (17, 12, 7):
            c.fill(lambda x, yy, y=y: ((x - 12) / 8) ** 2 + ((yy - y) / 3) ** 2 <= 1 or
                   (4 <= x <= 20 and y - 5 <= yy <= y), MAROON)
        c.fill(lambda x, y: ((x - 12) / 8) ** 2 + ((y - 4) / 3) ** 2 <= 1, rgb("cd6155"))
        c.line(12, 9, 12, 18, PAPER, 1.6); c.polyline([(8.5, 14.5), (12, 18), (15.5, 14.5)], PAPER, 1.6)
    elif name == "correo":
        c.box(2, 5, 22, 19, PAPER, INK); c.polyline([(2.5, 5.5), (12, 13), (21.5, 5.5)], INK, 1.4)
        c.polyline([(2.5, 18.5), (9, 11)], INK, 1.0); c.polyline([(21.5, 18.5), (15, 11)], INK, 1.0)
    elif name == "reportes":
        page(c); c.rect(5, 2, 19, 6, BLUE); text_lines(c, 7, 17, [9, 12, 15, 18])
    elif name == "graficas":
        c.rect(3, 20, 21, 21, INK); c.rect(3, 3, 4, 21, INK)
        c.rect(6, 13, 9, 20, BLUE); c.rect(11, 8, 14, 20, ORANGE); c.rect(16, 11, 19, 20, GREEN)
    elif name == "word":
        c.box(3, 3, 21, 21, BLUE, rgb("1a5276")); c.polyline([(6, 7), (8.5, 17), (12, 9), (15.5, 17), (18, 7)], PAPER, 2.0)
    elif name == "sumatoria":
        c.polyline([(18, 5), (6, 5), (13, 12), (6, 19), (18, 19)], INK, 2.6)
    elif name == "calculadora":
        c.box(4, 2, 20, 22, GREY, INK); c.box(6, 4, 18, 8, rgb("d5f5e3"), INK)
        for r in range(3):
            for k in range(3):
                c.rect(6.5 + k * 4, 10.5 + r * 3.8, 9 + k * 4, 12.8 + r * 3.8, PAPER)
    elif name == "zpfield":
        c.box(2, 6, 22, 18, PAPER, INK)
        for x in (7, 12, 17): c.disc(x, 12, 1.6, INK)
    elif name == "fecha":
        calendar(c, RED)
    elif name == "fecha1":
        calendar(c, BLUE); c.poly([(14, 13), (21, 17), (14, 21)], GREEN)
    elif name == "zpquery":
        c.fill(lambda x, y: ((x - 10) / 7) ** 2 + ((y - 17) / 2.5) ** 2 <= 1 or (3 <= x <= 17 and 6 <= y <= 17), ORANGE)
        c.fill(lambda x, y: ((x - 10) / 7) ** 2 + ((y - 6) / 2.5) ** 2 <= 1, YELLOW)
        magnifier(c, 16, 13, 3.8)
    elif name == "zsdivpol":
        c.disc(12, 9, 6.5, RED); c.poly([(6.5, 12), (17.5, 12), (12, 22)], RED); c.disc(12, 9, 2.6, PAPER)
    elif name == "zshora":
        c.disc(12, 12, 10, PAPER); c.ring(12, 12, 10, INK, 1.6)
        c.line(12, 12, 12, 5.5, INK, 1.8); c.line(12, 12, 16.5, 14, INK, 1.8)
    elif name == "znivel":
        c.box(9, 2, 15, 7, BLUE, INK); c.line(12, 7, 12, 11, INK, 1.2); c.line(5, 11, 19, 11, INK, 1.2)
        for x in (5, 19):
            c.line(x, 11, x, 15, INK, 1.2); c.box(x - 3, 15, x + 3, 20, GREEN, INK)
    elif name in ("notas", "notasb"):
        c.poly([(4, 3), (20, 3), (20, 16), (15, 21), (4, 21)], YELLOW)
        c.polyline([(4, 3), (20, 3), (20, 16), (15, 21), (4, 21), (4, 3)], INK, 1.1)
        c.poly([(20, 16), (15, 16), (15, 21)], rgb("d4ac0d")); text_lines(c, 7, 17, [7, 10, 13], INK)
        if name == "notasb":
            c.disc(18, 6, 4.2, RED); c.rect(17.3, 3.6, 18.7, 6.8, PAPER); c.disc(18, 8.3, 0.8, PAPER)
    elif name == "ejecfiltro":
        c.poly([(2, 3), (22, 3), (14, 12), (14, 21), (10, 19), (10, 12)], BLUE)
        c.polyline([(2, 3), (22, 3), (14, 12), (14, 21), (10, 19), (10, 12), (2, 3)], NAVY, 1.0)
    elif name == "zelto":
        c.disc(12, 12, 11, NAVY); c.polyline([(7, 7), (17, 7), (7, 17), (17, 17)], rgb("f5b041"), 2.8)
    else:
        raise SystemExit("no drawing for " + name)
    return c

NAMES = ["copiar", "pegar", "cortar", "qbe", "lista", "presentacion", "confprint", "printer", "ayuda",
         "excel", "tzaccessexport", "correo", "reportes", "graficas", "word", "sumatoria", "calculadora",
         "zpfield", "fecha", "fecha1", "zpquery", "zsdivpol", "zshora", "znivel", "notas", "notasb",
         "ejecfiltro", "zelto"]

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")
    os.makedirs(out, exist_ok=True)
    for n in NAMES:
        draw(n).png(os.path.join(out, n + ".png"))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "zelto_ui.qrc"), "w") as f:
        f.write("<RCC>\n  <qresource prefix=\"/zelto/bitmaps\">\n")
        for n in NAMES:
            f.write("    <file alias=\"%s.png\">bitmaps/%s.png</file>\n" % (n, n))
        f.write("  </qresource>\n</RCC>\n")
