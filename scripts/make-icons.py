#!/usr/bin/env python3
"""Writes the toolbar strip and the small icons of resources/icons as XPM
images from the pixel drawings below, each also at twice the size (name@2x)
for screens of two device pixels per pixel. Run it after changing a
drawing."""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "icons")

# Colours: '.' is the background: in the toolbar strip a colour of its own
# that the toolbar makes transparent (the strip's top-left pixel), in the
# small icons transparent outright. The rest are paint.
PALETTE = {
    ".": "#FF00FF", "k": "#000000", "w": "#FFFFFF", "g": "#808080", "l": "#C0C0C0",
    "y": "#F0C040", "Y": "#B08020", "b": "#2050C0", "B": "#80A8F0", "r": "#C02020",
    "n": "#208040", "d": "#404040",
}

# Main toolbar, in the order of its buttons.
TOOLBAR = [
    ("open", [
        "................", "................", "..kkkk..........", ".kyyyyk.........",
        ".kyyyyykkkkkkk..", ".kyyyyyyyyyyyk..", ".kyykkkkkkkkkkkk", ".kyykYYYYYYYYYYk",
        ".kykYYYYYYYYYYk.", ".kykYYYYYYYYYYk.", ".kkYYYYYYYYYYk..", ".kkYYYYYYYYYYk..",
        ".kkkkkkkkkkkkk..", "................", "................", "................"]),
    ("folderbar", [
        "................", ".kkkkkkkkkkkkkk.", ".kyyklllllllllk.", ".klkklwwwkwwwlk.",
        ".kyyklwkwkwkwlk.", ".klkklwwwkwwwlk.", ".kyyklllllllllk.", ".klkklwwwkwwwlk.",
        ".kyyklwkwkwkwlk.", ".klkklwwwkwwwlk.", ".kyyklllllllllk.", ".klkklllllllllk.",
        ".kkkkkkkkkkkkkk.", "................", "................", "................"]),
    ("bitorder", [
        "................", "...k.....kkk....", "..kk....k...k...", "...k....k...k...",
        "...k....k...k...", "..kkk....kkk....", "................", ".b............b.",
        "bbbbbbbbbbbbbbbb", ".b............b.", "................", "..kkk.....k.....",
        ".k...k...kk.....", ".k...k....k.....", ".k...k....k.....", "..kkk....kkk...."]),
    ("advanced", [
        "................", "..k.......k.....", "..k.......k.....", ".kkk......k.....",
        ".kkk......k.....", "..k......kkk....", "..k......kkk....", "..k.......k.....",
        "..k.......k..k..", "..k.......k..k..", "..k.......k.kkk.", "..k.......k.kkk.",
        "..k.......k..k..", "..k.......k..k..", "..............k.", "................"]),
    ("zoomin", [
        "................", "....kkkkk.......", "...k.....k......", "..k...k...k.....",
        ".k....k....k....", ".k..kkkkk..k....", ".k....k....k....", "..k...k...k.....",
        "...k.....k......", "....kkkkkkk.....", "..........kkk...", "...........kkk..",
        "............kkk.", ".............kk.", "................", "................"]),
    ("zoomout", [
        "................", "....kkkkk.......", "...k.....k......", "..k.......k.....",
        ".k.........k....", ".k..kkkkk..k....", ".k.........k....", "..k.......k.....",
        "...k.....k......", "....kkkkkkk.....", "..........kkk...", "...........kkk..",
        "............kkk.", ".............kk.", "................", "................"]),
    ("fitpage", [
        "kkk..........kkk", "kk............kk", "k.k..........k.k", "....kkkkkkk.....",
        "....kwwwwwkk....", "....kwggggwkk...", "....kwwwwwwwk...", "....kwgggggwk...",
        "....kwwwwwwwk...", "....kwgggggwk...", "....kwwwwwwwk...", "....kwgggggwk...",
        "....kkkkkkkkk...", "k.k..........k.k", "kk............kk", "kkk..........kkk"]),
    ("fitwidth", [
        "................", "..kkkkkkkkkkkk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..",
        "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..",
        "..kwwwwwwwwwwk..", ".b..........b...", "bb..........bb..", "bbbbbbbbbbbbbbb.",
        "bb..........bb..", ".b..........b...", "................", "................"]),
    ("actualsize", [
        "................", "................", "................", "...k........k...",
        "..kk.......kk...", ".k.k......k.k...", "...k...kk...k...", "...k...kk...k...",
        "...k........k...", "...k...kk...k...", "...k...kk...k...", ".kkkkk....kkkkk.",
        "................", "bbbbbbbbbbbbbbbb", "b.b.b.b.b.b.b.b.", "................"]),
    ("reversed", [
        "................", ".kkkkkkkkkkkkkk.", ".kwwwwwwkkkkkkk.", ".kwwwwwwkkkkkkk.",
        ".kwwkkwwkkwwkkk.", ".kwkwwkwkwkkwkk.", ".kwkwwkwkwkkwkk.", ".kwwkkwwkkwwkkk.",
        ".kwwwwwwkkkkkkk.", ".kwwwwwwkkkkkkk.", ".kwwwwwwkkkkkkk.", ".kwwwwwwkkkkkkk.",
        ".kkkkkkkkkkkkkk.", "................", "................", "................"]),
    ("flip", [
        ".......k........", "......kkk.......", ".....kkkkk......", "....kkkkkkk.....",
        ".......k........", ".......k........", "gggggggggggggggg", "................",
        ".......k........", ".......k........", "....kkkkkkk.....", ".....kkkkk......",
        "......kkk.......", ".......k........", "................", "................"]),
    ("mirror", [
        "................", ".......g........", "...k...g...k....", "..kk...g...kk...",
        ".kkk...g...kkk..", "kkkkkkkgkkkkkkk.", ".kkk...g...kkk..", "..kk...g...kk...",
        "...k...g...k....", ".......g........", ".......g........", "................",
        "................", "................", "................", "................"]),
    ("previmage", [
        "................", "......kkkkkkkk..", "......kwwwwwwk..", "...k..kwggggwk..",
        "..kk..kwwwwwwk..", ".kkk..kwggggwk..", "kkkk..kwwwwwwk..", ".kkk..kwggggwk..",
        "..kk..kwwwwwwk..", "...k..kwggggwk..", "......kwwwwwwk..", "......kkkkkkkk..",
        "................", "................", "................", "................"]),
    ("nextimage", [
        "................", "..kkkkkkkk......", "..kwwwwwwk......", "..kwggggwk..k...",
        "..kwwwwwwk..kk..", "..kwggggwk..kkk.", "..kwwwwwwk..kkkk", "..kwggggwk..kkk.",
        "..kwwwwwwk..kk..", "..kwggggwk..k...", "..kwwwwwwk......", "..kkkkkkkk......",
        "................", "................", "................", "................"]),
    ("prevpage", [
        "................", "................", "................", "................",
        ".......k........", "......kkk.......", ".....kkkkk......", "....kkkkkkk.....",
        "...kkkkkkkkk....", "..kkkkkkkkkkk...", "................", "................",
        "................", "................", "................", "................"]),
    ("nextpage", [
        "................", "................", "................", "................",
        "..kkkkkkkkkkk...", "...kkkkkkkkk....", "....kkkkkkk.....", ".....kkkkk......",
        "......kkk.......", ".......k........", "................", "................",
        "................", "................", "................", "................"]),
    ("firstpage", [
        "................", "................", "................", "..kkkkkkkkkkk...",
        "..kkkkkkkkkkk...", ".......k........", "......kkk.......", ".....kkkkk......",
        "....kkkkkkk.....", "...kkkkkkkkk....", "..kkkkkkkkkkk...", "................",
        "................", "................", "................", "................"]),
    ("lastpage", [
        "................", "................", "................", "..kkkkkkkkkkk...",
        "...kkkkkkkkk....", "....kkkkkkk.....", ".....kkkkk......", "......kkk.......",
        ".......k........", "..kkkkkkkkkkk...", "..kkkkkkkkkkk...", "................",
        "................", "................", "................", "................"]),
    ("pagenumber", [
        "................", "..kkkkkkkkkk....", "..kwwwwwwwwkk...", "..kwwkwwkwwwkk..",
        "..kwwkwwkwwwwk..", "..kkkkkkkkwwwk..", "..kwwkwwkwwwwk..", "..kkkkkkkkwwwk..",
        "..kwwkwwkwwwwk..", "..kwwkwwkwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..", "................", "................", "................"]),
    ("properties", [
        "................", ".....bbbbbb.....", "...bbwwwwwwbb...", "..bwwwwkkwwwwb..",
        "..bwwwwkkwwwwb..", ".bwwwwwwwwwwwwb.", ".bwwwwkkkwwwwwb.", ".bwwwwwkkwwwwwb.",
        ".bwwwwwkkwwwwwb.", ".bwwwwwkkwwwwwb.", "..bwwwkkkkwwwb..", "..bwwwwwwwwwwb..",
        "...bbwwwwwwbb...", ".....bbbbbb.....", "................", "................"]),
    ("slideshow", [
        "................", "kkkkkkkkkkkkkkkk", "kBBBBBBBBBBBBBBk", "kBBBBkBBBBBBBBBk",
        "kBBBBkkBBBBBBBBk", "kBBBBkkkBBBBBBBk", "kBBBBkkkkBBBBBBk", "kBBBBkkkBBBBBBBk",
        "kBBBBkkBBBBBBBBk", "kBBBBkBBBBBBBBBk", "kBBBBBBBBBBBBBBk", "kkkkkkkkkkkkkkkk",
        ".......kk.......", ".....kkkkkk.....", "................", "................"]),
    ("print", [
        "................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwggggwk....",
        "....kwwwwwwk....", ".kkkkkkkkkkkkkk.", "klllllllllllllk.", "kllllllllllnnlk.",
        "klllllllllllllk.", "kkkkkkkkkkkkkkkk", "kdddddddddddddk.", ".kkkkkkkkkkkkkk.",
        "................", "................", "................", "................"]),
    ("about", [
        "................", ".....kkkkkk.....", "....kk....kk....", "...kk......kk...",
        "...kk......kk...", "..........kk....", ".........kk.....", "........kk......",
        ".......kk.......", ".......kk.......", "................", ".......kk.......",
        ".......kk.......", "................", "................", "................"]),
]

# Small icons of the status bar fields and the program icon.
ICONS = {
    "status-message": [
        "................", "................", "...kkkkkkkkkk...", "..kwwwwwwwwwwk..",
        "..kwkkkkkkkkwk..", "..kwwwwwwwwwwk..", "..kwkkkkkkwwwk..", "..kwwwwwwwwwwk..",
        "..kwkkkkkkkkwk..", "..kwwwwwwwwwwk..", "...kkkkkkkkkk...", "................",
        "................", "................", "................", "................"],
    "status-page": [
        "................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwggggwwkk...",
        "...kwwwwwwwwk...", "...kwggggggwk...", "...kwwwwwwwwk...", "...kwggggggwk...",
        "...kwwwwwwwwk...", "...kwggggggwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...",
        "................", "................", "................", "................"],
    "status-size": [
        "................", ".kkkkkkkkkkkkk..", ".k...........k..", ".k.kkk...kkk.k..",
        ".k.kk.....kk.k..", ".k.k.k...k.k.k..", ".k.....k.....k..", ".k.k.k...k.k.k..",
        ".k.kk.....kk.k..", ".k.kkk...kkk.k..", ".k...........k..", ".kkkkkkkkkkkkk..",
        "................", "................", "................", "................"],
    "status-zoom": [
        "................", "....kkkkk.......", "...kwwwwwk......", "..kwwwwwwwk.....",
        ".kwwwwwwwwwk....", ".kwwwwwwwwwk....", ".kwwwwwwwwwk....", "..kwwwwwwwk.....",
        "...kwwwwwk......", "....kkkkkkk.....", "..........kkk...", "...........kkk..",
        "............kkk.", "................", "................", "................"],
    "quillon-16": [
        "................", "..kkkkkkkkkk....", "..kwwwwwwwwkk...", "..kwkkkwwwwwkk..",
        "..kwwwwwwwwwwk..", "..kwkkkkkkkwwk..", "..kwwwwwwwwwwk..", "..kwkkwkkkkwwk..",
        "..kwwwwwwwwwwk..", "..kwkkkkwkkwwk..", "..kwwwwwwwwwbk..", "..kwwwwwwwbbbk..",
        "..kwwwwwwwwbwk..", "..kkkkkkkkkkkk..", "................", "................"],
}


def scale2x(rows):
    """The drawing at twice the size by the Scale2x rule: each pixel becomes
    four, and a corner takes its two neighbours' colour where they agree and
    the other two differ, so diagonals stay diagonal instead of stepping in
    blocks of two, and nothing new is painted."""
    h, w = len(rows), len(rows[0])
    at = lambda x, y: rows[min(max(y, 0), h - 1)][min(max(x, 0), w - 1)]
    out = [[""] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            p, a, b, c, d = at(x, y), at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            e0 = c if c == a and c != d and a != b else p
            e1 = a if a == b and a != c and b != d else p
            e2 = c if d == c and d != b and c != a else p
            e3 = b if b == d and b != a and d != c else p
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return ["".join(r) for r in out]


def write_xpm(name, rows, transparent=False):
    width, height = len(rows[0]), len(rows)
    used = sorted({c for row in rows for c in row})
    with open(os.path.join(OUT, name + ".xpm"), "w") as out:
        out.write("/* XPM */\nstatic const char *%s[] = {\n" % name.replace("-", "_").replace("@", "_at_"))
        out.write('"%d %d %d 1",\n' % (width, height, len(used)))
        for c in used:
            colour = "None" if transparent and c == "." else PALETTE[c]
            out.write('"%s c %s",\n' % (c, colour))
        out.write(",\n".join('"%s"' % row for row in rows))
        out.write("\n};\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, rows in TOOLBAR:
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
    strip = ["".join(rows[y] for _, rows in TOOLBAR) for y in range(16)]
    write_xpm("toolbar", strip)
    # Doubled one drawing at a time, so no corner reaches into the next.
    strip2 = ["".join(scale2x(rows)[y] for _, rows in TOOLBAR) for y in range(32)]
    write_xpm("toolbar@2x", strip2)
    for name, rows in ICONS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        write_xpm(name, rows, transparent=True)
        if name.startswith("status-"):
            write_xpm(name + "@2x", scale2x(rows), transparent=True)
    # The program icon at 32 x 32: the small one doubled.
    big = ["".join(c * 2 for c in row) for row in ICONS["quillon-16"] for _ in range(2)]
    write_xpm("quillon-32", big, transparent=True)


main()
