// Whole flights saved part-way, reloaded into a fresh World and flown on: the resumed flight keeps to the
// uninterrupted one, event by event, to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

// What a flight did after the moment it was saved, in the World's own words.
struct Happening {
  double t;  // [s] since the save
  std::string what;
};

struct Outcome {
  std::vector<Happening> events;
  double landed_after = NAN;  // [s] since the save
  VECTOR3 site = {};          // [m] global position at the end, when both flights have long landed
};

bool Counts(const sim::Event &e) { return e.kind != "log" && e.kind != "focus" && e.kind != "created-load"; }

// Flies on for `span` seconds, recording what happens; times count from the World's start.
Outcome FlyOn(sim::World &world, double span) {
  ::Vessel *v = world.Find("KQ2-1");
  const size_t first = world.Events().size();
  const double start = world.SimTime();
  Outcome out;
  while (world.SimTime() < start + span - 1e-9) {
    world.Step();
    if (std::isnan(out.landed_after) && Inspect(*v).descent().landed == 1) out.landed_after = world.SimTime() - start;
  }
  for (size_t i = first; i < world.Events().size(); ++i) {
    const sim::Event &e = world.Events()[i];
    if (Counts(e)) out.events.push_back({e.t - start, e.kind + " " + e.text});
  }
  out.site = v->State().rpos;
  return out;
}

// Flies the descent with its keys until `pause` says so, saves, and returns the save time.
double FlyAndSave(sim::World &world, const std::function<bool(::Vessel &)> &pause, const std::filesystem::path &to) {
  ::Vessel *v = world.Find("KQ2-1");
  bool keys[2] = {false, false};
  while (!pause(*v)) {
    const double t = world.SimTime();
    if (!keys[0] && t >= 1.0) keys[0] = world.SendKey(OAPI_KEY_M) == 1;
    if (!keys[1] && t >= 2.0) keys[1] = world.SendKey(OAPI_KEY_L) == 1;
    world.Step();
    if (world.SimTime() > 2000) throw std::runtime_error("the pause never came");
  }
  world.SaveScenario(to);
  return world.SimTime();
}

// Long enough after the save for both flights to have landed and settled.
constexpr double kSpan = 800;  // [s]

TEST(ResumedFlight, SavedUnderTheDrogueLandsAsTheUninterruptedOne) {
  kq2test::ScratchRoot root;
  const std::filesystem::path saved = root.path() / "Scenarios/resume.scn";
  Outcome straight, resumed;
  double t_save = 0;
  {
    sim::World first(kq2test::Config(root.path()));
    first.LoadScenario(root.path() / "Scenarios/KQ2/Descent.scn");
    t_save = FlyAndSave(
        first, [](::Vessel &v) { return Inspect(v).descent().drogue_state == DROGUE_DEPLOYED; }, saved);
    straight = FlyOn(first, kSpan);
  }
  {
    sim::World second(kq2test::Config(root.path()));
    second.LoadScenario(saved);
    ASSERT_EQ(Inspect(*second.Find("KQ2-1")).descent().drogue_state, DROGUE_DEPLOYED);
    resumed = FlyOn(second, kSpan);
  }

  ASSERT_EQ(resumed.events.size(), straight.events.size());
  double worst = 0;
  for (size_t i = 0; i < straight.events.size(); ++i) {
    EXPECT_EQ(resumed.events[i].what, straight.events[i].what);
    worst = std::max(worst, std::fabs(resumed.events[i].t - straight.events[i].t));
  }
  std::printf("resumed under the drogue at %.2f s: events within %.3f s, landed %.3f s apart, %.2f m apart\n", t_save,
              worst, resumed.landed_after - straight.landed_after, length(resumed.site - straight.site));
  EXPECT_LE(worst, 0.1);
  ASSERT_FALSE(std::isnan(straight.landed_after));
  EXPECT_NEAR(resumed.landed_after, straight.landed_after, 0.5);
  EXPECT_LT(length(resumed.site - straight.site), 5.0);
}

}  // namespace
