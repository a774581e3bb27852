#!/usr/bin/python3
"""Draws the add-on's textures (assets/Textures/KQ2/*.dds) and writes them as DDS images with full mipmap chains,
all but the three display-label sheets.

What the simulator shows as it is (hull, heat shield, windows, cabin, panel, canopies, trunk, crew, exhaust) is
block-compressed: DXT1 where a surface is opaque, DXT5 where the alpha is smooth (exhaust and particle puffs).
The three display-label sheets, which the capsule draws its button labels on at run time, are uncompressed
32-bit A8R8G8B8: a surface the module draws on must be one the client can lock as pixels. They have one level
only: the module draws into the top level, so lower levels would hold the blank plate, and the renderer, which
samples them at the normal viewing distance, would show no labels at all.

Every picture is drawn from the layout of the mesh groups that use it (tools/make_standin_assets.py): a hull
sector spans the whole of its texture, angle along u and the profile along v; the heat shield's u runs round it
and v from the rim to the centre; a canopy's u runs round it, one gore pair per sixteenth.

Needs NumPy (Debian's python3-numpy, hence /usr/bin/python3); nothing else. Deterministic: the same bytes on
every run. Run it after changing a picture and commit the result; a build needs no Python.
"""
import struct
from pathlib import Path

import numpy as np

TEXTURES = Path(__file__).resolve().parent.parent / "assets" / "Textures"

# ---------------------------------------------------------------------------
# DDS writing
# ---------------------------------------------------------------------------

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x8, 0x1000
DDSD_MIPMAPCOUNT, DDSD_LINEARSIZE = 0x20000, 0x80000
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 0x1, 0x4, 0x40
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000


def dds_header(width, height, levels, pitch_or_size, flags, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0,) * 4):
    pixel_format = struct.pack("<II4sIIIII", 32, pf_flags, fourcc, bits, *masks)
    flags |= DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT
    caps = DDSCAPS_TEXTURE
    if levels > 1:
        flags |= DDSD_MIPMAPCOUNT
        caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX
    header = struct.pack("<IIIIIII44x", 124, flags, height, width, pitch_or_size, 0, levels if levels > 1 else 0)
    return b"DDS " + header + pixel_format + struct.pack("<IIII4x", caps, 0, 0, 0)


def mip_chain(img):
    """The image and its halvings down to 1 x 1 (2 x 2 box filter; alpha-weighted colour where there is alpha)."""
    levels = [img]
    while img.shape[0] > 1 or img.shape[1] > 1:
        h, w = max(1, img.shape[0] // 2), max(1, img.shape[1] // 2)
        a = img[: h * 2 if img.shape[0] > 1 else 1, : w * 2 if img.shape[1] > 1 else 1]
        a = a.reshape(h, a.shape[0] // h, w, a.shape[1] // w, a.shape[2])
        img = a.mean(axis=(1, 3))
        levels.append(img)
    return levels


def to565(c):
    c = np.clip(np.rint(c), 0, 255).astype(np.uint32)
    return (c[..., 0] >> 3) << 11 | (c[..., 1] >> 2) << 5 | c[..., 2] >> 3


def from565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], axis=-1).astype(np.float64)


def blocks(img):
    """(rows, cols, 16, channels) 4 x 4 blocks of an image, edges repeated up to a multiple of four."""
    h, w, c = img.shape
    ph, pw = (-h) % 4, (-w) % 4
    if ph or pw:
        img = np.pad(img, ((0, ph), (0, pw), (0, 0)), mode="edge")
    h, w = img.shape[:2]
    return img.reshape(h // 4, 4, w // 4, 4, c).transpose(0, 2, 1, 3, 4).reshape(h // 4, w // 4, 16, c)


def colour_blocks(rgb):
    """DXT colour blocks (4-colour mode): end points along each block's principal axis, nearest of four."""
    px = blocks(rgb)
    mean = px.mean(axis=2, keepdims=True)
    d = px - mean
    cov = np.einsum("abki,abkj->abij", d, d)
    axis = np.ones(cov.shape[:2] + (3,)) / np.sqrt(3)
    for _ in range(8):  # power iteration for the principal axis
        axis = np.einsum("abij,abj->abi", cov, axis)
        axis /= np.linalg.norm(axis, axis=-1, keepdims=True) + 1e-12
    t = np.einsum("abki,abi->abk", d, axis)
    e0 = mean[:, :, 0] + axis * t.max(axis=2)[..., None]
    e1 = mean[:, :, 0] + axis * t.min(axis=2)[..., None]
    c0, c1 = to565(e0), to565(e1)
    swap = c0 < c1
    c0, c1 = np.where(swap, c1, c0), np.where(swap, c0, c1)
    p0, p1 = from565(c0), from565(c1)
    palette = np.stack([p0, p1, (2 * p0 + p1) / 3, (p0 + 2 * p1) / 3], axis=2)  # (rows, cols, 4, 3)
    dist = ((px[:, :, :, None, :] - palette[:, :, None, :, :]) ** 2).sum(axis=-1)
    idx = dist.argmin(axis=-1).astype(np.uint32)
    idx[c0 == c1] = 0
    bits = (idx << (2 * np.arange(16, dtype=np.uint32))).sum(axis=-1).astype(np.uint32)
    out = np.zeros(c0.shape, dtype=[("c0", "<u2"), ("c1", "<u2"), ("bits", "<u4")])
    out["c0"], out["c1"], out["bits"] = c0, c1, bits
    return out


def alpha_blocks(alpha):
    """DXT5 alpha blocks: the block's extremes as end points, eight levels between."""
    px = blocks(alpha[..., None])[..., 0]
    a0 = np.clip(np.rint(px.max(axis=2)), 0, 255).astype(np.int64)
    a1 = np.clip(np.rint(px.min(axis=2)), 0, 255).astype(np.int64)
    levels = [a0, a1] + [((7 - k) * a0 + k * a1) / 7 for k in range(1, 7)]
    palette = np.stack(levels, axis=-1).astype(np.float64)
    idx = np.abs(px[..., None] - palette[:, :, None, :]).argmin(axis=-1).astype(np.uint64)
    idx[a0 == a1] = 0
    bits = (idx << (3 * np.arange(16, dtype=np.uint64))).sum(axis=-1).astype(np.uint64)
    raw = np.zeros(a0.shape + (8,), dtype=np.uint8)
    raw[..., 0], raw[..., 1] = a0, a1
    for k in range(6):
        raw[..., 2 + k] = (bits >> np.uint64(8 * k)) & np.uint64(255)
    return raw


def write_dds(name, img, fmt, mipmaps=True):
    """img: (h, w, 3 or 4) floats 0..255. fmt: DXT1, DXT5 or ARGB32. Without mipmaps: the top level alone."""
    h, w = img.shape[:2]
    levels = mip_chain(img.astype(np.float64)) if mipmaps else [img.astype(np.float64)]
    data = bytearray()
    for lv in levels:
        if fmt == "DXT1":
            data += colour_blocks(lv[..., :3]).tobytes()
        elif fmt == "DXT5":
            a = alpha_blocks(lv[..., 3])
            c = colour_blocks(lv[..., :3]).view(np.uint8).reshape(a.shape[:2] + (8,))
            data += np.concatenate([a, c], axis=-1).tobytes()
        else:
            q = np.clip(np.rint(lv), 0, 255).astype(np.uint8)
            data += q[..., [2, 1, 0, 3]].tobytes()  # B, G, R, A in memory: A8R8G8B8
    if fmt == "ARGB32":
        head = dds_header(w, h, len(levels), w * 4, DDSD_PITCH, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32,
                          masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
    else:
        top = ((w + 3) // 4) * ((h + 3) // 4) * (8 if fmt == "DXT1" else 16)
        head = dds_header(w, h, len(levels), top, DDSD_LINEARSIZE, DDPF_FOURCC, fmt.encode())
    path = TEXTURES / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(head + bytes(data))


# ---------------------------------------------------------------------------
# Drawing tools: images are (h, w, 3) float arrays 0..255; masks are (h, w) floats 0..1.
# ---------------------------------------------------------------------------


def grid(w, h):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    return (x + 0.5) / w, (y + 0.5) / h


def noise(w, h, cells, seed, octaves=4, wrap=True):
    """Fractal value noise 0..1, tileable across u when `wrap` (hull sectors and canopies meet edge to edge)."""
    rng = np.random.RandomState(seed)
    total = np.zeros((h, w))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        cx, cy = cells * 2 ** o, max(1, int(cells * 2 ** o * h / w))
        g = rng.rand(cy + 1, cx + 1)
        if wrap:
            g[:, -1] = g[:, 0]
        u, v = grid(w, h)
        fx, fy = u * cx, v * cy
        ix, iy = np.minimum(fx.astype(int), cx - 1), np.minimum(fy.astype(int), cy - 1)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = g[iy, ix] * (1 - tx) + g[iy, ix + 1] * tx
        bottom = g[iy + 1, ix] * (1 - tx) + g[iy + 1, ix + 1] * tx
        total += amp * (top * (1 - ty) + bottom * ty)
        norm += amp
        amp *= 0.5
    return total / norm


def fill(w, h, colour):
    return np.broadcast_to(np.array(colour, dtype=np.float64), (h, w, len(colour))).copy()


def blend(img, mask, colour):
    mask = np.clip(mask, 0, 1)[..., None]
    img[...] = img * (1 - mask) + np.array(colour, dtype=np.float64) * mask


def shade(img, factor):
    img[..., :3] *= np.clip(factor, 0, 4)[..., None]


def line_mask(coord, period, width, offset=0.0):
    """1 on lines `width` wide (in the same units as coord) every `period`, softened over a pixel."""
    d = np.abs(((coord - offset) / period + 0.5) % 1.0 - 0.5) * period
    return np.clip(width / 2 - d + 0.5, 0, 1)


def rect_mask(x, y, x0, y0, x1, y1):
    return ((x >= x0) & (x < x1) & (y >= y0) & (y < y1)).astype(np.float64)


def dots(x, y, cx, cy, r):
    """Round dots of radius r at every (cx[i], cy[j])."""
    m = np.zeros_like(x)
    for px in cx:
        for py in cy:
            m = np.maximum(m, np.clip(r - np.hypot(x - px, y - py) + 0.5, 0, 1))
    return m


def fastener_rows(x, y, xs, ys, pitch, r, along="x"):
    """Fasteners every `pitch` pixels along horizontal seams ys (along x) or vertical seams xs (along y)."""
    if along == "x":
        return dots_along(x, y, ys, pitch, r)
    return dots_along(y, x, xs, pitch, r)


def dots_along(a, b, lines, pitch, r):
    da = np.abs((a / pitch + 0.5) % 1.0 - 0.5) * pitch
    m = np.zeros_like(a)
    for c in lines:
        m = np.maximum(m, np.clip(r - np.hypot(da, b - c) + 0.5, 0, 1))
    return m


# A 5 x 7 font for the markings.
FONT = {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110", "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111", "G": "01110100011000010111100011000101111",
    "H": "10001100011000111111100011000110001", "I": "01110001000010000100001000010001110",
    "K": "10001100101010011000101001001010001", "L": "10000100001000010000100001000011111",
    "N": "10001110011010110011100011000110001", "O": "01110100011000110001100011000101110",
    "P": "11110100011000111110100001000010000", "Q": "01110100011000110001101011001001101",
    "R": "11110100011000111110101001001010001", "S": "01111100001000001110000010000111110",
    "T": "11111001000010000100001000010000100", "U": "10001100011000110001100011000101110",
    "V": "10001100011000110001100010101000100", "W": "10001100011000110101101011010101010",
    "X": "10001100010101000100010101000110001", "Y": "10001100010101000100001000010000100",
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100110010001000011111", "3": "11110000010000101110000010000111110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "-": "00000000000000011111000000000000000", " ": "0" * 35,
}


def text(img, s, x0, y0, px, colour, vertical=False):
    """Block letters, each font pixel `px` image pixels; x0, y0 the top left corner."""
    h, w = img.shape[:2]
    for k, ch in enumerate(s):
        bits = FONT[ch]
        for row in range(7):
            for col in range(5):
                if bits[row * 5 + col] != "1":
                    continue
                if vertical:
                    x, y = x0 + (6 - row) * px, y0 + (k * 6 + col) * px
                else:
                    x, y = x0 + (k * 6 + col) * px, y0 + row * px
                xa, ya = int(round(x)), int(round(y))
                xb, yb = int(round(x + px)), int(round(y + px))
                img[max(0, ya):min(h, yb), max(0, xa):min(w, xb), :3] = colour


def text_width(s, px):
    return (len(s) * 6 - 1) * px


def grime(w, h, seed, strength):
    return 1 - strength * (noise(w, h, 8, seed, 5) - 0.5)


# ---------------------------------------------------------------------------
# The pictures
# ---------------------------------------------------------------------------

WHITE = (226, 226, 222)
SEAM = (120, 122, 128)
FASTENER = (150, 152, 158)


def hull(w, h, seed, rows, cols, markings):
    """A hull sector: panels `rows` x `cols` with seams and fastener rows, ageing, and the sector's markings."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, WHITE)
    shade(img, grime(w, h, seed, 0.08))
    # Each panel a shade of its own, as sheets from different batches are.
    rng = np.random.RandomState(seed)
    tint = rng.uniform(0.96, 1.03, (rows, cols))
    shade(img, tint[np.minimum((y * rows).astype(int), rows - 1), np.minimum((x * cols).astype(int), cols - 1)])
    seams = np.maximum(line_mask(X, w / cols, 3), line_mask(Y, h / rows, 3))
    blend(img, seams, SEAM)
    # Shadow below each seam: the plates overlap.
    blend(img, 0.35 * np.maximum(line_mask(X, w / cols, 3, 3), line_mask(Y, h / rows, 3, 3)), (90, 92, 98))
    ys = [h / rows * (k + 0.5) - h / rows / 2 + 9 for k in range(rows + 1)] + \
         [h / rows * (k + 1) - 9 for k in range(rows)]
    xs = [w / cols * k + 9 for k in range(cols + 1)] + [w / cols * (k + 1) - 9 for k in range(cols)]
    f = np.maximum(dots_along(X, Y, ys, 22, 2.6), dots_along(Y, X, xs, 22, 2.6))
    blend(img, f, FASTENER)
    blend(img, 0.6 * np.maximum(dots_along(X, Y, ys, 22, 1.2), dots_along(Y, X, xs, 22, 1.2)), (90, 90, 96))
    markings(img, X, Y, w, h)
    return img


def upper_markings(img, X, Y, w, h):
    blend(img, rect_mask(X, Y, 0, 0.40 * h, w, 0.47 * h), (28, 30, 36))  # the black band below the shoulder
    blend(img, rect_mask(X, Y, 0, 0.475 * h, w, 0.485 * h), (200, 40, 30))
    px = w / 90
    text(img, "KQ2", (w - text_width("KQ2", px)) / 2, 0.55 * h, px, (30, 32, 40))
    blend(img, rect_mask(X, Y, 0.12 * w, 0.78 * h, 0.88 * w, 0.80 * h), (200, 40, 30))
    text(img, "NO STEP", (w - text_width("NO STEP", px / 3)) / 2, 0.81 * h, px / 3, (200, 40, 30))


def lower_markings(img, X, Y, w, h):
    # Rescue arrow and legend, and the hazard stripes of the abort-engine nozzles' blast areas.
    px = w / 160
    text(img, "RESCUE", (w - text_width("RESCUE", px)) / 2, 0.18 * h, px, (210, 70, 20))
    arrow = (np.abs(X - w / 2) < (0.32 * h - Y) * 0.6) & (Y > 0.26 * h) & (Y < 0.32 * h)
    arrow |= (np.abs(X - w / 2) < 0.015 * w) & (Y > 0.32 * h) & (Y < 0.42 * h)
    blend(img, arrow.astype(float), (210, 70, 20))
    stripe = (((X + Y) / (0.03 * w)) % 2 < 1).astype(float) * rect_mask(X, Y, 0, 0.9 * h, w, 0.96 * h)
    blend(img, rect_mask(X, Y, 0, 0.9 * h, w, 0.96 * h), (230, 190, 20))
    blend(img, stripe, (25, 25, 28))
    text(img, "DANGER PYRO", (w - text_width("DANGER PYRO", px / 2)) / 2, 0.84 * h, px / 2, (25, 25, 28))


def charred(img, seed, base, dark):
    """Reentry charring: the surface burnt brown to black, darkest to the heat shield (v = 1)."""
    h, w = img.shape[:2]
    x, y = grid(w, h)
    streak = noise(w, h, 24, seed, 5) * 0.6 + noise(w, h, 3, seed + 1, 2) * 0.4
    t = np.clip(0.35 + 0.55 * y + 0.5 * (streak - 0.5), 0, 1)
    out = img * 0.25 + np.array(base, dtype=float) * 0.75
    out = out * (1 - t[..., None]) + np.array(dark, dtype=float) * t[..., None]
    out *= grime(w, h, seed + 2, 0.25)[..., None]
    return out


def sooted(img, seed):
    """Soot of the landing rockets: dark streaks running up from the base, the markings still showing."""
    h, w = img.shape[:2]
    x, y = grid(w, h)
    streaks = noise(w, h, 40, seed, 3)
    streaks = streaks * (noise(w, h, 6, seed + 3, 2) * 0.8 + 0.4)
    t = np.clip((streaks - 0.3) * 1.6 * (0.25 + 0.75 * y), 0, 0.9)
    return img * (1 - t[..., None]) + np.array((38, 36, 34), dtype=float) * t[..., None]


def heat_shield(w, h, base, line, seed, burnt=0.0):
    """Ablator cells in rings: u runs round the shield, v from the rim (0) to the centre (1)."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, base)
    shade(img, grime(w, h, seed, 0.15))
    rings = 14
    row = np.minimum((y * rings).astype(int), rings - 1)
    # Fewer cells round the rings near the centre, so that they keep their size.
    per_ring = np.maximum(6, (rings - np.arange(rings) - 0.5) / rings * 96).astype(int)
    n = per_ring[row]
    cell_u = (x * n + 0.5 * (row % 2)) % 1.0
    edge_u = np.minimum(cell_u, 1 - cell_u) * w / n
    edge_v = np.minimum((y * rings) % 1.0, 1 - (y * rings) % 1.0) * h / rings
    blend(img, np.clip(2.2 - np.minimum(edge_u * 1.6, edge_v), 0, 1), line)
    # The honeycomb inside each cell, faintly.
    blend(img, 0.18 * np.maximum(line_mask(X, 7, 1), line_mask(Y, 7, 1)), line)
    if burnt:
        t = burnt * (0.7 + 0.3 * noise(w, h, 16, seed + 5, 4))
        img = img * (1 - t[..., None]) + np.array((25, 16, 10), dtype=float) * t[..., None]
    return img


def windows(w, h):
    """Glass: a dark pane with a sky reflection across it, the frame's shadow at its edges."""
    x, y = grid(w, h)
    img = fill(w, h, (18, 24, 38))
    blend(img, 0.5 * np.clip(1 - np.abs((x + 0.6 * y) - 0.7) * 4, 0, 1), (110, 130, 165))
    blend(img, 0.25 * np.clip(1 - np.abs((x + 0.6 * y) - 1.05) * 12, 0, 1), (200, 210, 230))
    edge = np.minimum(np.minimum(x, 1 - x), np.minimum(y, 1 - y))
    blend(img, np.clip(1 - edge * 25, 0, 1), (8, 8, 10))
    shade(img, 1 - 0.1 * (noise(w, h, 4, 41, 3) - 0.5))
    return img


def details(w, h):
    """Bare and painted metal of the fittings: brushed grain, rivets, a tread plate band."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, (168, 170, 176))
    grain = noise(w, h, 256, 7, 2)[:1, :].repeat(h, axis=0)
    shade(img, 0.92 + 0.16 * grain)
    shade(img, grime(w, h, 8, 0.12))
    blend(img, np.maximum(line_mask(X, w / 4, 3), line_mask(Y, h / 4, 3)), (80, 82, 88))
    blend(img, dots(X, Y, np.arange(12, w, 24), [h / 4 * k + 10 for k in range(4)] +
                    [h / 4 * (k + 1) - 10 for k in range(4)], 2.5), (110, 112, 118))
    band = rect_mask(X, Y, 0, 0.5 * h, w, 0.75 * h)
    tread = (line_mask(X + Y, 28, 5) * line_mask(X - Y, 56, 18)) * band
    blend(img, 0.6 * tread, (210, 212, 216))
    return img


def cabin(w, h, night):
    """The cabin walls: quilted padding in panels, stitched, with a grab-strap line; the night look in blue."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    base = (40, 44, 70) if night else (206, 206, 200)
    img = fill(w, h, base)
    q = w / 16
    u, v = (X % q) / q, (Y % q) / q
    pad = np.sin(np.pi * u) * np.sin(np.pi * v)
    shade(img, 0.8 + 0.25 * pad)
    blend(img, 0.5 * np.maximum(line_mask(X, q, 1.5), line_mask(Y, q, 1.5)), [c * 0.7 for c in base])
    blend(img, np.maximum(line_mask(X, w / 4, 6), line_mask(Y, h / 4, 6)), [c * 0.55 for c in base])
    strap = rect_mask(X, Y, 0, 0.62 * h, w, 0.65 * h)
    blend(img, strap, (60, 60, 150) if not night else (30, 30, 80))
    shade(img, grime(w, h, 21, 0.06))
    return img


def instrument_panel(w, h, night):
    """The instrument panel: a grey fascia with switch rows, their legends and guards; lit green at night."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, (16, 18, 24) if night else (70, 75, 86))
    shade(img, grime(w, h, 31, 0.05))
    lit = (110, 230, 140) if night else (220, 220, 210)
    # Sub-panels with their edges and corner screws.
    for k in range(4):
        x0, x1 = k * w / 4 + 8, (k + 1) * w / 4 - 8
        for y0, y1 in ((8, 0.5 * h - 8), (0.5 * h + 8, h - 8)):
            edge = rect_mask(X, Y, x0, y0, x1, y1) - rect_mask(X, Y, x0 + 3, y0 + 3, x1 - 3, y1 - 3)
            blend(img, edge, (40, 42, 50) if not night else (8, 8, 12))
            blend(img, dots(X, Y, [x0 + 10, x1 - 10], [y0 + 10, y1 - 10], 4), (150, 150, 155))
    # Toggle switches in rows: a round boss, a lever, a legend plate above.
    for cy in np.arange(h / 16, h, h / 8):
        for cx in np.arange(w / 32, w, w / 16):
            blend(img, dots(X, Y, [cx], [cy + 8], 9), (30, 30, 34))
            blend(img, dots(X, Y, [cx], [cy + 8], 5), (190, 190, 195))
            blend(img, rect_mask(X, Y, cx - 16, cy - 24, cx + 16, cy - 14), lit)
            blend(img, rect_mask(X, Y, cx - 12, cy - 21, cx + 12, cy - 17), (16, 18, 24) if night else (70, 75, 86))
    return img


# Where the capsule's button labels land on a label sheet [px]. It draws them centred at x 60 and 124, the text's
# top at y 75 + 73 k, on the simulator's surface of its area, which the simulator copies into the sheet at the
# area's top left (22, 0); a 16-pixel text is about 18 pixels from top to bottom.
LABEL_AREA_ORIGIN = (22, 0)
LABEL_COLUMNS = tuple(LABEL_AREA_ORIGIN[0] + x for x in (60, 124))
LABEL_ROWS = tuple(LABEL_AREA_ORIGIN[1] + 75 + 73 * k + 9 for k in range(6))  # the text's middle
LABEL_SHEET = (256, 512)  # [px] the smallest sheet that holds the area (x 22 .. 164, y 0 .. 472) and every row


def label_sheet(w, h):
    """The display-button label sheet: the dark plate behind the labels with a frame at each."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, (14, 14, 16, 255))
    shade(img, grime(w, h, 51, 0.05))
    for cx in LABEL_COLUMNS:
        for cy in LABEL_ROWS:
            frame = rect_mask(X, Y, cx - 28, cy - 16, cx + 28, cy + 16) - \
                rect_mask(X, Y, cx - 26, cy - 14, cx + 26, cy + 14)
            blend(img, frame, (45, 47, 52, 255))
    return img


def canopy(w, h, colours, seed):
    """Canopy cloth: u round the canopy (sixteen gores, alternating colours), v from the skirt (1) to the vent (0),
    with the radial tapes, the skirt band and the vent band, and the weave faintly."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    gore = np.minimum((x * 16).astype(int), 15) % len(colours)
    img = np.array(colours, dtype=float)[gore]
    shade(img, 0.92 + 0.08 * noise(w, h, 16, seed, 3))
    blend(img, line_mask(X, w / 16, 5), (235, 235, 228))  # radial tapes over the seams
    blend(img, 0.6 * line_mask(X, w / 16, 1.2, 3), (120, 120, 115))
    blend(img, rect_mask(X, Y, 0, 0.96 * h, w, h), (235, 235, 228))  # skirt band
    blend(img, rect_mask(X, Y, 0, 0, w, 0.04 * h), (235, 235, 228))  # vent band
    blend(img, 0.6 * line_mask(Y, h / 8, 1.5), (200, 200, 190))  # horizontal ribbons
    shade(img, 0.96 + 0.04 * np.maximum(line_mask(X, 3, 1), line_mask(Y, 3, 1)))
    return img


def trunk(w, h, seed):
    """The trunk: a white skin on stringers, a radiator band of dark panels, the separation-plane stripe at the top."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, WHITE)
    shade(img, grime(w, h, seed, 0.08))
    blend(img, 0.5 * line_mask(X, w / 24, 2), SEAM)
    blend(img, np.maximum(line_mask(Y, h / 6, 3), 0), SEAM)
    blend(img, dots_along(X, Y, [h / 6 * k + 8 for k in range(7)], 20, 2.2), FASTENER)
    rad = rect_mask(X, Y, 0, 0.45 * h, w, 0.75 * h)
    blend(img, rad, (70, 74, 82))
    blend(img, rad * line_mask(X, w / 48, 2), (120, 124, 130))
    blend(img, rect_mask(X, Y, 0, 0, w, 0.05 * h), (28, 30, 36))
    px = w / 150
    text(img, "KQ2", 0.1 * w, 0.15 * h, px, (30, 32, 40))
    return img


def launch_stage(w, h):
    """The launch stage: its skin on the left three quarters (u round it, v from the top to the base), a black
    and white roll pattern at the top, the intertank band, the engine section dark; plain metal at the right."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    skin_w = 0.75 * w
    img = fill(w, h, (232, 232, 228))
    shade(img, grime(w, h, 95, 0.06))
    blend(img, 0.5 * (line_mask(Y, h / 20, 2) * (X < skin_w)), SEAM)
    quarter = ((X / (skin_w / 4)).astype(int) % 2 == 0) & (Y < 0.06 * h) & (X < skin_w)
    blend(img, quarter.astype(float), (25, 25, 28))
    blend(img, rect_mask(X, Y, 0, 0.64 * h, skin_w, 0.67 * h), (90, 92, 98))  # intertank
    blend(img, rect_mask(X, Y, 0, 0.93 * h, skin_w, h), (40, 40, 44))  # engine section
    px = w / 120
    text(img, "KQ2", 0.3 * skin_w, 0.2 * h, px, (30, 32, 40), vertical=True)
    blend(img, rect_mask(X, Y, skin_w, 0, 0.9 * w, h), (190, 192, 198))
    blend(img, rect_mask(X, Y, 0.9 * w, 0, w, h), (50, 50, 54))
    return img


def module_skin(w, h):
    """The docking target: its skin of insulation blankets on the left three quarters, solar cells and plain
    metal on the strip at the right."""
    x, y = grid(w, h)
    X, Y = x * w, y * h
    skin_w = 0.74 * w
    img = fill(w, h, (222, 220, 210))
    q = w / 24
    pad = np.sin(np.pi * (X % q) / q) * np.sin(np.pi * (Y % q) / q)
    shade(img, 0.9 + 0.12 * pad)
    blend(img, 0.6 * np.maximum(line_mask(X, skin_w / 8, 2), line_mask(Y, h / 6, 3)) * (X < skin_w),
          (150, 150, 145))
    blend(img, rect_mask(X, Y, 0, 0.45 * h, skin_w, 0.47 * h), (220, 190, 40))  # hand rail line
    strip = X >= 0.75 * w
    blend(img, (strip & (Y < 0.52 * h)).astype(float), (20, 28, 70))
    blend(img, (strip & (Y < 0.52 * h)).astype(float) * np.maximum(line_mask(X, w / 64, 1.5), line_mask(Y, h / 64, 1.5)),
          (140, 150, 170))
    blend(img, (strip & (Y >= 0.52 * h)).astype(float), (185, 187, 192))
    return img


def suit(w, h):
    x, y = grid(w, h)
    X, Y = x * w, y * h
    img = fill(w, h, (232, 232, 228))
    shade(img, 0.9 + 0.1 * noise(w, h, 32, 61, 3))
    blend(img, 0.5 * np.maximum(line_mask(X, w / 8, 2), line_mask(Y, h / 6, 2)), (150, 150, 150))
    blend(img, rect_mask(X, Y, 0, 0.45 * h, w, 0.5 * h), (60, 70, 130))
    return img


def puff(w, h, core, edge, falloff):
    """A round puff or flame: the core colour at the centre fading to nothing at the edge."""
    x, y = grid(w, h)
    r = np.minimum(1.0, np.hypot(x - 0.5, y - 0.5) * 2)
    t = (1 - r) ** falloff
    t = t * (0.85 + 0.15 * noise(w, h, 8, 71, 3))
    c = np.array(edge, dtype=float) * (1 - t[..., None]) + np.array(core, dtype=float) * t[..., None]
    return np.concatenate([c, 255 * t[..., None]], axis=-1)


def main():
    upper = hull(1024, 1024, 1, 4, 3, upper_markings)
    lower = hull(1024, 1024, 2, 3, 3, lower_markings)
    # The charred hull serves both sectors' textures, so it carries neither's markings.
    plain = hull(1024, 1024, 3, 4, 3, lambda *a: None)
    shield = heat_shield(1024, 1024, (196, 186, 166), (118, 108, 92), 11)
    pictures = {
        "KQ2/Crewed_Aurelon2.dds": (upper, "DXT1"),
        "KQ2/Crewed_Aurelon2_b.dds": (lower, "DXT1"),
        "KQ2/Crewed_Aurelon2_char.dds": (charred(plain, 4, (120, 98, 78), (28, 20, 14)), "DXT1"),
        "KQ2/Crewed_Aurelon2_sd.dds": (sooted(upper, 5), "DXT1"),
        "KQ2/Aurelon2HS.dds": (shield, "DXT1"),
        "KQ2/Aurelon2HS_char.dds": (heat_shield(1024, 1024, (70, 48, 32), (26, 16, 10), 12, burnt=0.45), "DXT1"),
        "KQ2/Aurelon2HS_sd.dds": (sooted(shield, 13) * 0.8, "DXT1"),
        "KQ2/Aurelon2_details.dds": (details(512, 512), "DXT1"),
        "KQ2/Aurelon2_windows.dds": (windows(512, 512), "DXT1"),
        "KQ2/Aurelon2VC_d.dds": (cabin(1024, 1024, False), "DXT1"),
        "KQ2/Aurelon2VC_n.dds": (cabin(1024, 1024, True), "DXT1"),
        "KQ2/KQ_1panel_d.dds": (instrument_panel(1024, 512, False), "DXT1"),
        "KQ2/KQ_1panel_n.dds": (instrument_panel(1024, 512, True), "DXT1"),
        "KQ2/KQ2_MFD_labels_a.dds": (label_sheet(*LABEL_SHEET), "ARGB32"),
        "KQ2/KQ2_MFD_labels_b.dds": (label_sheet(*LABEL_SHEET), "ARGB32"),
        "KQ2/KQ2_MFD_labels_c.dds": (label_sheet(*LABEL_SHEET), "ARGB32"),
        "KQ2/KQ2_Chutes.dds": (canopy(1024, 1024, [(235, 110, 25), (240, 240, 232)], 81), "DXT1"),
        "KQ2/KQ2_Crew.dds": (suit(512, 512), "DXT1"),
        "KQ2/aurelon2trunk.dds": (trunk(1024, 1024, 91), "DXT1"),
        "KQ2/aurelon2trunk_sd.dds": (sooted(trunk(1024, 1024, 91), 92), "DXT1"),
        "KQ2/KQ2_Launcher.dds": (launch_stage(1024, 2048), "DXT1"),
        "KQ2/KQ2_Docking_Target.dds": (module_skin(1024, 1024), "DXT1"),
        "KQ2/Aurelon_atrcs.dds": (puff(512, 512, (255, 255, 240), (120, 160, 255), 1.5), "DXT5"),
        "KQ2/reentry_contrail.dds": (puff(512, 512, (255, 200, 120), (255, 80, 20), 2.0), "DXT5"),
    }
    for name, (img, fmt) in pictures.items():
        write_dds(name, img, fmt, mipmaps="_MFD_labels_" not in name)


if __name__ == "__main__":
    main()
