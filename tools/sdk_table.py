#!/usr/bin/env python3
"""Writes docs/sdk-table.md: every VESSEL, VESSEL2, VESSEL3 and oapi function the simulator's 2016 executable
exports (the surface a vessel module may call), and whether the stand-in gives it.

    tools/sdk_table.py EXPORTS LIBRARY OUT.md [NAME=MODULE.so ...]

EXPORTS is the undecorated export list of the 2016 executable, LIBRARY the stand-in's libkq2sim_core.so (its
defined symbols are read with nm). A function is given when the library defines it with the same parameters;
NOTES below names what the stand-in leaves out of those it gives in part. Each NAME=MODULE.so adds the column of
the functions that vessel module calls (its undefined symbols).
"""
import re
import subprocess
import sys

# What a function that the stand-in defines does not do of what the simulator does.
NOTES = {
    "VESSEL::SendBufferedKey": "the module's clbkConsumeBufferedKey only; the simulator's own default keys "
                               "(nav modes, RCS, HUD) do not run",
    "VESSEL::SetADCtrlMode": "kept, saved (AFCMODE) and told to the module; the pilot's attitude input does not "
                             "move the control surfaces",
    "VESSEL::GetAltitude": "above the mean radius: the stand-in's planet has no terrain (reslvl is 0)",
    "oapiGetInducedDrag": "0 for a span of 0 (the simulator divides by it)",
    "oapiGetWaveDrag": "a fall-off that begins at or below Mach 1 keeps cmax (the simulator divides by 0 or "
                       "takes the root of a negative number there)",
}

OWNERS = ("VESSEL::", "VESSEL2::", "VESSEL3::")


def normalise(sig):
    """Name and parameters without blanks, as both demanglers can be brought to print them."""
    sig = re.sub(r"\b(enum|union|struct|class)\s+", "", sig)
    sig = sig.replace("unsigned long", "unsigned int")
    sig = re.sub(r"\s+", "", sig)
    return sig.replace("(void)", "()")


def exported(path):
    out = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.search(r"(?:__thiscall|__cdecl)\s+((?:VESSEL[23]?::)?[~\w]+\(.*\)(?:\s*const)?)\s*$", line)
        if not m:
            continue
        name = m.group(1).split("(")[0]
        if not (name.startswith(OWNERS) or name.startswith("oapi")):
            continue
        out.append((name, m.group(1).strip(), line))
    return out


def defined(library):
    text = subprocess.run(["nm", "-DC", "--defined-only", library], check=True, capture_output=True,
                          text=True).stdout
    sigs = set()
    for line in text.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("T", "W"):
            sigs.add(normalise(parts[2]))
    return sigs


def called(module):
    text = subprocess.run(["nm", "-DC", "--undefined-only", module], check=True, capture_output=True,
                          text=True).stdout
    return {normalise(line.split(None, 1)[1]) for line in text.splitlines() if line.split(None, 1)[0] == "U"}


def main():
    if len(sys.argv) < 4 or any("=" not in a for a in sys.argv[4:]):
        sys.exit("usage: tools/sdk_table.py EXPORTS LIBRARY OUT.md [NAME=MODULE.so ...]")
    exports, library, out = sys.argv[1:4]
    users = [(a.split("=", 1)[0], called(a.split("=", 1)[1])) for a in sys.argv[4:]]
    have = defined(library)
    rows = {}
    for name, sig, _ in exported(exports):
        owner = name.split("::")[0] if "::" in name else "oapi"
        # Copies and assignments the compiler makes from the header wherever a module uses them.
        implicit = re.fullmatch(r"(VESSEL[23]?)::(\1|operator=)\((class )?\1 const &\)", sig) is not None
        given = implicit or normalise(sig) in have
        note = NOTES.get(name, "")
        state = "given in part" if given and note else "given" if given else "not given"
        use = ", ".join(name for name, calls in users if normalise(sig) in calls)
        rows.setdefault(owner, []).append((sig, state, note, use))
    lines = [
        "# The 2016 vessel API in the stand-in",
        "",
        "Every function of `VESSEL`, `VESSEL2`, `VESSEL3` and the `oapi` functions that the simulator's 2016",
        "executable exports (`shared/orbiter2016-exports.txt`), the surface a vessel module may call, and whether",
        "the stand-in gives it: **given** (defined with the same parameters), **given in part** (defined; what it",
        "leaves out of the simulator's behaviour is said), **not given** (a module that calls it does not load in the",
        "stand-in). Written by `tools/sdk_table.py` from the export list and the built library's symbols",
        "(`tools/sdk_table.py ../shared/orbiter2016-exports.txt build/test/sim/libkq2sim_core.so docs/sdk-table.md`",
        "`NAME=module.so ...`); do not edit by hand. \"Called by\" names the vessel modules given to it that call the",
        "function, of: " + (", ".join(n for n, _ in users) or "none") + ".",
        "",
    ]
    for owner in ("VESSEL", "VESSEL2", "VESSEL3", "oapi"):
        entries = sorted(rows.get(owner, []))
        counts = {s: sum(1 for e in entries if e[1] == s) for s in ("given", "given in part", "not given")}
        lines += [f"## {owner}", "",
                  f"{len(entries)} functions: {counts['given']} given, {counts['given in part']} given in part, "
                  f"{counts['not given']} not given.", "",
                  "| Function | In the stand-in | Left out | Called by |", "|---|---|---|---|"]
        lines += [f"| `{sig}` | {state} | {note} | {use} |" for sig, state, note, use in entries]
        lines.append("")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
