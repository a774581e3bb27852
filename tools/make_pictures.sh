#!/usr/bin/env bash
# The pictures of docs/pictures: the shipped missions' plots and the default mission's landing footprint of 1000
# dispersed descents, drawn by the runner of a release build.
#   tools/make_pictures.sh [BUILD_DIR]     (default build/release; build it with: cmake --build --preset release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runner=$build/app/kq2sim
[ -x "$runner" ] || { echo "no runner at $runner: build the release preset first" >&2; exit 1; }
out=docs/pictures
mkdir -p "$out"
for mission in Descent PadAbort Rendezvous; do
  name=$(echo "$mission" | tr '[:upper:]' '[:lower:]')
  "$runner" --mission "$mission" --plot "$out/$name.png" >/dev/null
  echo "$out/$name.png"
done
"$runner" --dispersion 1000 --seed 1 --plot "$out/descent-footprint.png" >/dev/null
echo "$out/descent-footprint.png"
