// The Rendezvous mission's hard dock, flown as its script flies it, against the same flight whose script leaves
// the ring out: the ring's 500 (or 50) re-docks must leave the pair moving and turning as it would have, under
// both re-dock rules of the World and at short and long steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Pair {
  VECTOR3 vel;   // of the centre of mass [m/s]
  VECTOR3 spin;  // the target's [rad/s]
  double separation;  // [m] between the origins
  bool docked;
};

Pair PairOf(::Vessel &capsule, ::Vessel &target) {
  const double m1 = capsule.GetMass(), m2 = target.GetMass();
  Pair p;
  p.vel = (capsule.State().rvel * m1 + target.State().rvel * m2) / (m1 + m2);
  target.GetAngularVel(p.spin);
  p.separation = dist(capsule.State().rpos, target.State().rpos);
  p.docked = capsule.Docked();
  return p;
}

// The mission from `root` at steps of `dt`, flown to 58 s: the ring retracts from 40 s, for 10 s.
Pair Fly(const fs::path &root, double dt, sim::DockRule rule) {
  sim::WorldConfig config = kq2test::Config(root);
  config.dt = dt;
  config.dock_rule = rule;
  sim::World world(config);
  world.LoadScenario(root / "Scenarios/KQ2/Missions/Rendezvous.scn");
  ::Vessel &capsule = *world.Find("KQ2-1");
  ::Vessel &target = *world.Find("Target");
  for (long n = std::lround(58.0 / dt); n > 0; --n) world.Step();
  return PairOf(capsule, target);
}

// The shipped script with its retraction left out.
void LeaveRingOut(const kq2test::ScratchRoot &root) {
  const fs::path script = root.path() / "Script/KQ2/rendezvous.lua";
  std::ifstream in(script);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::string retract = "capsule:send_bufferedkey(ktable.V)";
  const size_t first = s.find(retract);
  const size_t second = first == std::string::npos ? first : s.find(retract, first + 1);
  ASSERT_NE(second, std::string::npos) << "the script retracts the ring with a second V";
  s.replace(second, retract.size(), "local _ = nil");
  root.Write("Script/KQ2/rendezvous.lua", s);
}

TEST(HardDock, KeepsThePairsVelocityAndSpin) {
  const kq2test::ScratchRoot ring_out;
  LeaveRingOut(ring_out);
  for (const sim::DockRule rule : {sim::DockRule::kHost, sim::DockRule::kMomentum}) {
    for (const double dt : {0.02, 0.2}) {
      const char *name = rule == sim::DockRule::kHost ? "host" : "momentum";
      SCOPED_TRACE(std::string(name) + " rule, steps of " + std::to_string(dt) + " s");
      const Pair hard = Fly(KQ2_ROOT_DIR, dt, rule);
      const Pair reference = Fly(ring_out.path(), dt, rule);
      ASSERT_TRUE(hard.docked && reference.docked);
      const double dv = length(hard.vel - reference.vel);    // [m/s]
      const double dw = length(hard.spin - reference.spin);  // [rad/s]
      std::printf("hard dock, %s rule, %.2f s steps: drawn in %.4f m, pair velocity changed by %.6f m/s, spin by "
                  "%.2e rad/s\n",
                  name, dt, reference.separation - hard.separation, dv, dw);
      EXPECT_NEAR(reference.separation - hard.separation, 0.433, 0.01 + 0.05 * dt) << "drawn together by the ring";
      EXPECT_LT(dv, 1e-3);
      EXPECT_LT(dw, 1e-4);
    }
  }
}

}  // namespace
