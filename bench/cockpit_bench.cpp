// Cost of the crew interface's work in a frame: a step of a capsule with a visual and its beacons on (hull
// texture stages and the nose strobe), and the HUD overlay drawn once.
#include <OrbiterAPI.h>
#include <benchmark/benchmark.h>

#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace {

sim::WorldConfig BenchConfig() {
  sim::WorldConfig config;
  config.root = KQ2_ROOT_DIR;
  config.log_file = "/dev/null";
  config.auto_visuals = true;
  return config;
}

VESSELSTATUS LowOrbit(sim::World &world) {
  VESSELSTATUS vs = {};
  vs.rbody = world.Earth();
  vs.rpos = _V(world.EarthBody().radius + 400e3, 0, 0);
  vs.rvel = _V(0, 0, 7670);
  return vs;
}

void BM_StepWithVisualAndBeacons(benchmark::State &state) {
  sim::World world(BenchConfig());
  world.CreateVessel("KQ2", "KQ2/kq2_capsule", LowOrbit(world));
  world.SendKey(OAPI_KEY_1);
  for (auto _ : state) world.Step();
}
BENCHMARK(BM_StepWithVisualAndBeacons);

void BM_DrawHud(benchmark::State &state) {
  sim::World world(BenchConfig());
  world.CreateVessel("KQ2", "KQ2/kq2_capsule", LowOrbit(world));
  for (auto _ : state) benchmark::DoNotOptimize(world.DrawHud());
}
BENCHMARK(BM_DrawHud);

}  // namespace
