#!/usr/bin/env bash
# The pictures of docs/pictures, drawn by the runner of a release build: the capsule in its phases
# (kq2sim --view-png), the shipped missions' plots, the guide's deorbit, and the default mission's landing
# footprint of 1000 dispersed descents. The README and the pilot's guide show them. Run it after changing a mesh, a texture, a plot or the
# picture's drawing, and commit the result:
#   tools/make_pictures.sh [BUILD_DIR [NAME...]]     (default build/release; build it with: cmake --build --preset
#   release); with NAMEs, only those pictures (cockpit, trunk-on, descent, descent-footprint ...)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
sim=$build/app/kq2sim
[ -x "$sim" ] || { echo "make_pictures.sh: no $sim; build it first (cmake --preset release && cmake --build build/release)" >&2; exit 1; }
out=docs/pictures
mkdir -p "$out"
shift $(( $# > 0 ? 1 : 0 ))
only=" $* "
wanted() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

picture() {  # name, then kq2sim's arguments (a --view-size of their own, or 960 x 600)
  name=$1
  shift
  wanted "$name" || return 0
  size=960x600
  [[ " $* " == *" --view-size "* ]] && size=
  "$sim" "$@" --visual ${size:+--view-size $size} --view-png "$out/$name.png" >/dev/null || {
    echo "make_pictures.sh: kq2sim failed for $name" >&2
    exit 1
  }
  echo "$out/$name.png"
}

picture trunk-on --scenario Scenarios/KQ2/Orbit.scn --maxsimtime 1 \
  --view-from 0.9,0.45,0.55 --view-target 0,0,0.4 --view-distance 13
picture pad-abort --scenario Scenarios/KQ2/PadAbort.scn --key 1:A --maxsimtime 1.7 \
  --view-from 1,0.35,0.05 --view-up 0,0,1 --view-target 0,0,-30 --view-distance 100
picture nose-open-ring-out --scenario Scenarios/KQ2/Docking.scn --key 1:B --key 1.02:V --maxsimtime 20 \
  --view-from 1,0.55,0.35 --view-target 0,0,3 --view-distance 8
picture drogue --mission Descent --view-at 730 \
  --view-from 1,0.35,0.1 --view-up 0,0,1 --view-target 0,0,6 --view-distance 26
picture mains --mission Descent --view-at 900 \
  --view-from 1,0.3,0.15 --view-up 0,0,1 --view-target 0,0,14 --view-distance 52
picture docked --scenario Scenarios/KQ2/Docking.scn --key 1:B --key 1.02:V --key 40:V --maxsimtime 60 \
  --view-from 1,0.6,0.25 --view-target 0,0,4 --view-distance 17

# The pilot's view from the left seat at the simulator's usual 60 degrees, the displays in the scenario's modes.
picture cockpit --scenario Scenarios/KQ2/Orbit.scn --maxsimtime 1 --cockpit vc --view-cockpit --view-fov 60 \
  --view-size 1280x720

for mission in Descent PadAbort Rendezvous; do
  name=$(echo "$mission" | tr '[:upper:]' '[:lower:]')
  wanted "$name" || continue
  "$sim" --mission "$mission" --plot "$out/$name.png" >/dev/null
  echo "$out/$name.png"
done
if wanted deorbit; then
  # The pilot's guide's deorbit from Orbit.scn, flown by its keys.
  set -f  # its keys hold [ and *, which are no file patterns here
  # shellcheck disable=SC2046
  "$sim" --scenario Scenarios/KQ2/Orbit.scn --maxsimtime 9000 --until landed $(tools/guide_figures.py --deorbit-keys) \
    --plot "$out/deorbit.png" >/dev/null
  set +f
  echo "$out/deorbit.png"
fi
if wanted descent-footprint; then
  "$sim" --dispersion 1000 --seed 1 --plot "$out/descent-footprint.png" >/dev/null
  echo "$out/descent-footprint.png"
fi
