"""Review pages: every screen of every patient's game at five window shapes, one page a shape.

Each patient's game is played by the program itself (--autoplay, headless) in a window of each
shape, taking a screenshot of every screen it reaches; the screenshots of one shape are then put
on one page, a row per patient, so that cut edges or art missing at that shape show at a glance.

    python3 tools/review_shots.py --program build/eyeclinic --res build/res --out build/review

Writes OUT/<W>x<H>.png and keeps the screenshots in OUT/shots/<W>x<H>/p<N>/. Pictures the game
saves on its result screen and its settings go to a scratch folder under OUT, never into the
user's own. Exit status 1 when a game did not finish or a page could not be made (each said on
stderr); the pages of the other shapes are still written.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

# The phone shapes, and a landscape window, where the stage is 3:4 and the room runs on beside it.
SHAPES = [(640, 960, "2:3"), (720, 1280, "9:16"), (540, 1080, "1:2"), (768, 1024, "3:4"),
          (1024, 768, "4:3 landscape")]
PATIENTS = (1, 2, 3, 4)
TILE = "240x360>+4+4"  # a 640 x 960 screenshot at three eighths
READ_SIZE = "240x360"
# The game's own label font; ImageMagick's default (Helvetica from Ghostscript) is missing on a
# lean machine.
LABEL_FONT = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf"


def play(program, res, patient, width, height, shots, scratch):
    """Plays one game; None when it finished, else what went wrong."""
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    os.makedirs(scratch, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
               EYECLINIC_PICTURES_DIR=scratch, XDG_DATA_HOME=scratch)
    cmd = [program, "--autoplay", "--patient", str(patient), "--window", f"{width}x{height}",
           "--shots", shots]
    if res:
        cmd += ["--res", res]
    try:
        p = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as err:
        return f"{' '.join(cmd)}: {err}"
    if p.returncode != 0:
        said = (p.stdout + p.stderr).strip().splitlines()[-3:]
        return f"{' '.join(cmd)}: status {p.returncode}: {' / '.join(said)}"
    return None


def rows_of(shots_by_patient):
    """Tiles for montage, a row per patient, padded to the longest row; and the column count."""
    columns = max((len(files) for files in shots_by_patient.values()), default=0)
    tiles = []
    for patient, files in sorted(shots_by_patient.items()):
        for f in files:
            tiles.append((f"{patient}: {os.path.splitext(os.path.basename(f))[0]}", f))
        tiles += [("", "null:")] * (columns - len(files))
    return tiles, columns


def page(shots_by_patient, title, out):
    """One montage page; None when written, else what went wrong."""
    tiles, columns = rows_of(shots_by_patient)
    if not tiles:
        return f"{out}: no screenshots to put on it"
    args = ["montage", "-background", "#d9d2c9", "-fill", "#333333", "-pointsize", "14",
            "-geometry", TILE, "-tile", f"{columns}x", "-title", title, "-depth", "8"]
    if os.path.exists(LABEL_FONT):
        args += ["-font", LABEL_FONT]
    # Each screenshot is shrunk as it is read: a page of a hundred full-size 9:16 screenshots
    # would pass ImageMagick's disk cache limit.
    for label, f in tiles:
        args += ["-label", label, f if f == "null:" else f"{f}[{READ_SIZE}]"]
    tmp = out + ".tmp.png"
    p = subprocess.run(args + [tmp], capture_output=True, text=True)
    if p.returncode != 0:
        if os.path.exists(tmp):
            os.remove(tmp)
        return f"{out}: montage failed: {p.stderr.strip()[-300:]}"
    os.replace(tmp, out)
    return None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True, help="the game (build/eyeclinic)")
    ap.add_argument("--res", help="its cooked resources (default: the program's own)")
    ap.add_argument("--out", required=True, help="folder for the pages (build/review)")
    ap.add_argument("--jobs", type=int, default=4, help="games played at once (default 4)")
    args = ap.parse_args(argv)

    out = os.path.abspath(args.out)
    runs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for w, h, _ in SHAPES:
            for n in PATIENTS:
                shots = os.path.join(out, "shots", f"{w}x{h}", f"p{n}")
                scratch = os.path.join(out, "scratch", f"{w}x{h}-p{n}")
                runs[(w, h, n)] = (shots, pool.submit(play, os.path.abspath(args.program),
                                                      args.res and os.path.abspath(args.res),
                                                      n, w, h, shots, scratch))
    faults = []
    for w, h, ratio in SHAPES:
        shots_by_patient = {}
        for n in PATIENTS:
            shots, done = runs[(w, h, n)]
            if fault := done.result():
                faults.append(f"patient {n} at {w}x{h}: {fault}")
            shots_by_patient[n] = sorted(os.path.join(shots, f) for f in os.listdir(shots)
                                         if f.endswith(".png"))
        target = os.path.join(out, f"{w}x{h}.png")
        if fault := page(shots_by_patient, f"{w} x {h} ({ratio}): every screen, a row per patient",
                         target):
            faults.append(fault)
        else:
            print(f"review: {target}")
    shutil.rmtree(os.path.join(out, "scratch"), ignore_errors=True)
    for f in faults:
        print(f"review: {f}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
