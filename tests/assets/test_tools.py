"""Tests of the cooking tools on small fixtures: the sheet packer's output, the cooker's handling
of bad sources (message naming the file, non-zero exit, nothing half-written) and incrementality,
sprite-sheet pages (placement, extruded gutters, the index, pictures leaving res/), and the reading of text files the way the game reads them."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import cook  # noqa: E402
import pack_sheet  # noqa: E402
import sheets  # noqa: E402


def svg(w, h, color):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">'
            f'<rect width="{w}" height="{h}" fill="{color}"/></svg>')


def read_rgba(path):
    """Decodes an 8-bit RGBA non-interlaced PNG (what rsvg-convert writes) into rows of pixels."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert (depth, ctype) == (8, 6), "expected RGBA8"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        ft, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows


def frames_of(plist_path):
    root = ET.parse(plist_path).getroot()
    top = list(root.find("dict"))
    d = dict(zip([k.text for k in top[::2]], top[1::2]))
    frames = {}
    kids = list(d["frames"])
    for key, fd in zip(kids[::2], kids[1::2]):
        f = list(fd)
        vals = dict(zip([k.text for k in f[::2]], f[1::2]))
        x, y, w, h = map(int, re.findall(r"-?\d+", vals["frame"].text))
        frames[key.text] = dict(rect=(x, y, w, h), rotated=vals["rotated"].tag,
                                source=vals["sourceSize"].text, offset=vals["offset"].text)
    meta = list(d["metadata"])
    meta = dict(zip([k.text for k in meta[::2]], meta[1::2]))
    return frames, meta


class PackerTest(unittest.TestCase):
    def test_sheet_holds_every_frame_where_the_plist_says(self):
        parts = {"draw_red.png": (40, 20, "#ff0000"), "draw_green.png": (30, 60, "#00ff00"),
                 "draw_blue.png": (10, 10, "#0000ff"), "sub/draw_white.png": (64, 8, "#ffffff")}
        with tempfile.TemporaryDirectory() as tmp:
            items = []
            for name, (w, h, c) in parts.items():
                p = os.path.join(tmp, name.replace("/", "_") + ".svg")
                with open(p, "w") as f:
                    f.write(svg(w, h, c))
                items.append((name, p))
            for density in (1, 2, 3):
                out = os.path.join(tmp, f"{density}x", "ui", "common.plist")
                pack_sheet.pack_svgs(items, density, out)
                frames, meta = frames_of(out)
                self.assertEqual(meta["textureFileName"].text, "common.png")
                self.assertEqual(meta["format"].text, "2")
                rows = read_rgba(os.path.join(os.path.dirname(out), "common.png"))
                W, H = len(rows[0]) // 4, len(rows)
                self.assertEqual(meta["size"].text, f"{{{W},{H}}}")
                self.assertEqual(set(frames), set(parts))
                rects = []
                for name, (w, h, c) in parts.items():
                    fr = frames[name]
                    x, y, fw, fh = fr["rect"]
                    self.assertEqual((fw, fh), (w * density // 2, h * density // 2), name)
                    self.assertEqual(fr["source"], f"{{{fw},{fh}}}")
                    self.assertEqual((fr["rotated"], fr["offset"]), ("false", "{0,0}"))
                    self.assertTrue(x >= 0 and y >= 0 and x + fw <= W and y + fh <= H, name)
                    want = tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
                    for px, py in ((x, y), (x + fw - 1, y + fh - 1), (x + fw // 2, y + fh // 2)):
                        self.assertEqual(tuple(rows[py][px * 4:px * 4 + 4]), want, f"{name} at {density}x")
                    rects.append((x, y, fw, fh))
                for i, a in enumerate(rects):
                    for b in rects[i + 1:]:
                        overlap = a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]
                        self.assertFalse(overlap, f"{a} overlaps {b}")

    def test_broken_frame_source_names_the_file_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.svg")
            with open(bad, "w") as f:
                f.write("<svg xmlns='http://www.w3.org/2000/svg' width='10'")
            out = os.path.join(tmp, "out", "s.plist")
            with self.assertRaises(pack_sheet.PackError) as cm:
                pack_sheet.pack_svgs([("a.png", bad)], 2, out)
            self.assertIn("bad.svg", str(cm.exception))
            self.assertEqual(os.listdir(os.path.dirname(out)) if os.path.isdir(os.path.dirname(out)) else [], [])


class CookFixture(unittest.TestCase):
    """Runs the cooker on a two-picture fixture, as the build does."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.assets = os.path.join(self.tmp, "assets")
        os.makedirs(os.path.join(self.assets, "art"))
        os.makedirs(os.path.join(self.assets, "fonts"))
        with open(os.path.join(self.assets, "fonts", "fonts.tsv"), "w") as f:
            f.write(f"*\tnone\t{os.path.abspath(__file__)}\n")
        self.write_manifest(["a.png\t10x20\tred box\tfixture", "b.png\t8x8\tgreen box\tfixture",
                             "fonts/test_tools.py\t-\tstand-in font\tfixture"])
        self.write("a", svg(20, 40, "#f00"))
        self.write("b", svg(16, 16, "#0f0"))
        self.res = os.path.join(self.tmp, "res")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def write_manifest(self, rows):
        with open(os.path.join(self.assets, "manifest.tsv"), "w") as f:
            f.write("name\tsize\twhat\twhy\n" + "\n".join(rows) + "\n")

    def write(self, stem, text):
        with open(os.path.join(self.assets, "art", stem + ".svg"), "w") as f:
            f.write(text)

    def cook(self, *extra):
        p = subprocess.run([sys.executable, os.path.join(TOOLS, "cook.py"), "--assets", self.assets,
                            "--res", self.res, "--gen", os.path.join(self.tmp, "gen"), *extra],
                           capture_output=True, text=True)
        return p.returncode, p.stdout + p.stderr

    def rendered(self, out):
        return int(re.search(r"pictures: \d+ outputs, (\d+) rendered", out).group(1))

    def leftovers(self):
        return [os.path.join(r, f) for r, _, fs in os.walk(self.res) for f in fs if ".tmp" in f]

    def check_failures(self, cases):
        """Each case (label, how to break the fixture, the file the message must name, outputs
        under res/ that must not be written) on a fresh fixture: the cook fails naming the file
        and leaves neither those outputs nor temporary files."""
        for label, breakit, named, outputs in cases:
            with self.subTest(label):
                # A fresh fixture in place of the last one (the test's own tearDown removes the
                # one left at the end).
                self.tearDown()
                self.setUp()
                breakit()
                code, out = self.cook()
                self.assertNotEqual(code, 0, out)
                self.assertIn(named, out)
                for output in outputs:
                    self.assertFalse(os.path.exists(os.path.join(self.res, output)), f"{label}: {output} left")
                self.assertEqual(self.leftovers(), [])


class CookTest(CookFixture):
    def test_incremental(self):
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        self.assertEqual(self.rendered(out), 6)
        code, out = self.cook()
        self.assertEqual((code, self.rendered(out)), (0, 0), out)
        self.write("b", svg(16, 16, "#00f"))
        code, out = self.cook()
        self.assertEqual((code, self.rendered(out)), (0, 3), out)
        # A lost output is remade even though its source did not change.
        os.remove(os.path.join(self.res, "2x", "a.png"))
        code, out = self.cook()
        self.assertEqual((code, self.rendered(out)), (0, 1), out)

    def test_bad_sources_fail_naming_the_file_and_leave_nothing(self):
        pictures = [f"{d}x/a.png" for d in (1, 2, 3)]
        self.check_failures([
            ("broken svg", lambda: self.write("a", "<svg xmlns='http://www.w3.org/2000/svg' width='20"), "a.svg", pictures),
            ("wrong size", lambda: self.write("a", svg(22, 40, "#f00")), "a.svg", pictures),
            ("missing source", lambda: os.remove(os.path.join(self.assets, "art", "a.svg")), "a.svg", pictures),
        ])

    def test_a_fixed_source_after_a_failure_is_cooked(self):
        self.write("a", svg(22, 40, "#f00"))
        code, _ = self.cook()
        self.assertNotEqual(code, 0)
        self.write("a", svg(20, 40, "#f00"))
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        self.assertEqual(self.rendered(out), 3)  # b was kept from the failed cook

    def test_review_sheets_of_an_older_cook_leave_the_resources(self):
        os.makedirs(self.res)
        for name in ("contact-sheet.png", "preview-brn_nv.png"):
            with open(os.path.join(self.res, name), "wb") as f:
                f.write(b"old")
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        self.assertEqual(sorted(n for n in os.listdir(self.res) if n.endswith(".png")), [])

    def test_review_sheets_before_a_cook_ask_for_the_cook(self):
        review = os.path.join(self.tmp, "review")
        code, out = self.cook("--review", review)
        self.assertNotEqual(code, 0, out)
        self.assertIn("cook the resources first", out)
        self.assertFalse(os.path.exists(os.path.join(review, "contact-sheet.png")))

    def test_bad_manifest_line_names_the_line(self):
        self.write_manifest(["a.png\t10by20\tred box\tfixture"])
        code, out = self.cook()
        self.assertNotEqual(code, 0)
        self.assertIn("manifest.tsv:", out)
        self.assertIn("10by20", out)


class SheetPlacementTest(unittest.TestCase):
    def check_pages(self, sizes, pages, max_side):
        seen = set()
        for w, h, placed in pages:
            self.assertLessEqual(max(w, h), max_side)
            boxes = []
            for i, (x, y) in placed.items():
                seen.add(i)
                # The picture and its gutter lie on the page.
                box = (x - sheets.GUTTER, y - sheets.GUTTER, sizes[i][0] + 2 * sheets.GUTTER, sizes[i][1] + 2 * sheets.GUTTER)
                self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= w and box[1] + box[3] <= h, box)
                for o in boxes:
                    self.assertTrue(box[0] + box[2] <= o[0] or o[0] + o[2] <= box[0] or
                                    box[1] + box[3] <= o[1] or o[1] + o[3] <= box[1], (box, o))
                boxes.append(box)
        self.assertEqual(seen, set(range(len(sizes))))

    def test_pictures_never_overlap_and_pages_stay_small(self):
        cases = [
            ("one", [(10, 10)], 64, 1),
            ("a row of equals", [(12, 12)] * 9, 64, 1),
            ("mixed", [(40, 8), (8, 40), (20, 20), (3, 50), (50, 3), (16, 16), (1, 1)], 128, 1),
            ("too many for one page", [(28, 28)] * 10, 64, 3),
            ("exactly a page", [(60, 60)], 64, 1),
        ]
        for label, sizes, max_side, page_count in cases:
            with self.subTest(label):
                pages = sheets.place(sizes, max_side=max_side)
                self.check_pages(sizes, pages, max_side)
                self.assertEqual(len(pages), page_count)

    def test_a_page_is_tight_not_a_power_of_two(self):
        (w, h, _), = sheets.place([(100, 60)], max_side=2048)
        self.assertEqual((w, h), (104, 64))

    def test_a_picture_bigger_than_a_page_is_refused(self):
        with self.assertRaises(sheets.SheetError) as e:
            sheets.place([(10, 10), (61, 10)], max_side=64)
        self.assertEqual(e.exception.picture, 1)

    def test_edges_are_extruded_into_the_gutter(self):
        # A 2 x 2 picture: red, green / blue, white; its neighbour is black.
        px = bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255])
        g = sheets.GUTTER
        width, height = 2 * (2 + 2 * g), 2 + 2 * g
        page = sheets.compose(width, height, [(g, g, 2, 2, px), (2 + 3 * g, g, 2, 2, bytes(16))])

        def at(x, y):
            return tuple(page[(y * width + x) * 4:(y * width + x) * 4 + 4])
        red, green, blue, white = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)
        cases = [((0, 0), red), ((g - 1, g), red), ((g + 1, 0), green), ((2 * g + 1, g + 1), white),
                 ((0, height - 1), blue), ((2 * g + 1, height - 1), white), ((2 * g + 2, 0), (0, 0, 0, 0))]
        for (x, y), want in cases:
            self.assertEqual(at(x, y), want, (x, y))


class SheetListTest(unittest.TestCase):
    def load(self, text, names=("a.png", "b.png", "c1.png", "c2.png")):
        fd, path = tempfile.mkstemp(suffix=".tsv")
        with os.fdopen(fd, "w") as f:
            f.write(text)
        try:
            return sheets.load(path, list(names))
        finally:
            os.remove(path)

    def test_globs_and_lines_gather_pictures(self):
        got = self.load("# comment\nfirst\ta.png c*.png\nsecond\tb.png\nfirst\tb.png\n")
        self.assertEqual([(s.name, s.pictures) for s in got],
                         [("first", ["a.png", "c1.png", "c2.png", "b.png"]), ("second", ["b.png"])])

    def test_bad_lines_name_the_line(self):
        cases = [
            ("no pictures", "s\t\n", ":1:"),
            ("no tab", "s a.png\n", ":1:"),
            ("typo", "# x\ns\ta.png d*.png\n", ":2: 'd*.png' matches no picture"),
            ("bad sheet name", "../s\ta.png\n", ":1: sheet name"),
            ("sheet over a picture", "c1\ta.png\nc\tb.png\n", "would overwrite the picture 'c1.png'"),
        ]
        for label, text, want in cases:
            with self.subTest(label):
                with self.assertRaises(sheets.SheetError) as e:
                    self.load(text, names=("a.png", "b.png", "c1.png", "c-2.png"))
                self.assertIn(want, str(e.exception))


class CookSheetsTest(CookFixture):
    """The cooker with a sheets.tsv that puts both fixture pictures on one sheet."""

    def setUp(self):
        super().setUp()
        self.write_sheets("pair\ta.png b.png\n")

    def write_sheets(self, text):
        with open(os.path.join(self.assets, "sheets.tsv"), "w") as f:
            f.write(text)

    def packed(self, out):
        return int(re.search(r"pages: .*, (\d+) packed", out).group(1))

    def index(self, d):
        with open(os.path.join(self.res, f"{d}x", "sheets.tsv")) as f:
            return {c[0]: (c[1], *map(int, c[2:])) for c in (l.rstrip("\n").split("\t") for l in f if not l.startswith("#"))}

    def test_pictures_go_on_pages_listed_in_the_index(self):
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        for d in (1, 2, 3):
            self.assertFalse(os.path.exists(os.path.join(self.res, f"{d}x", "a.png")))
            idx = self.index(d)
            self.assertEqual({n: v[0] for n, v in idx.items()}, {"a.png": "pair.png", "b.png": "pair.png"})
            self.assertEqual(idx["a.png"][3:], (10 * d, 20 * d))
            rows = read_rgba(os.path.join(self.res, f"{d}x", "pair.png"))
            for name, colour in (("a.png", (255, 0, 0, 255)), ("b.png", (0, 255, 0, 255))):
                _, x, y, w, h = idx[name]
                # Corners of the picture and the gutter just outside it are its own colour.
                for px, py in ((x, y), (x + w - 1, y + h - 1), (x - 1, y - 1), (x + w + 1, y + h + 1)):
                    self.assertEqual(tuple(rows[py][px * 4:px * 4 + 4]), colour, (d, name, px, py))
        self.assertEqual(self.leftovers(), [])

    def test_pages_are_incremental(self):
        code, out = self.cook()
        self.assertEqual((code, self.packed(out)), (0, 3), out)
        code, out = self.cook()
        self.assertEqual((code, self.packed(out)), (0, 0), out)
        self.write("b", svg(16, 16, "#00f"))
        code, out = self.cook()
        self.assertEqual((code, self.packed(out)), (0, 3), out)
        os.remove(os.path.join(self.res, "2x", "pair.png"))
        code, out = self.cook()
        self.assertEqual((code, self.packed(out)), (0, 1), out)

    def test_a_picture_taken_off_its_sheet_is_loose_again(self):
        self.assertEqual(self.cook()[0], 0)
        self.write_sheets("single\tb.png\n")
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        for d in (1, 2, 3):
            self.assertTrue(os.path.exists(os.path.join(self.res, f"{d}x", "a.png")))
            self.assertFalse(os.path.exists(os.path.join(self.res, f"{d}x", "pair.png")), "dropped sheet's page left")
            self.assertEqual(set(self.index(d)), {"b.png"})

    def test_bad_sheet_list_fails_naming_it(self):
        self.write_sheets("pair\ta.png z*.png\n")
        code, out = self.cook()
        self.assertNotEqual(code, 0)
        self.assertIn("sheets.tsv:1", out)


class CookAtlasTest(CookFixture):
    """Atlas lists for the sprite-frame cache: their frames are manifest pictures, size-checked
    like any other and found only on the atlas."""

    def setUp(self):
        super().setUp()
        self.write_manifest(["a.png\t10x20\tred box\tfixture", "b.png\t8x8\tgreen box\tfixture",
                             "c.png\t6x4\tblue box\tfixture", "ui/pair.plist\t-\tatlas\tfixture",
                             "fonts/test_tools.py\t-\tstand-in font\tfixture"])
        self.write("c", svg(12, 8, "#00f"))
        self.write_frames("# the pair\na.png b*.png\n")

    def write_frames(self, text):
        os.makedirs(os.path.join(self.assets, "sheets", "ui"), exist_ok=True)
        with open(os.path.join(self.assets, "sheets", "ui", "pair.tsv"), "w") as f:
            f.write(text)

    def check_cooked(self):
        p = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_cooked.py"),
                            "--assets", self.assets, "--res", self.res], capture_output=True, text=True)
        # The fixture cooks without the review sheets; every other fault counts.
        faults = [l for l in p.stdout.splitlines() if l.startswith("FAULT") and "not made" not in l]
        return faults, p.stdout + p.stderr

    def test_frames_are_on_the_atlas_only_and_the_check_finds_them(self):
        code, out = self.cook()
        self.assertEqual(code, 0, out)
        for d in (1, 2, 3):
            frames, meta = frames_of(os.path.join(self.res, f"{d}x", "ui", "pair.plist"))
            self.assertEqual(meta["textureFileName"].text, "pair.png")
            self.assertEqual({n: f["rect"][2:] for n, f in frames.items()},
                             {"a.png": (10 * d, 20 * d), "b.png": (8 * d, 8 * d)})
            rows = read_rgba(os.path.join(self.res, f"{d}x", "ui", "pair.png"))
            x, y, w, h = frames["a.png"]["rect"]
            self.assertEqual(tuple(rows[y + h // 2][(x + w // 2) * 4:(x + w // 2) * 4 + 4]), (255, 0, 0, 255))
            for loose in ("a.png", "b.png"):
                self.assertFalse(os.path.exists(os.path.join(self.res, f"{d}x", loose)), f"{d}x/{loose} left loose")
            self.assertTrue(os.path.exists(os.path.join(self.res, f"{d}x", "c.png")))
        faults, out = self.check_cooked()
        self.assertEqual(faults, [], out)
        # Incremental: nothing changed, nothing packed; a changed frame repacks every density.
        code, out = self.cook()
        self.assertIn("sheets: 1 sheets, 0 packed", out)
        self.write("b", svg(16, 16, "#0ff"))
        code, out = self.cook()
        self.assertIn("sheets: 1 sheets, 3 packed", out)

    def test_faults_fail_naming_the_file(self):
        atlases = [f"{d}x/ui/pair.plist" for d in (1, 2, 3)]
        self.check_failures([
            ("frame of the wrong size", lambda: self.write("a", svg(22, 40, "#f00")), "a.svg", atlases),
            ("frame not in the manifest", lambda: self.write_frames("a.png d.png\n"), "pair.tsv:1", atlases),
            ("no frame list", lambda: os.remove(os.path.join(self.assets, "sheets", "ui", "pair.tsv")), "pair.tsv", atlases),
        ])

    def test_the_check_reports_a_missing_or_wrong_sized_frame(self):
        self.assertEqual(self.cook()[0], 0)
        plist = os.path.join(self.res, "2x", "ui", "pair.plist")
        with open(plist) as f:
            text = f.read()
        with open(plist, "w") as f:
            f.write(text.replace("<key>b.png</key>", "<key>bb.png</key>"))
        faults, out = self.check_cooked()
        self.assertIn("2x/b.png: not cooked", out)
        self.write_manifest(["a.png\t10x21\tred box\tfixture", "b.png\t8x8\tgreen box\tfixture",
                             "c.png\t6x4\tblue box\tfixture", "ui/pair.plist\t-\tatlas\tfixture",
                             "fonts/test_tools.py\t-\tstand-in font\tfixture"])
        faults, out = self.check_cooked()
        self.assertIn("1x/a.png: 10x20 px on its sheet, manifest 10x21", out)


class TextKeysTest(unittest.TestCase):
    def test_entries_read_like_the_game_reads_them(self):
        cases = [
            (b'"Pencil" = "Bleistift";', {"Pencil"}),
            (b'"Pencil""Bleistift";', set()),            # no separator: skipped
            (b'"Stamp" = "";', set()),                   # empty value: no third piece
            (b'/* note */ "A" = "1";\n"B" = "2";', {"A", "B"}),
            (b'";"A" = "1";', {"A"}),                    # a quote followed by a semicolon is stepped over
            (b'"A" = "1"', {"A"}),                       # last entry without semicolon
            (b'"Long" = "' + b"x" * (10239 - 10) + b'";', {"Long"}),  # as long as an entry may be
            (b'"Long" = "' + b"x" * (10240 - 10) + b'";"B" = "2";', {"B"}),  # one more: left out
        ]
        for data, keys in cases:
            with self.subTest(data=data):
                self.assertEqual(cook.parse_text_keys(data), keys)


if __name__ == "__main__":
    unittest.main()
