#!/bin/sh
# build.sh SRC_TREE BUILD_TREE OUT_BINARY: state_digest compiled against the headers of SRC_TREE and linked
# with the libkq2sim_core.so built in BUILD_TREE (found again at run time through the rpath). The stand-in code
# it includes takes std::min as the simulator core does: with NOMINMAX against our windows.h.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 SRC_TREE BUILD_TREE OUT_BINARY" >&2
  exit 1
fi
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out=$3
lib=$build/sim/libkq2sim_core.so
[ -f "$lib" ] || lib=$(find "$build" -name libkq2sim_core.so -print | head -n 1)
if [ -z "$lib" ] || [ ! -f "$lib" ]; then
  echo "$0: no libkq2sim_core.so under $build" >&2
  exit 1
fi
libdir=$(dirname "$lib")
${CXX:-c++} -std=c++20 -O2 -Wall -Wextra -Wno-ignored-qualifiers -DNOMINMAX ${EXTRA_CXXFLAGS:-} \
  -I"$src" -isystem "$src/host/include" \
  "$(dirname "$0")/state_digest.cpp" -o "$out" \
  -L"$libdir" -lkq2sim_core -Wl,-rpath,"$libdir"
