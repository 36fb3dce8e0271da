"""Reads assets/manifest.tsv: every resource the game loads, its size in points and why."""
import os
import re


class ManifestError(Exception):
    pass


class Entry:
    def __init__(self, name, size, what, why, line):
        self.name, self.what, self.why, self.line = name, what, why, line
        self.w = self.h = None
        if size != "-":
            m = re.fullmatch(r"(\d+)x(\d+)", size)
            if not m:
                raise ManifestError(f"line {line}: size '{size}' of '{name}' is not WxH or '-'")
            self.w, self.h = int(m.group(1)), int(m.group(2))
        self.kind = classify(name, self.w is not None)

    @property
    def size_text(self):
        return "-" if self.w is None else f"{self.w}x{self.h}"


def classify(name, sized):
    ext = os.path.splitext(name)[1].lower()
    if name.startswith("fonts/"):
        return "font"
    if ext == ".png":
        return "picture" if sized else "invalid"
    if ext in (".wav", ".mp3"):
        return "sound"
    if ext == ".txt":
        return "text"
    if ext == ".plist":
        return "sheet" if "/" in name else "particles"
    return "invalid"


class Manifest:
    def __init__(self, entries, required_text_keys):
        self.entries = entries
        self.required_text_keys = required_text_keys

    def pictures(self):
        return [e for e in self.entries if e.kind == "picture"]

    def sheets(self):
        return [e for e in self.entries if e.kind == "sheet"]

    def by_kind(self, kind):
        return [e for e in self.entries if e.kind == kind]


def load(path):
    if not os.path.exists(path):
        raise ManifestError(f"{path}: missing")
    entries, seen = [], {}
    with open(path, encoding="utf-8") as f:
        for ln, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[:2] == ["name", "size"]:
                continue
            if len(cols) != 4:
                raise ManifestError(f"{path}:{ln}: expected 4 tab-separated columns (name, size, what, why), got {len(cols)}")
            try:
                e = Entry(*cols, ln)
            except ManifestError as err:
                raise ManifestError(f"{path}:{err}") from None
            if e.kind == "invalid":
                raise ManifestError(f"{path}:{ln}: '{e.name}': pictures need a WxH size, other files '-' and a known type")
            if e.name in seen:
                raise ManifestError(f"{path}:{ln}: '{e.name}' listed twice (first on line {seen[e.name]})")
            seen[e.name] = ln
            entries.append(e)
    keys_path = os.path.join(os.path.dirname(path), "text", "required-keys.txt")
    keys = []
    if os.path.exists(keys_path):
        with open(keys_path, encoding="utf-8") as f:
            keys = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    return Manifest(entries, keys)
