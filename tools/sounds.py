"""Synthesizes the game's sounds with sox and encodes them with lame.

A sound's source is assets/sounds/<stem>.sox (sox command lines writing $OUT, with scratch
files $T1..$T9) or assets/sounds/<stem>.tune (a small note list rendered by this module).
Every sound is then made mono 44.1 kHz, normalised to its level (a 'level <dB>' line, default
-3 dB) and, for .mp3 names, encoded by lame.
"""
import os
import re
import shlex
import shutil
import subprocess
import tempfile

VERSION = 2  # raise when the rendering below changes, so every sound is remade
RATE = 44100


class SoundError(Exception):
    pass


def source_for(assets, name):
    stem = os.path.splitext(name)[0]
    for ext in (".sox", ".tune"):
        p = os.path.join(assets, "sounds", stem + ext)
        if os.path.exists(p):
            return p
    return None


def run(cmd, src):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        raise SoundError(f"{src}: '{' '.join(cmd[:6])} ...' failed: {p.stderr.strip()[-300:]}")


def sox_script(src, lines, tmpdir, out):
    env = {"OUT": out, **{f"T{i}": os.path.join(tmpdir, f"t{i}.wav") for i in range(1, 10)}}
    level = -3.0
    for ln, line in enumerate(lines, 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("level "):
            level = float(line.split()[1])
            continue
        words = shlex.split(line)
        if words[0] != "sox":
            raise SoundError(f"{src}:{ln}: only sox commands are allowed, got '{words[0]}'")
        words = [re.sub(r"\$(\w+)", lambda m: env.get(m.group(1), m.group(0)), w) for w in words]
        run(words, f"{src}:{ln}")
    if not os.path.exists(out):
        raise SoundError(f"{src}: no command wrote $OUT")
    return level


NOTE = re.compile(r"^(r|[A-G][#b]?\d)/(\d+(?:\.\d+)?)$")


def tune(src, lines, tmpdir, out):
    """bpm N / level dB / voice NAME TYPE GAIN / NAME: NOTE/EIGHTHS ..."""
    bpm, level, voices, notes = 120.0, -3.0, {}, {}
    for ln, line in enumerate(lines, 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] == "bpm":
            bpm = float(w[1])
        elif w[0] == "level":
            level = float(w[1])
        elif w[0] == "voice" and len(w) == 4:
            voices[w[1]] = (w[2], float(w[3]))
            notes[w[1]] = []
        elif w[0].endswith(":") and w[0][:-1] in voices:
            for tok in w[1:]:
                m = NOTE.match(tok)
                if not m:
                    raise SoundError(f"{src}:{ln}: '{tok}' is not NOTE/EIGHTHS or r/EIGHTHS")
                notes[w[0][:-1]].append((m.group(1), float(m.group(2))))
        else:
            raise SoundError(f"{src}:{ln}: cannot read '{line}'")
    if not voices:
        raise SoundError(f"{src}: no voices")
    eighth = 30.0 / bpm
    lengths = {v: sum(d for _, d in n) for v, n in notes.items()}
    total = max(lengths.values())
    files = []
    for i, (v, (kind, gain)) in enumerate(voices.items()):
        chains = []
        for note, d in notes[v] + ([("r", total - lengths[v])] if lengths[v] < total else []):
            dur = d * eighth
            if note == "r":
                chains.append(["synth", f"{dur:.5f}", "sine", "100", "vol", "0"])
            else:
                rel = min(dur * 0.7, 0.35)
                chains.append(["synth", f"{dur:.5f}", kind, note, "fade", "q", "0.004",
                               f"{dur:.5f}", f"{rel:.5f}", "gain", f"{gain}"])
        cmd = ["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(tmpdir, f"v{i}.wav")]
        for j, c in enumerate(chains):
            if j:
                cmd.append(":")
            cmd += c
        run(cmd, src)
        files.append(os.path.join(tmpdir, f"v{i}.wav"))
    # Exact loop length; a 4 ms fade at both ends keeps the loop seam free of clicks.
    length = f"{total * eighth:.5f}"
    mix = ["sox", "-m"] + files if len(files) > 1 else ["sox"] + files
    run(mix + [out, "trim", "0", length, "fade", "q", "0.004", length, "0.004"], src)
    return level


def make(src, out):
    """Renders src into out (.wav, .mp3 or .ogg)."""
    with open(src, encoding="utf-8") as f:
        lines = f.read().splitlines()
    with tempfile.TemporaryDirectory() as tmpdir:
        raw = os.path.join(tmpdir, "raw.wav")
        level = (tune if src.endswith(".tune") else sox_script)(src, lines, tmpdir, raw)
        final = os.path.join(tmpdir, "final.wav")
        run(["sox", raw, "-r", str(RATE), "-c", "1", "-b", "16", final, "norm", f"{level}"], src)
        if out.endswith(".mp3"):
            enc = os.path.join(tmpdir, "final.mp3")
            # lame's LAME/Xing tag (never -t) records its encoder delay and padding; libmpg123,
            # SDL_mixer's MP3 decoder on Debian, drops both, so a loop plays back sample-exact.
            # Without the tag the music gains some 75 ms of silence at every loop.
            run(["lame", "--quiet", "--noreplaygain", "-V", "4", final, enc], src)
            shutil.copyfile(enc, out)
        elif out.endswith(".ogg"):
            # Ogg Vorbis records the exact length, so a loop is sample-exact with any decoder
            # (the web build's MP3 decoder, dr_mp3, ignores lame's tag).
            enc = os.path.join(tmpdir, "final.ogg")
            run(["sox", final, "-C", "4", enc], src)
            shutil.copyfile(enc, out)
        else:
            shutil.copyfile(final, out)
