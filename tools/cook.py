#!/usr/bin/env python3
"""Cooks assets/ into the resource folder the game loads (res/1x, res/2x, res/3x and res/).

Stages: generate family SVGs, render pictures, pack sprite-sheet pages (assets/sheets.tsv),
pack atlas lists, particles, sounds, texts, fonts. Pictures in a sprite sheet are
rendered into the generated folder and reach res/ only on their sheet's pages, listed with their
places in res/<N>x/sheets.tsv. An atlas list (a manifest .plist with a folder in its name, its
frames listed in assets/sheets/<name>.tsv) is a property list of frames plus its PNG, for the
engine's sprite-frame cache; its frames too are manifest pictures, rendered and size-checked
first and then found only on the atlas. Every stage is incremental: an output is remade only when the key of its inputs
(source bytes, size, density, recipe) differs from the one recorded at the last cook. Outputs are
written under a temporary name and renamed, so a failed cook never leaves a half-written file.

With --review DIR it makes the review sheets instead (a contact sheet of every picture and the
face previews) from an earlier cook's pictures, into DIR: they are for people, never shipped, so
they stay out of res/.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artgen  # noqa: E402
import manifest as manifest_mod  # noqa: E402
import pack_sheet  # noqa: E402
import pngsize  # noqa: E402
import sheets as sheets_mod  # noqa: E402
import sounds  # noqa: E402

DENSITIES = (1, 2, 3)
STATE_FILE = ".cook-state.json"
SHEETS_FILE = "sheets.tsv"
STAGES = 8
REVIEW_STATE_FILE = ".review-state.json"
# Changing how atlas lists are packed or written must remake them all.
PLIST_VERSION = 2
# State keys of outputs kept in the generated folder rather than in res/.
GEN = "gen:"


class CookError(Exception):
    """A fault in one source; the message names the file."""


def log(msg):
    print(f"cook: {msg}", flush=True)


def sha(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else str(p).encode())
        h.update(b"\0")
    return h.hexdigest()


def tmp_name(path):
    d, base = os.path.split(path)
    return os.path.join(d, f".{base}.tmp{os.getpid()}")


def publish(tmp, out):
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    os.replace(tmp, out)


class Cook:
    def __init__(self, args):
        self.src = os.path.abspath(args.assets)
        self.res = os.path.abspath(args.res)
        self.gen = os.path.abspath(args.gen)
        self.jobs = args.jobs or os.cpu_count() or 4
        os.makedirs(self.res, exist_ok=True)
        self.state_path = os.path.join(self.res, STATE_FILE)
        try:
            with open(self.state_path, encoding="utf-8") as f:
                self.state = json.load(f)
        except (OSError, ValueError):
            self.state = {}
        self.new_state = {}
        self.changed_pictures = 0
        self.sheets = []
        self.sheeted = set()
        # Atlas list name -> its frames (manifest pictures), in the order listed.
        self.plist_frames = {}

    # -- bookkeeping -------------------------------------------------------------------------
    def out_path(self, out_rel):
        if out_rel.startswith(GEN):
            return os.path.join(self.gen, out_rel[len(GEN):])
        return os.path.join(self.res, out_rel)

    def up_to_date(self, out_rel, key):
        self.new_state[out_rel] = key
        return self.state.get(out_rel) == key and os.path.exists(self.out_path(out_rel))

    def picture_rel(self, density, name):
        """Where a rendered picture is kept: loose in res/, or for the sheets in the generated folder."""
        return f"{GEN}pictures/{density}x/{name}" if name in self.sheeted else f"{density}x/{name}"

    def picture_path(self, density, name):
        return self.out_path(self.picture_rel(density, name))

    def forget(self, out_rel):
        self.new_state.pop(out_rel, None)

    def save_state(self):
        merged = dict(self.new_state)
        tmp = tmp_name(self.state_path)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(merged, f, indent=0, sort_keys=True)
        os.replace(tmp, self.state_path)

    def run_jobs(self, jobs):
        """Runs (label, callable) pairs in parallel; raises the first failure after all finish."""
        errors = []
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            futures = {pool.submit(fn): label for label, fn in jobs}
            for fut in concurrent.futures.as_completed(futures):
                try:
                    fut.result()
                except CookError as e:
                    errors.append(str(e))
        if errors:
            for e in sorted(errors):
                log(f"error: {e}")
            raise CookError(f"{len(errors)} output(s) failed")

    # -- stages ------------------------------------------------------------------------------
    def stage_generate(self, man):
        t = time.monotonic()
        try:
            written, total = artgen.generate(self.src, self.gen)
        except artgen.GenError as e:
            raise CookError(str(e)) from None
        names = {e.name for e in man.pictures()}
        extra = sorted(n for n in artgen.last_names if n not in names)
        if extra:
            raise CookError(f"{self.src}/families: generates pictures not in manifest.tsv: {', '.join(extra[:5])}")
        log(f"[1/{STAGES}] generate: {total} family pictures, {written} rewritten ({time.monotonic() - t:.2f} s)")

    def picture_source(self, name):
        stem = os.path.splitext(name)[0] + ".svg"
        for base in (os.path.join(self.src, "art"), self.gen):
            p = os.path.join(base, stem)
            if os.path.exists(p):
                return p
        raise CookError(f"{os.path.join(self.src, 'art', stem)}: source missing for manifest entry '{name}'")

    def render(self, entry, src, density, key):
        rel = self.picture_rel(density, entry.name)
        out = self.out_path(rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        tmp = tmp_name(out)
        try:
            p = subprocess.run(["rsvg-convert", "--format=png", f"--zoom={density / 2}", "-o", tmp, src],
                               capture_output=True, text=True)
            if p.returncode != 0:
                raise CookError(f"{src}: rsvg-convert failed: {p.stderr.strip().splitlines()[-1] if p.stderr.strip() else p.returncode}")
            got = pngsize.size(tmp)
            want = (entry.w * density, entry.h * density)
            if got != want:
                raise CookError(f"{src}: renders {got[0]}x{got[1]} px at {density}x, manifest says "
                                f"{entry.w}x{entry.h} pt = {want[0]}x{want[1]} px for '{entry.name}'")
            publish(tmp, out)
        except BaseException:
            if os.path.exists(tmp):
                os.remove(tmp)
            self.forget(rel)
            raise

    def stage_pictures(self, man):
        t = time.monotonic()
        jobs, total = [], 0
        for e in man.pictures():
            src = self.picture_source(e.name)
            with open(src, "rb") as f:
                data = f.read()
            for d in DENSITIES:
                total += 1
                key = sha("picture", data, e.w, e.h, d)
                if not self.up_to_date(self.picture_rel(d, e.name), key):
                    jobs.append((e.name, lambda e=e, src=src, d=d, key=key: self.render(e, src, d, key)))
                if e.name in self.sheeted:
                    self.remove_loose(d, e.name)
        self.changed_pictures = len(jobs)
        self.run_jobs(jobs)
        log(f"[2/{STAGES}] pictures: {total} outputs, {len(jobs)} rendered ({time.monotonic() - t:.2f} s)")

    def remove_loose(self, density, name):
        """A picture that joined a sheet leaves res/: only its page holds it now."""
        rel = f"{density}x/{name}"
        self.forget(rel)
        path = os.path.join(self.res, rel)
        if os.path.exists(path):
            os.remove(path)
            # A folder of pictures that all moved to sheets (moxel/) goes too.
            folder = os.path.dirname(path)
            if folder != os.path.join(self.res, f"{density}x") and not os.listdir(folder):
                os.rmdir(folder)

    # -- sprite-sheet pages --------------------------------------------------------------------
    def load_sheets(self, man):
        path = os.path.join(self.src, SHEETS_FILE)
        if not os.path.exists(path):
            return
        try:
            self.sheets = sheets_mod.load(path, [e.name for e in man.pictures()])
        except sheets_mod.SheetError as e:
            raise CookError(str(e)) from None
        self.sheeted = {p for s in self.sheets for p in s.pictures}

    def pack_pages(self, sheet, density, rows_rel):
        rendered = [(n, self.picture_path(density, n)) for n in sheet.pictures]
        out_dir = os.path.join(self.res, f"{density}x")
        os.makedirs(out_dir, exist_ok=True)
        rows_path = self.out_path(rows_rel)
        try:
            pages, rows = sheets_mod.pack(sheet.name, rendered, out_dir, tmp_name)
        except sheets_mod.SheetError as err:
            self.forget(rows_rel)
            raise CookError(str(err)) from None
        # A sheet that shrank leaves no old page behind.
        n = len(pages) + 1
        while os.path.exists(os.path.join(out_dir, sheets_mod.page_file(sheet.name, n - 1))):
            os.remove(os.path.join(out_dir, sheets_mod.page_file(sheet.name, n - 1)))
            n += 1
        os.makedirs(os.path.dirname(rows_path), exist_ok=True)
        tmp = tmp_name(rows_path)
        with open(tmp, "w", encoding="utf-8") as f:
            f.write("".join("\t".join(str(c) for c in r) + "\n" for r in rows))
        publish(tmp, rows_path)

    def stage_pages(self):
        t = time.monotonic()
        jobs, fragments = [], {d: [] for d in DENSITIES}
        for sheet in self.sheets:
            for d in DENSITIES:
                rows_rel = f"{GEN}pages/{d}x/{sheet.name}.tsv"
                fragments[d].append(rows_rel)
                key = sha("pages", sheets_mod.VERSION, d, sheet.name,
                          *[x for n in sheet.pictures for x in (n, self.new_state[self.picture_rel(d, n)])])
                if self.up_to_date(rows_rel, key) and self.pages_present(rows_rel, d):
                    continue
                jobs.append((sheet.name, lambda s=sheet, d=d, r=rows_rel: self.pack_pages(s, d, r)))
        self.run_jobs(jobs)
        self.remove_dropped_sheets({r for rels in fragments.values() for r in rels})
        pages = 0
        for d in DENSITIES:
            rows = []
            for rel in fragments[d]:
                with open(self.out_path(rel), encoding="utf-8") as f:
                    rows += f.read().splitlines()
            pages += len({r.split("\t")[1] for r in rows})
            text = ("# picture\tpage\tx\ty\twidth\theight (pixels, from the page's top-left)\n" +
                    "".join(r + "\n" for r in rows))
            rel = f"{d}x/{SHEETS_FILE}"
            if not self.up_to_date(rel, sha("index", text)):
                out = os.path.join(self.res, rel)
                os.makedirs(os.path.dirname(out), exist_ok=True)
                tmp = tmp_name(out)
                with open(tmp, "w", encoding="utf-8") as f:
                    f.write(text)
                publish(tmp, out)
        log(f"[3/{STAGES}] pages: {len(self.sheets)} sheets on {pages} pages at {len(DENSITIES)} densities, "
            f"{len(jobs)} packed ({time.monotonic() - t:.2f} s)")

    def remove_dropped_sheets(self, current):
        """Pages of sheets no longer in sheets.tsv leave res/ with their place lists."""
        for rel in [k for k in self.state if k.startswith(f"{GEN}pages/") and k not in current]:
            path = self.out_path(rel)
            if os.path.exists(path):
                density_dir = os.path.join(self.res, os.path.basename(os.path.dirname(path)))
                with open(path, encoding="utf-8") as f:
                    for page in {line.split("\t")[1] for line in f if line.strip()}:
                        if os.path.exists(os.path.join(density_dir, page)):
                            os.remove(os.path.join(density_dir, page))
                os.remove(path)

    def pages_present(self, rows_rel, density):
        with open(self.out_path(rows_rel), encoding="utf-8") as f:
            files = {line.split("\t")[1] for line in f if line.strip()}
        return all(os.path.exists(os.path.join(self.res, f"{density}x", p)) for p in files)

    def load_plist_sheets(self, man):
        """The frames of each atlas list of the manifest, from assets/sheets/<list name>.tsv.
        Frames are manifest pictures: rendered and size-checked like the others, then found only
        on their list's sheet, never loose."""
        pictures = [e.name for e in man.pictures()]
        for e in man.sheets():
            spec_path = self.plist_spec(e)
            if not os.path.exists(spec_path):
                raise CookError(f"{spec_path}: sheet description missing for manifest entry '{e.name}'")
            try:
                self.plist_frames[e.name] = pack_sheet.read_frames(spec_path, pictures)
            except pack_sheet.PackError as err:
                raise CookError(str(err)) from None
            self.sheeted.update(self.plist_frames[e.name])

    def plist_spec(self, entry):
        return os.path.join(self.src, "sheets", os.path.splitext(entry.name)[0] + ".tsv")

    def stage_sheets(self, man):
        t = time.monotonic()
        sheets = man.sheets()
        made = 0
        for e in sheets:
            frames = self.plist_frames[e.name]
            for d in DENSITIES:
                rel = f"{d}x/{e.name}"
                out = os.path.join(self.res, rel)
                key = sha("sheet", PLIST_VERSION, d,
                          *[x for n in frames for x in (n, self.new_state[self.picture_rel(d, n)])])
                if self.up_to_date(rel, key) and os.path.exists(os.path.splitext(out)[0] + ".png"):
                    continue
                try:
                    pack_sheet.pack_pngs([(n, self.picture_path(d, n)) for n in frames], out)
                except pack_sheet.PackError as err:
                    self.forget(rel)
                    raise CookError(str(err)) from None
                made += 1
        log(f"[4/{STAGES}] sheets: {len(sheets)} sheets, {made} packed ({time.monotonic() - t:.2f} s)")

    def stage_particles(self, man):
        t = time.monotonic()
        n = 0
        for e in man.by_kind("particles"):
            src = os.path.join(self.src, "particles", e.name)
            if not os.path.exists(src):
                raise CookError(f"{src}: source missing for manifest entry '{e.name}'")
            with open(src, "rb") as f:
                data = f.read()
            check_particles(src, data, man)
            n += self.copy_source("particles", e.name, data)
        log(f"[5/{STAGES}] particles: {n} copied ({time.monotonic() - t:.2f} s)")

    def copy_source(self, kind, name, data):
        """Publishes a checked source as it is; 1 when it was (re)written, 0 when up to date."""
        if self.up_to_date(name, sha(kind, data)):
            return 0
        out = os.path.join(self.res, name)
        tmp = tmp_name(out)
        with open(tmp, "wb") as f:
            f.write(data)
        publish(tmp, out)
        return 1

    def stage_sounds(self, man):
        t = time.monotonic()
        jobs, entries = [], man.by_kind("sound")
        for e in entries:
            src = sounds.source_for(self.src, e.name)
            if src is None:
                raise CookError(f"{self.src}/sounds/{os.path.splitext(e.name)[0]}.sox: source missing for manifest entry '{e.name}'")
            with open(src, "rb") as f:
                data = f.read()
            if self.up_to_date(e.name, sha("sound", data, sounds.VERSION)):
                continue

            def job(e=e, src=src):
                out = os.path.join(self.res, e.name)
                tmp = tmp_name(out) + os.path.splitext(e.name)[1]
                try:
                    sounds.make(src, tmp)
                    publish(tmp, out)
                except sounds.SoundError as err:
                    self.forget(e.name)
                    if os.path.exists(tmp):
                        os.remove(tmp)
                    raise CookError(str(err)) from None
            jobs.append((e.name, job))
        self.run_jobs(jobs)
        log(f"[6/{STAGES}] sounds: {len(entries)} sounds, {len(jobs)} synthesized ({time.monotonic() - t:.2f} s)")

    def stage_texts(self, man):
        t = time.monotonic()
        n = 0
        required = man.required_text_keys
        for e in man.by_kind("text"):
            src = os.path.join(self.src, "text", e.name)
            if not os.path.exists(src):
                raise CookError(f"{src}: source missing for manifest entry '{e.name}'")
            with open(src, "rb") as f:
                data = f.read()
            keys = parse_text_keys(data)
            missing = [k for k in required if k not in keys]
            if missing:
                raise CookError(f"{src}: keys missing: {', '.join(missing)}")
            n += self.copy_source("text", e.name, data)
        log(f"[7/{STAGES}] texts: {n} copied ({time.monotonic() - t:.2f} s)")

    def stage_fonts(self, man):
        t = time.monotonic()
        table = os.path.join(self.src, "fonts", "fonts.tsv")
        if not os.path.exists(table):
            raise CookError(f"{table}: font table missing")
        mapping, files = [], {}
        with open(table, encoding="utf-8") as f:
            for ln, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                cols = line.split("\t")
                if len(cols) != 3:
                    raise CookError(f"{table}:{ln}: expected 'game name<TAB>debian package<TAB>font path'")
                game_name, package, path = cols
                if not os.path.exists(path):
                    raise CookError(f"{table}:{ln}: font file {path} missing (install the Debian package {package})")
                files[os.path.basename(path)] = path
                mapping.append(f"{game_name}\t{os.path.basename(path)}\n")
        if not any(m.startswith("*\t") for m in mapping):
            raise CookError(f"{table}: no '*' default line")
        listed = {e.name for e in man.by_kind("font")}
        n = 0
        for base, path in files.items():
            rel = f"fonts/{base}"
            if rel not in listed:
                raise CookError(f"{table}: {rel} is not in manifest.tsv")
            st = os.stat(path)
            if self.up_to_date(rel, sha("font", path, st.st_size, st.st_mtime_ns)):
                continue
            out = os.path.join(self.res, rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            tmp = tmp_name(out)
            shutil.copyfile(path, tmp)
            publish(tmp, out)
            n += 1
        text = "".join(mapping)
        if not self.up_to_date("fonts/fonts.tsv", sha("fonts.tsv", text)):
            out = os.path.join(self.res, "fonts", "fonts.tsv")
            tmp = tmp_name(out)
            with open(tmp, "w", encoding="utf-8") as f:
                f.write(text)
            publish(tmp, out)
            n += 1
        log(f"[8/{STAGES}] fonts: {len(files)} fonts, {n} files written ({time.monotonic() - t:.2f} s)")

    def drop_old_review_sheets(self):
        """Review sheets of older cooks, made inside res/, would ship with the game: they go."""
        for name in os.listdir(self.res):
            if name == "contact-sheet.png" or (name.startswith("preview-") and name.endswith(".png")):
                os.remove(os.path.join(self.res, name))

    def review_font(self):
        """The cooked default font ("*" in res/fonts/fonts.tsv), the one the game's labels use."""
        table = os.path.join(self.res, "fonts", "fonts.tsv")
        try:
            with open(table, encoding="utf-8") as f:
                rows = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
        except OSError as e:
            raise CookError(f"{table}: cannot read the font table ({e.strerror}); cook the resources first") from None
        if "*" not in rows:
            raise CookError(f"{table}: no '*' default line")
        path = os.path.join(self.res, "fonts", rows["*"])
        if not os.path.exists(path):
            raise CookError(f"{table}: default font {path} missing; cook the resources first")
        return path

    def review(self, out_dir):
        """Contact sheet and face previews of the cooked pictures, into out_dir."""
        t0 = time.monotonic()
        import review
        try:
            man = manifest_mod.load(os.path.join(self.src, "manifest.tsv"))
        except manifest_mod.ManifestError as e:
            raise CookError(str(e)) from None
        self.load_sheets(man)
        missing = [e.name for e in man.pictures() for d in (1, 2) if self.picture_rel(d, e.name) not in self.state]
        if missing:
            raise CookError(f"{self.res}: {len(missing)} pictures not cooked (first {missing[0]}); cook the resources first")
        font = self.review_font()
        outs = ["contact-sheet.png"] + [f"preview-{p}.png" for p in review.patient_prefixes(self.src)]
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "review.py"), "rb") as f:
            tool = f.read()
        with open(os.path.join(self.src, "families", "faces.json"), "rb") as f:
            faces = f.read()
        key = sha("review", *[self.state[self.picture_rel(d, e.name)] for d in (1, 2) for e in man.pictures()],
                  tool, faces, font, os.path.getsize(font))
        os.makedirs(out_dir, exist_ok=True)
        state_path = os.path.join(out_dir, REVIEW_STATE_FILE)
        try:
            with open(state_path, encoding="utf-8") as f:
                fresh = json.load(f).get("key") == key
        except (OSError, ValueError):
            fresh = False
        if fresh and all(os.path.exists(os.path.join(out_dir, o)) for o in outs):
            log(f"review: up to date in {out_dir} ({time.monotonic() - t0:.2f} s)")
            return
        try:
            review.contact_sheet(self.picture_path, man, os.path.join(out_dir, "contact-sheet.png"), font)
            review.previews(self.src, out_dir, self.picture_path)
        except review.ReviewError as err:
            raise CookError(str(err)) from None
        tmp = tmp_name(state_path)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"key": key}, f)
        os.replace(tmp, state_path)
        log(f"review: contact sheet and {len(outs) - 1} face previews in {out_dir} ({time.monotonic() - t0:.2f} s)")

    def run(self):
        t0 = time.monotonic()
        man_path = os.path.join(self.src, "manifest.tsv")
        try:
            man = manifest_mod.load(man_path)
        except manifest_mod.ManifestError as e:
            raise CookError(str(e)) from None
        try:
            self.load_sheets(man)
            self.load_plist_sheets(man)
            self.stage_generate(man)
            self.stage_pictures(man)
            self.stage_pages()
            self.stage_sheets(man)
            self.stage_particles(man)
            self.stage_sounds(man)
            self.stage_texts(man)
            self.stage_fonts(man)
            self.drop_old_review_sheets()
        finally:
            # Keep what was made even when a later output failed, so the next cook resumes.
            self.save_state()
        log(f"done in {time.monotonic() - t0:.2f} s")


# The game leaves out an entry longer than this (from the key's opening quote to the semicolon).
MAX_TEXT_ENTRY = 10239


def parse_text_keys(data):
    """Keys of a key = value text file, read the way the game reads it."""
    keys, pos, n = set(), 0, len(data)
    while pos < n:
        q = data.find(b'"', pos)
        if q < 0:
            break
        pos = q + 1
        if pos >= n or data[pos:pos + 1] == b";":
            pos += 1
            continue
        end = data.find(b";", pos)
        end = n if end < 0 else end
        pieces = [p for p in data[pos:end].split(b'"') if p]
        too_long = end - pos > MAX_TEXT_ENTRY
        pos = end + 1
        if len(pieces) >= 3 and not too_long:
            keys.add(pieces[0].decode("utf-8", "replace"))
    return keys


PARTICLE_KEYS = (
    "maxParticles duration emitterType angle angleVariance speed speedVariance particleLifespan "
    "particleLifespanVariance gravityx gravityy radialAcceleration radialAccelVariance "
    "tangentialAcceleration tangentialAccelVariance sourcePositionx sourcePositiony "
    "sourcePositionVariancex sourcePositionVariancey startParticleSize startParticleSizeVariance "
    "finishParticleSize finishParticleSizeVariance rotationStart rotationStartVariance rotationEnd "
    "rotationEndVariance startColorRed startColorGreen startColorBlue startColorAlpha "
    "startColorVarianceRed startColorVarianceGreen startColorVarianceBlue startColorVarianceAlpha "
    "finishColorRed finishColorGreen finishColorBlue finishColorAlpha finishColorVarianceRed "
    "finishColorVarianceGreen finishColorVarianceBlue finishColorVarianceAlpha blendFuncSource "
    "blendFuncDestination maxRadius maxRadiusVariance minRadius rotatePerSecond "
    "rotatePerSecondVariance").split()


def check_particles(src, data, man):
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        raise CookError(f"{src}: not well-formed XML: {e}") from None
    d = root.find("dict")
    if root.tag != "plist" or d is None:
        raise CookError(f"{src}: expected <plist><dict>")
    kids = list(d)
    values = {}
    for i in range(0, len(kids) - 1, 2):
        if kids[i].tag != "key":
            raise CookError(f"{src}: expected <key> at entry {i // 2 + 1}")
        values[kids[i].text] = kids[i + 1]
    for k in PARTICLE_KEYS:
        v = values.get(k)
        if v is None:
            raise CookError(f"{src}: key '{k}' missing")
        if v.tag not in ("real", "integer"):
            raise CookError(f"{src}: key '{k}' must be <real> or <integer>")
        try:
            float(v.text)
        except (TypeError, ValueError):
            raise CookError(f"{src}: key '{k}' is not a number") from None
    tex = values.get("textureFileName")
    if tex is None or tex.tag != "string" or not tex.text:
        raise CookError(f"{src}: key 'textureFileName' missing")
    if tex.text not in {e.name for e in man.pictures()}:
        raise CookError(f"{src}: texture '{tex.text}' is not a picture in manifest.tsv")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--assets", required=True, help="the assets/ source folder")
    ap.add_argument("--res", required=True, help="the resource folder to cook into")
    ap.add_argument("--gen", required=True, help="folder for generated family SVGs")
    ap.add_argument("--jobs", type=int, default=0)
    ap.add_argument("--review", metavar="DIR",
                    help="make the contact sheet and face previews of the cooked pictures in DIR, not in res/")
    args = ap.parse_args()
    try:
        if args.review:
            Cook(args).review(os.path.abspath(args.review))
        else:
            Cook(args).run()
    except CookError as e:
        log(f"error: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
