#!/usr/bin/env python3
"""Makes the suite's standard font source (standard.fon) from the Hershey
stroke font data of Debian's hershey-fonts-data package.

    python3 hershey2fon.py [/usr/share/hershey-fonts/futural.jhf] > standard.fon

Run by hand when the font is to change; the build compiles the committed
standard.fon with glyphmak and never runs this script.

What it does:
  - reads the printable ASCII glyphs (codes 32..126, one line each, in code
    order) of a Hershey font file: a line holds a glyph number (5 columns),
    a vertex count (3 columns), the left and right bearing and then the
    vertices, each two characters whose codes minus ord('R') are x and y
    (y grows downwards); the pair " R" lifts the pen;
  - adds the German letters of ISO 8859-1 (Ae, Oe, Ue, ae, oe, ue as their
    base letters with two dots, sharp s drawn here);
  - maps every glyph into the font cell: 32 units wide, the glyph centred,
    the baseline at BASE, y upwards, scale SCALE; descenders stay above 0;
  - drops points that rounding made equal to their predecessor and thins
    polylines (Douglas-Peucker with a growing tolerance) until the glyph has
    at most 32 points, the limit of a character of the font element;
  - writes the source in the layout of glyphout's output.
"""

import sys

SCALE = 1.4        # font units per Hershey unit
BASE = 10          # baseline of the cell, font units above its bottom
CENTRE = 16        # x of a glyph's centre in its 32-unit cell
HBASE = 9          # baseline in Hershey coordinates
MAXPT = 32         # points of one character

ACK = """/*
 * The standard font of the suite: printable ASCII and the German letters
 * of ISO 8859-1, a character cell of 32 x 48 units with the baseline at
 * y = 10. Made by hershey2fon.py from the file futural.jhf of Debian's
 * hershey-fonts-data; do not edit by hand.
 *
 * Acknowledgements that go with the font data:
 *   - The Hershey Fonts were originally created by Dr. A. V. Hershey while
 *     working at the U. S. National Bureau of Standards.
 *   - The format of the Font data in this distribution was originally
 *     created by James Hurt, Cognition, Inc., 900 Technology Park Drive,
 *     Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).
 */

"""


def readjhf(path):
    """Glyphs of codes 32..126 as lists of polylines in Hershey units."""
    glyphs = {}
    with open(path, encoding="latin-1") as f:
        lines = [l.rstrip("\n") for l in f]
    # A long glyph may continue on the next line; join by vertex count.
    recs, cur, need = [], "", 0
    for l in lines:
        if not cur:
            cur, need = l, int(l[5:8]) * 2 + 8
        else:
            cur += l
        if len(cur) >= need:
            recs.append(cur[:need])
            cur = ""
    for i, rec in enumerate(recs[:95]):
        data = rec[10:]
        strokes, line = [], []
        for k in range(0, len(data), 2):
            pair = data[k:k + 2]
            if pair == " R":
                if line:
                    strokes.append(line)
                line = []
            else:
                line.append((ord(pair[0]) - 82, ord(pair[1]) - 82))
        if line:
            strokes.append(line)
        glyphs[32 + i] = strokes
    return glyphs


def tocell(strokes):
    """Hershey polylines to font units, equal neighbours merged."""
    out = []
    for s in strokes:
        pts = []
        for x, y in s:
            p = (int(round(CENTRE + SCALE * x)), int(round(BASE + SCALE * (HBASE - y))))
            if not pts or pts[-1] != p:
                pts.append(p)
        if len(pts) < 2:
            raise SystemExit("a stroke shrank to one point")
        out.append(pts)
    return out


def dot(x, y):
    """A dot at Hershey (x, y): a diamond of radius 1 font unit."""
    cx = int(round(CENTRE + SCALE * x))
    cy = int(round(BASE + SCALE * (HBASE - y)))
    return [(cx, cy + 1), (cx - 1, cy), (cx, cy - 1), (cx + 1, cy), (cx, cy + 1)]


def dist(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    if dx == 0 and dy == 0:
        return ((px - ax) ** 2 + (py - ay) ** 2) ** 0.5
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5


def thin(pts, eps):
    if len(pts) < 3:
        return pts
    far, at = -1.0, 0
    for i in range(1, len(pts) - 1):
        d = dist(pts[i], pts[0], pts[-1])
        if d > far:
            far, at = d, i
    if far <= eps:
        return [pts[0], pts[-1]]
    return thin(pts[:at + 1], eps)[:-1] + thin(pts[at:], eps)


def fit(strokes):
    """Thins the glyph until it has at most MAXPT points."""
    eps = 0.0
    while sum(len(s) for s in strokes) > MAXPT:
        eps += 0.25
        strokes = [thin(s, eps) for s in strokes]
    return strokes


def sharp_s():
    """The sharp s in Hershey units: a stem with two bowls on its right."""
    return [[(-6, 9), (-6, -6), (-5, -9), (-3, -11), (-1, -12), (1, -12), (3, -11),
             (4, -9), (4, -7), (3, -5), (0, -4), (3, -3), (5, -1), (6, 2), (6, 4),
             (5, 7), (3, 9), (0, 9), (-2, 8)]]


def name(code):
    if code == 32:
        return "sp"
    if code < 127:
        return chr(code)
    return {196: "Ae", 214: "Oe", 220: "Ue", 223: "ss", 228: "ae", 246: "oe",
            252: "ue"}[code]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hershey-fonts/futural.jhf"
    hershey = readjhf(path)
    font = {c: tocell(s) for c, s in hershey.items()}
    # Dots of the umlauts: above the capitals' top (y -12) and above the
    # small letters' x-height (y -5).
    for code, base, y, dx in ((196, "A", -15, 4), (214, "O", -15, 4), (220, "U", -15, 4),
                              (228, "a", -8, 3), (246, "o", -8, 3), (252, "u", -8, 3)):
        font[code] = font[ord(base)] + [dot(-dx, y), dot(dx, y)]
    font[223] = tocell(sharp_s())
    out = [ACK, "FONT standard;\n\n"]
    for code in sorted(font):
        strokes = fit(font[code])
        out.append("CHAR %d     /* '%s' */" % (code, name(code)))
        for s in strokes:
            out.append(" ;\n     POLY " + ", ".join("(%d, %d)" % p for p in s))
        out.append(" ;\n\n")
    out.append("END.\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
