// The shipped pad abort, flown whole: A on the pad frees the capsule from its launcher, the burn lifts it
// clear, the trunk goes near burnout, the capsule turns its heat shield into the airflow, arms its chutes and
// lands under its mains. The measured figures are printed and recorded with the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

constexpr double kMaxFlight = 900;  // [s] of simulation time before the test gives up

struct Figures {
  double separation_time = NAN;  // [s] the launcher let go
  double clear_time = NAN;       // [s] the capsule's heat shield 10 m above the launcher's top
  double jettison_fuel = NAN;    // [kg] in the tank when the trunk left
  double burnout_time = NAN;     // [s]
  double coast_end_time = NAN;   // [s] heat shield within 60 degrees of the airflow: chutes armed
  double apogee = 0;             // [m] above the ground
  double mains_altitude = NAN;   // [m] when the mains were fully out
  double touchdown_speed = NAN;  // [m/s] downward, relative to the ground
  double distance = NAN;         // [m] from the launcher, along the ground, at touchdown
};

TEST(PadAbortFlight, FromThePadToTouchdownUnderTheMains) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  world.LoadScenario(std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/PadAbort.scn");
  ::Vessel *v = world.Find("KQ2-1");
  ::Vessel *launcher = world.Find("Launcher");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(launcher, nullptr);
  VESSEL *api = v->Interface();
  kq2_capsule_inspector c = Inspect(*v);
  for (int i = 0; i < 50; ++i) world.Step();
  ASSERT_EQ(c.abort_state(), ABORT_READY) << "held by the launcher";
  const VECTOR3 pad = launcher->State().rpos;
  const VECTOR3 up = unit(pad);
  const double launcher_top = dotp(pad, up) + 20;  // [m] from the centre: its point sits 20 m up its axis
  ASSERT_EQ(world.SendKey(OAPI_KEY_A), 1);
  auto ground_velocity = [&world](const VECTOR3 &r) {
    return sim::phys::SurfaceVelocity(world.Planet().Pose(world.SimTime()), r);
  };

  Figures fig;
  while (world.SimTime() < kMaxFlight) {
    const int abort0 = c.abort_state(), main0 = c.descent().main_state, trunk0 = c.descent().trunk_jettisoned;
    const VECTOR3 r0 = v->State().rpos, v0 = v->State().rvel;
    world.Step();
    const double t = world.SimTime();
    const double alt = api->GetAltitude(ALTMODE_GROUND);
    if (std::isnan(fig.separation_time) && c.att_launcher() == nullptr) fig.separation_time = t;
    if (std::isnan(fig.clear_time) && dotp(v->State().rpos, up) - 4.08 > launcher_top + 10) fig.clear_time = t;
    if (trunk0 == 0 && c.descent().trunk_jettisoned == 1) fig.jettison_fuel = v->Tanks().At(0)->mass;
    if (abort0 == ABORT_BURN && c.abort_state() != ABORT_BURN) fig.burnout_time = t;
    if (abort0 == ABORT_COAST && c.abort_state() == ABORT_DONE) {
      fig.coast_end_time = t;
      EXPECT_EQ(c.descent().chutes_armed, 1);
    }
    if (main0 != MAIN_INFLATED && c.descent().main_state == MAIN_INFLATED) fig.mains_altitude = alt;
    fig.apogee = std::max(fig.apogee, alt);
    if (c.abort_state() == ABORT_DONE && fig.apogee > 100 && api->GroundContact()) {
      const VECTOR3 ground = ground_velocity(r0);
      fig.touchdown_speed = -dotp(v0 - ground, unit(r0));
      const VECTOR3 d = v->State().rpos - launcher->State().rpos;
      fig.distance = length(d - unit(r0) * dotp(d, unit(r0)));
      break;
    }
  }
  std::printf(
      "pad abort: separated at %.2f s, clear of the launcher at %.2f s, trunk off with %.1f kg left, burnout at "
      "%.2f s, heat shield into the airflow at %.2f s, apogee %.0f m, mains out at %.0f m, touchdown at %.2f m/s "
      "%.0f m from the pad\n",
      fig.separation_time, fig.clear_time, fig.jettison_fuel, fig.burnout_time, fig.coast_end_time, fig.apogee,
      fig.mains_altitude, fig.touchdown_speed, fig.distance);
  ::testing::Test::RecordProperty("apogee", std::to_string(fig.apogee));
  ::testing::Test::RecordProperty("distance_from_pad", std::to_string(fig.distance));
  ::testing::Test::RecordProperty("touchdown_speed", std::to_string(fig.touchdown_speed));

  ASSERT_FALSE(std::isnan(fig.touchdown_speed)) << "no touchdown within " << kMaxFlight << " s";
  EXPECT_NEAR(fig.separation_time, 1.02, 1e-9) << "the first step after A";
  EXPECT_LT(fig.clear_time, 3.0);
  EXPECT_LT(fig.jettison_fuel, 60.0) << "near burnout";
  EXPECT_GT(fig.burnout_time, fig.separation_time);
  EXPECT_GT(fig.coast_end_time, fig.burnout_time);
  EXPECT_GT(fig.apogee, 1000.0);
  EXPECT_FALSE(std::isnan(fig.mains_altitude)) << "under the mains";
  EXPECT_GT(fig.mains_altitude, 100.0);
  EXPECT_GT(fig.touchdown_speed, 0.0);
  EXPECT_LT(fig.touchdown_speed, 10.0) << "what a crewed capsule survives";
  EXPECT_GT(fig.distance, 100.0) << "well away from the launcher";
  EXPECT_EQ(c.descent().main_state, MAIN_INFLATED);
  EXPECT_NE(world.Find("KQ2-1_Trunk"), nullptr);
  EXPECT_EQ(kq2test::ObsoleteApiWarnings(world), std::vector<std::string>{});
}

}  // namespace
