#!/usr/bin/env bash
# What a dispersed set costs against the flights it is made of, on one build: the CPU time of one default
# descent (the median of 5 runs) and the wall and CPU time of N dispersed descents on every core (kq2sim
# --dispersion N). The limit of the set's wall time is the CPU time of its processes over the cores; the ratio
# to it tells what the set loses to starting worker processes, to their sharing the memory, and to anything
# else the machine runs (its load average is printed with the figures). bench/figures.py measures the same side
# by side with an older build and writes bench/README.md.
#   bench/dispersion.sh [BUILD_DIR] [N]     (default build/release and 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
n=${2:-1000}
runner=$build/app/kq2sim
[ -x "$runner" ] || { echo "no runner at $runner: build the release preset first" >&2; exit 1; }
cores=$(nproc)
cpu=$(grep -m1 '^model name' /proc/cpuinfo | sed 's/^model name\s*:\s*//')

# User plus system CPU time [s] of a command and its worker processes, and its wall time [s]: the kernel's
# account of that one child and the children it waited for (wait4), not of whatever else the timing process
# itself started.
timed() {
  python3 -c '
import os, subprocess, sys, time
with open(os.devnull, "w") as null:
    start = time.monotonic()
    p = subprocess.Popen(sys.argv[1:], stdout=null, stderr=null)
    _, status, r = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
print(r.ru_utime + r.ru_stime, wall)' "$@"
}

one=()
for _ in 1 2 3 4 5; do read -r c _ < <(timed "$runner"); one+=("$c"); done
one_cpu=$(printf '%s\n' "${one[@]}" | sort -g | sed -n 3p)
load=$(cut -d' ' -f1 /proc/loadavg)
read -r set_cpu set_wall < <(timed "$runner" --dispersion "$n" --jobs "$cores")
load_after=$(cut -d' ' -f1 /proc/loadavg)

python3 - "$cpu" "$cores" "$n" "$one_cpu" "$set_cpu" "$set_wall" "$load" "$load_after" <<'PY'
import sys
cpu, cores, n, one, set_cpu, wall, load, load_after = sys.argv[1:]
cores, n, one, set_cpu, wall = int(cores), int(n), float(one), float(set_cpu), float(wall)
limit = set_cpu / cores
rows = [
    ("machine", f"{cpu}, {cores} cores; load average {load} before the set, {load_after} after"),
    ("one default descent flown to rest, CPU time (median of 5)", f"{one:.3f} s"),
    (f"{n} dispersed descents, wall time on {cores} processes", f"{wall:.2f} s"),
    (f"{n} dispersed descents, CPU time of all processes", f"{set_cpu:.1f} s ({set_cpu / n:.3f} s a flight, "
     f"{set_cpu / n / one:.2f} x one descent)"),
    (f"limit of the wall time, that CPU time / {cores} cores", f"{limit:.2f} s"),
    ("wall time over the limit", f"{wall / limit:.2f} x"),
    ("flights per second; per second and core", f"{n / wall:.1f}; {n / wall / cores:.2f}"),
]
print("| Figure | Value |\n|---|---|\n" + "".join(f"| {a} | {b} |\n" for a, b in rows), end="")
PY
