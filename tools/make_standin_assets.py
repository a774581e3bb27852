#!/usr/bin/env python3
"""Writes the capsule's meshes and textures under assets/, in the simulator's formats.

Meshes are MSHX1 text files (assets/Meshes/KQ2/*.msh): every group, material and
texture the capsule addresses, each group shaped roughly like the part it stands
for and placed where the animation rig moves it, so the real simulator shows a
recognisable capsule. The add-on's textures are drawn by tools/make_textures.py;
this script writes only the two of the simulator's own that the stand-in needs
(uncompressed 32-bit RGBA, for their smooth alpha).

Run it again after changing the tables below (python3 tools/make_standin_assets.py);
the output is committed, so a build needs no Python. It needs nothing beyond the
standard library and writes the same bytes on every run.
"""
import math
import struct
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "assets"

# ---------------------------------------------------------------------------
# Vectors
# ---------------------------------------------------------------------------


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = math.sqrt(dot(a, a))
    return mul(a, 1.0 / n) if n > 0 else (0.0, 0.0, 1.0)


def polar(r, a_deg, z):
    a = math.radians(a_deg)
    return (r * math.cos(a), r * math.sin(a), z)


# ---------------------------------------------------------------------------
# Groups: vertices (position, normal, uv) and triangles. The simulator draws a
# triangle's front where it runs clockwise, which in its left-handed frame is
# where (b - a) x (c - a) points; every face below is given the direction it
# faces and orders its corners to match.
# ---------------------------------------------------------------------------


class Group:
    def __init__(self, label, material, texture=0):
        self.label = label
        self.material = material  # name in the mesh's material table
        self.texture = texture  # 1-based texture index, 0 none
        self.vertices = []
        self.triangles = []

    def vertex(self, p, n, uv=(0.0, 0.0)):
        self.vertices.append((p, unit(n), uv))
        return len(self.vertices) - 1

    def triangle(self, a, b, c, facing):
        pa, pb, pc = (self.vertices[i][0] for i in (a, b, c))
        area = cross(sub(pb, pa), sub(pc, pa))
        if dot(area, area) < 1e-18:  # two corners on the axis of a surface of revolution: nothing to draw
            return
        if dot(area, facing) < 0:
            b, c = c, b
        self.triangles.append((a, b, c))

    def quad(self, corners, facing, uvs=((0, 0), (1, 0), (1, 1), (0, 1)), normals=None):
        """corners in order around the quad; facing is the side it is seen from."""
        idx = [self.vertex(p, normals[i] if normals else facing, uvs[i]) for i, p in enumerate(corners)]
        self.triangle(idx[0], idx[1], idx[2], facing)
        self.triangle(idx[0], idx[2], idx[3], facing)

    def box(self, centre, half, axes=((1, 0, 0), (0, 1, 0), (0, 0, 1)), uv_rect=(0, 0, 1, 1)):
        """A box with half-extents `half` along the three (unit) axes; each face shows the texture's rectangle
        `uv_rect` (u0, v0, u1, v1)."""
        ex = [mul(unit(axes[i]), half[i]) for i in range(3)]
        u0, v0, u1, v1 = uv_rect
        uvs = ((u0, v0), (u1, v0), (u1, v1), (u0, v1))
        for k in range(3):
            i, j = (k + 1) % 3, (k + 2) % 3
            for s in (1, -1):
                c = add(centre, mul(ex[k], s))
                corners = [add(add(c, mul(ex[i], a)), mul(ex[j], b)) for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
                self.quad(corners, mul(ex[k], s), uvs)

    def strut(self, a, b, thickness):
        """A square bar from point a to point b."""
        axis = sub(b, a)
        side = cross(axis, (0, 0, 1)) if abs(unit(axis)[2]) < 0.9 else cross(axis, (1, 0, 0))
        up = cross(side, axis)
        half_len = math.sqrt(dot(axis, axis)) / 2
        self.box(mul(add(a, b), 0.5), (half_len, thickness / 2, thickness / 2), (axis, side, up))

    def revolve(self, profile, a0, a1, steps, inward=False, centre=(0.0, 0.0), crease=35.0, uv=None):
        """Surface of revolution about the z axis (through `centre` in x, y) of a
        profile [(r, z), ...] ordered from aft to forward, from angle a0 to a1 (degrees).
        Normals are smooth round the axis and along the profile, but for a bend of
        more than `crease` degrees, which stays a hard edge. Seen from its front, u
        runs left to right and v from the forward end (0) to the aft end (1); `uv`, a
        function of (angle, z), gives other texture coordinates (a part cut out of a
        surface keeps the surface's)."""
        lengths = [0.0]
        for (r0, z0), (r1, z1) in zip(profile, profile[1:]):
            lengths.append(lengths[-1] + math.hypot(r1 - r0, z1 - z0))
        total = lengths[-1] or 1.0
        sign = -1 if inward else 1
        seg = []  # (nr, nz) of each profile segment, away from the axis for an outer surface
        for (r0, z0), (r1, z1) in zip(profile, profile[1:]):
            n = math.hypot(z1 - z0, r1 - r0) or 1.0
            seg.append(((z1 - z0) * sign / n, -(r1 - r0) * sign / n))

        def normal_at(k, end):
            """Normal (nr, nz) of segment k at its end 0 (aft) or 1 (forward), smoothed with its neighbour."""
            own = seg[k]
            other_k = k - 1 if end == 0 else k + 1
            if 0 <= other_k < len(seg):
                other = seg[other_k]
                cosang = own[0] * other[0] + own[1] * other[1]
                if cosang > math.cos(math.radians(crease)):
                    return (own[0] + other[0], own[1] + other[1])
            return own

        for k in range(len(profile) - 1):
            (r0, z0), (r1, z1) = profile[k], profile[k + 1]
            if r0 < 1e-9 and r1 < 1e-9:
                continue
            ends = {0: normal_at(k, 0), 1: normal_at(k, 1)}
            for s in range(steps):
                ang = [a0 + (a1 - a0) * (s + t) / steps for t in (0, 1)]
                corners, normals, uvs = [], [], []
                for t, end, (r, z, frac) in ((0, 0, (r0, z0, lengths[k])), (0, 1, (r1, z1, lengths[k + 1])),
                                             (1, 1, (r1, z1, lengths[k + 1])), (1, 0, (r0, z0, lengths[k]))):
                    p = polar(r, ang[t], z)
                    corners.append((p[0] + centre[0], p[1] + centre[1], p[2]))
                    radial = polar(1, ang[t], 0)
                    nr, nz = ends[end]
                    normals.append((radial[0] * nr, radial[1] * nr, nz))
                    # Angles grow anticlockwise seen from +z, which on an outer surface runs right to left
                    # in the simulator's left-handed frame: u counts the other way, so pictures read true.
                    u = (ang[t] - a0) / (a1 - a0)
                    uvs.append(uv(ang[t], z) if uv else (u if inward else 1 - u, 1 - frac / total))
                mid = polar(1, (ang[0] + ang[1]) / 2, 0)
                nr, nz = seg[k]
                facing = (mid[0] * nr, mid[1] * nr, nz)
                self.quad(corners, facing, uvs, normals)

    def oriented(self, build, origin, axis, roll=(1.0, 0.0, 0.0)):
        """What `build(self)` adds about the z axis, turned so that +z lies along `axis` (x towards `roll`) and
        moved to `origin`. A proper rotation, so the faces keep their fronts."""
        first = len(self.vertices)
        build(self)
        ez = unit(axis)
        ex = sub(roll, mul(ez, dot(roll, ez)))
        if dot(ex, ex) < 1e-9:
            ex = sub((0.0, 1.0, 0.0), mul(ez, ez[1]))
        ex = unit(ex)
        ey = cross(ez, ex)
        turn = lambda a: add(add(mul(ex, a[0]), mul(ey, a[1])), mul(ez, a[2]))
        self.vertices[first:] = [(add(turn(p), origin), turn(n), uv) for p, n, uv in self.vertices[first:]]
        return self

    def disc(self, centre, radius, facing, steps=16, inner=0.0):
        """A flat disc (or ring, with `inner`) facing one way."""
        n = unit(facing)
        e1 = unit(cross(n, (0, 0, 1) if abs(n[2]) < 0.9 else (1, 0, 0)))
        e2 = cross(n, e1)
        for s in range(steps):
            ring = []
            for t in (s, s + 1):
                a = 2 * math.pi * t / steps
                d = add(mul(e1, math.cos(a)), mul(e2, math.sin(a)))
                ring.append(d)
            outer = [add(centre, mul(d, radius)) for d in ring]
            inner_pts = [add(centre, mul(d, inner)) for d in ring]
            uv = lambda d, r: (0.5 + 0.5 * r / radius * dot(d, e1), 0.5 - 0.5 * r / radius * dot(d, e2))
            self.quad([inner_pts[0], outer[0], outer[1], inner_pts[1]], n,
                      [uv(ring[0], inner), uv(ring[0], radius), uv(ring[1], radius), uv(ring[1], inner)])

    def shell(self, profile, a0, a1, steps, thickness, uv=None):
        """A thin shell, closed: the outer surface, the inner one and the four edges between (doors, covers)."""
        inner = [(r - thickness, z) for r, z in profile]
        self.revolve(profile, a0, a1, steps, uv=uv)
        self.revolve(inner, a0, a1, steps, inward=True)
        self.revolve([inner[0], profile[0]], a0, a1, steps)  # the aft edge
        self.revolve([profile[-1], inner[-1]], a0, a1, steps)  # the forward edge
        for a, side in ((a0, -90), (a1, 90)):
            facing = polar(1, a + side, 0)
            for k in range(len(profile) - 1):
                corners = [polar(r, a, z) for r, z in (profile[k], profile[k + 1], inner[k + 1], inner[k])]
                self.quad(corners, facing)

    def stand_up(self, shift):
        """Turns z into +y (a quarter turn about x, so the faces keep their fronts), then moves by `shift`."""
        turn = lambda a: (a[0], a[2], -a[1])
        self.vertices = [(add(turn(p), shift), turn(n), uv) for p, n, uv in self.vertices]

    def translate(self, offset):
        """Into the frame of a mesh added at `offset`."""
        self.vertices = [(sub(p, offset), n, uv) for p, n, uv in self.vertices]
        return self


def panel(group, top_left, top_right, bottom_left, facing, u=(0, 1), v=(0, 1)):
    """A quad from three corners, textured u left to right and v top to bottom."""
    bottom_right = add(bottom_left, sub(top_right, top_left))
    group.quad([top_left, top_right, bottom_right, bottom_left], facing,
               [(u[0], v[0]), (u[1], v[0]), (u[1], v[1]), (u[0], v[1])])


# ---------------------------------------------------------------------------
# Materials: diffuse, ambient, specular (with power) and emissive, RGBA.
# ---------------------------------------------------------------------------


def material(diffuse, ambient=None, specular=(0, 0, 0, 1), power=0.0, emissive=(0, 0, 0, 1)):
    return (diffuse, ambient or diffuse, specular, power, emissive)


GREY = lambda k, a=1: (k, k, k, a)

# The capsule's materials in file order (oapiMeshMaterial index = position). The
# cabin materials 0, 14, 17 and 21 carry their day look and the hull-glow
# material 23 its cold look, as the capsule starts with them.
CAPSULE_MATERIALS = [
    ("cabin_trim", material(GREY(0), GREY(0.2), GREY(0.2), 128)),
    ("hull", material(GREY(0.9), GREY(0.9), GREY(0.3), 20)),
    ("details", material(GREY(0.7), GREY(0.7), GREY(0.5), 30)),
    ("metal", material((0.6, 0.6, 0.65, 1), None, GREY(0.8), 40)),
    ("dark_metal", material(GREY(0.25), None, GREY(0.5), 30)),
    ("tunnel", material(GREY(0.75), None, GREY(0.3), 10)),
    ("ring", material((0.8, 0.8, 0.82, 1), None, GREY(0.9), 60)),
    ("seal", material(GREY(0.08), None, GREY(0.1), 5)),
    ("arm", material(GREY(0.55), None, GREY(0.7), 40)),
    ("hatch", material(GREY(0.85), None, GREY(0.3), 15)),
    ("handle", material((0.85, 0.7, 0.1, 1), None, GREY(0.5), 20)),
    ("seat", material((0.2, 0.2, 0.25, 1), None, GREY(0.1), 5)),
    ("window_frame", material(GREY(0.15), None, GREY(0.4), 20)),
    ("screen", material(GREY(0), GREY(0), GREY(0), 0, GREY(1))),
    ("panel", material((0.32, 0.35, 0.4, 1), GREY(0), GREY(0.6), 5, (0.32, 0.35, 0.4, 1))),
    ("labels", material(GREY(0.2), None, GREY(0), 0, GREY(0.75))),  # a back-lit legend: its own colours
    ("cover", material((0.8, 0.1, 0.1, 0.6), None, GREY(0.6), 30)),
    ("cabin", material(GREY(0), GREY(1), GREY(0), 5, GREY(0.435))),
    ("switch", material(GREY(0.8), None, GREY(0.9), 50)),
    ("rcs", material(GREY(0.3), None, GREY(0.4), 20)),
    ("bay", material(GREY(0.35), None, GREY(0.1), 5)),
    ("glass", material((0, 0, 0, 0.42), (0, 0, 0, 0.773684), (0, 0, 0, 0.773684), 128, (0.25, 0.25, 0.25, 1))),
    ("beacon", material(GREY(0.9), None, GREY(0.9), 40, GREY(0.3))),
    ("heat_shield", material(GREY(0.6), GREY(0.6), GREY(0), 0)),
]

CAPSULE_TEXTURES = [  # texture index 1, 2, ...; "D": drawn on at run time, loaded uncompressed
    ("KQ2/Crewed_Aurelon2.dds", ""),
    ("KQ2/Aurelon2_details.dds", ""),
    ("KQ2/Aurelon2_windows.dds", ""),
    ("KQ2/Aurelon2HS.dds", ""),
    ("KQ2/Aurelon2VC_d.dds", ""),
    ("KQ2/KQ_1panel_d.dds", ""),
    ("KQ2/KQ2_MFD_labels_c.dds", "D"),
    ("KQ2/Crewed_Aurelon2_b.dds", ""),
    ("KQ2/KQ2_MFD_labels_a.dds", "D"),
    ("KQ2/KQ2_MFD_labels_b.dds", "D"),
]
T_HULL, T_DETAILS, T_WINDOWS, T_HS, T_VC, T_PANEL, T_LABELS_C, T_HULL_B, T_LABELS_A, T_LABELS_B = range(1, 11)

# ---------------------------------------------------------------------------
# The capsule: a blunt cone on +z with the heat shield at z = -0.45 m.
# ---------------------------------------------------------------------------


def wall_radius(z):
    """Outer radius [m] of the side wall, from 1.9 m above the heat shield to 1.2 m at the shoulder."""
    return 1.9 - 0.7 * (z + 0.1) / 2.7


def arc(centre, radius, a0, a1, n, squash=1.0):
    """Points (r, z) on an arc about `centre` from angle a0 to a1 [deg] (0 along +r, 90 along +z)."""
    return [(centre[0] + radius * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
             centre[1] + squash * radius * math.sin(math.radians(a0 + (a1 - a0) * k / n))) for k in range(n + 1)]


# A spherical cap of 8.66 m radius: 0.2 m deep over the shield's 1.85 m.
HEAT_SHIELD = [(1.85 * k / 12, -0.45 + 8.656 - math.sqrt(8.656 ** 2 - (1.85 * k / 12) ** 2)) for k in range(13)]
SHIELD_RIM = [HEAT_SHIELD[-1]] + arc((1.82, -0.18), 0.08, -60, 0, 5)[1:] + [(1.9, -0.1)]  # no crack at the shield
SHOULDER = [(1.2, 2.6)] + arc((0.95, 2.62), 0.25, 0, 90, 6)[1:] + [(0.9, 2.87)]
NOSE_CONE = [(0.95, 2.82)] + arc((0.0, 2.82), 0.95, 8, 90, 10, squash=0.63)[1:]
ROUND = 64  # segments round the axis of the capsule's large surfaces
PANEL_SLOPE = 0.125  # dz/dy of the instrument panel [m/m]
TOWARDS_CREW = unit((0, PANEL_SLOPE, -1))


def panel_z(y, lift=0.0):
    """z [m] of the instrument panel's face at height y; lift moves towards the crew."""
    return 2.288 + (y - 0.594) * PANEL_SLOPE - lift


def hull_uv(z0, z1, a0, v_range=(0.0, 1.0)):
    """The texture coordinates of the hull sectors (45 degrees each, z0 aft to z1 forward) at (angle, z), for a
    part cut out of the hull from angle a0 on, so that it continues the hull's panels. Past the sector's edge u
    runs on below 0, which the client's wrapping takes into the next sector's texture."""
    first = 45 * math.floor(a0 / 45)
    return lambda ang, z: (1 - (ang - first) / 45,
                           v_range[0] + (v_range[1] - v_range[0]) * (1 - (z - z0) / (z1 - z0)))


def wall(z0, z1, out=0.0):
    """Profile of a band of the side wall, `out` [m] outside it."""
    return [(wall_radius(z) + out, z) for z in (z0, (z0 + z1) / 2, z1)]


# Click areas of the seven displays (top left, top right, bottom left), from the cockpit.
DISPLAYS = {  # display: (screen group, top left, top right, bottom left)
    0: (64, (-0.373, 0.706, 2.302), (-0.187, 0.706, 2.302), (-0.373, 0.594, 2.288)),
    1: (66, (0.186, 0.706, 2.302), (0.372, 0.706, 2.302), (0.186, 0.594, 2.288)),
    2: (65, (-0.093, 0.706, 2.302), (0.093, 0.706, 2.302), (-0.093, 0.594, 2.288)),
    3: (60, (-0.499, 0.631, 2.293), (-0.4, 0.631, 2.293), (-0.499, 0.575, 2.287)),
    4: (61, (-0.499, 0.723, 2.305), (-0.4, 0.723, 2.305), (-0.499, 0.667, 2.298)),
    5: (62, (0.4, 0.723, 2.305), (0.499, 0.723, 2.305), (0.4, 0.667, 2.298)),
    6: (63, (0.4, 0.631, 2.293), (0.499, 0.631, 2.293), (0.4, 0.575, 2.287)),
}
# Click areas of the displays' PWR, SEL and MNU keys: x0, x1, y0, y1.
MFD_KEYS = [(-0.314, -0.248, 0.54, 0.56), (0.241, 0.313, 0.54, 0.56), (-0.042, 0.042, 0.54, 0.56),
            (-0.522, -0.512, 0.58, 0.622), (-0.522, -0.512, 0.675, 0.717), (0.512, 0.522, 0.675, 0.717),
            (0.512, 0.522, 0.58, 0.622)]
LABEL_GROUPS = {0: (67, T_LABELS_A), 1: (68, T_LABELS_B), 2: (69, T_LABELS_C)}
# The label sheets as tools/make_textures.py draws them [px]: their size, the middle of each column of labels and of
# the first row, and the rows' pitch, which is the displays' button pitch (the capsule draws the labels on the
# simulator's surface of its area, copied into the sheet at the area's top left, x 22).
LABEL_SHEET = (256, 512)
LABEL_COLUMNS = (82, 146)
LABEL_ROW0, LABEL_PITCH = 84, 73
BUTTON_INSET = 0.011  # [m] from a display's side edge to the middle of its column of buttons
BUTTON_HALF = (0.006, 0.004)  # [m] half the width and half the height of a button
# Panel button covers 1..6: (lid group, frame group, cell of the cover strip).
COVERS = [(54, 55, 0), (52, 53, 1), (56, 57, 2), (46, 47, 5), (50, 51, 6), (48, 49, 7)]
# Docking-ring arms: (first segment, second segment groups, hinge x, y).
ARMS = [(9, (10, 11), -0.525, 0.105), (12, (13, 14), -0.582, -0.137), (15, (16, 17), 0.172, -0.507),
        (18, (19, 20), 0.353, -0.403), (21, (22, 23), 0.353, 0.403), (24, (25, 26), 0.172, 0.573)]
SEATS = [(-0.324, 0.23, 1.619), (0.324, 0.23, 1.619), (-0.879, -0.024, 1.416), (0.929, -0.024, 1.416)]
WINDOW_ANGLES = [150, 30, 200, 340]
GROUP_COUNT = 128


POD = [(0.0, -0.07)] + arc((0.0, -0.03), 0.07, -90, 0, 3)[1:] + arc((0.0, 0.03), 0.07, 0, 90, 3)
FAIRING = [(0.0, 0.0)] + arc((0.0, 0.06), 0.065, -90, 0, 3)[1:] + arc((0.0, 0.5), 0.065, 0, 90, 4, squash=2.0)


def nozzle(group, throat, exit_r, length, wall_t):
    """A bell along +z from its throat (at z = 0) to its exit (z = length), outside and inside: open at its
    exit, so both faces are drawn."""
    bell = [(throat + (exit_r - throat) * (k / 6) ** 0.6, length * k / 6) for k in range(7)]
    group.revolve([(r + wall_t, z) for r, z in bell], 0, 360, 16)
    group.revolve(bell, 0, 360, 16, inward=True)
    group.disc((0, 0, length), exit_r + wall_t, (0, 0, 1), 16, inner=exit_r)
    group.disc((0, 0, 0), throat + wall_t, (0, 0, -1), 16)


def lerp(a, b, t):
    return add(a, mul(sub(b, a), t))


def capsule_groups():
    g = {}

    def new(index, label, mat, tex=0):
        assert index not in g, index
        g[index] = Group(label, mat, tex)
        return g[index]

    # Heat shield and the hull.
    new(3, "heat shield", "heat_shield", T_HS).revolve(HEAT_SHIELD, 0, 360, ROUND)
    new(4, "heat shield rim", "heat_shield", T_HS).revolve(SHIELD_RIM, 0, 360, ROUND, crease=50)
    for s in range(8):
        new(91 + s, f"lower hull {s + 1}", "hull", T_HULL_B).revolve(wall(-0.1, 1.2), 45 * s, 45 * (s + 1), ROUND // 8)
        new(99 + s, f"upper hull {s + 1}", "hull", T_HULL).revolve(wall(1.2, 2.6), 45 * s, 45 * (s + 1), ROUND // 8)
    new(107, "shoulder", "hull", T_HULL).revolve(SHOULDER, 0, 360, ROUND, crease=40)
    new(28, "forward bulkhead", "details", T_DETAILS).disc((0, 0, 2.87), 0.9, (0, 0, 1), 48, inner=0.62)
    interface = new(113, "trunk interface ring", "dark_metal", T_DETAILS)
    interface.revolve([(1.84, -0.3), (1.84, -0.2)], 0, 360, ROUND, inward=True)
    interface.revolve([(1.865, -0.3), (1.865, -0.22)], 0, 360, ROUND)  # its outside, standing aft of the shield
    interface.revolve([(1.84, -0.3), (1.865, -0.3)], 0, 360, ROUND)

    # Docking tunnel, ring and its six arms.
    new(27, "docking tunnel", "tunnel", T_DETAILS).revolve([(0.62, 2.6), (0.62, 2.95)], 0, 360, 48)
    new(45, "docking tunnel inside", "cabin", T_VC).revolve([(0.6, 2.6), (0.6, 2.95)], 0, 360, 48, inward=True)
    ring = new(29, "docking ring", "ring", T_DETAILS)
    ring.revolve([(0.64, 3.124), (0.64, 3.185), (0.625, 3.2)], 0, 360, 48)
    ring.revolve([(0.5, 3.124), (0.5, 3.2)], 0, 360, 48, inward=True)
    ring.disc((0, 0, 3.124), 0.64, (0, 0, -1), 48, inner=0.5)
    for a in range(0, 360, 120):  # guide petals
        ring.oriented(lambda g: g.box((0, 0, 0.045), (0.012, 0.07, 0.045)), polar(0.56, a, 3.2),
                      unit(add(polar(-0.35, a, 0), (0, 0, 1))), polar(1, a + 90, 0))
    latches = new(30, "docking ring latches", "metal", T_DETAILS)
    for a in range(0, 360, 120):
        latches.box(polar(0.57, a + 60, 3.214), (0.04, 0.04, 0.014), (polar(1, a + 150, 0), polar(1, a + 60, 0), (0, 0, 1)))
    new(31, "docking ring seal", "seal").disc((0, 0, 3.2), 0.625, (0, 0, 1), 48, inner=0.5)
    for first, second, x, y in ARMS:
        base, joint, top = (x, y, 2.943), (x * 1.02, y * 1.02, 3.03), (x, y, 3.124)
        new(first, "ring arm upper", "arm", T_DETAILS).strut(joint, top, 0.04)
        new(second[0], "ring arm lower", "arm", T_DETAILS).strut(base, joint, 0.05)
        new(second[1], "ring arm joint", "dark_metal").box(joint, (0.035, 0.035, 0.035))

    # Nose cone on its two-link hinge at +y.
    new(5, "nose cone hinge link 1", "metal").strut((0, 0.821, 2.849), (0, 0.818, 3.124), 0.05)
    new(6, "nose cone hinge link 2", "metal").strut((0, 0.818, 3.124), (0, 1.008, 2.85), 0.05)
    new(7, "nose cone", "hull", T_HULL).revolve(NOSE_CONE, 0, 360, ROUND)
    new(8, "nose cone inside", "dark_metal").revolve([(r - 0.03, z - 0.02) for r, z in NOSE_CONE], 0, 360, ROUND,
                                                     inward=True)

    # Nose hatch in the tunnel: door, hinges, latch bar, mechanism, handle wheel and levers.
    new(32, "nose hatch", "hatch", T_DETAILS).box((0, 0, 2.64), (0.36, 0.36, 0.015))
    new(33, "nose hatch hinge", "metal").strut((0, -0.39, 2.63), (0, -0.3, 2.63), 0.04)
    new(34, "nose hatch latch bar", "metal").box((0, 0.032, 2.615), (0.25, 0.012, 0.01))
    new(35, "nose hatch inner panel", "cabin", T_VC).disc((0, 0.013, 2.622), 0.3, (0, 0, -1), 16)
    new(36, "nose hatch brace 1", "metal").strut((-0.25, -0.2, 2.615), (0.25, 0.2, 2.615), 0.02)
    new(37, "nose hatch brace 2", "metal").strut((-0.25, 0.2, 2.615), (0.25, -0.2, 2.615), 0.02)
    new(41, "nose hatch latch 1", "dark_metal").box((-0.3, 0.013, 2.61), (0.03, 0.05, 0.012))
    new(42, "nose hatch latch 2", "dark_metal").box((0.3, 0.013, 2.61), (0.03, 0.05, 0.012))
    new(125, "nose hatch grip", "handle").strut((-0.1, 0.15, 2.6), (0.1, 0.15, 2.6), 0.02)
    wheel = new(40, "nose hatch wheel", "handle")
    wheel.disc((0.003, -0.213, 2.697), 0.08, (0, 0, 1), 16, inner=0.065)
    new(124, "nose hatch wheel spokes", "handle").strut((-0.07, -0.213, 2.697), (0.076, -0.213, 2.697), 0.012)
    new(38, "nose hatch lever inside", "handle").strut((0.084, -0.267, 2.587), (0.084, -0.267 - 0.08, 2.587), 0.015)
    new(39, "nose hatch lever outside", "handle").strut((0.085, -0.268, 2.712), (0.085, -0.268 - 0.08, 2.712), 0.015)
    new(43, "nose hatch frame", "details", T_DETAILS).disc((0, 0, 2.6), 0.6, (0, 0, -1), 24, inner=0.4)
    new(44, "nose hatch seal", "seal").disc((0, 0, 2.656), 0.38, (0, 0, 1), 24, inner=0.33)

    # Side hatch on the -y side: door, its hinge link, the folding lower flap, in the upper hull's panels.
    hatch_uv = hull_uv(1.2, 2.6, 255)
    new(0, "side hatch", "hatch", T_HULL).shell(wall(1.4, 1.9, out=0.02), 255, 285, 6, 0.04, uv=hatch_uv)
    new(1, "side hatch hinge link", "metal").strut((0.339, -1.183, 2.057), (0.339, -1.30, 1.9), 0.04)
    new(2, "side hatch flap", "hatch", T_HULL).revolve(wall(1.25, 1.4, out=0.02), 255, 285, 6, uv=hatch_uv)
    new(121, "side hatch flap inside", "cabin", T_VC).revolve(wall(1.25, 1.4, out=-0.02), 255, 285,
                                                             6, inward=True)
    frame = new(116, "side hatch frame", "details", T_DETAILS)
    for z0, z1, a0, a1 in ((1.2, 1.95, 250, 255), (1.2, 1.95, 285, 290), (1.9, 1.95, 255, 285), (1.2, 1.25, 255, 285)):
        frame.revolve(wall(z0, z1, out=0.01), a0, a1, max(1, (a1 - a0) // 5))
    new(117, "side hatch inside", "cabin", T_VC).revolve(wall(1.4, 1.9, out=-0.1), 255, 285, 4,
                                                        inward=True)

    # Windows.
    for i, a in enumerate(WINDOW_ANGLES):
        new(83 + i, f"window {i + 1}", "glass", T_WINDOWS).revolve(wall(1.9, 2.25, out=0.015),
                                                                    a - 8, a + 8, 6)
        frame = new(87 + i, f"window frame {i + 1}", "window_frame", T_DETAILS)
        for z0, z1, a0, a1 in ((1.85, 1.9, a - 10, a + 10), (2.25, 2.3, a - 10, a + 10),
                               (1.9, 2.25, a - 10, a - 8), (1.9, 2.25, a + 8, a + 10)):
            frame.revolve(wall(z0, z1, out=0.02), a0, a1, 1)

    # Outside fittings: RCS pods, abort-engine fairings, beacons, lights, parachute bays.
    rcs = new(108, "RCS pods", "rcs", T_DETAILS)
    for a in (45, 135, 225, 315):
        # A rounded pod on the shoulder with its four nozzles: forward, aft and to either side.
        centre = polar(1.16, a, 2.6)
        rcs.revolve(POD, 0, 360, 16, centre=centre[:2], crease=50)
        out = polar(1, a, 0)
        for axis, at in (((0, 0, 1), (0, 0, 0.07)), ((0, 0, -1), (0, 0, -0.065)), (polar(1, a + 90, 0), None),
                         (polar(1, a - 90, 0), None)):
            base = add(centre, at if at else mul(axis, 0.075))
            rcs.oriented(lambda g: nozzle(g, 0.012, 0.02, 0.03, 0.003), add(base, mul(out, 0.02)), axis)
    fairings = new(109, "abort engine fairings", "rcs", T_DETAILS)
    for a in range(0, 360, 90):
        for d in (-12, 12):
            ang = a + 45 + d
            # A fairing faired into the wall, its engine's bell canted out and aft.
            fairings.oriented(lambda g: g.revolve(FAIRING, 0, 360, 16, crease=50),
                              polar(wall_radius(0.8) - 0.02, ang, 0.45), (0, 0, 1), polar(1, ang, 0))
            exit_at = polar(wall_radius(0.45) + 0.05, ang, 0.42)
            fairings.oriented(lambda g: nozzle(g, 0.04, 0.09, 0.16, 0.008), exit_at,
                              unit(add(polar(0.45, ang, 0), (0, 0, -0.9))))
    beacons = new(114, "beacons", "beacon", T_DETAILS)
    for p in ((-1.113, -0.155, 2.723), (1.116, -0.003, 2.746), (-0.015, 0.018, 2.685)):
        beacons.box(p, (0.03, 0.03, 0.02))
    new(115, "docking light", "beacon", T_DETAILS).box((-0.446, 1.237, 1.604), (0.05, 0.03, 0.05))
    # In the hull outside the cabin's wall: the view from the lowest eye point stands just inside that wall.
    new(110, "main chute bay, open", "bay", T_DETAILS).box((0, -1.16, 2.39), (0.35, 0.05, 0.2))
    new(111, "drogue mortar", "dark_metal", T_DETAILS).revolve([(0.12, 2.5), (0.12, 2.75)], 0, 360, 12,
                                                                 centre=(0, -0.946))
    new(112, "umbilical", "dark_metal", T_DETAILS).box(polar(wall_radius(0.0) + 0.03, 0, 0.0), (0.05, 0.15, 0.1))

    # The cabin: walls, floor, forward bulkhead, seats, lights.
    new(76, "cabin wall", "cabin", T_VC).revolve([(wall_radius(z) - 0.1, z) for z in (0.0, 1.3, 2.55)], 0, 360, 24,
                                                inward=True)
    new(77, "cabin floor", "cabin", T_VC).disc((0, 0, 0.0), 1.78, (0, 0, 1), 24)
    new(78, "cabin ceiling", "cabin", T_VC).disc((0, 0, 2.58), 1.12, (0, 0, -1), 24, inner=0.6)
    for i, (x, y, z) in enumerate(SEATS):
        seat = new(79 + i, f"seat {i + 1}", "seat")
        seat.box((x, y - 0.05, z + 0.15), (0.24, 0.03, 0.25))
        seat.box((x, y + 0.3, z - 0.12), (0.24, 0.35, 0.03))
    new(120, "cabin lights", "cabin").box((0, 1.05, 2.2), (0.3, 0.02, 0.05))

    # Instrument panel with its displays, labels, covers and switch.
    panel(new(70, "instrument panel", "panel", T_PANEL), (-0.6, 0.8, panel_z(0.8, -0.006)),
          (0.6, 0.8, panel_z(0.8, -0.006)), (-0.6, 0.36, panel_z(0.36, -0.006)), TOWARDS_CREW)
    new(71, "panel frame", "cabin_trim").strut((-0.62, 0.35, panel_z(0.35)), (0.62, 0.35, panel_z(0.35)), 0.03)
    bezels = new(72, "display bezels", "cabin_trim")
    lift = lambda p, k: (p[0], p[1], p[2] - k)  # k [m] in front of the panel
    for d, (screen, tl, tr, bl) in DISPLAYS.items():
        panel(bezels, lift(tl, 0.001), lift(tr, 0.001), lift(bl, 0.001), TOWARDS_CREW)
        # The screen between the two button columns.
        s0, s1 = lerp(tl, tr, 0.2), lerp(tl, tr, 0.8)
        top = lambda p: lerp(p, add(p, sub(bl, tl)), 0.05)
        bottom = lambda p: lerp(p, add(p, sub(bl, tl)), 0.95)
        panel(new(screen, f"display {d} screen", "screen"), lift(top(s0), 0.003), lift(top(s1), 0.003),
              lift(bottom(s0), 0.003), TOWARDS_CREW)
        if d in LABEL_GROUPS:
            index, tex = LABEL_GROUPS[d]
            labels = new(index, f"display {d} button labels", "labels", tex)
            # A strip from beside the buttons to the screen on either side, mapped at the sheet's own scale both
            # ways (its rows at the buttons' pitch), so that each label stands beside its button, unstretched.
            w, h = LABEL_SHEET
            width, height = length(sub(tr, tl)), length(sub(bl, tl))
            px_per_m = 6 * LABEL_PITCH / height
            v = ((LABEL_ROW0 - LABEL_PITCH / 2) / h, (LABEL_ROW0 + 5.5 * LABEL_PITCH) / h)
            inner, outer = BUTTON_INSET + BUTTON_HALF[0] + 0.002, 0.2 * width  # [m] from the display's side edge
            half_u = (outer - inner) / 2 * px_per_m / w
            for column, near, far in ((LABEL_COLUMNS[0], inner, outer), (LABEL_COLUMNS[1], width - outer, width - inner)):
                a, b = lerp(tl, tr, near / width), lerp(tl, tr, far / width)
                panel(labels, lift(a, 0.002), lift(b, 0.002), lift(add(a, sub(bl, tl)), 0.002), TOWARDS_CREW,
                      (column / w - half_u, column / w + half_u), v)
    keys = new(73, "display power, select and menu keys", "switch", T_PANEL)
    for x0, x1, y0, y1 in MFD_KEYS:
        for k in range(3):  # PWR, SEL, MNU from left to right or from top to bottom
            if x1 - x0 > y1 - y0:
                cx, cy = x0 + (x1 - x0) * (k + 0.5) / 3, (y0 + y1) / 2
            else:
                cx, cy = (x0 + x1) / 2, y1 - (y1 - y0) * (k + 0.5) / 3
            keys.box((cx, cy, panel_z(cy, 0.004)), (0.004, 0.004, 0.004))
    bt = new(74, "display buttons", "switch", T_PANEL)
    for d, (screen, tl, tr, bl) in DISPLAYS.items():
        width = length(sub(tr, tl))
        for side in (BUTTON_INSET / width, 1 - BUTTON_INSET / width):
            for row in range(6):
                p = lerp(lerp(tl, tr, side), lerp(bl, add(bl, sub(tr, tl)), side), (row + 0.5) / 6)
                bt.box((p[0], p[1], p[2] - 0.003), (*BUTTON_HALF, 0.003))
    new(75, "stowage locker", "cabin", T_VC).box((0, -0.9, 0.6), (0.5, 0.25, 0.4))
    cell = 1.102 / 8
    buttons = new(58, "covered buttons", "switch", T_PANEL)
    for cover_no, (lid, frame, c) in enumerate(COVERS, 1):
        x0, x1 = -0.551 + c * cell + 0.01, -0.551 + (c + 1) * cell - 0.01
        y0, y1 = 0.41, 0.5
        mid = ((x0 + x1) / 2, (y0 + y1) / 2)
        buttons.box((mid[0], mid[1], panel_z(mid[1], 0.006)), (0.02, 0.02, 0.006))
        panel(new(lid, f"cover {cover_no}", "cover"), (x0, y1, panel_z(y1, 0.014)),
              (x1, y1, panel_z(y1, 0.014)), (x0, y0, panel_z(y0, 0.014)), TOWARDS_CREW)
        rim = new(frame, f"cover {cover_no} frame", "dark_metal")
        rim.strut((x0, y1, panel_z(y1, 0.014)), (x1, y1, panel_z(y1, 0.014)), 0.006)
        rim.strut((x0, y0, panel_z(y0, 0.014)), (x0, y1, panel_z(y1, 0.014)), 0.006)
        rim.strut((x1, y0, panel_z(y0, 0.014)), (x1, y1, panel_z(y1, 0.014)), 0.006)
    new(59, "cover hinge bar", "metal").strut((-0.551, 0.402, 2.262), (0.551, 0.402, 2.262), 0.008)
    new(123, "switch plate", "dark_metal").box((0.2985, 0.46, panel_z(0.46, 0.002)), (0.0115, 0.016, 0.002))
    new(122, "panel switch", "switch").strut((0.2985, 0.457, 2.272), (0.2985, 0.476, 2.262), 0.008)
    # A console before each outer seat, facing that seat's eyes where they look by default.
    for index, x in ((126, -0.9), (127, 0.9)):
        ahead, up = (0, -0.406, 0.914), (0, 0.914, 0.406)
        centre = add((x, 0.516, 1.719), mul(ahead, 0.5))
        corner = lambda a, b: add(centre, add((a, 0, 0), mul(up, b)))
        panel(new(index, f"{'left' if x < 0 else 'right'} side console", "panel", T_PANEL), corner(-0.17, 0.14),
              corner(0.17, 0.14), corner(-0.17, -0.14), unit(mul(ahead, -1)), (0, 0.4), (0.5, 1))
    new(119, "HUD frame", "cabin_trim").strut((-0.675, 1.28, 2.35), (0.125, 1.28, 2.35), 0.02)
    new(118, "hand rail", "handle").strut((-0.5, 1.1, 2.45), (0.5, 1.1, 2.45), 0.025)

    missing = sorted(set(range(GROUP_COUNT)) - set(g))
    assert not missing, f"capsule groups without geometry: {missing}"
    return [g[i] for i in range(GROUP_COUNT)]


# ---------------------------------------------------------------------------
# The other meshes, each in its own frame (the capsule adds them at an offset).
# ---------------------------------------------------------------------------

CHUTE_MATERIAL = [("canopy", material(GREY(1), GREY(1), GREY(0.1), 5)),
                  ("lines", material(GREY(0.9), GREY(0.9), GREY(0), 0))]


def chutes(count, radius, height, spread):
    """Canopies of sixteen gores above the mesh origin (the riser attachment), each on sixteen suspension lines
    that meet at a confluence on a riser of its own."""
    canopy, lines = Group("canopies", "canopy", 1), Group("suspension lines", "lines", 1)
    # The inflated shape: a flattened dome from the skirt to the vent, the skirt drawn in a little.
    dome = [(radius * 0.94, height - radius * 0.06)] + \
        arc((0.0, height), radius, 0, 86, 9, squash=0.62)
    for k in range(count):
        a = 90 + 360 * k / count
        cx, cy, _ = polar(spread, a, 0) if count > 1 else (0, 0, 0)
        canopy.revolve(dome, 0, 360, 32, centre=(cx, cy), crease=40)
        canopy.revolve([(r - 0.012 * radius, z) for r, z in dome], 0, 360, 32, inward=True, centre=(cx, cy),
                       crease=40)
        canopy.revolve([(dome[-1][0], dome[-1][1]), (dome[-1][0] - 0.012 * radius, dome[-1][1])], 0, 360, 32,
                       centre=(cx, cy))  # the vent's edge
        canopy.revolve([(dome[0][0] - 0.012 * radius, dome[0][1]), dome[0]], 0, 360, 32,
                       centre=(cx, cy))  # the skirt's edge
        skirt = dome[0]
        confluence = (cx * 0.55, cy * 0.55, height * 0.35)
        for g in range(16):
            rim = polar(skirt[0], 360 * g / 16, skirt[1])
            lines.strut(confluence, (rim[0] + cx, rim[1] + cy, rim[2]), 0.015 + 0.002 * radius)
        lines.strut((0, 0, 0.2), confluence, 0.05)
    return [canopy, lines]


def cover_patch(label, z0, z1, a0, a1, offset, v_range):
    """A part of the hull, in the frame of a mesh added at `offset`, on the plain panels (`v_range`) of the
    upper hull's texture."""
    g = Group(label, "hull", 1)
    g.shell(wall(z0, z1, out=0.015), a0, a1, 8, 0.03, uv=hull_uv(z0, z1, a0, v_range))
    return [g.translate(offset)]


TRUNK_WALL = 0.03  # [m]


def trunk_groups():
    latch = Group("trunk release latch", "metal", 1)
    latch.box((-0.865, -1.629, 1.45), (0.06, 0.06, 0.15))
    latch.box((-0.865, -1.629, 1.62), (0.035, 0.035, 0.03))
    body = Group("trunk", "hull", 1)
    # A wall with its thickness, so that the released trunk shows its inside through the open end instead of
    # the back faces a client culls.
    wall_in = 1.85 - TRUNK_WALL
    body.revolve([(1.85, -1.5), (1.85, 0.2), (1.85, 1.8)], 0, 360, 64)
    body.revolve([(1.7, -1.5), (1.85, -1.5)], 0, 360, 64)  # the aft bulkhead's outer ring
    body.revolve([(wall_in, -1.5 + TRUNK_WALL), (wall_in, 0.2), (wall_in, 1.8)], 0, 360, 64, inward=True)
    body.disc((0, 0, -1.5 + TRUNK_WALL), wall_in, (0, 0, 1), 64)
    body.disc((0, 0, 1.8), 1.85, (0, 0, 1), 64, inner=wall_in)
    # The aft bulkhead, dished, with the engine-side fittings.
    body.revolve([(1.7 * k / 6, -1.5 - 0.25 * (1 - (k / 6) ** 2)) for k in range(7)], 0, 360, 64)
    for a in (0, 120, 240):  # fins
        body.box(polar(2.05, a, -1.1), (0.2, 0.02, 0.35), (polar(1, a, 0), polar(1, a + 90, 0), (0, 0, 1)))
    for z in (-1.4, 1.7):  # the separation ring and the aft ring, proud of the skin
        body.revolve([(1.85, z - 0.04), (1.885, z - 0.03), (1.885, z + 0.03), (1.85, z + 0.04)], 0, 360, 64,
                     crease=30)
    for a in (60, 180, 300):  # umbilical and fluid disconnect boxes
        body.box(polar(1.9, a, 1.3), (0.05, 0.14, 0.2), (polar(1, a, 0), polar(1, a + 90, 0), (0, 0, 1)))
    return [latch, body]


def crew_groups():
    suit, helmet, visor, limbs = (Group("body", "suit", 1), Group("helmet", "suit", 1), Group("visor", "visor", 1),
                                  Group("arms and legs", "suit", 1))
    suit.box((0, 0.3, -0.02), (0.17, 0.25, 0.1))
    helmet.revolve([(0.001, 0.52), (0.1, 0.56), (0.13, 0.65), (0.1, 0.74), (0.001, 0.78)], 0, 360, 12)
    helmet.stand_up((0, 0, 0.04))
    visor.box((0, 0.66, 0.16), (0.08, 0.05, 0.01))
    for s in (-1, 1):
        limbs.strut((0.1 * s, 0.02, 0.0), (0.1 * s, 0.02, 0.42), 0.12)  # thighs
        limbs.strut((0.1 * s, 0.02, 0.42), (0.1 * s, -0.4, 0.48), 0.1)  # shins
        limbs.strut((0.22 * s, 0.5, -0.02), (0.22 * s, 0.25, 0.2), 0.08)  # upper arms
        limbs.strut((0.22 * s, 0.25, 0.2), (0.15 * s, 0.35, 0.4), 0.07)  # forearms
    return [suit, helmet, visor, limbs]


def cylinder_vessel(label, radius, z0, z1, mat="hull", tex=0, steps=48):
    g = Group(label, mat, tex)
    g.revolve([(radius, z0), (radius, z1)], 0, 360, steps)
    g.disc((0, 0, z0), radius, (0, 0, -1), steps)
    g.disc((0, 0, z1), radius, (0, 0, 1), steps)
    return g


def painted(group, build, uv):
    """What `build(group)` adds, all of one spot `uv` of the texture (a plain strip of it)."""
    first = len(group.vertices)
    build(group)
    group.vertices[first:] = [(p, n, uv) for p, n, _ in group.vertices[first:]]


def launcher_groups():
    """The stage's texture: its skin on the left three quarters (u round it, v from the top at 0 to the base at
    1), plain metal on the strip at the right for the bulkheads, fins, tunnels and engines."""
    stage = Group("launcher stage", "hull", 1)
    skin = lambda ang, z: ((360 - ang) / 360 * 0.75, (20.0 - z) / 40.0)
    plain, dark = (0.85, 0.02), (0.95, 0.02)
    profile = [(1.85, -20.0), (1.85, -6.0), (1.87, -5.9), (1.87, -5.6), (1.85, -5.5), (1.85, 19.2)]
    stage.revolve(profile, 0, 360, 48, crease=30, uv=skin)
    painted(stage, lambda g: g.disc((0, 0, -20), 1.85, (0, 0, -1), 48), dark)
    painted(stage, lambda g: g.disc((0, 0, 19.2), 1.85, (0, 0, 1), 48), plain)
    for a in (45, 135, 225, 315):  # engines and fins
        painted(stage, lambda g: g.oriented(lambda h: nozzle(h, 0.2, 0.45, 1.1, 0.03), polar(0.95, a, -20.0),
                                            (0, 0, -1)), dark)
        painted(stage, lambda g: g.box(polar(2.2, a, -18.5), (0.4, 0.03, 1.4),
                                       (polar(1, a, 0), polar(1, a + 90, 0), (0, 0, 1))), plain)
    for a in (10, 190):  # the cable tunnels
        painted(stage, lambda g: g.box(polar(1.9, a, 0), (0.06, 0.1, 18.5),
                                       (polar(1, a, 0), polar(1, a + 90, 0), (0, 0, 1))), plain)
    adapter = Group("payload adapter", "hull", 1)
    adapter.revolve([(1.85, 19.2), (1.6, 20.0)], 0, 360, 48, uv=lambda ang, z: ((360 - ang) / 360 * 0.75, 0.005))
    painted(adapter, lambda g: g.disc((0, 0, 20.0), 1.6, (0, 0, 1), 48), plain)
    return [stage, adapter]


def docking_target_groups():
    """The module's texture: its skin on the left three quarters (u round it, v along it), the solar cells and
    plain metal on the strips at the right."""
    body = Group("module", "hull", 1)
    cells, plain = (0.76, 0.0, 1.0, 0.5), (0.88, 0.8)
    body.revolve([(0.0, -6.6)] + arc((0.0, -5.6), 2.0, -90, 0, 6, squash=0.5)[1:] + [(2.0, 5.0)] +
                 arc((0.0, 5.0), 2.0, 0, 90, 6, squash=0.2)[1:-1] + [(0.9, 5.4)], 0, 360, 48, crease=30,
                 uv=lambda ang, z: ((360 - ang) / 360 * 0.74, (5.4 - z) / 12.0))
    painted(body, lambda g: g.disc((0, 0, 5.4), 0.9, (0, 0, 1), 48), plain)
    for side in (-1, 1):  # solar arrays on their booms
        painted(body, lambda g: g.strut((side * 2.0, 0, -3.0), (side * 3.0, 0, -3.0), 0.12), plain)
        for k in range(3):
            x0 = side * (3.0 + 2.2 * k)
            body.box((x0 + side * 1.1, 0, -3.0), (1.05, 0.015, 1.4), uv_rect=cells)
    port = Group("docking port", "hull")  # plain metal, untextured
    port.revolve([(0.64, 5.4), (0.64, 5.96), (0.62, 6.0)], 0, 360, 48)
    port.revolve([(0.5, 5.4), (0.5, 6.0)], 0, 360, 48, inward=True)
    port.disc((0, 0, 6.0), 0.62, (0, 0, 1), 48, inner=0.5)
    for a in range(0, 360, 120):  # guide petals, as the capsule's ring has
        port.oriented(lambda g: g.box((0, 0, 0.045), (0.012, 0.07, 0.045)), polar(0.56, a + 60, 6.0),
                      unit(add(polar(-0.35, a + 60, 0), (0, 0, 1))), polar(1, a + 150, 0))
    return [body, port]


def hud_groups():
    plate = Group("HUD plate", "hud")
    centre, size = (-0.275, 0.88, 2.296), 0.8
    panel(plate, add(centre, (-size / 2, size / 2, 0)), add(centre, (size / 2, size / 2, 0)),
          add(centre, (-size / 2, -size / 2, 0)), (0, 0, -1))
    return [plate]


PLAIN = [("hull", material(GREY(0.85), GREY(0.85), GREY(0.3), 20))]
METAL_AND_HULL = [("hull", material(GREY(0.9), GREY(0.9), GREY(0.3), 20)),
                  ("metal", material((0.6, 0.6, 0.65, 1), None, GREY(0.8), 40))]
CHUTES_DDS = [("KQ2/KQ2_Chutes.dds", "")]
MAINS_OFFSET, DROGUE_OFFSET = (0, -1.05, 2.39), (0, -1.061, 2.32)
MAINS_COVER_OFFSET, DROGUE_COVER_OFFSET = (0, -1.735, 0.557), (0, -0.946, 2.771)


def meshes():
    """name: (groups, materials, textures)"""
    return {
        "KQ2/KQ2_Capsule": (capsule_groups(), CAPSULE_MATERIALS, CAPSULE_TEXTURES),
        "KQ2/KQ2_Crew": (crew_groups(), [("suit", material(GREY(0.9), GREY(0.9), GREY(0.2), 10, GREY(0.8))),
                                         ("visor", material((0.1, 0.1, 0.15, 1), None, GREY(0.9), 60, GREY(0.1)))],
                         [("KQ2/KQ2_Crew.dds", "")]),
        "KQ2/KQ2_Chutes": (chutes(3, 5.5, 22, 5.0), CHUTE_MATERIAL, CHUTES_DDS),
        "KQ2/KQ2_Main_Canopies": (chutes(3, 5.5, 22, 5.0), CHUTE_MATERIAL, CHUTES_DDS),
        "KQ2/KQ2_Drogue": (chutes(1, 1.6, 12, 0), CHUTE_MATERIAL, CHUTES_DDS),
        "KQ2/KQ2_Drogue_Canopy": (chutes(1, 1.6, 12, 0), CHUTE_MATERIAL, CHUTES_DDS),
        "KQ2/KQ2_Mains_Cover": (cover_patch("main chute cover", 0.3, 0.8, 250, 290, MAINS_COVER_OFFSET, (0.05, 0.33)), PLAIN,
                                [("KQ2/Crewed_Aurelon2.dds", "")]),
        "KQ2/KQ2_Drogue_Cover": (cover_patch("drogue cover", 2.45, 2.6, 255, 285, DROGUE_COVER_OFFSET,
                                                (0.0, 0.107)), PLAIN,
                                 [("KQ2/Crewed_Aurelon2.dds", "")]),
        "KQ2/KQ2_Trunk": (trunk_groups(), METAL_AND_HULL, [("KQ2/aurelon2trunk.dds", "")]),
        "KQ2/KQ2_Trunk_sd": (trunk_groups(), METAL_AND_HULL, [("KQ2/aurelon2trunk_sd.dds", "")]),
        "KQ2/KQ2_Capsule_HUD": (hud_groups(), [("hud", material((0, 0, 0, 0.1), GREY(0, 0.1), GREY(0), 0))], []),
        "KQ2/Launcher": (launcher_groups(), PLAIN, [("KQ2/KQ2_Launcher.dds", "")]),
        "KQ2/Docking_Target": (docking_target_groups(), PLAIN, [("KQ2/KQ2_Docking_Target.dds", "")]),
    }


def number(x, digits=4):
    s = f"{x:.{digits}f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def mesh_text(groups, materials, textures):
    names = [name for name, _ in materials]
    out = ["MSHX1", f"GROUPS {len(groups)}"]
    for g in groups:
        assert g.triangles, g.label
        # Corners that are the same vertex as written (position, normal and texture coordinates) are shared.
        lines, index_of, remap = [], {}, []
        for p, n, uv in g.vertices:
            line = " ".join(number(c) for c in (*p, *n, *uv))
            remap.append(index_of.setdefault(line, len(lines)))
            if remap[-1] == len(lines):
                lines.append(line)
        assert len(lines) <= 65536, g.label
        out += [f"LABEL {g.label}", f"MATERIAL {names.index(g.material) + 1}", f"TEXTURE {g.texture}",
                f"GEOM {len(lines)} {len(g.triangles)}"]
        out += lines
        out += [f"{remap[a]} {remap[b]} {remap[c]}" for a, b, c in g.triangles]
    out.append(f"MATERIALS {len(materials)}")
    out += names
    for name, (diffuse, ambient, specular, power, emissive) in materials:
        six = lambda values: " ".join(number(v, 6) for v in values)
        out += [f"MATERIAL {name}", six(diffuse), six(ambient), six((*specular, power)), six(emissive)]
    out.append(f"TEXTURES {len(textures)}")
    out += [f"{name} {flag}".rstrip() for name, flag in textures]
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# DDS images
# ---------------------------------------------------------------------------

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT, DDSD_LINEARSIZE = 1, 2, 4, 8, 0x1000, 0x80000
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 1, 4, 0x40
DDSCAPS_TEXTURE = 0x1000


def dds_header(width, height, pitch_or_size, flags, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0, 0, 0, 0)):
    pixel_format = struct.pack("<II4sIIIII", 32, pf_flags, fourcc, bits, *masks)
    header = struct.pack("<IIIIIII44x", 124, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | flags, height,
                         width, pitch_or_size, 0, 0)
    return b"DDS " + header + pixel_format + struct.pack("<IIII4x", DDSCAPS_TEXTURE, 0, 0, 0)


def rgba32(width, height, pixel):
    data = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = (max(0, min(255, int(round(v)))) for v in pixel(x, y))
            data += bytes((b, g, r, a))
    masks = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    return dds_header(width, height, width * 4, DDSD_PITCH, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32, masks=masks) + \
        bytes(data)


def glow(core, edge, w, h, falloff):
    """A round puff or flame: core colour at the centre, fading to nothing at the edge."""
    def pixel(x, y):
        r = min(1.0, math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) / (w / 2))
        t = (1 - r) ** falloff
        return (*lerp(edge, core, t), 255 * t)
    return pixel


# The simulator's own textures that the stand-in needs (not part of the add-on); the add-on's textures are drawn
# by tools/make_textures.py.
TEXTURES = {  # file: (width, height, picture, format)
    "exhaust2.dds": (32, 32, glow((255, 255, 230), (255, 150, 60), 32, 32, 1.5), "RGBA32"),
    "Contrail1.dds": (64, 64, glow((255, 255, 255), (200, 200, 200), 64, 64, 2.0), "RGBA32"),
}


def main():
    for name, (groups, materials, textures) in meshes().items():
        for file, _ in textures:
            assert file in TEXTURES or (ASSETS / "Textures" / file).is_file(), \
                f"{name} names a texture we do not make: {file}"
        path = ASSETS / "Meshes" / f"{name}.msh"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(mesh_text(groups, materials, textures))
    for file, (w, h, picture, fmt) in TEXTURES.items():
        path = ASSETS / "Textures" / file
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(rgba32(w, h, picture))


if __name__ == "__main__":
    main()
