// Whole flights saved part-way, reloaded into a fresh World and flown on: the resumed flight keeps to the
// uninterrupted one, event by event, to its end. Saved under the drogue, in the abort burn, and docked with
// the ring on its way in.
//
// The save rounds the state: positions to 1 mm, velocities to 0.1 mm/s, attitudes to a thousandth of a
// degree, the capsule's own positions to 1e-4 and the mate's spin to 1e-5 rad/s. That moves a threshold
// crossing (an altitude, a mechanism's end) by at most a step here, so events are asked to come within five
// steps of the uninterrupted ones, the landing within half a second and 5 m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

const std::filesystem::path kScenarios = std::filesystem::path("Scenarios/KQ2");

// What a flight did after the moment it was saved, in the World's own words.
struct Happening {
  double t;  // [s] since the save
  std::string what;
};

struct Outcome {
  std::vector<Happening> events;
  double landed_after = NAN;  // [s] since the save, NAN when it never landed
  VECTOR3 site = {};          // [m] global position of the capsule at the end
  VECTOR3 mate = {};          // [m] global position of the other vessel named, at the end
};

// The keys of a flight up to its save, pressed by simulation time; `pause` says when to save.
struct Plan {
  const char *scenario;
  std::function<void(sim::World &)> drive;
  std::function<bool(sim::World &, ::Vessel &)> pause;
  double span;       // [s] flown on after the save
  const char *mate;  // a second vessel whose end position is compared, or nullptr
};

// Flies on for `span` seconds from now, recording what happens from the second frame on: in its first frame a
// freshly loaded capsule leaves the docking port where the load put it.
Outcome FlyOn(sim::World &world, const Plan &plan) {
  ::Vessel *v = world.Find("KQ2-1");
  const size_t first = world.Events().size();
  const double start = world.SimTime();
  Outcome out;
  while (world.SimTime() < start + plan.span - 1e-9) {
    world.Step();
    if (std::isnan(out.landed_after) && Inspect(*v).descent().landed == 1) out.landed_after = world.SimTime() - start;
  }
  for (size_t i = first; i < world.Events().size(); ++i) {
    const sim::Event &e = world.Events()[i];
    if (e.kind != "log" && e.kind != "focus" && e.t > start + world.Dt() / 2) {
      out.events.push_back({e.t - start, e.kind + " " + e.text});
    }
  }
  out.site = v->State().rpos;
  if (plan.mate) out.mate = world.Find(plan.mate)->State().rpos;
  return out;
}

struct Resumed {
  Outcome straight, resumed;
  double t_save = 0;  // [s]
};

// The flight once without a break and once saved at the pause and reloaded (one World lives at a time).
Resumed FlyBothWays(const kq2test::ScratchRoot &root, const Plan &plan, sim::WorldConfig config,
                    const std::function<void(sim::World &)> &at_reload = nullptr) {
  const std::filesystem::path saved = root.path() / "Scenarios/resume.scn";
  Resumed r;
  {
    sim::World world(config);
    world.LoadScenario(root.path() / kScenarios / plan.scenario);
    ::Vessel *v = world.Find("KQ2-1");
    while (!plan.pause(world, *v)) {
      plan.drive(world);
      world.Step();
      if (world.SimTime() > 3000) throw std::runtime_error("the pause never came");
    }
    world.SaveScenario(saved);
    r.t_save = world.SimTime();
    r.straight = FlyOn(world, plan);
  }
  sim::World world(config);
  world.LoadScenario(saved);
  if (at_reload) at_reload(world);
  r.resumed = FlyOn(world, plan);
  return r;
}

void ExpectTheSameFlight(const Resumed &r, const char *label) {
  ASSERT_EQ(r.resumed.events.size(), r.straight.events.size());
  double worst = 0;
  for (size_t i = 0; i < r.straight.events.size(); ++i) {
    EXPECT_EQ(r.resumed.events[i].what, r.straight.events[i].what) << i;
    worst = std::max(worst, std::fabs(r.resumed.events[i].t - r.straight.events[i].t));
  }
  std::printf("%s, saved at %.2f s: %zu events within %.3f s, landed %.3f s apart, ends %.3f m apart\n", label,
              r.t_save, r.straight.events.size(), worst, r.resumed.landed_after - r.straight.landed_after,
              length(r.resumed.site - r.straight.site));
  EXPECT_LE(worst, 0.1);
  EXPECT_EQ(std::isnan(r.resumed.landed_after), std::isnan(r.straight.landed_after));
  if (!std::isnan(r.straight.landed_after)) {
    EXPECT_NEAR(r.resumed.landed_after, r.straight.landed_after, 0.5);
  }
  EXPECT_LT(length(r.resumed.site - r.straight.site), 5.0);
}

// The descent's keys: the trunk released at 1 s, the chutes armed at 2 s.
void DescentKeys(sim::World &w) {
  static bool sent[2];
  if (w.SimTime() == 0) sent[0] = sent[1] = false;
  if (!sent[0] && w.SimTime() >= 1.0) sent[0] = w.SendKey(OAPI_KEY_M) == 1;
  if (!sent[1] && w.SimTime() >= 2.0) sent[1] = w.SendKey(OAPI_KEY_L) == 1;
}

TEST(ResumedFlight, SavedUnderTheDrogueLandsAsTheUninterruptedOne) {
  kq2test::ScratchRoot root;
  const Plan plan = {"Descent.scn", DescentKeys,
                     [](sim::World &, ::Vessel &v) { return Inspect(v).descent().drogue_state == DROGUE_DEPLOYED; },
                     800, nullptr};
  const Resumed r = FlyBothWays(root, plan, kq2test::Config(root.path()));
  ASSERT_FALSE(std::isnan(r.straight.landed_after));
  ExpectTheSameFlight(r, "under the drogue");
}

TEST(ResumedFlight, SavedInTheAbortBurnFinishesTheAbortAsTheUninterruptedOne) {
  kq2test::ScratchRoot root;
  // A after a second on the pad; saved two seconds into the burn, with the trunk still on.
  const Plan plan = {
      "PadAbort.scn",
      [](sim::World &w) {
        if (std::fabs(w.SimTime() - 1.0) < 1e-9) w.SendKey(OAPI_KEY_A);
      },
      [](sim::World &w, ::Vessel &v) { return Inspect(v).abort_state() == ABORT_BURN && w.SimTime() >= 3.0; }, 400,
      "Launcher"};
  const Resumed r = FlyBothWays(root, plan, kq2test::Config(root.path()));
  EXPECT_FALSE(std::isnan(r.straight.landed_after)) << "the abort ends under the mains";
  ExpectTheSameFlight(r, "in the abort burn");
  EXPECT_LT(length(r.resumed.mate - r.straight.mate), 0.01) << "the launcher stays on its pad";
}

// Saved while the ring draws the docked pair together: the reload re-docks at the ring's port of the moment,
// with the mate's saved spin and without a sound, and the retraction goes on to the hard dock.
TEST(ResumedFlight, SavedDockedWithTheRingMovingReachesTheSameHardDock) {
  kq2test::ScratchRoot root;
  sim::WorldConfig config = kq2test::Config(root.path());
  config.sound_addon = true;
  static double docked_at;
  const Plan plan = {"Docking.scn",
                     [](sim::World &w) {
                       ::Vessel &c = *w.Find("KQ2-1");
                       if (w.SimTime() == 0) docked_at = NAN;
                       if (std::fabs(w.SimTime() - 1.0) < 1e-9) w.SendKey(OAPI_KEY_B);
                       if (std::fabs(w.SimTime() - 1.02) < 1e-9) w.SendKey(OAPI_KEY_V);
                       if (std::isnan(docked_at) && c.Docked()) docked_at = w.SimTime();
                       if (std::fabs(w.SimTime() - (docked_at + 2.0)) < 1e-9) w.SendKey(OAPI_KEY_V);
                     },
                     [](sim::World &w, ::Vessel &v) {
                       return Inspect(v).ring_state() == MECH_CLOSING && w.SimTime() >= docked_at + 5.0;
                     },
                     20, "Target"};
  VECTOR3 spin_saved = {}, offset_saved = {};
  double ring_saved = 0;
  const Resumed r = FlyBothWays(root, plan, config, [&](sim::World &w) {
    ::Vessel &c = *w.Find("KQ2-1");
    ::Vessel &t = *w.Find("Target");
    // Straight after the load: joined at the port where the ring stood, spinning as saved, silent.
    EXPECT_TRUE(c.Docked());
    EXPECT_EQ(Inspect(c).ring_state(), MECH_CLOSING);
    ring_saved = Inspect(c).ring_shift();
    spin_saved = Inspect(c).mate_angvel();
    offset_saved = t.State().rpos - c.State().rpos;
    for (const sim::Event &e : w.Events()) EXPECT_NE(e.kind + e.text.substr(0, 4), "soundplay") << e.text;
    VECTOR3 spin;
    t.Interface()->GetAngularVel(spin);
    EXPECT_LT(length(spin - spin_saved), 1e-5);
  });
  EXPECT_GT(ring_saved, 0.05) << "saved with the ring part-way out";
  // The pair stands apart by the saved ring's travel more than at the hard dock.
  EXPECT_NEAR(length(offset_saved) - length(r.resumed.mate - r.resumed.site), ring_saved, 0.01);
  ExpectTheSameFlight(r, "docked with the ring moving");
  EXPECT_LT(length((r.resumed.mate - r.resumed.site) - (r.straight.mate - r.straight.site)), 0.005);
}

}  // namespace
