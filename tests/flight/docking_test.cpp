// The shipped docking approach, flown whole: cone open, ring out, a slow approach that the simulator
// captures at the extended ring, the ring retracted to a hard dock with its sounds in order, then an undock.
// The same retraction is flown under both re-dock rules of the World, against a pair that stays extended.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;

const std::filesystem::path kScenario = std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/Docking.scn";

struct Flight {
  std::unique_ptr<sim::World> world;
  ::Vessel *capsule = nullptr;
  ::Vessel *target = nullptr;
  double capture_time = NAN;  // [s]
};

// Loads the scenario, opens the cone (B at 1 s), extends the ring (V one step later) and flies to the capture.
Flight FlyToCapture(bool sound, bool host_dock_motion) {
  Flight f;
  sim::WorldConfig config = kq2test::Config(KQ2_ROOT_DIR);
  config.sound_addon = sound;
  config.dock_rule = host_dock_motion ? sim::DockRule::kHost : sim::DockRule::kMomentum;
  f.world = std::make_unique<sim::World>(config);
  f.world->LoadScenario(kScenario);
  f.capsule = f.world->Find("KQ2-1");
  f.target = f.world->Find("Target");
  bool cone = false, ring = false;
  while (f.world->SimTime() < 60 && !f.capsule->Docked()) {
    if (!cone && f.world->SimTime() >= 1.0) cone = f.world->SendKey(OAPI_KEY_B) == 1;
    if (cone && !ring && f.world->SimTime() >= 1.02) ring = f.world->SendKey(OAPI_KEY_V) == 1;
    f.world->Step();
  }
  if (f.capsule->Docked()) f.capture_time = f.world->SimTime();
  return f;
}

void Steps(sim::World &w, double seconds) {
  for (long n = std::lround(seconds / w.Dt()); n > 0; --n) w.Step();
}

std::vector<std::string> SoundPlays(const sim::World &w) {
  std::vector<std::string> out;
  for (const sim::Event &e : w.Events()) {
    if (e.kind == "sound" && e.text.rfind("play", 0) == 0) out.push_back(e.text.substr(0, e.text.find(" loop=")));
  }
  return out;
}

TEST(DockingFlight, CaptureHardDockAndUndock) {
  Flight f = FlyToCapture(true, false);
  ASSERT_FALSE(std::isnan(f.capture_time)) << "no capture within 60 s";
  sim::World &w = *f.world;
  kq2_capsule_inspector c = Inspect(*f.capsule);
  EXPECT_EQ(c.ring_state(), MECH_OPEN) << "captured at the extended ring";
  EXPECT_EQ(c.nose_cone_state(), MECH_OPEN);
  EXPECT_EQ(f.capsule->GetDockStatus(f.capsule->Docks().At(0)), f.target->Handle());
  // The ports closed at 5 cm/s from 1.5 m ahead of the extended ring: the capture comes 30 s in, give or
  // take the 0.5 m within which the simulator docks.
  EXPECT_GT(f.capture_time, 19.0);
  EXPECT_LT(f.capture_time, 31.0);
  const double extended = dist(f.capsule->State().rpos, f.target->State().rpos);

  Steps(w, 2.0);
  ASSERT_EQ(w.SendKey(OAPI_KEY_V), 1);
  Steps(w, 10.5);
  ASSERT_EQ(c.ring_state(), MECH_CLOSED);
  ASSERT_TRUE(f.capsule->Docked()) << "hard docked";
  const double hard = dist(f.capsule->State().rpos, f.target->State().rpos);
  EXPECT_NEAR(extended - hard, 0.4332, 0.004) << "drawn together by the ring's travel";
  Steps(w, 2.5);

  ASSERT_TRUE(f.capsule->Interface()->Undock(0));
  Steps(w, 5.0);
  EXPECT_FALSE(f.capsule->Docked());
  EXPECT_GT(dist(f.capsule->State().rpos, f.target->State().rpos), hard + 0.5) << "parted at 0.2 m/s";

  const std::string cap = "id=0 slot=1 file=Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav";
  const std::string dock = "id=0 slot=2 file=Sound\\Vessel\\docking.wav";
  const std::string done = "id=0 slot=3 file=Sound\\_CustomVesselsSounds\\KQ2\\zel_dock_cplt.wav";
  const std::string undock = "id=0 slot=4 file=Sound\\Vessel\\undocking_radio.wav";
  const std::vector<std::string> expected = {"play exclusive " + cap, "play " + dock, "play exclusive " + done,
                                             "play exclusive " + undock};
  EXPECT_EQ(SoundPlays(w), expected);
  double t_dock = NAN, t_done = NAN;
  for (const sim::Event &e : w.Events()) {
    if (e.kind == "sound" && e.text.rfind("play " + dock, 0) == 0) t_dock = e.t;
    if (e.kind == "sound" && e.text.rfind("play exclusive " + done, 0) == 0) t_done = e.t;
  }
  EXPECT_NEAR(t_done - t_dock, 2.0, 0.021) << "dock complete once the docking sound (2 s, no file) has ended";
  EXPECT_EQ(kq2test::ObsoleteApiWarnings(w), std::vector<std::string>{});
  std::printf("docking: captured at %.2f s, %.4f m drawn in by the retraction, hard dock sound at %.2f s\n",
              f.capture_time, extended - hard, t_dock);
}

// The ring retracted while docked, under each re-dock rule, against the same flight with the ring left out:
// how far the target drifts from where it would be and how fast the pair ends up moving. The capsule cancels
// what the real simulator's rule adds to the pair's velocity at each re-dock; what is left of that rule is a
// drift: the real simulator integrates each new structure's first step from no acceleration (½ g dt² higher
// every re-dock, 0.85 m over the 500), and each re-dock's push lasts for the step that cancels it (Δv dt).
TEST(DockingFlight, RetractionUnderBothRedockRules) {
  struct Outcome {
    VECTOR3 pos, vel;   // of the target [m], [m/s]
    double separation;  // [m] between the origins
  };
  auto fly = [](bool host_rule, bool retract) {
    Flight f = FlyToCapture(false, host_rule);
    EXPECT_FALSE(std::isnan(f.capture_time));
    if (retract) {
      EXPECT_EQ(f.world->SendKey(OAPI_KEY_V), 1);
    }
    Steps(*f.world, 11.0);
    EXPECT_TRUE(f.capsule->Docked());
    return Outcome{f.target->State().rpos, f.target->State().rvel,
                   dist(f.capsule->State().rpos, f.target->State().rpos)};
  };
  const double capsule = 6402, target = 20000;  // [kg] at the capture
  for (bool host_rule : {false, true}) {
    SCOPED_TRACE(host_rule ? "host rule" : "momentum kept");
    const Outcome reference = fly(host_rule, false);
    const Outcome o = fly(host_rule, true);
    const double drift = dist(o.pos, reference.pos);     // [m]
    const double speed = length(o.vel - reference.vel);  // [m/s]
    EXPECT_NEAR(reference.separation - o.separation, 0.4332, 0.004);
    std::printf("re-dock rule %s: target drift %.4f m, pair speed change %.6f m/s\n",
                host_rule ? "of the real simulator" : "keeping momentum", drift, speed);
    ::testing::Test::RecordProperty(host_rule ? "host_rule_speed" : "kept_momentum_speed", std::to_string(speed));
    // Only the turn of the pair with its orbit (1.1e-3 rad/s, taken at the capture) shows: the re-docks move
    // the capsule, and with it the centre the pair turns about, 0.1 m along the axis (1.2e-4 m/s at most).
    EXPECT_LT(speed, 2e-4);
    if (host_rule) {
      const double g = 8.69, lift = 500 * 0.5 * g * 0.02 * 0.02;      // [m/s²], [m]
      const double push = 500 * 0.2 * capsule / (capsule + target) * 0.02;  // [m]
      EXPECT_NEAR(drift, std::hypot(lift, push), 0.1);
    } else {
      EXPECT_LT(drift, 2e-3);
    }
  }
}

}  // namespace
