"""Tests of the review pages (tools/review_shots.py) with a stand-in for the game: one page per
window shape from every patient's screenshots, a game that does not finish reported by patient and
shape while the other pages are still made, and the game's saved pictures kept out of the user's
own folders."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import review_shots  # noqa: E402

# Plays like the game's --autoplay: a screenshot per screen (patient N reaches N + 1 screens),
# writes where its result screen would save a picture, and fails for patient 2 at 540 x 1080.
FAKE_GAME = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, struct, sys, zlib
    a = sys.argv
    patient, window, shots = int(a[a.index("--patient") + 1]), a[a.index("--window") + 1], a[a.index("--shots") + 1]
    def png(path, w=16, h=24):
        chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        rows = b"".join(b"\\0" + b"\\x80\\x40\\x20" * w for _ in range(h))
        with open(path, "wb") as f:
            f.write(b"\\x89PNG\\r\\n\\x1a\\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    for i in range(patient + 1):
        png(os.path.join(shots, f"{i:02d}-Screen{i}.png"))
    with open(os.path.join(os.environ["EYECLINIC_PICTURES_DIR"], f"{patient}-{window}.png"), "w") as f:
        f.write("saved")
    if patient == 2 and window == "540x1080":
        print("could not finish CheckMyopiaScene")
        sys.exit(1)
    print("finished")
    """)


@unittest.skipUnless(shutil.which("montage"), "ImageMagick's montage is not installed")
class ReviewShotsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.game = os.path.join(self.dir, "eyeclinic")
        with open(self.game, "w") as f:
            f.write(FAKE_GAME)
        os.chmod(self.game, 0o755)
        self.out = os.path.join(self.dir, "review")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self):
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   EYECLINIC_PICTURES_DIR=os.path.join(self.home, "Pictures"))
        return subprocess.run([sys.executable, os.path.join(TOOLS, "review_shots.py"), "--program", self.game,
                               "--out", self.out, "--jobs", "3"], env=env, capture_output=True, text=True)

    def test_a_page_per_shape_and_an_unfinished_game_named(self):
        p = self.run_tool()
        self.assertEqual(p.returncode, 1, p.stderr)
        unfinished = [line for line in p.stderr.splitlines() if "status 1" in line]
        self.assertEqual(len(unfinished), 1, p.stderr)
        self.assertIn("patient 2 at 540x1080", unfinished[0])
        self.assertIn("could not finish CheckMyopiaScene", unfinished[0])
        for w, h, _ in review_shots.SHAPES:
            page = os.path.join(self.out, f"{w}x{h}.png")
            self.assertTrue(os.path.exists(page), page)
            # As many columns as the longest game (patient 4: 5 screens), a row per patient: tiles
            # of 240 x 360 with 4 px round them, and a label under each.
            size = subprocess.run(["identify", "-format", "%w %h", page], capture_output=True, text=True).stdout
            width, height = map(int, size.split())
            self.assertEqual(width, 5 * 248, f"{page}: {size}")
            self.assertTrue(4 * 368 < height < 5 * 368, f"{page}: {size}")
            self.assertEqual(sorted(os.listdir(os.path.join(self.out, "shots", f"{w}x{h}"))), ["p1", "p2", "p3", "p4"])
        self.assertFalse([f for f in os.listdir(self.out) if f.endswith(".tmp.png")])

    def test_the_games_saved_pictures_stay_out_of_the_users_folders(self):
        self.run_tool()
        self.assertEqual(os.listdir(self.home), [])
        self.assertFalse(os.path.exists(os.path.join(self.out, "scratch")))

    def test_rows_are_padded_to_the_longest_game(self):
        tiles, columns = review_shots.rows_of({2: ["b/00-A.png"], 1: ["a/00-A.png", "a/01-B.png", "a/02-C.png"]})
        self.assertEqual(columns, 3)
        self.assertEqual([f for _, f in tiles], ["a/00-A.png", "a/01-B.png", "a/02-C.png", "b/00-A.png", "null:", "null:"])
        self.assertEqual(tiles[3][0], "2: 00-A")


if __name__ == "__main__":
    unittest.main()
