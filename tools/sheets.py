"""Sprite sheets: reads assets/sheets.tsv, places pictures on pages and composes the page PNGs.

Pages are at most MAX_PAGE pixels a side, sized tightly (not powers of two), and every picture
carries GUTTER pixels of its own edge pixels around it, so a scaled or filtered sprite never
samples its neighbour. Pictures are never rotated. A sheet too big for one page goes on
<sheet>.png, <sheet>-2.png, ...
"""
import fnmatch
import os
import re
import struct
import subprocess
import zlib

MAX_PAGE = 2048
GUTTER = 2
# Changing how pages are laid out or written must remake them all.
VERSION = 1


class SheetError(Exception):
    """A fault in sheets.tsv or in packing one sheet; the message names the file."""

    def __init__(self, message, picture=None):
        super().__init__(message)
        self.picture = picture  # index of the picture at fault, when there is one


class Sheet:
    def __init__(self, name, line):
        self.name, self.line = name, line
        self.patterns = []
        self.pictures = []


def load(path, picture_names):
    """Sheets in file order, each with the manifest pictures its patterns match (in manifest order).

    A line is: sheet name, TAB, picture names or shell-style globs separated by spaces. A sheet may
    take several lines. A pattern that matches no picture is an error (a typo would otherwise
    leave the picture loose without a word)."""
    sheets = {}
    with open(path, encoding="utf-8") as f:
        for ln, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != 2 or not cols[0] or not cols[1].split():
                raise SheetError(f"{path}:{ln}: expected 'sheet<TAB>pictures or globs'")
            name = cols[0]
            if "/" in name or name.startswith(".") or not all(c.isalnum() or c in "_-" for c in name):
                raise SheetError(f"{path}:{ln}: sheet name '{name}' must be letters, digits, '_' or '-'")
            sheet = sheets.setdefault(name, Sheet(name, ln))
            for pattern in cols[1].split():
                matched = [p for p in picture_names if fnmatch.fnmatchcase(p, pattern)]
                if not matched:
                    raise SheetError(f"{path}:{ln}: '{pattern}' matches no picture in manifest.tsv")
                sheet.patterns.append(pattern)
                for p in matched:
                    if p not in sheet.pictures:
                        sheet.pictures.append(p)
    for s in sheets.values():
        for picture in picture_names:
            if re.fullmatch(re.escape(s.name) + r"(-\d+)?\.png", picture):
                raise SheetError(f"{path}:{s.line}: sheet '{s.name}' would overwrite the picture '{picture}'")
    return list(sheets.values())


def page_file(sheet, index):
    return f"{sheet}.png" if index == 0 else f"{sheet}-{index + 1}.png"


# -- placement --------------------------------------------------------------------------------
def _skyline(sizes, order, width, height):
    """Bottom-left skyline placement of boxes (already including gutters) in width x height.
    Returns ({index: (x, y)}, used height, indices that did not fit)."""
    sky = [(0, 0, width)]  # segments (x, y, w), left to right
    placed, left_out, used = {}, [], 0
    for i in order:
        w, h = sizes[i]
        best = None
        for s in range(len(sky)):
            x = sky[s][0]
            if x + w > width:
                break
            # The box rests on the highest segment it spans.
            y, span, k = 0, 0, s
            while span < w:
                y = max(y, sky[k][1])
                span += sky[k][2]
                k += 1
            if y + h > height:
                continue
            if best is None or (y + h, x) < (best[1] + h, best[0]):
                best = (x, y)
        if best is None:
            left_out.append(i)
            continue
        x, y = best
        placed[i] = (x, y)
        used = max(used, y + h)
        # Replace the covered part of the skyline with the box's top.
        new, end = [], x + w
        for sx, sy, sw in sky:
            if sx + sw <= x or sx >= end:
                new.append((sx, sy, sw))
                continue
            if sx < x:
                new.append((sx, sy, x - sx))
            if sx + sw > end:
                new.append((end, sy, sx + sw - end))
        new.append((x, y + h, w))
        new.sort()
        merged = []
        for seg in new:
            if merged and merged[-1][1] == seg[1] and merged[-1][0] + merged[-1][2] == seg[0]:
                merged[-1] = (merged[-1][0], seg[1], merged[-1][2] + seg[2])
            else:
                merged.append(seg)
        sky = merged
    return placed, used, left_out


def place(sizes, max_side=MAX_PAGE, gutter=GUTTER):
    """Pages for pictures of the given pixel sizes: a list of (width, height, {index: (x, y)}),
    where (x, y) is the picture's top-left (inside its gutter). Raises SheetError when a picture
    cannot fit a page at all."""
    boxes = [(w + 2 * gutter, h + 2 * gutter) for w, h in sizes]
    for i, (w, h) in enumerate(boxes):
        if w > max_side or h > max_side:
            raise SheetError(f"{sizes[i][0]}x{sizes[i][1]} px does not fit a {max_side} px page", i)
    remaining = list(range(len(sizes)))
    pages = []
    while remaining:
        order = sorted(remaining, key=lambda i: (-boxes[i][1], -boxes[i][0], i))
        area = sum(boxes[i][0] * boxes[i][1] for i in remaining)
        widest = max(boxes[i][0] for i in remaining)
        best = None
        # Try widths from the widest picture to the page limit; keep the smallest page that
        # takes everything left.
        candidates = sorted({widest, max_side} | {max(widest, int(area ** 0.5 * f)) for f in
                                                  (0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 2.0)})
        for width in candidates:
            width = min(width, max_side)
            placed, used, out = _skyline(boxes, order, width, max_side)
            if out:
                continue
            right = max(placed[i][0] + boxes[i][0] for i in placed)
            if best is None or right * used < best[0] * best[1]:
                best = (right, used, placed)
        if best is None:
            # Too much for one page: fill a full page and go on with the rest.
            placed, used, out = _skyline(boxes, order, max_side, max_side)
            right = max(placed[i][0] + boxes[i][0] for i in placed)
            best = (right, used, placed)
        w, h, placed = best
        pages.append((w, h, {i: (x + gutter, y + gutter) for i, (x, y) in placed.items()}))
        remaining = [i for i in remaining if i not in placed]
    return pages


# -- pixels -----------------------------------------------------------------------------------
def read_rgba(path):
    """(width, height, straight-alpha RGBA bytes) of a PNG, decoded by ImageMagick."""
    p = subprocess.run(["convert", path, "-depth", "8", "-format", "%w %h\n", "-write", "info:-", "rgba:-"],
                       capture_output=True)
    if p.returncode != 0:
        raise SheetError(f"{path}: cannot be read: {p.stderr.decode(errors='replace').strip()}")
    head, _, data = p.stdout.partition(b"\n")
    w, h = (int(v) for v in head.split())
    if len(data) != w * h * 4:
        raise SheetError(f"{path}: decoded {len(data)} bytes for {w}x{h}")
    return w, h, data


def compose(width, height, items, gutter=GUTTER):
    """RGBA bytes of a page: items are (x, y, w, h, rgba) with their edge pixels extruded into
    the gutter around them."""
    page = bytearray(width * height * 4)
    stride = width * 4
    for x, y, w, h, rgba in items:
        row_bytes = w * 4

        def padded(r):
            row = rgba[r * row_bytes:(r + 1) * row_bytes]
            return row[:4] * gutter + row + row[-4:] * gutter
        x0 = (x - gutter) * 4
        for r in range(-gutter, h + gutter):
            src = padded(min(max(r, 0), h - 1))
            start = (y + r) * stride + x0
            page[start:start + len(src)] = src
    return bytes(page)


def write_png(path, width, height, rgba):
    """An 8-bit RGBA PNG; rows unfiltered, which the game's loader reads fastest."""
    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw += b"\0"
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def pack(sheet, rendered, out_dir, tmp_name):
    """Places and writes one sheet's pages. rendered: (picture name, PNG path) pairs. Writes each
    page under a temporary name first; returns (published pages, index rows) where a row is
    (name, page file, x, y, w, h)."""
    pixels = [read_rgba(path) for _, path in rendered]
    try:
        pages = place([(w, h) for w, h, _ in pixels])
    except SheetError as e:
        raise SheetError(f"{rendered[e.picture][1]}: sheet '{sheet}': {e}") from None
    rows, written = [], []
    try:
        for n, (pw, ph, placed) in enumerate(pages):
            items = [(x, y, pixels[i][0], pixels[i][1], pixels[i][2]) for i, (x, y) in placed.items()]
            out = os.path.join(out_dir, page_file(sheet, n))
            tmp = tmp_name(out)
            write_png(tmp, pw, ph, compose(pw, ph, items))
            written.append((tmp, out))
            for i, (x, y) in sorted(placed.items()):
                rows.append((rendered[i][0], page_file(sheet, n), x, y, pixels[i][0], pixels[i][1]))
        for tmp, out in written:
            os.replace(tmp, out)
    except BaseException:
        for tmp, _ in written:
            if os.path.exists(tmp):
                os.remove(tmp)
        raise
    return [out for _, out in written], rows
