// Thrusters: the capsule's attitude and translation groups turn and push the body
// the way their names say, the pressure factor, and a burn to an empty tank.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/physics/flight.h"

namespace sim::phys {
namespace {

constexpr double kIsp = 3137.0;       // [m/s]
constexpr double kRcsThrust = 400.0;  // [N]

struct Rcs {
  VECTOR3 pos, dir;
};
// The capsule's reaction-control thrusters, index 0..27: lever arms and thrust directions.
const Rcs kCapsuleRcs[28] = {
    {{{0, 1, 0}}, {{0, 0, 1}}},   {{{0, 1, 0}}, {{0, 0, -1}}},  {{{0, -1, 0}}, {{0, 0, 1}}},
    {{{0, -1, 0}}, {{0, 0, -1}}}, {{{0, 2, 0}}, {{1, 0, 0}}},   {{{0, 2, 0}}, {{-1, 0, 0}}},
    {{{0, -2, 0}}, {{1, 0, 0}}},  {{{0, -2, 0}}, {{-1, 0, 0}}}, {{{1, 0, 0}}, {{0, 0, 1}}},
    {{{1, 0, 0}}, {{0, 0, -1}}},  {{{-1, 0, 0}}, {{0, 0, 1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}},
    {{{1, 0, 0}}, {{0, 1, 0}}},   {{{1, 0, 0}}, {{0, -1, 0}}},  {{{-1, 0, 0}}, {{0, 1, 0}}},
    {{{-1, 0, 0}}, {{0, -1, 0}}}, {{{1, 0, 0}}, {{0, 0, 1}}},   {{{1, 0, 0}}, {{0, 0, -1}}},
    {{{-1, 0, 0}}, {{0, 0, 1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}}, {{{0, 0, 1}}, {{1, 0, 0}}},
    {{{0, 0, 1}}, {{-1, 0, 0}}},  {{{0, 0, -1}}, {{1, 0, 0}}},  {{{0, 0, -1}}, {{-1, 0, 0}}},
    {{{1, 0, 0}}, {{0, 0, -1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}}, {{{0, 1, 0}}, {{0, 0, -1}}},
    {{{0, -1, 0}}, {{0, 0, -1}}},
};

// Far beyond the atmosphere and, for a few seconds, practically without tidal effects.
constexpr double kFarAway = 1e12;  // [m]

FlightModel CapsuleModel() {
  FlightModel m;
  m.empty_mass = 3600;
  m.pmi = _V(1.9, 1.9, 1.72);
  m.tanks.push_back({1300, 1300, 1.0});
  for (const Rcs &t : kCapsuleRcs) m.thrusters.push_back(MakeThruster(t.pos, t.dir, kRcsThrust, 0, kIsp));
  return m;
}

struct GroupCase {
  std::string name;
  std::vector<int> members;
  // For a rotation group: the vessel axis that turns (rot_from) and the one it
  // turns toward (rot_to). For a translation group: the direction of motion.
  VECTOR3 rot_from, rot_to, push;
  double lever;  // [m], for the expected turn rate
};

class PhysCapsuleGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(PhysCapsuleGroup, MovesTheBodyTheWayItsNameSays) {
  const GroupCase &g = GetParam();
  FlightModel model = CapsuleModel();
  for (int i : g.members) model.thrusters[i].level_permanent = 1.0;
  RigidState s;
  s.pos = _V(kFarAway, 0, 0);
  const RigidState s0 = s;
  const double dt = 0.02, t = 1.0;
  const double m0 = model.Mass();
  for (int i = 0; i < 50; ++i) s = FlightStep(model, s, i * dt, dt);

  const double force = kRcsThrust * g.members.size();
  if (length(g.push) == 0) {
    // Turned by θ = M t^2 / (2 I m) about the axis from rot_from toward rot_to.
    const VECTOR3 from = mul(s.R, g.rot_from);
    const double angle = std::atan2(dotp(from, g.rot_to), dotp(from, g.rot_from));
    const VECTOR3 axis = crossp(g.rot_to, g.rot_from);  // the ω axis of that sense
    const double inertia = std::fabs(dotp(axis, model.pmi)) * m0;
    EXPECT_NEAR(angle, force * g.lever * t * t / (2 * inertia), 2e-3 * angle);
    EXPECT_GT(dotp(s.omega, axis), 0.0);
    EXPECT_LT(length(s.vel - s0.vel), 1e-6);  // a pure couple
  } else {
    // Pushed along `push` at F t / m, without turning.
    EXPECT_NEAR(dotp(s.vel - s0.vel, g.push), force * t / m0, 1e-3 * force * t / m0);
    EXPECT_LT(length(s.omega), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Capsule, PhysCapsuleGroup,
    ::testing::Values(
        // Pitch up: nose (+z) toward +y; yaw left: nose toward -x; bank right: +x toward -y.
        GroupCase{"PitchUp", {1, 2}, _V(0, 0, 1), _V(0, 1, 0), {}, 1},
        GroupCase{"PitchDown", {0, 3}, _V(0, 0, 1), _V(0, -1, 0), {}, 1},
        GroupCase{"YawLeft", {8, 11}, _V(0, 0, 1), _V(-1, 0, 0), {}, 1},
        GroupCase{"YawRight", {9, 10}, _V(0, 0, 1), _V(1, 0, 0), {}, 1},
        GroupCase{"BankRight", {4, 7}, _V(1, 0, 0), _V(0, -1, 0), {}, 2},
        GroupCase{"BankLeft", {5, 6}, _V(1, 0, 0), _V(0, 1, 0), {}, 2},
        GroupCase{"Forward", {16, 18}, {}, {}, _V(0, 0, 1), 0}, GroupCase{"Back", {17, 19}, {}, {}, _V(0, 0, -1), 0},
        GroupCase{"Up", {12, 14}, {}, {}, _V(0, 1, 0), 0}, GroupCase{"Down", {13, 15}, {}, {}, _V(0, -1, 0), 0},
        GroupCase{"Right", {20, 22}, {}, {}, _V(1, 0, 0), 0}, GroupCase{"Left", {21, 23}, {}, {}, _V(-1, 0, 0), 0},
        // The nose thrusters push the capsule backwards.
        GroupCase{"Main", {24, 25, 26, 27}, {}, {}, _V(0, 0, -1), 0}),
    [](const ::testing::TestParamInfo<GroupCase> &info) { return info.param.name; });

TEST(PhysThrust, RocketEquationWithTheTankRunningDry) {
  // One 20 kN engine burns the whole 1300 kg: Δv = isp ln(m0 / m_dry).
  FlightModel model;
  model.empty_mass = 3600;
  model.tanks.push_back({1300, 1300, 1.0});
  model.thrusters.push_back(MakeThruster(_V(0, 0, -1), _V(0, 0, 2), 20000, 0, kIsp));
  model.thrusters[0].level_permanent = 1.0;
  RigidState s;
  s.pos = _V(kFarAway, 0, 0);
  const double dt = 0.02;
  const double burn = 1300 / (20000 / kIsp);  // [s]
  int steps = 0;
  double t = 0;
  for (; t < burn + 5; t += dt, ++steps) s = FlightStep(model, s, t, dt);
  const double dv = kIsp * std::log(4900.0 / 3600.0);  // 967.14 m/s
  // The mass of a step is its starting mass, and the step in which the tank empties
  // still gives full thrust: together at most F dt / m_dry.
  EXPECT_NEAR(s.vel.z, dv, 20000 * dt / 3600);
  EXPECT_GT(s.vel.z, dv);
  EXPECT_EQ(model.tanks[0].mass, 0.0);
  EXPECT_EQ(model.thrusters[0].level_permanent, 0.0);
  EXPECT_EQ(model.Mass(), 3600.0);
  // Empty: commanding it again gives nothing.
  model.thrusters[0].level_permanent = 1.0;
  const double v = s.vel.z;
  s = FlightStep(model, s, t, dt);
  EXPECT_NEAR(s.vel.z, v, 1e-9);
  EXPECT_EQ(model.thrusters[0].level_permanent, 0.0);
}

TEST(PhysThrust, ConsumptionUsesVacuumThrustAndEfficiency) {
  std::vector<Tank> tanks = {{100, 100, 0.5}};
  std::vector<Thruster> th = {MakeThruster(_V(0, 0, 0), _V(0, 0, 1), 1000, 0, 2000, 1000)};
  th[0].level_permanent = 0.5;
  th[0].level_override = 0.25;  // effective 0.75
  const double p = 50e3;
  const ThrustStepResult r = ThrustStep(th, tanks, p, 0.1);
  // s(p) = 1 - p (isp0 - isp_ref) / (p_ref isp0) = 1 - 50e3 * 1000 / (101.4e3 * 2000).
  const double s = 1 - 50e3 * 1000 / (101.4e3 * 2000);
  EXPECT_NEAR(r.loads.force.z, 0.75 * 1000 * s, 1e-9);
  // Δm = level maxth0 / (eff isp0) dt = 0.75 * 1000 / (0.5 * 2000) * 0.1.
  EXPECT_NEAR(tanks[0].mass, 100 - 0.075, 1e-12);
  EXPECT_TRUE(r.thrusting);
  // Without limited fuel nothing is taken.
  ThrustStep(th, tanks, p, 0.1, false);
  EXPECT_NEAR(tanks[0].mass, 100 - 0.075, 1e-12);
}

TEST(PhysThrust, PressureFactorAndLevels) {
  Thruster t = MakeThruster(_V(0, 0, 0), _V(3, 0, 4), 1, 0, 3000, 2000, 100e3);
  EXPECT_NEAR(length(t.dir), 1.0, 1e-15);
  EXPECT_NEAR(PressureFactor(t, 0), 1.0, 0);
  EXPECT_NEAR(PressureFactor(t, 100e3), 2000.0 / 3000.0, 1e-15);
  EXPECT_EQ(PressureFactor(t, 1e6), 0.0);  // never negative
  t.isp_ref = 0;
  EXPECT_EQ(PressureFactor(t, 1e6), 1.0);
  t.level_permanent = 0.8;
  t.level_override = 0.5;
  EXPECT_EQ(EffectiveLevel(t), 1.0);
  t.level_override = -1.0;
  EXPECT_EQ(EffectiveLevel(t), 0.0);
}

TEST(PhysThrust, NoTankMeansNoThrustAndLevelsCleared) {
  std::vector<Tank> tanks;
  std::vector<Thruster> th = {MakeThruster(_V(0, 0, 0), _V(0, 0, 1), 1000, -1, 2000),
                              MakeThruster(_V(0, 0, 0), _V(0, 0, 1), 1000, 3, 2000)};
  th[0].level_permanent = th[1].level_permanent = 1.0;
  const ThrustStepResult r = ThrustStep(th, tanks, 0, 0.1);
  EXPECT_FALSE(r.thrusting);
  EXPECT_EQ(length(r.loads.force), 0.0);
  EXPECT_EQ(th[0].level_permanent, 0.0);
  EXPECT_EQ(th[1].level_permanent, 0.0);
}

TEST(PhysThrust, GroupLevelIsTheMeanAndMaxMomentTheCouple) {
  FlightModel m = CapsuleModel();
  m.thrusters[1].level_permanent = 1.0;
  m.thrusters[2].level_permanent = 0.5;
  EXPECT_DOUBLE_EQ(GroupLevel(m.thrusters, {1, 2}), 0.75);
  EXPECT_EQ(GroupLevel(m.thrusters, {}), 0.0);
  EXPECT_DOUBLE_EQ(GroupMaxMoment(m.thrusters, {1, 2}), 800.0);
  EXPECT_DOUBLE_EQ(GroupMaxMoment(m.thrusters, {4, 7}), 1600.0);
}

}  // namespace
}  // namespace sim::phys
