#!/usr/bin/env python3
"""Writes the stand-in meshes and textures under assets/.

They carry nothing but what the capsule addresses: group counts, materials and
texture slots. Run it again after changing the tables below; the output is
committed so that a build needs no Python.
"""
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "assets"

WHITE = "1 1 1 1  1 1 1 1  0 0 0 1  0 0 0 1  0"

# name: (groups, materials, {texture slot: file})
MESHES = {
    "KQ2/KQ2_Capsule": (126, 24, {
        1: "KQ2/Crewed_Aurelon2.dds", 2: "KQ2/Aurelon2_details.dds", 3: "KQ2/Aurelon2_windows.dds",
        4: "KQ2/Aurelon2HS.dds", 5: "KQ2/Aurelon2VC_d.dds", 6: "KQ2/KQ_1panel_d.dds",
        7: "KQ2/KQ2_MFD_labels_c.dds", 8: "KQ2/Crewed_Aurelon2_b.dds", 9: "KQ2/KQ2_MFD_labels_a.dds",
        10: "KQ2/KQ2_MFD_labels_b.dds"}),
    "KQ2/KQ2_Crew": (4, 2, {1: "KQ2/KQ2_Crew.dds"}),
    "KQ2/KQ2_Chutes": (2, 1, {1: "KQ2/KQ2_Chutes.dds"}),
    "KQ2/KQ2_Drogue": (2, 1, {1: "KQ2/KQ2_Chutes.dds"}),
    "KQ2/KQ2_Mains_Cover": (1, 1, {1: "KQ2/Crewed_Aurelon2.dds"}),
    "KQ2/KQ2_Drogue_Cover": (1, 1, {1: "KQ2/Crewed_Aurelon2.dds"}),
    "KQ2/KQ2_Trunk": (2, 1, {1: "KQ2/aurelon2trunk.dds"}),
    "KQ2/KQ2_Trunk_sd": (2, 1, {1: "KQ2/aurelon2trunk_sd.dds"}),
    "KQ2/KQ2_Capsule_HUD": (1, 1, {}),
    "KQ2/KQ2_Drogue_Canopy": (2, 1, {1: "KQ2/KQ2_Chutes.dds"}),
    "KQ2/KQ2_Main_Canopies": (2, 1, {1: "KQ2/KQ2_Chutes.dds"}),
    "KQ2/Launcher": (1, 1, {}),
    "KQ2/Docking_Target": (1, 1, {}),
}

TEXTURES = [
    # loaded by the capsule
    "KQ2/Crewed_Aurelon2_char.dds", "KQ2/Aurelon2HS_char.dds", "KQ2/Crewed_Aurelon2_sd.dds",
    "KQ2/Aurelon2HS_sd.dds", "KQ2/aurelon2trunk_sd.dds", "KQ2/KQ_1panel_d.dds", "KQ2/KQ_1panel_n.dds",
    "KQ2/Aurelon2VC_d.dds", "KQ2/Aurelon2VC_n.dds",
    # exhaust and particle textures
    "KQ2/Aurelon_atrcs.dds", "exhaust2.dds", "Contrail1.dds", "KQ2/reentry_contrail.dds",
]


def write_mesh(name, groups, materials, textures):
    lines = ["# Stand-in mesh of our own making: groups, materials and texture slots only.",
             "KQ2MESH 1", f"GROUPS {groups}", f"MATERIALS {materials}"]
    lines += [f"MATERIAL {i} {WHITE}" for i in range(materials)]
    lines.append(f"TEXTURES {max(textures, default=0)}")
    lines += [f"TEXTURE {slot} {file}" for slot, file in sorted(textures.items())]
    path = ASSETS / "Meshes" / f"{name}.msh"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines) + "\n")
    return textures.values()


def main():
    files = set(TEXTURES)
    for name, (groups, materials, textures) in MESHES.items():
        files.update(write_mesh(name, groups, materials, textures))
    for file in sorted(files):
        path = ASSETS / "Textures" / file
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(f"stand-in texture {file}\n")


if __name__ == "__main__":
    main()
