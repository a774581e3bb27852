#!/usr/bin/env bash
# Configures and builds the vessel modules alone against an SDK folder, as the Windows build does against the
# real SDK (-DKQ2_ORBITER_SDK_DIR). The folder is laid out from host/include as the simulator's SDK is:
#   include/   the SDK's headers, with the sound add-on's SDK installed into it but not the graphics client's
#              (so that both ways of finding an add-on's SDK are built: its own library, and our glue)
#   lib/       the SDK's static library (GetModuleVersion), and the sound add-on's, built from our glue;
#              the simulator's import library has no counterpart here (the simulator binds its functions when it
#              loads the module)
# Checks that nothing but the modules is configured, that a module exports its entry points and nothing else,
# and, when the stand-in has been built (build/test, or $KQ2_STANDIN), that the capsule built so flies in it.
set -euo pipefail
cd "$(dirname "$0")/.."

work=build/sdk-check
sdk=$work/Orbitersdk
rm -rf "$work"
mkdir -p "$sdk/lib"
cp -r host/include "$sdk/include"
rm "$sdk/include/gcAPI.h"

cxx=${CXX:-c++}
library() {  # library NAME SOURCE: lib/libNAME.a from one glue source, compiled against the SDK folder
  "$cxx" -std=c++17 -O2 -fPIC -Wall -Wextra -isystem "$sdk/include" -c "$2" -o "$work/$1.o"
  ar rcs "$sdk/lib/lib$1.a" "$work/$1.o"
}
library Orbitersdk host/glue/module_stub.cpp
library OrbiterSoundSDK40 host/glue/orbiter_sound.cpp

cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ2_ORBITER_SDK_DIR="$PWD/$sdk" >"$work/configure.log" \
  || { cat "$work/configure.log"; exit 1; }
targets=$(cmake --build "$work/build" --target help)
for stand_in in kq2sim kq2sim_core kq2_runner kq2_tests kq2_bench; do
  if grep -q "^$stand_in:" <<<"$targets"; then
    echo "check_sdk_build: $stand_in is configured in a build against an SDK" >&2
    exit 1
  fi
done
cmake --build "$work/build" -j8

expected="ExitModule GetModuleVersion InitModule ModuleDate ovcExit ovcInit"
for module in "$work"/build/root/Modules/*.so; do
  exports=$(nm -D --defined-only "$module" | awk '$2 == "T" {print $3}' | sort | xargs)
  if [ "$exports" != "$expected" ]; then
    echo "check_sdk_build: $module exports \"$exports\", not \"$expected\"" >&2
    exit 1
  fi
done

# With a built stand-in at hand (CI runs the tests first), the capsule built this way must load and fly, its
# module version coming from the SDK's static library.
standin=${KQ2_STANDIN:-build/test/app/kq2sim}
if [ -x "$standin" ]; then
  root=$work/root
  cp -r "$(dirname "$standin")/../root" "$root"
  cp "$work/build/root/Modules/kq2_capsule.so" "$root/Modules/"
  "$standin" --root "$root" --scenario Scenarios/KQ2/Orbit.scn --maxsimtime 1 >"$work/flight.log" \
    || { cat "$work/flight.log"; exit 1; }
  if ! grep -q "Module kq2_capsule.so \[Build .*, API 160828\]" "$root/kq2sim.log"; then
    echo "check_sdk_build: the stand-in did not log the module with its SDK version:" >&2
    cat "$root/kq2sim.log" >&2
    exit 1
  fi
fi
echo "check_sdk_build: the vessel modules build against an SDK folder: $(cd "$work/build/root/Modules" && ls)"
