"""Fills the family templates of assets/templates with the parameters of assets/families/*.json.

A family file is either {"template", "defaults", "items": {name: params}} or, for the faces,
{"patients": {prefix: params}, "parts": {suffix: params}} giving prefix + suffix + ".png".
Parameters merge in the order style.json, defaults, part, patient; a value may name other
parameters ($name), and "@face:<prefix>" inlines that patient's composed neutral face (used by
the selection cards). A picture with a hand-made source in assets/art is not generated here: the
cooker takes assets/art/<name>.svg first, so an artist can replace any one family member.
"""
import json
import os
import re
from string import Template

last_names = []


class GenError(Exception):
    pass


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise GenError(f"{path}: {e}") from None


def resolve(params, where):
    """Expands $refs inside parameter values until nothing changes."""
    p = {k: str(v) for k, v in params.items()}
    for _ in range(6):
        changed = False
        for k, v in p.items():
            nv = Template(v).safe_substitute(p) if "$" in v else v
            if nv != v:
                p[k], changed = nv, True
        if not changed:
            return p
    raise GenError(f"{where}: parameters refer to each other in a loop")


def fill(template_path, params, where):
    try:
        with open(template_path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        raise GenError(f"{template_path}: template missing (needed by {where})") from None
    try:
        return Template(text).substitute(params)
    except KeyError as e:
        raise GenError(f"{template_path}: parameter {e} not given for {where}") from None


def inner(svg):
    """The content of an <svg> element, for nesting one picture in another."""
    m = re.search(r"<svg[^>]*>(.*)</svg>", svg, re.S)
    return m.group(1) if m else ""


def svg_size(svg):
    m = re.search(r'<svg[^>]*\bwidth="([\d.]+)"[^>]*\bheight="([\d.]+)"', svg)
    return (float(m.group(1)), float(m.group(2))) if m else (0, 0)


def face_family(assets, fam, style, path):
    out, meta = {}, {}
    for prefix, patient in fam["patients"].items():
        for suffix, part in fam["parts"].items():
            name = f"{prefix}{suffix}.png"
            params = {**style, **fam.get("defaults", {}), **part, **patient,
                      **patient.get("parts", {}).get(suffix, {})}
            params.pop("parts", None)
            params["prefix"], params["name"] = prefix, name
            params = resolve(params, f"{path} {name}")
            out[name] = fill(os.path.join(assets, "templates", params["template"]), params, name)
        meta[prefix] = patient
    return out


def compose_face(faces, fam, prefix):
    """The neutral face with its parts at their places, as one SVG group in art units."""
    pos = fam["patients"][prefix]["positions"]
    face = faces[f"{prefix}_face.png"]
    fw, fh = svg_size(face)
    g = [f'<g>{inner(face)}</g>']
    for suffix in ("_brow_left_1", "_brow_right_1", "_eye_left_1", "_eye_right_1", "_mouth_1"):
        part = faces[f"{prefix}{suffix}.png"]
        w, h = svg_size(part)
        x, y = pos[suffix]
        g.append(f'<g transform="translate({x} {fh - y - h})">{inner(part)}')
        if suffix.startswith("_eye"):
            ball = faces[f"{prefix}_eyeb_{suffix.split('_')[2]}.png"]
            bw, bh = svg_size(ball)
            g.append(f'<g transform="translate({(w - bw) / 2} {(h - bh) / 2})">{inner(ball)}</g>')
        g.append("</g>")
    return "".join(g), (fw, fh)


def generate(assets, gen_dir):
    """Writes every family picture's SVG into gen_dir; returns (rewritten, total)."""
    fam_dir = os.path.join(assets, "families")
    if not os.path.isdir(fam_dir):
        last_names[:] = []
        return 0, 0
    style_path = os.path.join(fam_dir, "style.json")
    style = load_json(style_path) if os.path.exists(style_path) else {}
    pictures = {}
    faces_path = os.path.join(fam_dir, "faces.json")
    faces_fam, faces = {"patients": {}}, {}
    if os.path.exists(faces_path):
        faces_fam = load_json(faces_path)
        faces = face_family(assets, faces_fam, style, faces_path)
    pictures.update(faces)
    for fn in sorted(os.listdir(fam_dir)):
        if not fn.endswith(".json") or fn in ("style.json", "faces.json"):
            continue
        path = os.path.join(fam_dir, fn)
        fam = load_json(path)
        for name, item in fam["items"].items():
            params = {**style, **fam.get("defaults", {}), **item}
            params = resolve(params, f"{path} {name}")
            for k, v in list(params.items()):
                m = re.fullmatch(r"@face:(\w+)", v)
                if m:
                    if m.group(1) not in faces_fam["patients"]:
                        raise GenError(f"{path} {name}: no patient '{m.group(1)}'")
                    params[k], (params[k + "_w"], params[k + "_h"]) = compose_face(faces, faces_fam, m.group(1))
            tmpl = params.get("template", fam.get("template"))
            pictures[name] = fill(os.path.join(assets, "templates", tmpl), params, name)
    written = 0
    last_names[:] = sorted(pictures)
    for name, svg in pictures.items():
        out = os.path.join(gen_dir, os.path.splitext(name)[0] + ".svg")
        try:
            with open(out, encoding="utf-8") as f:
                if f.read() == svg:
                    continue
        except OSError:
            pass
        os.makedirs(os.path.dirname(out), exist_ok=True)
        tmp = out + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(svg)
        os.replace(tmp, out)
        written += 1
    return written, len(pictures)
