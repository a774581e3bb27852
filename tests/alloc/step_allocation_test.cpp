// A warmed-up World::Step allocates nothing from the heap, whatever the flight is doing: every shipped
// scenario as it starts, the default mission in each of its phases and through the whole of it, a docked pair,
// the abort burn; and a step that records events on the timeline (the ring retracting while docked re-docks the
// pair in every step) allocates for their records alone. The counting operator new of this executable sees
// every allocation of the process, the stand-in's and the vessel modules' alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/alloc/counting_allocator.h"
#include "tests/alloc/shipped_phases.h"

namespace kq2phase {
void PrintTo(Phase p, std::ostream *os) { *os << Name(p); }
}  // namespace kq2phase

namespace {

using kq2phase::Phase;

constexpr int kWarmUp = 10;    // steps before counting
constexpr int kCounted = 200;  // steps counted

// The most heap allocations one of `n` steps made.
size_t MostPerStep(sim::World &w, int n) {
  size_t most = 0;
  for (int i = 0; i < n; ++i) {
    const kq2alloc::Window window;
    w.Step();
    most = std::max(most, window.Made());
  }
  return most;
}

TEST(StepAllocation, EveryShippedScenarioFromItsStart) {
  const auto scenarios = kq2phase::ShippedScenarios();
  ASSERT_FALSE(scenarios.empty());
  for (const auto &scn : scenarios) {
    auto w = kq2phase::NewWorld();
    w->LoadScenario(scn);
    MostPerStep(*w, kWarmUp);
    EXPECT_EQ(MostPerStep(*w, kCounted), 0u) << scn.filename();
  }
}

class PhaseAllocation : public ::testing::TestWithParam<Phase> {};

TEST_P(PhaseAllocation, NoStepOfThePhaseAllocates) {
  const auto w = kq2phase::FlyInto(GetParam());
  MostPerStep(*w, kWarmUp);
  EXPECT_EQ(MostPerStep(*w, kCounted), 0u);
}

INSTANTIATE_TEST_SUITE_P(DefaultMission, PhaseAllocation, ::testing::ValuesIn(kq2phase::kAllPhases),
                         [](const auto &info) { return std::string(kq2phase::Name(info.param)); });

// The whole flight, step by step: only a step that puts something on the timeline (a part released, a chute
// out, a touchdown), and the step after it, where the new vessel's flight model is made, may allocate.
TEST(StepAllocation, TheWholeDefaultMissionOutsideItsEvents) {
  auto w = kq2phase::NewWorld();
  w->LoadScenario(kq2phase::Root() / "Scenarios/KQ2/Descent.scn");
  ::Vessel *v = w->Find("KQ2-1");
  ASSERT_NE(v, nullptr);
  size_t events = w->Events().size();
  bool quiet_before = false;
  int allocating = 0, excused = 0;
  while (w->SimTime() < 1400) {
    if (w->FrameCount() == 50) {
      ASSERT_EQ(w->SendKey(OAPI_KEY_M), 1);
    }
    if (w->FrameCount() == 100) {
      ASSERT_EQ(w->SendKey(OAPI_KEY_L), 1);
    }
    const kq2alloc::Window window;
    w->Step();
    const size_t made = window.Made();
    const bool quiet = w->Events().size() == events;
    events = w->Events().size();
    if (made > 0 && (!quiet || !quiet_before)) {
      ++excused;
    } else if (made > 0 && w->FrameCount() > kWarmUp) {
      ADD_FAILURE() << made << " allocations in the step to " << w->SimTime() << " s";
      if (++allocating > 5) break;
    }
    quiet_before = quiet;
  }
  EXPECT_TRUE(v->Landed());
  EXPECT_LT(excused, 20);  // a handful of events (7 when this was written), not a step in ten
}

TEST(StepAllocation, ADockedPair) {
  auto w = kq2phase::NewWorld();
  VESSELSTATUS vs = {};
  vs.rpos = _V(w->EarthBody().radius + 400e3, 0, 0);
  vs.rvel = _V(0, 0, 7670);
  OBJHANDLE a = w->CreateVessel("KQ2-A", "KQ2/kq2_capsule", vs);
  OBJHANDLE b = w->CreateVessel("KQ2-B", "KQ2/kq2_capsule", vs);
  ASSERT_EQ(w->Find(b)->Dock(a, 0, 0, 2), 0);
  MostPerStep(*w, kWarmUp);
  EXPECT_EQ(MostPerStep(*w, kCounted), 0u);
  EXPECT_TRUE(w->Find(a)->Docked());
}

// The pad abort two seconds into its burn, flown from its shipped scenario with the crew's key.
TEST(StepAllocation, TheAbortBurn) {
  auto w = kq2phase::NewWorld();
  w->LoadScenario(kq2phase::Root() / "Scenarios/KQ2/PadAbort.scn");
  while (w->SimTime() < 1.0) w->Step();
  ASSERT_EQ(w->SendKey(OAPI_KEY_A), 1);
  while (w->SimTime() < 3.0) w->Step();
  EXPECT_EQ(MostPerStep(*w, 100), 0u);
}

// The ring retracting after its capture, flown from the shipped scenario with the crew's keys: the capsule is
// undocked and docked again at the moved port in every step, and each of the two is an event on the
// timeline. A step may allocate for the events it records and for nothing else: one allocation per event (its
// text, longer than a string holds in place) and one more when the timeline's storage grows.
TEST(StepAllocation, TheRingRetractingWhileDocked) {
  ::Vessel *capsule = nullptr;
  const auto w = kq2phase::FlyIntoRingRetraction(&capsule);
  MostPerStep(*w, kWarmUp);

  const std::vector<sim::Event> &timeline = w->Events();
  int redocks = 0, over = 0;
  for (int i = 0; i < kq2phase::kRingTravelSteps && over <= 5; ++i) {
    const size_t events = timeline.size(), capacity = timeline.capacity();
    const kq2alloc::Window window;
    w->Step();
    const size_t made = window.Made(), recorded = timeline.size() - events;
    const size_t allowed = recorded + (timeline.capacity() != capacity ? 1 : 0);
    redocks += recorded == 2 && timeline[events].kind == "undock" && timeline[events + 1].kind == "dock";
    if (made > allowed) {
      ADD_FAILURE() << made << " allocations in the step to " << w->SimTime() << " s, which recorded " << recorded
                    << " events";
      ++over;
    }
  }
  EXPECT_GT(redocks, 400);  // the ring moved, re-docking the pair, through most of the steps
  EXPECT_TRUE(capsule->Docked());
  MostPerStep(*w, kWarmUp);
  EXPECT_EQ(MostPerStep(*w, kCounted), 0u) << "docked with the ring at rest";
}

}  // namespace
