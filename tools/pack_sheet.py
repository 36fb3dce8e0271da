#!/usr/bin/env python3
"""Packs pictures into one sheet PNG plus an XML property list of frames (one per density).

Each frame is a picture already rendered at the sheet's density (the cooker renders and checks
it like any other picture) or rendered here from its SVG, placed by a shelf packer (tallest
first, 2 px apart so filtering never bleeds between neighbours) and the sheet is composed as
one SVG of <image> elements rendered by rsvg-convert. Frames are never rotated.
"""
import argparse
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngsize  # noqa: E402

PAD = 2
MAX_WIDTH = 2048


class PackError(Exception):
    pass


def read_frames(path, picture_names):
    """A sheet description: frames (manifest picture names or shell-style globs such as
    stamp_*.png), any number a line, '#' comments. Returns the frame names in the order listed; a
    pattern that matches no picture is an error, so a renamed picture cannot drop out unseen."""
    names = []
    with open(path, encoding="utf-8") as f:
        for ln, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            for pattern in line.split():
                matched = [p for p in picture_names if fnmatch.fnmatchcase(p, pattern)]
                if not matched:
                    raise PackError(f"{path}:{ln}: '{pattern}' matches no picture in manifest.tsv")
                names += [m for m in matched if m not in names]
    if not names:
        raise PackError(f"{path}: no frames listed")
    return names


def shelf_pack(sizes):
    """Positions for (w, h) boxes in a sheet no wider than MAX_WIDTH; returns (positions, W, H)."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0], i))
    area = sum((w + PAD) * (h + PAD) for w, h in sizes)
    widest = max(w for w, _ in sizes) + PAD
    width = min(MAX_WIDTH, max(widest, 1 << max(0, int(area ** 0.5) - 1).bit_length()))
    pos = [None] * len(sizes)
    x = y = shelf_h = 0
    for i in order:
        w, h = sizes[i]
        if x + w > width:
            x, y, shelf_h = 0, y + shelf_h + PAD, 0
        pos[i] = (x, y)
        x += w + PAD
        shelf_h = max(shelf_h, h)
    return pos, width, y + shelf_h


def plist_text(frames, texture, size):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0"><dict>',
           '  <key>frames</key><dict>']
    for name, (x, y, w, h) in frames:
        out += [f'    <key>{escape(name)}</key><dict>',
                f'      <key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>',
                '      <key>offset</key><string>{0,0}</string>',
                '      <key>rotated</key><false/>',
                f'      <key>sourceSize</key><string>{{{w},{h}}}</string>',
                '    </dict>']
    out += ['  </dict>', '  <key>metadata</key><dict>', '    <key>format</key><integer>2</integer>',
            f'    <key>textureFileName</key><string>{escape(texture)}</string>',
            f'    <key>size</key><string>{{{size[0]},{size[1]}}}</string>', '  </dict>',
            '</dict></plist>', '']
    return "\n".join(out)


def render(src, density, out):
    p = subprocess.run(["rsvg-convert", "--format=png", f"--zoom={density / 2}", "-o", out, src],
                       capture_output=True, text=True)
    if p.returncode != 0:
        raise PackError(f"{src}: rsvg-convert failed: {p.stderr.strip()}")


def pack_svgs(items, density, out_plist):
    """items: (frame name, SVG path) pairs. Writes out_plist and the PNG next to it atomically."""
    if not items:
        raise PackError(f"{out_plist}: no frames")
    with tempfile.TemporaryDirectory() as tmpdir:
        rendered = []
        for i, (name, src) in enumerate(items):
            png = os.path.join(tmpdir, f"r{i}.png")
            render(src, density, png)
            rendered.append((name, png))
        pack_pngs(rendered, out_plist)


def pack_pngs(items, out_plist):
    """items: (frame name, PNG path) pairs, pictures already at the sheet's density. Writes
    out_plist and the PNG next to it atomically."""
    if not items:
        raise PackError(f"{out_plist}: no frames")
    out_png = os.path.splitext(out_plist)[0] + ".png"
    os.makedirs(os.path.dirname(out_plist) or ".", exist_ok=True)
    with tempfile.TemporaryDirectory() as tmpdir:
        sizes = []
        for i, (_, src) in enumerate(items):
            # rsvg-convert only reads images beside the sheet's SVG.
            png = os.path.join(tmpdir, f"f{i}.png")
            try:
                shutil.copyfile(src, png)
            except OSError as e:
                raise PackError(f"{src}: cannot be read: {e.strerror}") from None
            sizes.append(pngsize.size(png))
        pos, W, H = shelf_pack(sizes)
        svg = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
               f'width="{W}" height="{H}" viewBox="0 0 {W} {H}">']
        for i, ((x, y), (w, h)) in enumerate(zip(pos, sizes)):
            svg.append(f'<image x="{x}" y="{y}" width="{w}" height="{h}" xlink:href="f{i}.png"/>')
        svg.append("</svg>")
        sheet_svg = os.path.join(tmpdir, "sheet.svg")
        with open(sheet_svg, "w", encoding="utf-8") as f:
            f.write("\n".join(svg))
        tmp_png = os.path.join(tmpdir, "sheet.png")
        p = subprocess.run(["rsvg-convert", "--format=png", "-o", tmp_png, sheet_svg],
                           capture_output=True, text=True)
        if p.returncode != 0 or pngsize.size(tmp_png) != (W, H):
            raise PackError(f"{out_plist}: composing the sheet failed: {p.stderr.strip()}")
        frames = [(name, (x, y, w, h)) for (name, _), (x, y), (w, h) in zip(items, pos, sizes)]
        tmp_plist = os.path.join(tmpdir, "sheet.plist")
        with open(tmp_plist, "w", encoding="utf-8") as f:
            f.write(plist_text(frames, os.path.basename(out_png), (W, H)))
        # Same folder as the outputs, so the renames stay atomic.
        for tmp, out in ((tmp_png, out_png), (tmp_plist, out_plist)):
            staged = os.path.join(os.path.dirname(out), f".{os.path.basename(out)}.tmp{os.getpid()}")
            shutil.copyfile(tmp, staged)
            os.replace(staged, out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--density", type=int, default=2)
    ap.add_argument("--out", required=True, help="the .plist to write (the .png goes next to it)")
    ap.add_argument("frames", nargs="+", help="name=path.svg pairs")
    a = ap.parse_args()
    items = []
    for arg in a.frames:
        name, sep, path = arg.partition("=")
        if not sep:
            ap.error(f"'{arg}' is not name=path.svg")
        items.append((name, path))
    try:
        pack_svgs(items, a.density, a.out)
    except PackError as e:
        print(f"pack_sheet: error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
