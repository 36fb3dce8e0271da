#!/usr/bin/env python3
"""Checks that every manifest entry was cooked: pictures at 1x, 2x and 3x with the manifest's
size, sounds that sox can read with a sensible length, and the text, particle and font files."""
import argparse
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import cook  # noqa: E402
import manifest  # noqa: E402
import pngsize  # noqa: E402

# Expected length ranges in seconds; the art brief fixes the music and the spray.
SOUND_LENGTHS = {"game.mp3": (30, 60), "penshui.mp3": (2.8, 3.3), "jixiesheng.mp3": (0.8, 1.3)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--res", required=True)
    a = ap.parse_args()
    man = manifest.load(os.path.join(a.assets, "manifest.tsv"))
    faults = []
    for e in man.entries:
        if e.kind == "picture":
            for d in cook.DENSITIES:
                p = os.path.join(a.res, f"{d}x", e.name)
                if not os.path.exists(p):
                    faults.append(f"{d}x/{e.name}: not cooked")
                    continue
                got, want = pngsize.size(p), (e.w * d, e.h * d)
                if got != want:
                    faults.append(f"{d}x/{e.name}: {got[0]}x{got[1]} px, manifest {want[0]}x{want[1]}")
            continue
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
            for need in ("ChalkboardSE-Bold", "*"):
                if need not in rows:
                    faults.append(f"fonts/fonts.tsv: no line for '{need}'")
            for name, file in rows.items():
                if not os.path.exists(os.path.join(a.res, "fonts", file)):
                    faults.append(f"fonts/fonts.tsv: '{name}' maps to missing {file}")
    for review in ["contact-sheet.png"] + [f"preview-{x}.png" for x in ("brn_nv", "hr_nv", "yz_boy", "br_boy")]:
        if not os.path.exists(os.path.join(a.res, review)):
            faults.append(f"{review}: not made")
    for f in faults:
        print(f"FAULT {f}")
    print(f"checked {len(man.entries)} manifest entries: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
