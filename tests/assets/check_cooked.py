#!/usr/bin/env python3
"""Checks that every manifest entry was cooked: pictures at 1x, 2x and 3x with the manifest's
size, each as a loose file, as a place on a sheet page listed in the density's sheets.tsv or as a
frame of an atlas list (inside a page that exists, and then not also loose), sounds that sox can read with a sensible length, and the text, particle and font files."""
import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import cook  # noqa: E402
import manifest  # noqa: E402
import pngsize  # noqa: E402

# Expected length ranges in seconds; the art brief fixes the music and the spray.
SOUND_LENGTHS = {"game.mp3": (30, 60), "penshui.mp3": (2.8, 3.3), "jixiesheng.mp3": (0.8, 1.3)}


def read_index(res, density, faults):
    """name -> [(w, h)] of the density's sheet index, checking every place lies on its page."""
    path = os.path.join(res, f"{density}x", cook.SHEETS_FILE)
    places, pages = {}, {}
    if not os.path.exists(path):
        return places
    with open(path, encoding="utf-8") as f:
        for ln, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            where = f"{density}x/{cook.SHEETS_FILE}:{ln}"
            if len(cols) != 6 or not all(c.isdigit() for c in cols[2:]):
                faults.append(f"{where}: not 'name, page, x, y, width, height'")
                continue
            name, page = cols[0], cols[1]
            x, y, w, h = (int(c) for c in cols[2:])
            if page not in pages:
                pp = os.path.join(res, f"{density}x", page)
                pages[page] = pngsize.size(pp) if os.path.exists(pp) else None
            if pages[page] is None:
                faults.append(f"{where}: page {page} missing")
                continue
            pw, ph = pages[page]
            if x + w > pw or y + h > ph or w <= 0 or h <= 0:
                faults.append(f"{where}: {name} at {x},{y} {w}x{h} leaves its {pw}x{ph} page")
                continue
            places.setdefault(name, []).append((w, h))
    return places


def read_atlases(res, density, man, places, faults):
    """Adds the frames of the density's atlas lists to `places`, checking each list, its texture
    and that every frame lies on it."""
    for e in man.sheets():
        rel = f"{density}x/{e.name}"
        path = os.path.join(res, rel)
        if not os.path.exists(path):
            faults.append(f"{rel}: not cooked")
            continue
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as err:
            faults.append(f"{rel}: not XML: {err}")
            continue
        top = dict_of(root.find("dict"))
        texture = dict_of(top.get("metadata")).get("textureFileName")
        page = os.path.join(os.path.dirname(path), texture.text if texture is not None else "")
        if texture is None or not os.path.isfile(page):
            faults.append(f"{rel}: its texture is missing")
            continue
        pw, ph = pngsize.size(page)
        for name, fd in dict_of(top.get("frames")).items():
            x, y, w, h = (int(v) for v in re.findall(r"-?\d+", dict_of(fd)["frame"].text))
            if x < 0 or y < 0 or x + w > pw or y + h > ph:
                faults.append(f"{rel}: {name} at {x},{y} {w}x{h} leaves its {pw}x{ph} texture")
                continue
            places.setdefault(name, []).append((w, h))


def dict_of(node):
    """A property-list <dict> as {key: value element}."""
    kids = list(node) if node is not None else []
    return {k.text: v for k, v in zip(kids[::2], kids[1::2])}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--res", required=True)
    a = ap.parse_args()
    man = manifest.load(os.path.join(a.assets, "manifest.tsv"))
    faults = []
    index = {d: read_index(a.res, d, faults) for d in cook.DENSITIES}
    for d in cook.DENSITIES:
        read_atlases(a.res, d, man, index[d], faults)
    for e in man.entries:
        if e.kind == "picture":
            for d in cook.DENSITIES:
                want = (e.w * d, e.h * d)
                p = os.path.join(a.res, f"{d}x", e.name)
                places = index[d].get(e.name, [])
                if places and os.path.exists(p):
                    faults.append(f"{d}x/{e.name}: loose file left beside its sheet")
                for got in places:
                    if got != want:
                        faults.append(f"{d}x/{e.name}: {got[0]}x{got[1]} px on its sheet, manifest {want[0]}x{want[1]}")
                if places:
                    continue
                if not os.path.exists(p):
                    faults.append(f"{d}x/{e.name}: not cooked (no file, not in {d}x/{cook.SHEETS_FILE} nor on an atlas)")
                    continue
                got = pngsize.size(p)
                if got != want:
                    faults.append(f"{d}x/{e.name}: {got[0]}x{got[1]} px, manifest {want[0]}x{want[1]}")
            continue
        if e.kind == "sheet":
            continue  # checked per density with the atlases above
        p = os.path.join(a.res, e.name)
        if not os.path.exists(p) or os.path.getsize(p) == 0:
            faults.append(f"{e.name}: not cooked")
            continue
        if e.kind == "sound":
            r = subprocess.run(["soxi", "-D", p], capture_output=True, text=True)
            if r.returncode != 0:
                faults.append(f"{e.name}: sox cannot read it: {r.stderr.strip()}")
                continue
            length = float(r.stdout)
            lo, hi = SOUND_LENGTHS.get(e.name, (0.03, 3.0))
            if not lo <= length <= hi:
                faults.append(f"{e.name}: {length:.2f} s, expected {lo}..{hi} s")
        elif e.kind == "text":
            with open(p, "rb") as f:
                keys = cook.parse_text_keys(f.read())
            missing = [k for k in man.required_text_keys if k not in keys]
            if missing:
                faults.append(f"{e.name}: keys missing: {missing}")
        elif e.kind == "particles":
            with open(p, "rb") as f:
                try:
                    cook.check_particles(p, f.read(), man)
                except cook.CookError as err:
                    faults.append(str(err))
        elif e.name == "fonts/fonts.tsv":
            with open(p, encoding="utf-8") as f:
                rows = dict(l.rstrip("\n").split("\t") for l in f if l.strip())
            for need in ("ChalkboardSE-Bold", "MotoyaLMaru", "*"):
                if need not in rows:
                    faults.append(f"fonts/fonts.tsv: no line for '{need}'")
            for name, file in rows.items():
                if not os.path.exists(os.path.join(a.res, "fonts", file)):
                    faults.append(f"fonts/fonts.tsv: '{name}' maps to missing {file}")
    # Review sheets are for people and are made elsewhere: in res/ they would ship with the game.
    for name in sorted(os.listdir(a.res)):
        if name == "contact-sheet.png" or name.startswith("preview-"):
            faults.append(f"{name}: a review sheet in the resources")
    for f in faults:
        print(f"FAULT {f}")
    print(f"checked {len(man.entries)} manifest entries: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
