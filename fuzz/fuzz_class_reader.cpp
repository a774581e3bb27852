// A vessel class file (sim/scenario/class_config.cpp) on any text: a vessel of the class is made and flown a step, or
// refused with a sim::Error, and what it saves loads again. The class may name the shipped classes as its BaseClass and the shipped module.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_util.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace {

std::filesystem::path Root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path r = fuzz::ScratchDir() / "root", built = KQ2_ROOT_DIR;
    std::filesystem::create_directories(r / "Config" / "Vessels");
    for (const char *dir : {"Modules", "Meshes", "Textures"})
      std::filesystem::create_directory_symlink(built / dir, r / dir);
    std::filesystem::create_directory_symlink(built / "Config" / "Vessels" / "KQ2", r / "Config" / "Vessels" / "KQ2");
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path root = Root();
  std::ofstream(root / "Config" / "Vessels" / "fuzz.cfg", std::ios::binary)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  auto world = std::make_unique<sim::World>(fuzz::Config(root));
  VESSELSTATUS vs = {};
  vs.rpos = _V(6771010, 0, 0);
  vs.rvel = _V(0, 0, 7672.593);
  try {
    world->CreateVessel("F", "fuzz", vs);
  } catch (const sim::Error &) {
    return 0;
  }
  world->Step();
  // No class file may make the vessel's state stop being a number.
  const ::Vessel *v = world->Find("F");
  if (v) {
    const VECTOR3 p = v->State().rpos, u = v->State().rvel;
    for (double d : {p.x, p.y, p.z, u.x, u.y, u.z}) {
      if (!std::isfinite(d)) __builtin_trap();
    }
  }
  // Nor fling it out of what a scenario can hold: what it saves loads again.
  const std::filesystem::path saved = fuzz::ScratchDir() / "class_saved.scn";
  try {
    world->SaveScenario(saved);
  } catch (const sim::Error &) {
    return 0;  // refused for a state that is no number: the sound answer
  }
  world.reset();  // one World at a time
  sim::World again(fuzz::Config(root));
  try {
    again.LoadScenario(saved);
  } catch (const sim::Error &e) {
    std::fprintf(stderr, "the saved scenario is refused: %s\n", e.what());
    __builtin_trap();
  }
  return 0;
}
