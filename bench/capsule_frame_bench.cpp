// Cost of the capsule's own frame: its pre-step and post-step as the simulator calls them, without the
// simulator's physics, in the frames that do the most: the ring moving while docked (an undock and a dock in
// every step) and the steered abort burn. A capsule at rest in orbit is the baseline.
#include <OrbiterAPI.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/allocations.h"
#include "sim/physics/rigid_body.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace {

constexpr double kDt = 0.02;  // [s]

VESSELSTATUS Orbit(double along = 0) {
  VESSELSTATUS vs = {};
  const double r = 6371010.0 + 400e3;
  vs.rpos = _V(r, 0, along);
  vs.rvel = _V(0, 0, std::sqrt(sim::phys::kEarthGM / r));
  return vs;
}

std::unique_ptr<sim::World> MakeWorld() {
  sim::WorldConfig config;
  config.root = KQ2_ROOT_DIR;
  config.log_file = "/dev/null";
  return std::make_unique<sim::World>(config);
}

// One frame of the capsule alone: what the simulator calls on it before and after integrating.
void Frame(VESSEL2 &capsule, double &t) {
  capsule.clbkPreStep(t, kDt, 60310.5);
  capsule.clbkPostStep(t + kDt, kDt, 60310.5);
  t += kDt;
}

void BM_CapsuleFrameAtRest(benchmark::State &state) {
  auto world = MakeWorld();
  VESSEL2 &capsule = *world->Find(world->CreateVessel("KQ2", "KQ2/kq2_capsule", Orbit()))->Interface2();
  double t = 0;
  const kq2alloc::Window window;
  for (auto _ : state) Frame(capsule, t);
  kq2bench::ReportAllocations(state, window);
}
BENCHMARK(BM_CapsuleFrameAtRest);

// Docked at the extended ring, then the ring in and out without a stop: V every 10 s of frames.
void BM_CapsuleFrameRingMovingWhileDocked(benchmark::State &state) {
  auto world = MakeWorld();
  OBJHANDLE h = world->CreateVessel("KQ2", "KQ2/kq2_capsule", Orbit());
  OBJHANDLE target = world->CreateVessel("Target", "KQ2/docking_target", Orbit(30));
  VESSEL2 &capsule = *world->Find(h)->Interface2();
  // Cone and ring out in two long frames, then docked there.
  world->SendKey(OAPI_KEY_B, true, h);
  capsule.clbkPreStep(0, 20, 60310.5);
  world->SendKey(OAPI_KEY_V, true, h);
  capsule.clbkPreStep(0, 20, 60310.5);
  capsule.clbkPostStep(0, 20, 60310.5);
  if (capsule.Dock(target, 0, 0, 1) != 0) state.SkipWithError("no dock");
  double t = 0;
  long frame = 0;
  const kq2alloc::Window window;
  for (auto _ : state) {
    if (frame++ % 500 == 0) world->SendKey(OAPI_KEY_V, true, h);
    Frame(capsule, t);
  }
  kq2bench::ReportAllocations(state, window);
  if (world->Events().back().kind != "dock") state.SkipWithError("the ring did not re-dock the capsule");
}
BENCHMARK(BM_CapsuleFrameRingMovingWhileDocked);

// The abort burn with steering: 500 kg in the tank, which the frames alone never use up.
void BM_CapsuleFrameAbortBurn(benchmark::State &state) {
  auto world = MakeWorld();
  OBJHANDLE h = world->CreateVessel("KQ2", "KQ2/kq2_capsule", Orbit());
  OBJHANDLE launcher = world->CreateVessel("Launcher", "KQ2/launcher", Orbit(-30));
  ::Vessel &v = *world->Find(h);
  VESSEL &l = *oapiGetVesselInterface(launcher);
  if (!l.AttachChild(h, l.GetAttachmentHandle(false, 0), v.Interface()->GetAttachmentHandle(true, 0))) {
    state.SkipWithError("not attached");
  }
  v.SetPropellantMass(*v.Tanks().At(0), 500);
  world->SendKey(OAPI_KEY_A, true, h);
  VESSEL2 &capsule = *v.Interface2();
  double t = 0;
  const kq2alloc::Window window;
  for (auto _ : state) Frame(capsule, t);
  kq2bench::ReportAllocations(state, window);
  if (v.GetThrusterGroupLevel(THGROUP_HOVER) < 0.2) state.SkipWithError("the abort engines are not firing");
}
BENCHMARK(BM_CapsuleFrameAbortBurn);

}  // namespace
