// The default mission flown to its very end at the step lengths a pilot may choose: the capsule and every part it
// released (trunk, drogue, main chutes) come to rest on the ground, landed, on their touchdown points, not sunk
// into the ground and close to where they first touched it, and the parts come down without spinning up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "sim/physics/ground.h"
#include "sim/vessel/surface.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

constexpr double kMaxFlight = 3000;  // [s] the drogue, the last part down, lands about 1 900 s into the flight
const double kUpright = 10 * RAD;    // [rad] largest tilt of a resting vessel's touchdown normal
constexpr double kMaxSlide = 3000;   // [m] from the first touch of the ground to the resting place
// The fastest a released part may turn on its way down. The trunk, righted by its moment, turns at 1.2 deg/s at
// most at every step length, and the drogue, which has none, tumbles at up to 19 deg/s; a trunk moment ten times
// as strong, held over a step, overshoots and spins the trunk up to 3 500 deg/s at 0.3 s steps (17 deg/s at 0.1 s).
const double kMaxPartSpin = 30 * RAD;  // [rad/s]

struct Touch {
  double t = NAN;        // [s] of the first ground contact
  VECTOR3 planet_pos{};  // [m] where it was then, planet-local
  double landed_at = NAN;
  double peak_spin = 0;  // [rad/s] before the first ground contact
};

VECTOR3 PlanetLocal(const sim::World &w, const ::Vessel &v) {
  return tmul(sim::PlanetRotationAt(w.SimTime()), v.State().rpos);
}

// The angle between the vessel's touchdown normal and the local vertical [rad].
double Tilt(const ::Vessel &v) {
  const VECTOR3 n = mul(v.State().R, sim::phys::MakeTouchdownFrame(v.Physical().touchdown).normal);
  return std::acos(std::clamp(dotp(n, unit(v.State().rpos)), -1.0, 1.0));
}

class ReleasedParts : public ::testing::TestWithParam<double> {};

TEST_P(ReleasedParts, EveryVesselOfTheDefaultMissionComesToRestUprightWhereItLanded) {
  const double dt = GetParam();
  sim::WorldConfig config = kq2test::Config(KQ2_ROOT_DIR);
  config.dt = dt;
  sim::World world(config);
  world.LoadScenario(std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/Descent.scn");
  bool keys_sent[2] = {false, false};
  std::map<std::string, Touch> touches;
  auto all_landed = [&] {
    for (OBJHANDLE h : world.Vessels())
      if (!world.Find(h)->Landed()) return false;
    return true;
  };
  while (world.SimTime() < kMaxFlight) {
    const double t = world.SimTime();
    if (!keys_sent[0] && t >= 1.0) keys_sent[0] = world.SendKey(OAPI_KEY_M) == 1;
    if (!keys_sent[1] && t >= 2.0) keys_sent[1] = world.SendKey(OAPI_KEY_L) == 1;
    world.Step();
    for (OBJHANDLE h : world.Vessels()) {
      ::Vessel &v = *world.Find(h);
      Touch &touch = touches[v.Name()];
      if (std::isnan(touch.t)) touch.peak_spin = std::max(touch.peak_spin, length(v.State().omega));
      if (std::isnan(touch.t) && v.Interface()->GroundContact()) {
        touch.t = world.SimTime();
        touch.planet_pos = PlanetLocal(world, v);
      }
      if (std::isnan(touch.landed_at) && v.Landed()) touch.landed_at = world.SimTime();
    }
    if (keys_sent[1] && world.Vessels().size() == 4 && all_landed()) break;
  }
  ASSERT_EQ(world.Vessels().size(), 4u) << "the capsule and its trunk, drogue and main chutes";
  for (OBJHANDLE h : world.Vessels()) {
    ::Vessel &v = *world.Find(h);
    const Touch &touch = touches[v.Name()];
    const double slide = length(PlanetLocal(world, v) - touch.planet_pos);
    std::printf(
        "%-16s dt %.2f s: touched the ground at %.2f s, landed %.2f s later, altitude %.3f m, tilt %.2f deg, "
        "%.1f m from its first touch, turned at %.2f deg/s at most before\n",
        v.Name().c_str(), dt, touch.t, touch.landed_at - touch.t, v.Interface()->GetAltitude(), Tilt(v) * DEG, slide,
        touch.peak_spin * DEG);
    EXPECT_TRUE(v.Landed()) << v.Name();
    EXPECT_LT(Tilt(v), kUpright) << v.Name();
    EXPECT_GT(v.Interface()->GetAltitude(), -0.5) << v.Name();
    EXPECT_LT(slide, kMaxSlide) << v.Name();
    if (v.Name() != "KQ2-1") {
      EXPECT_LT(touch.peak_spin, kMaxPartSpin) << v.Name() << " turning on its way down";
    }
  }
  // The real simulator calls the capsule landed 61 s after its touchdown at 0.02 s (measured here: 60.0 s).
  if (dt == 0.02) {
    const Touch &capsule = touches["KQ2-1"];
    EXPECT_NEAR(capsule.landed_at - capsule.t, 61, 6);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReleasedParts, ::testing::Values(0.02, 0.1, 0.2, 0.3),
                         [](const ::testing::TestParamInfo<double> &p) {
                           return "dt" + std::to_string(static_cast<int>(std::lround(p.param * 100))) + "cs";
                         });

}  // namespace
