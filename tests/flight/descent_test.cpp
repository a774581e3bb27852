// The shipped descent, flown whole: the capsule a few minutes before entry interface with its trunk, the trunk
// released and the chutes armed, through entry, drogue and mains to splash-down. The measured figures are
// printed and recorded with the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

constexpr double kG0 = 9.80665;                            // [m/s^2]
constexpr double kEarthGM = 6.67259e-11 * 5.973698968e24;  // G·M as the simulator forms it [m^3/s^2]
constexpr double kMaxFlight = 3600;                        // [s] of simulation time before the test gives up

struct Figures {
  double drogue_altitude = NAN;      // [m] above ground when the drogue came out
  double release_altitude = NAN;     // [m] when the drogue was cut
  double inflated_altitude = NAN;    // [m] when the mains were fully out
  double peak_g = 0;                 // non-gravitational acceleration before ground contact [g]
  double peak_g_altitude = NAN;      // [m]
  double entry_peak_g = 0;           // the same before the drogue [g]
  double entry_peak_altitude = NAN;  // [m]
  double release_speed = NAN;        // [m/s] airspeed when the drogue was cut
  double peak_reentry_level = 0;
  double touchdown_speed = NAN;  // [m/s] downward, relative to the ground, at first contact
  double touchdown_time = NAN;   // [s]
  double touchdown_lng = NAN;    // [deg] east
  double touchdown_lat = NAN;    // [deg] north
};

// Where the real simulator's core lands the same flight (the same keys, 0.02 s steps): measured at 108.906° E
// when the scenario started at MJD 60310.5; it now starts 0.0041553 days earlier, so that the planet has turned
// 1.5000° less under the same flight and it comes down at sea, 1.5° further east.
constexpr double kRealSiteLng = 108.906 + 1.5, kRealSiteLat = 12.645;  // [deg]

TEST(DescentFlight, FromEntryInterfaceToSplashDown) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  world.LoadScenario(std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/Descent.scn");
  ::Vessel *v = world.Find("KQ2-1");
  ASSERT_NE(v, nullptr);
  VESSEL *api = v->Interface();
  // 120 km up there is a little air; none at all means the World does not fly vessels yet.
  if (api->GetAtmDensity() == 0) GTEST_SKIP() << "the World has no flight physics yet";
  EXPECT_NEAR(api->GetAltitude(), 120e3, 1.0);

  auto ground_velocity = [&world](const VECTOR3 &r) {
    return sim::phys::SurfaceVelocity(world.Planet().Pose(world.SimTime()), r);
  };
  Figures fig;
  bool keys_sent[2] = {false, false};
  while (world.SimTime() < kMaxFlight) {
    const double t = world.SimTime();
    if (!keys_sent[0] && t >= 1.0) keys_sent[0] = world.SendKey(OAPI_KEY_M) == 1;
    if (!keys_sent[1] && t >= 2.0) keys_sent[1] = world.SendKey(OAPI_KEY_L) == 1;
    const kq2_capsule_inspector::Descent d0 = Inspect(*v).descent();
    const VECTOR3 r0 = v->State().rpos, v0 = v->State().rvel;
    const double alt0 = api->GetAltitude(ALTMODE_GROUND);
    world.Step();
    const kq2_capsule_inspector::Descent d1 = Inspect(*v).descent();
    const double alt1 = api->GetAltitude(ALTMODE_GROUND);

    if (d0.drogue_state == DROGUE_STOWED && d1.drogue_state != DROGUE_STOWED) fig.drogue_altitude = alt0;
    if (d0.drogue_state != DROGUE_RELEASED && d1.drogue_state == DROGUE_RELEASED) {
      fig.release_altitude = alt0;
      fig.release_speed = length(v0 - ground_velocity(r0));
    }
    if (d0.main_state != MAIN_INFLATED && d1.main_state == MAIN_INFLATED) fig.inflated_altitude = alt0;
    fig.peak_reentry_level = std::max(fig.peak_reentry_level, d1.reentry_level);

    if (api->GroundContact()) {
      // The ground turns with the planet: the descent rate is taken against it, just before contact.
      const VECTOR3 ground = ground_velocity(r0);
      fig.touchdown_speed = -dotp(v0 - ground, unit(r0));
      fig.touchdown_time = world.SimTime();
      const VECTOR3 local = tmul(world.Planet().Rotation(world.SimTime()), v->State().rpos);
      fig.touchdown_lng = std::atan2(local.z, local.x) * DEG;
      fig.touchdown_lat = std::asin(local.y / length(local)) * DEG;
      // Let the touchdown handling run to its end: the mains are cut and the spray runs its 0.4 s.
      for (int i = 0; i < 50; ++i) world.Step();
      break;
    }
    // Felt acceleration: the change of velocity less gravity, over one step.
    const VECTOR3 gravity = r0 * (-kEarthGM / std::pow(length(r0), 3));
    const double felt = length((v->State().rvel - v0) * (1.0 / world.Dt()) - gravity) / kG0;
    if (felt > fig.peak_g) {
      fig.peak_g = felt;
      fig.peak_g_altitude = alt1;
    }
    if (d1.drogue_state == DROGUE_STOWED && felt > fig.entry_peak_g) {
      fig.entry_peak_g = felt;
      fig.entry_peak_altitude = alt1;
    }
  }
  std::printf(
      "descent: entry peak %.2f g at %.0f m, reentry level up to %.2f; drogue out at %.0f m, cut at %.0f m at "
      "%.1f m/s; mains out at %.0f m; peak %.2f g at %.0f m; touchdown at %.2f m/s after %.0f s at %.4f E "
      "%.4f N\n",
      fig.entry_peak_g, fig.entry_peak_altitude, fig.peak_reentry_level, fig.drogue_altitude, fig.release_altitude,
      fig.release_speed, fig.inflated_altitude, fig.peak_g, fig.peak_g_altitude, fig.touchdown_speed,
      fig.touchdown_time, fig.touchdown_lng, fig.touchdown_lat);
  ::testing::Test::RecordProperty("peak_g", std::to_string(fig.peak_g));
  ::testing::Test::RecordProperty("entry_peak_g", std::to_string(fig.entry_peak_g));
  ::testing::Test::RecordProperty("touchdown_speed", std::to_string(fig.touchdown_speed));

  ASSERT_FALSE(std::isnan(fig.touchdown_time)) << "no touchdown within " << kMaxFlight << " s";
  // The capsule and its parts call no obsolete SDK function.
  EXPECT_EQ(kq2test::ObsoleteApiWarnings(world), std::vector<std::string>{});
  // The drogue within one step's fall below its altitude; the release likewise below 3,000 m.
  EXPECT_LT(fig.drogue_altitude, 13700);
  EXPECT_GT(fig.drogue_altitude, 13000);
  EXPECT_LT(fig.release_altitude, 3000);
  EXPECT_GT(fig.release_altitude, 2900);
  EXPECT_GT(fig.inflated_altitude, 0);
  EXPECT_GT(fig.peak_reentry_level, 0.5) << "entry heats the flow";
  // What a crewed capsule survives.
  EXPECT_LT(fig.peak_g, 8.0);
  EXPECT_LT(fig.touchdown_speed, 12.0);
  EXPECT_GT(fig.touchdown_speed, 0.0);
  // Earth's axis, spin phase and turning air as the real core has them put the capsule down where it does.
  EXPECT_NEAR(fig.touchdown_lng, kRealSiteLng, 0.1);
  EXPECT_NEAR(fig.touchdown_lat, kRealSiteLat, 0.1);

  const kq2_capsule_inspector::Descent d = Inspect(*v).descent();
  EXPECT_EQ(d.landed, 1);
  EXPECT_EQ(d.trunk_jettisoned, 1);
  EXPECT_EQ(d.splash_time, 1.0);
  struct Part {
    const char *name, *cls;
  };
  for (const Part &p : {Part{"KQ2-1_Trunk", "KQ2/kq2_trunk"}, Part{"KQ2-1_Drogue", "KQ2/kq2_drogue"},
                        Part{"KQ2-1_MainChute", "KQ2/kq2_chutes"}}) {
    ::Vessel *part = world.Find(p.name);
    ASSERT_NE(part, nullptr) << p.name;
    EXPECT_EQ(part->ClassName(), p.cls);
  }
}

}  // namespace
