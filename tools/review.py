"""Review sheets: a contact sheet of every picture at 1x, and per patient a composed face preview.

The previews are built from the cooked 2x pictures, placed exactly as the game places them on the
320 x 480 frame (face top-left at the top, parts at their table positions, eyeballs at the eye
centres, the desk at the bottom), so a wrong size or position shows here before it shows in play.
"""
import base64
import json
import os
import subprocess
import tempfile

FRAME_W, FRAME_H = 320, 480


class ReviewError(Exception):
    pass


def patient_prefixes(assets):
    with open(os.path.join(assets, "families", "faces.json"), encoding="utf-8") as f:
        return list(json.load(f)["patients"])


def contact_sheet(path_of, man, out, font):
    """path_of(density, name): the rendered picture's file (loose, or kept for its sheet); font: the
    labels' font file (ImageMagick's default, Helvetica from Ghostscript, is missing on a lean machine)."""
    args = ["montage", "-background", "#d9d2c9", "-fill", "#333333", "-pointsize", "10",
            "-geometry", "170x170>+6+6", "-tile", "10x", "-font", font]
    for e in man.pictures():
        args += ["-label", e.name, path_of(1, e.name)]
    tmp = os.path.join(os.path.dirname(out), ".contact-sheet.tmp.png")
    p = subprocess.run(args + [tmp], capture_output=True, text=True)
    if p.returncode != 0:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise ReviewError(f"contact sheet: montage failed: {p.stderr.strip()[-300:]}")
    os.replace(tmp, out)


def _size(path_of, name):
    import pngsize
    w, h = pngsize.size(path_of(2, name))
    return w / 2, h / 2


def _href(path_of, name):
    # Embedded, since pictures of sheets are kept outside the folder rsvg-convert may read.
    with open(path_of(2, name), "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()


def face_cell(path_of, prefix, pos, brows, eyes, mouth, look=None, tears=False, bottle=False):
    """SVG elements (points, y down) of one 320 x 480 frame showing the face in one expression."""
    el = []

    def img(name, x, y_top, opacity=1):
        w, h = _size(path_of, name)
        el.append(f'<image x="{x}" y="{y_top}" width="{w}" height="{h}" opacity="{opacity}" '
                  f'xlink:href="{_href(path_of, name)}"/>')
        return w, h
    el.append(f'<image x="0" y="0" width="{FRAME_W}" height="{FRAME_H}" xlink:href="{_href(path_of, "bg1.png")}"/>')
    fw, fh = _size(path_of, f"{prefix}_face.png")
    img(f"{prefix}_face.png", 0, 0)
    face_bottom = fh  # y (down) of the face's bottom edge
    parts = [("_brow_left_1", f"_brow_left_{brows}"), ("_brow_right_1", f"_brow_right_{brows}"),
             ("_eye_left_1", f"_eye_left_{eyes}"), ("_eye_right_1", f"_eye_right_{eyes}"),
             ("_mouth_1", f"_mouth_{mouth}")]
    for key, suffix in parts:
        x, y = pos[key][0] * 0.5, pos[key][1] * 0.5
        w, h = _size(path_of, f"{prefix}{suffix}.png")
        img(f"{prefix}{suffix}.png", x, face_bottom - y - h)
        if key.startswith("_eye"):
            side = key.split("_")[2]
            bw, bh = _size(path_of, f"{prefix}_eyeb_{side}.png")
            cx, cy = x + w / 2, face_bottom - y - h / 2
            if look:
                cx, cy = cx + look[0] * 4, cy + look[1] * 4
            if eyes == 1:
                img(f"{prefix}_eyeb_{side}.png", cx - bw / 2, cy - bh / 2)
            if tears:
                n = {"brn_nv": 1, "hr_nv": 2, "yz_boy": 3}.get(prefix, 4)
                tw, th = _size(path_of, f"yanlei{n}.png")
                tx, ty = x + 0.5 * w, face_bottom - y - 0.13 * h
                img(f"yanlei{n}.png", tx - tw / 2, ty - th / 2)
    tw, th = _size(path_of, "table.png")
    img("table.png", 0, FRAME_H - th)
    if bottle:
        bw, bh = _size(path_of, "qingxi1.png")
        img("qingxi1.png", 153.6 - bw / 2, FRAME_H - 254.4)
        img("qingxi.png", 224 - bw / 2, FRAME_H - 168)
        img("chouzhi_1.png", 160 - 40, FRAME_H - 48 - 32)
    return el


def previews(assets, res, path_of):
    with open(os.path.join(assets, "families", "faces.json"), encoding="utf-8") as f:
        fam = json.load(f)
    cells = [dict(brows=1, eyes=1, mouth=1), dict(brows=2, eyes=1, mouth=2),
             dict(brows=3, eyes=1, mouth=3), dict(brows=1, eyes=2, mouth=1),
             dict(brows=1, eyes=1, mouth=1, look=(-0.7, 0.7), tears=True, bottle=True)]
    for prefix, patient in fam["patients"].items():
        pos = {k: tuple(v) for k, v in patient["positions"].items()}
        W = FRAME_W * len(cells) + 8 * (len(cells) + 1)
        H = FRAME_H + 16
        svg = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
               f'width="{W}" height="{H}" viewBox="0 0 {W} {H}"><rect width="{W}" height="{H}" fill="#555"/>']
        for i, c in enumerate(cells):
            x = 8 + i * (FRAME_W + 8)
            svg.append(f'<svg x="{x}" y="8" width="{FRAME_W}" height="{FRAME_H}" viewBox="0 0 {FRAME_W} {FRAME_H}">')
            svg += face_cell(path_of, prefix, pos, **c)
            svg.append("</svg>")
        svg.append("</svg>")
        fd, tmp_svg = tempfile.mkstemp(suffix=".svg", dir=res)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write("\n".join(svg))
        out = os.path.join(res, f"preview-{prefix}.png")
        tmp = out + ".tmp"
        try:
            p = subprocess.run(["rsvg-convert", "--format=png", "-o", tmp, tmp_svg], capture_output=True, text=True)
            if p.returncode != 0:
                raise ReviewError(f"preview of {prefix}: rsvg-convert failed: {p.stderr.strip()}")
            os.replace(tmp, out)
        finally:
            os.remove(tmp_svg)
            if os.path.exists(tmp):
                os.remove(tmp)
