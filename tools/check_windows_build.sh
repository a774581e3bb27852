#!/usr/bin/env bash
# Compiles the vessel modules for 32-bit Windows, as the simulator is, with Debian's MinGW-w64 cross compiler
# (g++-mingw-w64-i686) through the project's own build (-DKQ2_ORBITER_SDK_DIR, cmake/mingw-w64-i686.cmake),
# warnings as errors. The SDK folder is laid out from host/include, but its windows.h is the platform's own:
# MinGW's, with min and max as the Microsoft SDK's windows.h defines them in C++ too (host/include/win_minmax.h;
# MinGW's defines them in C only). Both add-on SDKs are left out, so that our glue for each is compiled too.
# Compile only: the DLLs themselves are linked by ./kq2 windows, against our own windows.h; this compiles the module
# code against the platform's.
# Finally checks that a plain std::min( in a module fails this compile, as it fails the platform's, and that
# (std::min)( does not.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v i686-w64-mingw32-g++ >/dev/null; then
  echo "check_windows_build: no i686-w64-mingw32-g++ (Debian package g++-mingw-w64-i686)" >&2
  exit 1
fi

work=build/windows-check
sdk=$work/Orbitersdk
rm -rf "$work"
mkdir -p "$sdk/lib"
cp -r host/include "$sdk/include"
rm "$sdk/include/windows.h" "$sdk/include/OrbiterSoundSDK40.h" "$sdk/include/gcAPI.h"
cat >"$sdk/include/windows.h" <<'HEADER'
// The platform's windows.h, with min and max defined as the Microsoft SDK's defines them unless the program
// sets NOMINMAX, which a module cannot (the SDK's headers use the macros). MinGW's C++ library sets NOMINMAX for
// itself in every standard header, so here it says nothing of the module's and is ignored.
#pragma once
#include_next <windows.h>
#undef NOMINMAX
#include "win_minmax.h"
HEADER
# The libraries are found by name and never linked.
touch "$sdk/lib/Orbitersdk.lib" "$sdk/lib/orbiter.lib"

cmake -S . -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKQ2_ORBITER_SDK_DIR="$PWD/$sdk" \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }

# Every object of the build, which against an SDK holds the modules and their glue alone.
mapfile -t objects < <(ninja -C "$work/build" -t targets all | sed -n 's/^\([^:]*\.obj\): CXX_COMPILER.*/\1/p')
for needed in kq2_capsule.dir/entry.cpp.obj kq2_parts.dir/released_part.cpp.obj kq2_parts.dir/__/host/glue/sdk_start.cpp.obj; do
  if ! printf '%s\n' "${objects[@]}" | grep -q "$needed"; then
    echo "check_windows_build: no object $needed among: ${objects[*]}" >&2
    exit 1
  fi
done
ninja -C "$work/build" -j"${KQ2_JOBS:-3}" "${objects[@]}"

# The capsule's own compile command, on a source that calls std::min( as module code must not, and on the same
# source written as module code is: only the first may fail.
entry=$(printf '%s\n' "${objects[@]}" | grep kq2_capsule.dir/entry.cpp.obj)
command=$(ninja -C "$work/build" -t commands "$entry" | tail -1)
probe() {  # probe NAME CALL: compiles a module source that returns CALL(a, b)
  printf '#include "Orbitersdk.h"\n#include <algorithm>\nint Probe(int a, int b) { return %s(a, b); }\n' "$2" \
    >"$PWD/$work/$1.cpp"
  local c=${command//"$PWD/module/entry.cpp"/$PWD/$work/$1.cpp}
  c=${c//"$entry"/$1.obj}
  (cd "$work/build" && eval "$c") >"$work/$1.log" 2>&1
}
if ! probe probe_parenthesized "(std::min)"; then
  cat "$work/probe_parenthesized.log" >&2
  echo "check_windows_build: (std::min)( does not compile against the platform's windows.h" >&2
  exit 1
fi
if probe probe_plain "std::min"; then
  echo "check_windows_build: std::min( compiles against the platform's windows.h; it must not" >&2
  exit 1
fi
echo "check_windows_build: the vessel modules compile for 32-bit Windows (${#objects[@]} objects, warning-free)"
