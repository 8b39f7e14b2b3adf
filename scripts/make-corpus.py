#!/usr/bin/python3
"""Makes the QR decoding test corpus: customer codes as a phone or camera at the counter sees
them, printed and photographed in software (1280x720 pictures, JPEG or PNG), with a manifest.

  scripts/make-corpus.py --korvane-code build/tools/korvane-code --out DIR [--seed N] [--per-kind N]

Every picture is a photograph of a code on paper or on a phone screen lying in a counter scene:
the code is drawn module by module, put on its card, turned and tilted in 3-D, lit, blurred,
noised and saved as a camera would save it. Each kind of damage below is pushed further than the
mild handling every picture gets (a few degrees of tilt, a little blur and noise, JPEG at 75-92):

  perspective      tilted up to 40 degrees away from the camera
  rotation         turned to any angle in the picture
  motion-blur      the hand moved: blurred along a line up to two modules long
  focus-blur       out of focus: blurred over up to most of a module
  jpeg             saved at JPEG quality 5-20
  uneven-light     lit from one side, the far side up to five times darker
  glare            one or two bright spots of reflected light, often over the code
  moire            shown on a screen whose pixel grid beats against the camera's
  low-contrast     faded print or a dim screen: 25-70 grey levels between dark and light
  small-modules    modules of 2-3 pixels
  short-quiet-zone the light margin around the code cut to at most one module, with print
                   right up to it
  curved           printed on a curved surface (a cup, a rolled receipt)
  light-on-dark    light modules on a dark ground (a phone in dark mode)
  two-codes        two different codes in one picture
  none             no code at all (a counter scene; for false reads and the cost of nothing)

The codes are real customer codes of every kind (korvane-code encode: payload, cipher, base64,
QR). The manifest (manifest.tsv) has one line per picture: file name, kind, then the QR text of
each code in it. The same seed makes the same corpus (on the same numpy and Pillow).
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageFilter

WIDTH, HEIGHT = 1280, 720
KINDS = ["perspective", "rotation", "motion-blur", "focus-blur", "jpeg", "uneven-light", "glare",
         "moire", "low-contrast", "small-modules", "short-quiet-zone", "curved", "light-on-dark",
         "two-codes", "none"]


# --- Codes ------------------------------------------------------------------------------------

def payloads(rng, count):
    """Customer code payloads of every kind, as the platform issues them."""
    names = ["zhangsan", "lisi", "wangwu", "zhaoliu", "chenqi", "liuba", "sunjiu", "zhoushi"]
    made = []
    for i in range(count):
        digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
        kind = i % 6
        if kind == 0:
            made.append("1011" + digits(12))
        elif kind == 1:
            made.append("1012" + digits(12))
        elif kind == 2:
            made.append("1009ZX000000" + digits(rng.randint(3, 8)))
        elif kind == 3:
            made.append("2024" + digits(20) + "RMTPXWE")
        elif kind == 4:
            made.append("1013" + rng.choice(names) + digits(rng.randint(0, 4)))
        else:
            made.append(rng.choice(["", "TNHG", "QL"]) + digits(rng.randint(14, 22)))
    return made


def module_matrix(png_path):
    """The QR symbol's modules (True = dark) from korvane-code's PNG, whatever its module size."""
    grey = np.asarray(Image.open(png_path).convert("L")) < 128
    rows, cols = np.nonzero(grey)
    top, left = rows.min(), cols.min()
    # The finder pattern's top edge is seven modules of dark.
    run = 0
    while grey[top, left + run]:
        run += 1
    module = run / 7
    size = int(round((cols.max() + 1 - left) / module))
    centres = (np.arange(size) + 0.5) * module
    return grey[(top + centres).astype(int)[:, None], (left + centres).astype(int)[None, :]]


def encode(korvane_code, payload, scratch):
    path = os.path.join(scratch, "code.png")
    done = subprocess.run([korvane_code, "encode", payload, "--png", path], capture_output=True,
                          text=True, check=True)
    return done.stdout.strip(), module_matrix(path)


# --- Drawing ----------------------------------------------------------------------------------

def card_image(modules, module_px, quiet, dark, light, border, rng, screen_grid=0):
    """The code as printed (or shown): modules of module_px pixels, a light quiet zone of `quiet`
    modules, then `border` pixels of the card around it. Values 0..255 as float."""
    n = modules.shape[0]
    side = int(round((n + 2 * quiet) * module_px))
    ys = (np.arange(side) + 0.5) / module_px - quiet
    inside = (ys >= 0) & (ys < n)
    idx = np.clip(ys.astype(int), 0, n - 1)
    dark_mask = modules[idx[:, None], idx[None, :]] & inside[:, None] & inside[None, :]
    code = np.where(dark_mask, dark, light).astype(np.float32)
    full = np.full((side + 2 * border, side + 2 * border), light, np.float32)
    full[border:border + side, border:border + side] = code
    if screen_grid:
        # The gaps between a screen's pixels: thin darker lines every few card pixels.
        period = screen_grid
        grid = np.ones(full.shape, np.float32)
        grid[::period, :] *= 0.75
        grid[:, ::period] *= 0.75
        full = full * grid
    # Paper grain or screen noise, fixed to the card.
    full += rng.normal(0, 3, full.shape).astype(np.float32)
    return full


def homography(src, dst):
    """3x3 matrix taking the four points src to dst."""
    a = []
    for (x, y), (u, v) in zip(src, dst):
        a.append([x, y, 1, 0, 0, 0, -u * x, -u * y, -u])
        a.append([0, 0, 0, x, y, 1, -v * x, -v * y, -v])
    _, _, vt = np.linalg.svd(np.array(a, np.float64))
    h = vt[-1].reshape(3, 3)
    return h / h[2, 2]


def projected_corners(side, centre, scale, tilt_deg, tilt_axis_deg, roll_deg):
    """Where the corners of a square card of `side` pixels land when it is turned `roll_deg` in its
    plane, tilted `tilt_deg` about an axis at `tilt_axis_deg`, and seen by a pinhole camera."""
    half = side / 2
    corners = np.array([[-half, -half, 0], [half, -half, 0], [half, half, 0], [-half, half, 0]], float)
    r = math.radians(roll_deg)
    roll = np.array([[math.cos(r), -math.sin(r), 0], [math.sin(r), math.cos(r), 0], [0, 0, 1]])
    a = math.radians(tilt_axis_deg)
    axis = np.array([math.cos(a), math.sin(a), 0])
    t = math.radians(tilt_deg)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    tilt = np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * (k @ k)
    points = corners @ roll.T @ tilt.T
    focal = 1400.0                      # a phone camera's focal length in pixels at 1280x720
    distance = focal / scale
    out = []
    for x, y, z in points:
        f = focal / (distance + z)
        out.append((centre[0] + x * f, centre[1] + y * f))
    return out


def sample(image, xs, ys, fill):
    """Bilinear samples of `image` at float coordinates; `fill` outside it. Also the mask of what
    lay inside."""
    h, w = image.shape
    inside = (xs >= 0) & (ys >= 0) & (xs <= w - 1) & (ys <= h - 1)
    x = np.clip(xs, 0, w - 1.001)
    y = np.clip(ys, 0, h - 1.001)
    x0 = x.astype(int)
    y0 = y.astype(int)
    fx = x - x0
    fy = y - y0
    top = image[y0, x0] * (1 - fx) + image[y0, x0 + 1] * fx
    bottom = image[y0 + 1, x0] * (1 - fx) + image[y0 + 1, x0 + 1] * fx
    values = top * (1 - fy) + bottom * fy
    return np.where(inside, values, fill), inside


def lay_card(scene, card, corners, curve=0.0):
    """Draws `card` into `scene` so that its corners land on `corners`; `curve` bends it round a
    vertical cylinder (0 flat, up to about 1.2 radians of arc each side)."""
    h, w = card.shape
    src = [(0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1)]
    inverse = homography(corners, src)
    xs_min = int(max(0, min(p[0] for p in corners) - 2))
    xs_max = int(min(WIDTH, max(p[0] for p in corners) + 3))
    ys_min = int(max(0, min(p[1] for p in corners) - 2))
    ys_max = int(min(HEIGHT, max(p[1] for p in corners) + 3))
    if xs_max <= xs_min or ys_max <= ys_min:
        return
    gy, gx = np.mgrid[ys_min:ys_max, xs_min:xs_max].astype(np.float64)
    denominator = inverse[2, 0] * gx + inverse[2, 1] * gy + inverse[2, 2]
    u = (inverse[0, 0] * gx + inverse[0, 1] * gy + inverse[0, 2]) / denominator
    v = (inverse[1, 0] * gx + inverse[1, 1] * gy + inverse[1, 2]) / denominator
    if curve:
        # Seen from the front, a bent card shows sin(arc) of its width, and its middle is nearer.
        cx, cy = (w - 1) / 2, (h - 1) / 2
        visible = np.clip((u - cx) / cx, -1, 1) * math.sin(curve)
        arc = np.arcsin(np.clip(visible, -1, 1))
        u = cx + arc / curve * cx
        nearer = 1 + 0.25 * (np.cos(arc) - math.cos(curve))
        v = cy + (v - cy) / nearer
    values, inside = sample(card, u, v, 0)
    region = scene[ys_min:ys_max, xs_min:xs_max]
    region[inside] = values[inside]


def counter_scene(rng):
    """A counter under a lamp: a soft gradient, some blurred shapes, fine texture."""
    gy, gx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    base = rng.uniform(70, 170)
    angle = rng.uniform(0, 2 * math.pi)
    scene = base + rng.uniform(10, 50) * ((gx / WIDTH - 0.5) * math.cos(angle) + (gy / HEIGHT - 0.5) * math.sin(angle))
    for _ in range(rng.integers(3, 9)):
        x0, y0 = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        rx, ry = rng.uniform(40, 300), rng.uniform(30, 200)
        blob = ((gx - x0) / rx) ** 2 + ((gy - y0) / ry) ** 2 < 1
        scene[blob] += rng.uniform(-60, 60)
    # Printed text and edges on the counter: short dark strokes.
    for _ in range(rng.integers(20, 80)):
        x0, y0 = int(rng.uniform(0, WIDTH - 40)), int(rng.uniform(0, HEIGHT - 10))
        scene[y0:y0 + int(rng.integers(2, 6)), x0:x0 + int(rng.integers(5, 40))] -= rng.uniform(30, 90)
    scene = np.asarray(Image.fromarray(np.clip(scene, 0, 255).astype(np.uint8)).filter(
        ImageFilter.GaussianBlur(rng.uniform(1, 3))), np.float32)
    return scene + rng.normal(0, 4, scene.shape).astype(np.float32)


def lighting(rng, strength):
    """A smooth multiplicative light field: one side brighter, a falloff; strength 0..1."""
    gy, gx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    angle = rng.uniform(0, 2 * math.pi)
    ramp = (gx / WIDTH - 0.5) * math.cos(angle) + (gy / HEIGHT - 0.5) * math.sin(angle)
    ramp = (ramp - ramp.min()) / (ramp.max() - ramp.min())
    darkest = 1 - 0.8 * strength           # strength 1: the far side at a fifth of the light
    return darkest + (1 - darkest) * ramp


def glare(scene, rng, near, count):
    gy, gx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    for _ in range(count):
        x0 = near[0] + rng.normal(0, 60)
        y0 = near[1] + rng.normal(0, 60)
        radius = rng.uniform(15, 60)
        spot = np.exp(-(((gx - x0) ** 2 + (gy - y0) ** 2) / (2 * radius ** 2)))
        scene += spot * rng.uniform(80, 220)
    return scene


def motion_blur(image, length, angle):
    """Mean of the picture shifted along a line `length` pixels long."""
    steps = max(2, int(round(length)))
    out = np.zeros_like(image)
    for i in range(steps):
        t = (i / (steps - 1) - 0.5) * length
        dx, dy = int(round(t * math.cos(angle))), int(round(t * math.sin(angle)))
        out += np.roll(np.roll(image, dy, axis=0), dx, axis=1)
    return out / steps


def moire(scene, rng, strength):
    """The beat between a screen's pixel grid and the camera's: soft bands at a slant."""
    gy, gx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    angle = rng.uniform(0, math.pi)
    period = rng.uniform(6, 30)
    phase = (gx * math.cos(angle) + gy * math.sin(angle)) * 2 * math.pi / period
    bands = np.sin(phase) + 0.5 * np.sin(phase * 2.7 + rng.uniform(0, 6))
    return scene * (1 + strength * 0.35 * bands / 1.5)


def save(picture, path, quality, rng):
    """Grey values to a colour photograph: a light tint, then JPEG (or PNG at quality 0)."""
    grey = np.clip(picture, 0, 255)
    tint = np.array([rng.uniform(0.92, 1.0), rng.uniform(0.95, 1.0), rng.uniform(0.85, 1.0)], np.float32)
    rgb = np.clip(grey[:, :, None] * tint[None, None, :] / tint.max(), 0, 255).astype(np.uint8)
    image = Image.fromarray(rgb, "RGB")
    if quality:
        image.save(path, "JPEG", quality=int(quality))
    else:
        image.save(path, "PNG")


# --- One picture per kind -----------------------------------------------------------------------

class Handling:
    """How one picture is taken: the mild handling every picture gets, then its kind of damage."""

    def __init__(self, kind, rng):
        self.module_px = rng.uniform(4, 8)
        self.tilt = rng.uniform(0, 12)
        self.roll = rng.normal(0, 5)
        self.blur = rng.uniform(0.3, 0.8)
        self.noise = rng.uniform(2, 5)
        self.quality = int(rng.integers(75, 93)) if rng.random() < 0.85 else 0
        self.light_strength = rng.uniform(0, 0.3)
        self.dark, self.light = rng.uniform(15, 50), rng.uniform(200, 245)
        self.quiet = 4
        self.curve = 0.0
        self.screen_grid = 0
        self.motion = 0.0
        self.moire_strength = 0.0
        self.glare_spots = 0

        if kind == "perspective":
            self.tilt = rng.uniform(20, 40)
            self.module_px = rng.uniform(5, 9)
        elif kind == "rotation":
            self.roll = rng.uniform(0, 360)
        elif kind == "motion-blur":
            self.motion = rng.uniform(0.5, 2.0) * self.module_px
        elif kind == "focus-blur":
            self.blur = rng.uniform(0.25, 0.8) * self.module_px
        elif kind == "jpeg":
            self.quality = int(rng.integers(5, 21))
        elif kind == "uneven-light":
            self.light_strength = rng.uniform(0.5, 1.0)
        elif kind == "glare":
            self.glare_spots = int(rng.integers(1, 3))
        elif kind == "moire":
            self.screen_grid = int(rng.integers(2, 5))
            self.moire_strength = rng.uniform(0.2, 0.8)
            self.module_px = rng.uniform(4, 7)
        elif kind == "low-contrast":
            middle = rng.uniform(90, 170)
            gap = rng.uniform(25, 70)
            self.dark, self.light = middle - gap / 2, middle + gap / 2
        elif kind == "small-modules":
            self.module_px = rng.uniform(2, 3)
        elif kind == "short-quiet-zone":
            self.quiet = int(rng.integers(0, 2))
        elif kind == "curved":
            self.curve = rng.uniform(0.6, 1.2)
            self.module_px = rng.uniform(5, 8)
        elif kind == "light-on-dark":
            self.dark, self.light = rng.uniform(190, 240), rng.uniform(10, 45)
            self.screen_grid = int(rng.integers(0, 2)) * int(rng.integers(3, 5))


def picture(kind, codes, rng):
    """Draws one picture of `kind` with the codes given ((text, modules) pairs); returns the grey
    picture and its JPEG quality (0 for PNG)."""
    scene = counter_scene(rng)
    h = Handling(kind, rng)

    # Where the codes go: one in the middle third, or two side by side.
    count = len(codes)
    spots = [(rng.uniform(0.35, 0.65) * WIDTH, rng.uniform(0.35, 0.65) * HEIGHT)] if count == 1 else [
        (rng.uniform(0.2, 0.32) * WIDTH, rng.uniform(0.35, 0.65) * HEIGHT),
        (rng.uniform(0.68, 0.8) * WIDTH, rng.uniform(0.35, 0.65) * HEIGHT)]
    for (text, modules), centre in zip(codes, spots):
        # The card is drawn at three times the size it will be seen, then shrunk by the camera.
        oversample = 3
        border = 0 if kind == "short-quiet-zone" else int(rng.uniform(1, 4) * h.module_px * oversample)
        card = card_image(modules, h.module_px * oversample, h.quiet, h.dark, h.light, border, rng, h.screen_grid)
        if kind == "short-quiet-zone":
            # Print right up to the cut margin: a dark frame or text-like strokes.
            pad = int(3 * h.module_px * oversample)
            framed = np.full((card.shape[0] + 2 * pad, card.shape[1] + 2 * pad), h.light, np.float32)
            framed[pad:-pad, pad:-pad] = card
            strokes = rng.random(framed.shape) < 0.35
            strokes = np.asarray(Image.fromarray((strokes * 255).astype(np.uint8)).filter(
                ImageFilter.MaxFilter(5)), bool)
            ring = np.ones(framed.shape, bool)
            ring[pad:-pad, pad:-pad] = False
            framed[ring & strokes] = h.dark
            if rng.random() < 0.5:
                framed[ring] = h.dark
            card = framed
        side = card.shape[0]
        corners = projected_corners(side, centre, 1.0 / oversample, h.tilt, rng.uniform(0, 180), h.roll)
        lay_card(scene, card, corners, h.curve)

    if kind == "glare" or (kind == "light-on-dark" and rng.random() < 0.5):
        scene = glare(scene, rng, spots[0], max(1, h.glare_spots))
    scene = scene * lighting(rng, h.light_strength)
    if h.moire_strength:
        scene = moire(scene, rng, h.moire_strength)
    if h.motion:
        scene = motion_blur(scene, h.motion, rng.uniform(0, math.pi))
    scene = np.asarray(Image.fromarray(np.clip(scene, 0, 255).astype(np.uint8)).filter(
        ImageFilter.GaussianBlur(h.blur)), np.float32)
    scene += rng.normal(0, h.noise, scene.shape).astype(np.float32)
    return scene, h.quality


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--korvane-code", required=True, help="the korvane-code program")
    parser.add_argument("--out", required=True, help="folder for the pictures and manifest.tsv")
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--per-kind", type=int, default=22, help="pictures of each kind")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    text_rng = random.Random(args.seed)
    rng = np.random.default_rng(args.seed)
    with tempfile.TemporaryDirectory() as scratch:
        codes = [encode(args.korvane_code, payload, scratch) for payload in payloads(text_rng, 48)]

    lines = []
    for kind in KINDS:
        for i in range(args.per_kind):
            count = 0 if kind == "none" else 2 if kind == "two-codes" else 1
            chosen = [codes[j] for j in rng.choice(len(codes), size=count, replace=False)] if count else []
            grey, quality = picture(kind, chosen, rng)
            name = f"{kind}-{i:03d}.{'jpg' if quality else 'png'}"
            save(grey, os.path.join(args.out, name), quality, rng)
            lines.append("\t".join([name, kind] + [text for text, _ in chosen]))
        print(f"make-corpus: {kind}", file=sys.stderr, flush=True)
    with open(os.path.join(args.out, "manifest.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
