// What a frame costs with capsules in it: the capsule's own pre- and post-step in each phase of a flight, the
// whole step of a world with one capsule in each phase, and worlds of many capsules, free or docked in
// pairs, per capsule; with the heap allocations per frame and the memory a capsule takes.
#include <OrbiterAPI.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "sim/physics/earth.h"
#include "tests/alloc/shipped_phases.h"

namespace {

using kq2phase::Phase;

using kq2bench::ReportAllocations;

// The capsule's clbkPreStep and clbkPostStep, called as the World calls them, on a world held in its phase.
void BM_CapsulePrePostStep(benchmark::State &state, Phase p) {
  ::Vessel *v = nullptr;
  const auto world = kq2phase::FlyInto(p, &v);
  VESSEL2 *v2 = v->Interface2();
  const double simt = world->SimTime(), dt = world->Dt(), mjd = world->Mjd();
  for (int i = 0; i < 100; ++i) v2->clbkPreStep(simt, dt, mjd), v2->clbkPostStep(simt, dt, mjd);
  const kq2alloc::Window window;
  for (auto _ : state) {
    v2->clbkPreStep(simt, dt, mjd);
    v2->clbkPostStep(simt, dt, mjd);
  }
  ReportAllocations(state, window);
}

// World::Step of the shipped scenario in its phase: the capsule, the parts it has released, the physics. A
// thousand steps (20 s) keep each phase in its phase.
void BM_WholeStep(benchmark::State &state, Phase p) {
  const auto world = kq2phase::FlyInto(p);
  for (int i = 0; i < 10; ++i) world->Step();
  const kq2alloc::Window window;
  for (auto _ : state) world->Step();
  ReportAllocations(state, window);
  state.counters["vessels"] = static_cast<double>(world->Vessels().size());
}

// World::Step of the shipped docking scenario while the ring draws the captured pair together: an undock and a
// dock, and their two timeline events, in every step. 400 steps keep the ring moving.
void BM_WholeStepRingRetracting(benchmark::State &state) {
  const auto world = kq2phase::FlyIntoRingRetraction();
  for (int i = 0; i < 10; ++i) world->Step();
  const size_t events = world->Events().size();
  const kq2alloc::Window window;
  for (auto _ : state) world->Step();
  ReportAllocations(state, window);
  state.counters["events_per_frame"] =
      benchmark::Counter(static_cast<double>(world->Events().size() - events), benchmark::Counter::kAvgIterations);
  state.counters["vessels"] = static_cast<double>(world->Vessels().size());
}

// A capsule `i` of `n` in a circular 400 km orbit, spread along it so that none is near another.
VESSELSTATUS Spread(const sim::World &w, int i, int n) {
  VESSELSTATUS vs = {};
  const double r = w.EarthBody().radius + 400e3, a = 2 * PI * i / n;  // [m], [rad]
  const double v = std::sqrt(sim::phys::kEarthGM / r);                // [m/s]
  vs.rpos = _V(r * std::cos(a), 0, r * std::sin(a));
  vs.rvel = _V(-v * std::sin(a), 0, v * std::cos(a));
  return vs;
}

// How a fleet is made: free capsules; pairs docked nose to nose, each pair docked as soon as it is made; or the
// same pairs, made in the same order, docked once every capsule is made. The two docked fleets fly the same
// flights; what differs is where in memory what a dock makes lies against the capsules' own records.
enum class Fleet { kFree, kDocked, kDockedAfter };

std::unique_ptr<sim::World> MakeFleet(int n, Fleet kind) {
  auto w = kq2phase::NewWorld();
  const bool docked = kind != Fleet::kFree;
  const int places = docked ? n / 2 : n;
  std::vector<std::pair<OBJHANDLE, OBJHANDLE>> pairs;
  const auto dock = [&](OBJHANDLE a, OBJHANDLE b) {
    if (w->Find(b)->Dock(a, 0, 0, 2) != 0) throw std::runtime_error("the capsules do not dock");
  };
  for (int i = 0; i < places; ++i) {
    const VESSELSTATUS vs = Spread(*w, i, places);
    OBJHANDLE a = w->CreateVessel("KQ2-" + std::to_string(i), "KQ2/kq2_capsule", vs);
    if (!docked) continue;
    OBJHANDLE b = w->CreateVessel("KQ2-" + std::to_string(i) + "b", "KQ2/kq2_capsule", vs);
    if (kind == Fleet::kDocked) {
      dock(a, b);
    } else {
      pairs.emplace_back(a, b);
    }
  }
  for (auto [a, b] : pairs) dock(a, b);
  return w;
}

void BM_World(benchmark::State &state, Fleet kind) {
  const int n = static_cast<int>(state.range(0));
  const auto world = MakeFleet(n, kind);
  for (int i = 0; i < 10; ++i) world->Step();
  const kq2alloc::Window window;
  for (auto _ : state) world->Step();
  ReportAllocations(state, window);
  state.counters["per_capsule"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The heap a capsule takes in a world of a thousand, flown for a few steps: everything of the stand-in's
// vessel and of the module's vessel object.
void BM_MemoryPerCapsule(benchmark::State &state) {
  constexpr int kCapsules = 1000;
  for (auto _ : state) {
    auto world = kq2phase::NewWorld();
    world->CreateVessel("KQ2-first", "KQ2/kq2_capsule", Spread(*world, 0, 1));  // the shared meshes and module
    world->Step();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kCapsules; ++i) {
      world->CreateVessel("KQ2-" + std::to_string(i), "KQ2/kq2_capsule", Spread(*world, i, kCapsules));
    }
    for (int i = 0; i < 10; ++i) world->Step();
    const size_t after = mallinfo2().uordblks;
    state.counters["KiB_per_capsule"] = static_cast<double>(after - before) / kCapsules / 1024.0;
  }
}

void RegisterAll() {
  for (Phase p : {Phase::kOrbitIdle, Phase::kReentry, Phase::kDrogue, Phase::kMains}) {
    benchmark::RegisterBenchmark((std::string("BM_CapsulePrePostStep/") + kq2phase::Name(p)).c_str(),
                                 BM_CapsulePrePostStep, p);
  }
  for (Phase p : kq2phase::kAllPhases) {
    benchmark::RegisterBenchmark((std::string("BM_WholeStep/") + kq2phase::Name(p)).c_str(), BM_WholeStep, p)
        ->Iterations(1000);
  }
  benchmark::RegisterBenchmark("BM_WholeStep/ring_retracting", BM_WholeStepRingRetracting)
      ->Iterations(kq2phase::kRingTravelSteps - 100);
  for (auto [kind, name] : {std::pair{Fleet::kFree, "BM_World/free"}, {Fleet::kDocked, "BM_World/docked"},
                             {Fleet::kDockedAfter, "BM_World/docked_after"}}) {
    auto *b = benchmark::RegisterBenchmark(name, BM_World, kind);
    b->Arg(kind == Fleet::kFree ? 1 : 2)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_MemoryPerCapsule", BM_MemoryPerCapsule)->Iterations(1)->Unit(benchmark::kSecond);
}

const bool registered = (RegisterAll(), true);

}  // namespace
