#!/usr/bin/env bash
# Instructions and heap allocations per frame of the runner in each phase of the shipped flights, counted by
# callgrind (valgrind --tool=callgrind), which does not depend on the machine's load. Each phase is a window of
# simulation time: the runner flies to the window's start and, in a second run, to its end; the difference of
# the two runs over the frames between them leaves out loading and start-up.
#   bench/callgrind.sh [BUILD_DIR]     (default build/bench; build it with: cmake --build --preset bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runner=$build/app/kq2sim
[ -x "$runner" ] || { echo "no runner at $runner: build the bench preset first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
dt=0.02

# name, scenario, keys, window start and end [s]. The default mission: entry heating about 400 s, drogue
# 703..798 s, mains 798..1204 s, landed from 1269 s. The docking scenario: the ring captures the target's port
# at 28.1 s and, retracted from 29 s, draws the pair together until 39 s, re-docking them in every frame.
phases=(
  "orbit_idle Scenarios/KQ2/Orbit.scn - 10 30"
  "reentry Scenarios/KQ2/Descent.scn 1:M,2:L 400 420"
  "drogue Scenarios/KQ2/Descent.scn 1:M,2:L 740 760"
  "mains Scenarios/KQ2/Descent.scn 1:M,2:L 1000 1020"
  "landed Scenarios/KQ2/Descent.scn 1:M,2:L 1300 1320"
  "ring_retracting Scenarios/KQ2/Docking.scn 1:B,1.1:V,29:V 30 38"
)

run() {  # name scenario keys until
  local args=(--scenario "$2" --fixedstep $dt --maxsimtime "$4" --until time)
  [ "$3" = - ] || for k in ${3//,/ }; do args+=(--key "$k"); done
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.$4.out" "$runner" "${args[@]}" >/dev/null 2>&1
}
export -f run
export runner out dt
for p in "${phases[@]}"; do
  read -r name scn keys t0 t1 <<<"$p"
  echo "$name $scn $keys $t0"
  echo "$name $scn $keys $t1"
done | xargs -P "${JOBS:-4}" -L 1 bash -c 'run "$@"' _

# Total instructions and the calls of malloc in one callgrind file.
count() {
  python3 - "$1" <<'PY'
import re, sys
names, cfn, ir, mallocs = {}, None, 0, 0
for line in open(sys.argv[1]):
    m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
    if m:
        if m.group(3): names[m.group(2)] = m.group(3).strip()
        if m.group(1) == 'cfn': cfn = names.get(m.group(2))
        continue
    if line.startswith('calls='):
        if cfn == 'malloc': mallocs += int(line.split()[0][6:])
    elif line.startswith('summary:') or line.startswith('totals:'):
        ir = int(line.split()[1])
print(ir, mallocs)
PY
}

printf '%-16s %14s %14s\n' phase instr/frame mallocs/frame
for p in "${phases[@]}"; do
  read -r name scn keys t0 t1 <<<"$p"
  read -r ir0 m0 < <(count "$out/$name.$t0.out")
  read -r ir1 m1 < <(count "$out/$name.$t1.out")
  frames=$(python3 -c "print(round(($t1 - $t0) / $dt))")
  printf '%-16s %14.0f %14.2f\n' "$name" "$(python3 -c "print(($ir1 - $ir0) / $frames)")" \
    "$(python3 -c "print(($m1 - $m0) / $frames)")"
done
