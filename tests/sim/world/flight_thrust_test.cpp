// Thrust as the World applies it: every attitude group of the capsule turns it the way the group's name says
// and every translation group pushes it that way; a main engine burns its tank dry as the rocket equation
// says and then stays off.
#include <cmath>
#include <ostream>
#include <string>

#include "tests/sim/flight_test_support.h"

namespace {

struct GroupCase {
  const char *name;
  THGROUP_TYPE type;
  // A rotation group turns `from` (a vessel axis) toward `to`; `spin` is the sign of the matching ω
  // component in the simulator's sense (+ω_x pitches up, +ω_y yaws left, +ω_z banks right).
  VECTOR3 from, to, spin;
  VECTOR3 push;  // a translation group's direction of motion, vessel frame
};

void PrintTo(const GroupCase &g, std::ostream *os) { *os << g.name; }

class FlightCapsuleGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(FlightCapsuleGroup, AtLevelOneMovesTheCapsuleTheWayItsNameSays) {
  const GroupCase &g = GetParam();
  sim::World world(flighttest::BuiltRoot());
  OBJHANDLE h = world.CreateVessel("KQ2", "KQ2/kq2_capsule", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  ::Vessel &v = *world.Find(h);
  const sim::ThrusterGroup *group = v.GroupOfType(g.type);
  ASSERT_NE(group, nullptr);
  ASSERT_FALSE(group->members.empty());

  // What the group gives by the records of its thrusters: force and moment cross(F, r) in the vessel frame.
  VECTOR3 force = _V(0, 0, 0), moment = _V(0, 0, 0);
  for (const sim::Thruster *t : group->members) {
    const VECTOR3 f = t->dir * t->max_thrust;
    force += f;
    moment += crossp(f, t->pos);
  }
  const double m0 = v.GetMass();
  const VECTOR3 pmi = v.Physical().pmi;
  oapiGetVesselInterface(h)->SetThrusterGroupLevel(g.type, 1.0);
  const sim::FlightState s0 = v.State();
  const double t = 1.0;  // [s]
  for (int i = 0; i < 50; ++i) world.Step();
  ASSERT_DOUBLE_EQ(world.SimTime(), t);
  EXPECT_DOUBLE_EQ(v.GetThrusterGroupLevel(g.type), 1.0);

  const sim::FlightState &s = v.State();
  // Less gravity's share, which out here hardly changes over the 0.1 m the capsule moves.
  const VECTOR3 gravity = s0.rpos * (-flighttest::kGM / std::pow(length(s0.rpos), 3));  // [m/s^2]
  const VECTOR3 dv = tmul(s0.R, s.rvel - s0.rvel - gravity * t);                        // [m/s] vessel frame
  if (length(g.push) == 0) {
    // A couple: no push, and ω = M t / (m I) about the axis the name says (the propellant used changes the
    // mass by a few parts in 1e5).
    EXPECT_LT(length(force), 1e-9 * length(moment));
    EXPECT_LT(length(dv), 1e-9);
    for (int i = 0; i < 3; ++i) {
      const double expected = moment.data[i] * t / (m0 * pmi.data[i]);
      EXPECT_NEAR(s.omega.data[i], expected, 1e-3 * std::fabs(expected) + 1e-12) << "axis " << i;
    }
    EXPECT_GT(dotp(s.omega, g.spin), 0.0);
    // And the turned axis has moved toward the named one, staying in their plane.
    const VECTOR3 from_now = tmul(s0.R, mul(s.R, g.from));
    EXPECT_GT(dotp(from_now, g.to), 1e-3);
    EXPECT_LT(length(from_now - g.from * dotp(from_now, g.from) - g.to * dotp(from_now, g.to)), 1e-9);
  } else {
    // A push: Δv = F t / m along the named direction, and no turn.
    EXPECT_LT(length(moment), 1e-9 * length(force));
    const double expected = length(force) * t / m0;
    EXPECT_NEAR(dotp(dv, g.push), expected, 1e-3 * expected);
    EXPECT_LT(length(dv - g.push * dotp(dv, g.push)), 1e-9);
    EXPECT_LT(length(s.omega), 1e-12);
  }
  EXPECT_LT(v.GetMass(), m0);  // the thrusters took their propellant
}

INSTANTIATE_TEST_SUITE_P(
    Capsule, FlightCapsuleGroup,
    ::testing::Values(GroupCase{"PitchUp", THGROUP_ATT_PITCHUP, _V(0, 0, 1), _V(0, 1, 0), _V(1, 0, 0), {}},
                      GroupCase{"PitchDown", THGROUP_ATT_PITCHDOWN, _V(0, 0, 1), _V(0, -1, 0), _V(-1, 0, 0), {}},
                      GroupCase{"YawLeft", THGROUP_ATT_YAWLEFT, _V(0, 0, 1), _V(-1, 0, 0), _V(0, 1, 0), {}},
                      GroupCase{"YawRight", THGROUP_ATT_YAWRIGHT, _V(0, 0, 1), _V(1, 0, 0), _V(0, -1, 0), {}},
                      GroupCase{"BankRight", THGROUP_ATT_BANKRIGHT, _V(1, 0, 0), _V(0, -1, 0), _V(0, 0, 1), {}},
                      GroupCase{"BankLeft", THGROUP_ATT_BANKLEFT, _V(1, 0, 0), _V(0, 1, 0), _V(0, 0, -1), {}},
                      GroupCase{"Forward", THGROUP_ATT_FORWARD, {}, {}, {}, _V(0, 0, 1)},
                      GroupCase{"Back", THGROUP_ATT_BACK, {}, {}, {}, _V(0, 0, -1)},
                      GroupCase{"Up", THGROUP_ATT_UP, {}, {}, {}, _V(0, 1, 0)},
                      GroupCase{"Down", THGROUP_ATT_DOWN, {}, {}, {}, _V(0, -1, 0)},
                      GroupCase{"Right", THGROUP_ATT_RIGHT, {}, {}, {}, _V(1, 0, 0)},
                      GroupCase{"Left", THGROUP_ATT_LEFT, {}, {}, {}, _V(-1, 0, 0)}),
    [](const ::testing::TestParamInfo<GroupCase> &info) { return std::string(info.param.name); });

TEST(FlightThrust, MainEngineBurnsItsTankDryAsTheRocketEquationSays) {
  coretest::TempRoot root;
  // One 20 kN engine along +z on 1300 kg of propellant, exhaust speed 3137 m/s, no drag.
  root.Write("Config/Vessels/rocket.cfg",
             "Mass = 3600\nCW = 0 0 0 0\nPropellantResource1 = 1300\nIsp = 3137\nMaxMainThrust = 20000\n");
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("R", "rocket", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  ::Vessel &v = *world.Find(h);
  ASSERT_DOUBLE_EQ(v.GetMass(), 4900);
  oapiGetVesselInterface(h)->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);

  const double burn = 1300 / (20000 / 3137.0);  // [s] 203.9
  while (world.SimTime() < burn + 5) world.Step();
  const double dv = 3137 * std::log(4900.0 / 3600.0);  // [m/s] 967.14
  // Thrust acts along global +z (the vessel is not turned). The mass of a step is the one at its start and the
  // step in which the tank runs dry still pushes fully; together that gains at most F dt / m_dry = 0.11 m/s.
  EXPECT_GT(v.State().rvel.z, dv);
  EXPECT_LT(v.State().rvel.z, dv + 20000 * world.Dt() / 3600);
  EXPECT_EQ(v.Tanks().At(0)->mass, 0.0);
  EXPECT_EQ(v.GetMass(), 3600.0);
  EXPECT_EQ(v.GetThrusterGroupLevel(THGROUP_MAIN), 0.0);
  EXPECT_EQ(v.Thrusters().At(0)->level_permanent, 0.0);

  // Commanded again with the tank empty, nothing happens.
  oapiGetVesselInterface(h)->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
  const double vz = v.State().rvel.z;
  world.Step();
  EXPECT_NEAR(v.State().rvel.z, vz, 1e-9);
  EXPECT_EQ(v.GetThrusterGroupLevel(THGROUP_MAIN), 0.0);
}

// A vessel whose levels are all +0 skips its thrusters' pass and answers 0 for its groups without reading them: a
// level set on one thruster or on a group must still show at once and push in the next step, and once every
// level is 0 again the vessel is left turning as it was.
TEST(FlightThrustIdle, ALevelSetOnAnIdleVesselShowsAndPushes) {
  sim::World world(flighttest::BuiltRoot());
  OBJHANDLE h = world.CreateVessel("KQ2", "KQ2/kq2_capsule", flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  ::Vessel &v = *world.Find(h);
  VESSEL *api = oapiGetVesselInterface(h);
  const sim::ThrusterGroup *group = v.GroupOfType(THGROUP_ATT_PITCHUP);
  ASSERT_NE(group, nullptr);
  ASSERT_GE(group->members.size(), 2u);
  world.Step();
  EXPECT_EQ(v.GetThrusterGroupLevel(THGROUP_ATT_PITCHUP), 0.0);
  EXPECT_EQ(v.State().omega.x, 0.0);

  api->SetThrusterLevel(group->members[0], 1.0);
  EXPECT_DOUBLE_EQ(v.GetThrusterGroupLevel(THGROUP_ATT_PITCHUP), 1.0 / group->members.size());
  world.Step();
  const double pitch = v.State().omega.x;  // [rad/s]
  EXPECT_GT(pitch, 0.0);

  api->SetThrusterLevel(group->members[0], 0.0);
  world.Step();  // nothing fires: idle again
  EXPECT_EQ(v.GetThrusterGroupLevel(THGROUP_ATT_PITCHUP), 0.0);
  world.Step();
  EXPECT_NEAR(v.State().omega.x, pitch, 1e-12);

  api->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 1.0);
  EXPECT_EQ(v.GetThrusterGroupLevel(THGROUP_ATT_PITCHUP), 1.0);
  world.Step();
  EXPECT_GT(v.State().omega.x, pitch + 1e-6);
}

}  // namespace
