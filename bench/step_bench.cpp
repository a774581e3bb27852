// The flight physics' pieces on their own (the steps with capsules in them are in capsule_bench.cpp).
#include <OrbiterAPI.h>
#include <benchmark/benchmark.h>

#include <cmath>

#include "sim/physics/atmosphere.h"
#include "sim/physics/propagation.h"

namespace {

// The speed sqrt(GM/r), at right angles to the radius, keeps the orbit circular: about 7.67 km/s
// at 400 km.
VESSELSTATUS CircularOrbit(double altitude) {
  VESSELSTATUS vs = {};
  const double r = 6371010.0 + altitude;
  vs.rpos = _V(r, 0, 0);
  vs.rvel = _V(0, 0, std::sqrt(sim::phys::kEarthGM / r));
  return vs;
}

void BM_Atmosphere(benchmark::State &state) {
  double z = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim::phys::Atmosphere(z));
    // Sweeps the altitude from 0 to just past 150 km, some 20,550 calls a round, so the time is an
    // average over heights.
    z = z < 150e3 ? z + 7.3 : 0;
  }
}
BENCHMARK(BM_Atmosphere);

void BM_RigidBodyStep(benchmark::State &state) {
  sim::phys::RigidState s;
  const VESSELSTATUS vs = CircularOrbit(400e3);
  s.pos = vs.rpos;
  s.vel = vs.rvel;
  s.omega = _V(0.01, 0.02, 0.0);
  const sim::phys::MassProps mp{4900, _V(1.9, 1.9, 1.72)};
  for (auto _ : state) {
    // Each step starts from the last one's result, and the plan is rebuilt from the current spin,
    // so its cost is timed too.
    s = sim::phys::Propagate(s, mp, {}, 0.02, sim::phys::FreePlan(0.02, length(s.omega)));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RigidBodyStep);

}  // namespace
