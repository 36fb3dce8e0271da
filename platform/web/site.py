#!/usr/bin/env python3
"""Assembles the web build's static site in one folder.

It holds the page and its glue (platform/web), the game's and the self-play build's .js and .wasm,
the cooked resources of one density (and the density-free ones) packed into eyeclinic.data with
the looping music also as Ogg Vorbis,
icons rendered from the SVG, the web app manifest and the service worker. The service worker's
cache is named after a hash of every file it caches, so a site that changed in any byte replaces
the cached one on the next visit. Files are replaced only when their bytes differ.
"""
import argparse
import hashlib
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PAGE_FILES = ["index.html", "eyeclinic-web.js", "bridge.js", "sw.js"]
ICON_SIZES = [180, 192, 512]
# The self-play build is fetched only by index.html?autoplay: it stays out of the first visit.
PRECACHED_PROGRAM = ["eyeclinic.js", "eyeclinic.wasm"]
SELFPLAY_PROGRAM = ["eyeclinic-selfplay.js", "eyeclinic-selfplay.wasm"]
THEME = "#7ec8e3"
BACKGROUND = "#000000"


def write_if_changed(path: Path, data: bytes) -> None:
    if path.exists() and path.read_bytes() == data:
        return
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(data)
    tmp.replace(path)


def stage_resources(res: Path, density: int, stage: Path) -> None:
    """The resource folder as the site ships it: one density's folder and the density-free files."""
    for entry in sorted(res.iterdir()):
        if entry.is_dir() and entry.name.endswith("x") and entry.name[:-1].isdigit():
            if entry.name != f"{density}x":
                continue
        target = stage / entry.name
        if entry.is_dir():
            shutil.copytree(entry, target)
        else:
            shutil.copy2(entry, target)


def loop_music(assets: Path, tools: Path, cache: Path, stage: Path) -> None:
    """Each looping tune also as Ogg Vorbis, which loops sample-exact in the browser's decoder;
    rendered again only when the tune or the renderer changed."""
    sys.path.insert(0, str(tools))
    import sounds  # the cook's own renderer
    cache.mkdir(parents=True, exist_ok=True)
    for tune in sorted((assets / "sounds").glob("*.tune")):
        key = hashlib.sha256(tune.read_bytes() + (tools / "sounds.py").read_bytes()).hexdigest()[:16]
        ogg = cache / f"{tune.stem}-{key}.ogg"
        if not ogg.exists():
            sounds.make(str(tune), str(ogg))
        shutil.copy2(ogg, stage / (tune.stem + ".ogg"))


def pack(packager: Path, res: Path, density: int, assets: Path, tools: Path, out: Path) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        stage = Path(tmp) / "res"
        stage.mkdir()
        stage_resources(res, density, stage)
        loop_music(assets, tools, out.parent / "site-music", stage)
        data, js = Path(tmp) / "eyeclinic.data", Path(tmp) / "eyeclinic-data.js"
        subprocess.run([sys.executable, str(packager), str(data), "--preload", f"{stage}@/res",
                        f"--js-output={js}", "--no-force"], check=True, cwd=tmp, stdout=subprocess.DEVNULL)
        write_if_changed(out / "eyeclinic.data", data.read_bytes())
        write_if_changed(out / "eyeclinic-data.js", js.read_bytes())


def icons(rsvg: str, svg: Path, out: Path) -> list:
    made = []
    (out / "icons").mkdir(exist_ok=True)
    for size in ICON_SIZES:
        png = out / "icons" / f"eyeclinic-{size}.png"
        if not png.exists() or png.stat().st_mtime < svg.stat().st_mtime:
            subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", str(png), str(svg)], check=True)
        made.append(f"icons/eyeclinic-{size}.png")
    write_if_changed(out / "icons" / "eyeclinic.svg", svg.read_bytes())
    made.append("icons/eyeclinic.svg")
    return made


def manifest(version: str) -> bytes:
    data = {
        "name": "Eye Clinic",
        "short_name": "Eye Clinic",
        "description": "A children's eye-doctor game",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME,
        "background_color": BACKGROUND,
        "version": version,
        "icons": [
            {"src": "icons/eyeclinic-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icons/eyeclinic-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": "icons/eyeclinic.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any"},
        ],
    }
    return (json.dumps(data, indent=2) + "\n").encode()


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", type=Path, required=True, help="platform/web")
    ap.add_argument("--res", type=Path, required=True, help="the cooked resource folder")
    ap.add_argument("--density", type=int, default=3)
    ap.add_argument("--program", type=Path, required=True, help="the folder with the linked .js and .wasm")
    ap.add_argument("--icon", type=Path, required=True)
    ap.add_argument("--assets", type=Path, required=True, help="assets/ (the music's source)")
    ap.add_argument("--tools", type=Path, required=True, help="tools/ (the cook's sound renderer)")
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--packager", type=Path, required=True, help="Emscripten's file_packager.py")
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", type=Path, required=True)
    a = ap.parse_args()

    if not (a.res / f"{a.density}x").is_dir():
        print(f"site: {a.res} holds no {a.density}x pictures; was the cook run?", file=sys.stderr)
        return 1
    a.out.mkdir(parents=True, exist_ok=True)
    for name in PRECACHED_PROGRAM + SELFPLAY_PROGRAM:
        src = a.program / name
        if not src.exists():
            print(f"site: {src} is missing; build the eyeclinic and eyeclinic_selfplay targets", file=sys.stderr)
            return 1
        write_if_changed(a.out / name, src.read_bytes())
    pack(a.packager, a.res, a.density, a.assets, a.tools, a.out)
    icon_files = icons(a.rsvg, a.icon, a.out)
    write_if_changed(a.out / "manifest.webmanifest", manifest(a.version))
    for name in PAGE_FILES:
        if name != "sw.js":
            write_if_changed(a.out / name, (a.page / name).read_bytes())

    # The service worker caches what a visit to the game loads; its cache name changes with any
    # byte of it, so a new site replaces the old one.
    cached = ["./", "index.html", "eyeclinic-web.js", "bridge.js", "eyeclinic-data.js", "eyeclinic.data",
              "manifest.webmanifest"] + PRECACHED_PROGRAM + icon_files
    digest = hashlib.sha256()
    for name in cached[1:]:
        digest.update(name.encode() + b"\0" + (a.out / name).read_bytes())
    worker = (a.page / "sw.js").read_text()
    worker = worker.replace("__CACHE_NAME__", f"eyeclinic-{a.version}-{digest.hexdigest()[:16]}")
    worker = worker.replace("__FILES__", json.dumps(cached))
    write_if_changed(a.out / "sw.js", worker.encode())
    return 0


if __name__ == "__main__":
    sys.exit(main())
