// Docking in flight: two ports that pass within half a metre are captured and farther ones are not; the
// joined vessels keep the momentum they had and then move as one rigid body under the thrust of one of
// them; an undock parts them at 0.2 m/s with the momentum kept.
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::ExpectVecNear;
using flighttest::GlobalPoint;

// --- Capture ---------------------------------------------------------------------------------------------

struct CaptureCase {
  const char *name;
  double miss;  // [m] how far the ports pass each other
  bool docks;
};

void PrintTo(const CaptureCase &c, std::ostream *os) { *os << c.name; }

class FlightCapture : public ::testing::TestWithParam<CaptureCase> {};

// Two docking targets of the built root folder, port to port along the orbit, the second one closing at
// 0.1 m/s with its port passing the first one's at `miss` to the side.
TEST_P(FlightCapture, PortsPassingWithinHalfAMetreAreCaptured) {
  const CaptureCase &c = GetParam();
  sim::World world(flighttest::BuiltRoot());
  const double r0 = flighttest::kRadius + 400e3, v0 = flighttest::CircularSpeed(r0);
  // A's port is 6 m ahead of it along +z; B is turned round (its +z to global -z), so its port lies 6 m
  // behind its origin; the ports start 0.3 m apart along the track.
  OBJHANDLE a = world.CreateVessel("A", "KQ2/docking_target", flighttest::Free(_V(r0, 0, 0), _V(0, 0, v0)));
  OBJHANDLE b = world.CreateVessel("B", "KQ2/docking_target",
                                   flighttest::Free(_V(r0, c.miss, 12.3), _V(0, 0, v0 - 0.1), _V(0, PI, 0)));
  ::Vessel &va = *world.Find(a), &vb = *world.Find(b);
  const sim::DockPort &pa = *va.Docks().At(0), &pb = *vb.Docks().At(0);

  double closest = 1e9;  // [m]
  while (world.SimTime() < 10 && !va.Docked()) {
    world.Step();
    if (!va.Docked()) closest = std::min(closest, length(GlobalPoint(vb, pb.pos) - GlobalPoint(va, pa.pos)));
  }
  EXPECT_NEAR(closest, c.miss, 0.01);
  EXPECT_EQ(va.Docked(), c.docks);
  EXPECT_EQ(vb.Docked(), c.docks);
  const long docks =
      std::count_if(world.Events().begin(), world.Events().end(), [](const sim::Event &e) { return e.kind == "dock"; });
  EXPECT_EQ(docks, c.docks ? 1 : 0);
  if (!c.docks) return;
  // Captured in the first frame after the closest approach (3 s in), and snapped port to port.
  EXPECT_NEAR(world.SimTime(), 3.0, 0.05);
  EXPECT_EQ(va.GetDockStatus(va.GetDockHandle(0)), b);
  ExpectVecNear(GlobalPoint(vb, pb.pos), GlobalPoint(va, pa.pos), 1e-6, "ports together");
  ExpectVecNear(mul(vb.State().R, pb.dir), -mul(va.State().R, pa.dir), 1e-12, "facing");
  ExpectVecNear(mul(vb.State().R, pb.rot), mul(va.State().R, pa.rot), 1e-12, "rotation references");
}

INSTANTIATE_TEST_SUITE_P(Miss, FlightCapture,
                         ::testing::Values(CaptureCase{"HeadOn", 0.0, true}, CaptureCase{"By30cm", 0.3, true},
                                           CaptureCase{"By48cm", 0.48, true}, CaptureCase{"By52cm", 0.52, false},
                                           CaptureCase{"By1m", 1.0, false}),
                         [](const ::testing::TestParamInfo<CaptureCase> &info) {
                           return std::string(info.param.name);
                         });

// --- Joined vessels ------------------------------------------------------------------------------------------

// A station with a port on its +z end and a tug with one port, engines and attitude thrusters of its own.
const char *const kStation =
    "Mass = 20000\nSize = 8\nInertia = 12 12 6\nBEGIN_DOCKLIST\n0 0 6  0 0 1  0 1 0\nEND_DOCKLIST\n";
const char *const kTug =
    "Mass = 2000\nSize = 2\nInertia = 4 4 2\nPropellantResource1 = 100\nIsp = 1e6\nMaxMainThrust = 1000\n"
    "MaxAttitudeThrust = 50\nBEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\nEND_DOCKLIST\n";

// The station turned round onto the tug's port: its origin 8 m ahead of the tug's.
const VECTOR3 kStationOnTug = _V(0, 0, 8);
const VECTOR3 kTurnedRound = _V(0, PI, 0);

class FlightJoined : public ::testing::Test {
 protected:
  FlightJoined() {
    root_.Write("Config/Vessels/station.cfg", kStation);
    root_.Write("Config/Vessels/tug.cfg", kTug);
    world_ = std::make_unique<sim::World>(root_.Config());
  }
  void UseRule(sim::DockRule rule) {
    sim::WorldConfig config = root_.Config();
    config.dock_rule = rule;
    world_.reset();  // one World at a time
    world_ = std::make_unique<sim::World>(config);
  }
  void RedockFiveHundredTimes(bool push_kept);
  coretest::TempRoot root_;
  std::unique_ptr<sim::World> world_;
};

// Linear momentum and angular momentum about the common centre of mass, global axes. A point mass moving
// with v = cross(r, Ω) carries m cross(v, r) (so that the sum over a rigid body is I Ω); a body's own spin
// adds R (m I ω).
struct Momentum {
  VECTOR3 linear, angular;
};
Momentum MomentumOf(const std::vector<const ::Vessel *> &vs) {
  double m = 0;
  VECTOR3 cg = _V(0, 0, 0), p = _V(0, 0, 0);
  for (const ::Vessel *v : vs) {
    m += v->GetMass();
    cg += v->State().rpos * v->GetMass();
    p += v->State().rvel * v->GetMass();
  }
  cg /= m;
  const VECTOR3 vcg = p / m;
  VECTOR3 l = _V(0, 0, 0);
  for (const ::Vessel *v : vs) {
    const sim::FlightState &s = v->State();
    const VECTOR3 &I = v->Physical().pmi;
    l += mul(s.R, _V(I.x * s.omega.x, I.y * s.omega.y, I.z * s.omega.z)) * v->GetMass();
    l += crossp(s.rvel - vcg, s.rpos - cg) * v->GetMass();
  }
  return {p, l};
}

// A capture (mode 0) keeps the momentum of both vessels under either rule, as the real simulator's new structure
// does; so does every Dock when the momentum is kept.
TEST_F(FlightJoined, DockingKeepsTheMomentumOfBothVessels) {
  struct Case {
    sim::DockRule rule;
    UINT mode;
  };
  for (const Case c : {Case{sim::DockRule::kMomentum, 1}, Case{sim::DockRule::kMomentum, 0}, Case{sim::DockRule::kHost, 0}}) {
    SCOPED_TRACE(std::string(c.rule == sim::DockRule::kHost ? "host rule" : "momentum kept") + ", mode " +
                 std::to_string(c.mode));
    UseRule(c.rule);
    // The station put exactly where the tug's port will take it, but moving and spinning on its own.
    const VECTOR3 at = flighttest::DeepSpace();
    OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at, _V(0, 0, 0), _V(0, 0, 0), _V(0.01, 0, 0.02)));
    OBJHANDLE s = world_->CreateVessel(
        "S", "station", flighttest::Free(at + kStationOnTug, _V(0.03, -0.02, 0.05), kTurnedRound, _V(0, 0.01, -0.03)));
    ::Vessel &vt = *world_->Find(t), &vs = *world_->Find(s);
    const Momentum before = MomentumOf({&vt, &vs});
    ASSERT_EQ(vt.Dock(s, 0, 0, c.mode), 0);
    const Momentum after = MomentumOf({&vt, &vs});
    ExpectVecNear(after.linear, before.linear, 1e-9 * length(before.linear), "linear momentum");
    // The two centres lie on the structure's z axis, so its inertia is diagonal and the mixing exact.
    ExpectVecNear(after.angular, before.angular, 1e-9 * length(before.angular), "angular momentum");
    // And they turn as one: the same spin on global axes.
    ExpectVecNear(mul(vs.State().R, vs.State().omega), mul(vt.State().R, vt.State().omega), 1e-15, "spin");
  }
}

// Under the real simulator's rule a Dock in mode 2 puts me on the target with the target's velocity (of its
// origin, without the rotation term) and leaves me my own spin; mode 1 does the same for the target on me. The
// structure is then mixed from those: every member at the one velocity, so it moves at it and keeps only the
// members' own spins.
TEST_F(FlightJoined, UnderTheHostRuleAPlacedVesselTakesTheOthersVelocityAndKeepsItsSpin) {
  UseRule(sim::DockRule::kHost);
  const VECTOR3 at = flighttest::DeepSpace();
  const VECTOR3 tug_spin = _V(0.01, 0, 0.02), station_spin = _V(0, 0.01, -0.03), station_vel = _V(0.03, -0.02, 0.05);
  for (const UINT mode : {2u, 1u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    OBJHANDLE t = world_->CreateVessel("T" + std::to_string(mode), "tug",
                                       flighttest::Free(at + _V(3, 1, -2), _V(0.4, 0.1, 0), _V(0.1, 0.2, 0.3), tug_spin));
    OBJHANDLE s = world_->CreateVessel(
        "S" + std::to_string(mode), "station",
        flighttest::Free(at + _V(0, 50.0 * mode, 0), station_vel, kTurnedRound, station_spin));
    ::Vessel &vt = *world_->Find(t), &vs = *world_->Find(s);
    // Where mode 1 takes the station, it moves with the tug's velocity instead.
    const VECTOR3 moved_to = mode == 2 ? vs.State().rvel : vt.State().rvel;
    const VECTOR3 spin[2] = {vt.State().omega, vs.State().omega};  // [rad/s] each in its own frame
    ASSERT_EQ(vt.Dock(s, 0, 0, mode), 0);
    // The members' own spins as angular momentum on global axes: the placed one's in its own frame, now turned.
    VECTOR3 own = _V(0, 0, 0);
    for (int i = 0; i < 2; ++i) {
      const ::Vessel &v = i == 0 ? vt : vs;
      const VECTOR3 &I = v.Physical().pmi, &w = spin[i];
      own += mul(v.State().R, _V(I.x * w.x, I.y * w.y, I.z * w.z)) * v.GetMass();
    }
    const Momentum after = MomentumOf({&vt, &vs});
    ExpectVecNear(after.linear / (vt.GetMass() + vs.GetMass()), moved_to, 1e-12, "velocity of the centre of mass");
    ExpectVecNear(after.angular, own, 1e-9 * length(own), "angular momentum: the own spins alone");
  }
}

TEST_F(FlightJoined, TheStructureMovesAsOneUnderOneMembersThrust) {
  const VECTOR3 at = flighttest::DeepSpace();
  OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at, _V(0, 0, 0)));
  OBJHANDLE s = world_->CreateVessel("S", "station", flighttest::Free(at + _V(5, 3, 40), _V(0, 0, 0)));
  ::Vessel &vt = *world_->Find(t), &vs = *world_->Find(s);
  ASSERT_EQ(vt.Dock(s, 0, 0, 1), 0);
  const sim::DockPort &pt = *vt.Docks().At(0), &ps = *vs.Docks().At(0);
  ExpectVecNear(GlobalPoint(vs, ps.pos), GlobalPoint(vt, pt.pos), 1e-6, "ports together");
  VESSEL *tug = oapiGetVesselInterface(t);
  const double m = vt.GetMass() + vs.GetMass();  // [kg] 22100

  // The tug's main engine pushes both: Δv = F t / M along the tug's +z, the same for both, no turn.
  tug->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
  const VECTOR3 vt0 = vt.State().rvel, vs0 = vs.State().rvel;
  for (int i = 0; i < 500; ++i) world_->Step();
  tug->SetThrusterGroupLevel(THGROUP_MAIN, 0.0);
  const double dv = 1000 * 10.0 / m;  // [m/s] (the 0.01 kg of propellant it burns changes it by 5e-7)
  EXPECT_NEAR(vt.State().rvel.z - vt0.z, dv, 1e-6 * dv);
  ExpectVecNear(vs.State().rvel - vs0, vt.State().rvel - vt0, 1e-12, "same velocity change");
  EXPECT_LT(length(vt.State().omega), 1e-12);
  ExpectVecNear(GlobalPoint(vs, ps.pos), GlobalPoint(vt, pt.pos), 1e-6, "ports still together");

  // Its pitch couple turns both about their common centre: ω = M t / I, with I by the parallel-axis rule.
  const sim::ThrusterGroup *pitch = vt.GroupOfType(THGROUP_ATT_PITCHUP);
  ASSERT_NE(pitch, nullptr);
  VECTOR3 moment = _V(0, 0, 0);
  for (const sim::Thruster *th : pitch->members) moment += crossp(th->dir * th->max_thrust, th->pos);
  const double mt = vt.GetMass(), ms = vs.GetMass();
  const double cg = ms * 8 / (mt + ms);                                    // [m] along the tug's z axis
  const double ix = mt * (4 + cg * cg) + ms * (12 + (8 - cg) * (8 - cg));  // [kg m^2]
  tug->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 1.0);
  for (int i = 0; i < 100; ++i) world_->Step();
  EXPECT_GT(vt.State().omega.x, 0.0);  // pitching up
  EXPECT_NEAR(vt.State().omega.x, moment.x * 2.0 / ix, 1e-3 * moment.x * 2.0 / ix);
  ExpectVecNear(mul(vs.State().R, vs.State().omega), mul(vt.State().R, vt.State().omega), 1e-15, "one spin");
  ExpectVecNear(GlobalPoint(vs, ps.pos), GlobalPoint(vt, pt.pos), 1e-6, "ports together while turning");
  // The centre of mass does not move sideways while the structure turns about it.
  const VECTOR3 cg_vel = (vt.State().rvel * mt + vs.State().rvel * ms) / (mt + ms);
  EXPECT_NEAR(cg_vel.y, vt0.y, 1e-6);
}

TEST_F(FlightJoined, UndockingPartsThemAtTwentyCentimetresASecond) {
  const VECTOR3 at = flighttest::DeepSpace();
  OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at, _V(1, 2, 3)));
  OBJHANDLE s = world_->CreateVessel("S", "station", flighttest::Free(at + kStationOnTug, _V(1, 2, 3), kTurnedRound));
  ::Vessel &vt = *world_->Find(t), &vs = *world_->Find(s);
  ASSERT_EQ(vt.Dock(s, 0, 0, 1), 0);
  world_->Step();
  const Momentum before = MomentumOf({&vt, &vs});
  const VECTOR3 v0 = vt.State().rvel;
  ASSERT_TRUE(oapiGetVesselInterface(t)->Undock(0));
  EXPECT_FALSE(vt.Docked());

  // Along the tug's port direction (+z): the tug loses vv, the station gains vs = 0.2 m_tug / M.
  const double mt = vt.GetMass(), ms = vs.GetMass();
  const double vs_gain = 0.2 * mt / (mt + ms);
  ExpectVecNear(vs.State().rvel - vt.State().rvel, _V(0, 0, 0.2), 1e-12, "relative velocity");
  ExpectVecNear(vs.State().rvel, v0 + _V(0, 0, vs_gain), 1e-12, "station");
  const Momentum after = MomentumOf({&vt, &vs});
  ExpectVecNear(after.linear, before.linear, 1e-9 * length(before.linear), "momentum");

  // They drift apart and the ports, separating, are not captured again.
  for (int i = 0; i < 1000; ++i) world_->Step();
  EXPECT_FALSE(vt.Docked());
  const sim::DockPort &pt = *vt.Docks().At(0), &ps = *vs.Docks().At(0);
  EXPECT_NEAR(length(GlobalPoint(vs, ps.pos) - GlobalPoint(vt, pt.pos)), 0.2 * 20.0, 1e-6);
  const long undocks = std::count_if(world_->Events().begin(), world_->Events().end(),
                                     [](const sim::Event &e) { return e.kind == "undock"; });
  EXPECT_EQ(undocks, 1);
}

// The capsule undocks and docks again (mode 2) in every step while its ring moves. Each undock pushes the two
// apart at 0.2 m/s. Keeping momentum, the re-dock takes that back; under the real simulator's rule the moved
// side takes the other's velocity, and the structure keeps the mate's share, 0.2 m_tug / M = 0.019 m/s along
// the tug's port per step here (what the capsule cancels itself).
TEST_F(FlightJoined, RedockingInEveryStepKeepsTheMomentum) {
  UseRule(sim::DockRule::kMomentum);
  RedockFiveHundredTimes(false);
}

TEST_F(FlightJoined, RedockingUnderTheHostRuleKeepsThePush) {
  UseRule(sim::DockRule::kHost);
  RedockFiveHundredTimes(true);
}

void FlightJoined::RedockFiveHundredTimes(bool push_kept) {
  const VECTOR3 at = flighttest::DeepSpace();
  OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at, _V(0, 0, 0)));
  OBJHANDLE s = world_->CreateVessel("S", "station", flighttest::Free(at + kStationOnTug, _V(0, 0, 0), kTurnedRound));
  // A twin pair 1 km away that stays docked: gravity treats both pairs alike.
  OBJHANDLE t2 = world_->CreateVessel("T2", "tug", flighttest::Free(at + _V(0, 1000, 0), _V(0, 0, 0)));
  OBJHANDLE s2 = world_->CreateVessel("S2", "station",
                                      flighttest::Free(at + _V(0, 1000, 0) + kStationOnTug, _V(0, 0, 0), kTurnedRound));
  VESSEL &tug = *oapiGetVesselInterface(t);
  ASSERT_EQ(tug.Dock(s, 0, 0, 1), 0);
  ASSERT_EQ(oapiGetVesselInterface(t2)->Dock(s2, 0, 0, 1), 0);
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(tug.Undock(0));
    ASSERT_EQ(tug.Dock(s, 0, 0, 2), 0);
    world_->Step();
  }
  // The twin's gravity differs by 4e-9 m/s over the 10 s; the push kept shows as 9.5 m/s along the port (+z).
  const double m_tug = world_->Find(t)->GetMass(), m = m_tug + world_->Find(s)->GetMass();  // [kg]
  const double gain = push_kept ? 500 * 0.2 * m_tug / m : 0.0;                              // [m/s]
  const VECTOR3 kept = _V(0, 0, gain);
  ExpectVecNear(world_->Find(t)->State().rvel, world_->Find(t2)->State().rvel + kept, 1e-7 + 1e-3 * gain, "tug");
  ExpectVecNear(world_->Find(s)->State().rvel, world_->Find(s2)->State().rvel + kept, 1e-7 + 1e-3 * gain, "station");
  const sim::DockPort &pt = *world_->Find(t)->Docks().At(0), &ps = *world_->Find(s)->Docks().At(0);
  ExpectVecNear(GlobalPoint(*world_->Find(s), ps.pos), GlobalPoint(*world_->Find(t), pt.pos), 1e-6, "joined");
}

}  // namespace

namespace {

// A tug at one end of a hub (ports on both ends) with a station at the other, the tug undocking: it leaves alone
// and gets its share of the push at once. What remains is still a structure, and the real simulator gives it
// its share (vs = 0.2 m_tug / M along the tug's port) only in its next integration, at the end of the step's
// first substep, so that neither its velocity before the step nor its position after it show the push yet; a
// mode-2 re-dock in the same frame takes the hub's velocity without it, and the push stays with the three.
// Keeping momentum, the remaining structure is pushed at once and the re-dock gives it all back.
TEST_F(FlightJoined, WhatRemainsAStructureAfterAnUndockIsPushedInItsNextStep) {
  root_.Write("Config/Vessels/hub.cfg",
              "Mass = 10000\nSize = 4\nInertia = 6 6 3\nBEGIN_DOCKLIST\n0 0 3  0 0 1  0 1 0\n"
              "0 0 -3  0 0 -1  0 1 0\nEND_DOCKLIST\n");
  for (const sim::DockRule rule : {sim::DockRule::kHost, sim::DockRule::kMomentum}) {
    for (const bool redock : {false, true}) {
      const bool host = rule == sim::DockRule::kHost;
      SCOPED_TRACE(std::string(host ? "host rule" : "momentum kept") + (redock ? ", docked again" : ""));
      UseRule(rule);
      const VECTOR3 at = flighttest::DeepSpace();
      OBJHANDLE h = world_->CreateVessel("H", "hub", flighttest::Free(at, _V(0, 0, 0)));
      OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at + _V(0, 0, 5), _V(0, 0, 0), kTurnedRound));
      OBJHANDLE s = world_->CreateVessel("S", "station", flighttest::Free(at - _V(0, 0, 9), _V(0, 0, 0)));
      VESSEL &hub = *oapiGetVesselInterface(h), &tug = *oapiGetVesselInterface(t);
      ASSERT_EQ(hub.Dock(t, 0, 0, 1), 0);
      ASSERT_EQ(hub.Dock(s, 1, 0, 1), 0);
      world_->Step();  // past the first step of the new structure
      ::Vessel &vh = *world_->Find(h), &vt = *world_->Find(t);
      const double m_tug = vt.GetMass(), m = m_tug + vh.GetMass() + world_->Find(s)->GetMass();  // [kg]
      const VECTOR3 sepdir = mul(vt.State().R, _V(0, 0, 1));
      const VECTOR3 push = sepdir * (0.2 * m_tug / m);  // [m/s]
      const VECTOR3 v0 = vh.State().rvel, p0 = vh.State().rpos;
      ASSERT_TRUE(tug.Undock(0));
      ExpectVecNear(vt.State().rvel, v0 - sepdir * (0.2 - 0.2 * m_tug / m), 1e-12, "the tug at once");
      ExpectVecNear(vh.State().rvel, host ? v0 : v0 + push, 1e-12, "the hub before the step");
      if (redock) {
        ASSERT_EQ(tug.Dock(h, 0, 0, 2), 0);
      }
      const double dt = world_->Dt();
      const VECTOR3 fall = at * (-flighttest::kGM / std::pow(length(at), 3) * dt);  // [m/s] in a step
      world_->Step();
      const VECTOR3 kept = redock && !host ? _V(0, 0, 0) : push;
      ExpectVecNear(vh.State().rvel, v0 + kept + fall, 1e-9, "the hub after the step");
      const VECTOR3 moved = host ? v0 * dt : (v0 + kept) * dt;  // [m] in the step, the fall's 1e-7 m aside
      ExpectVecNear(vh.State().rpos - p0, moved, 1e-6, "the hub's place after the step");
      world_->Step();
      ExpectVecNear(vh.State().rvel, v0 + kept + fall * 2.0, 1e-9, "and only once");
    }
  }
}

// A force a module adds to one member acts on the whole structure in the next step, and only in that one.
TEST_F(FlightJoined, AddedForceOfAMemberMovesItsStructure) {
  const VECTOR3 at = flighttest::DeepSpace();
  OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(at, _V(0, 0, 0)));
  OBJHANDLE s = world_->CreateVessel("S", "station", flighttest::Free(at + kStationOnTug, _V(0, 0, 0), kTurnedRound));
  VESSEL &tug = *oapiGetVesselInterface(t);
  ASSERT_EQ(tug.Dock(s, 0, 0, 1), 0);
  world_->Step();
  const double m = world_->Find(t)->GetMass() + world_->Find(s)->GetMass();  // [kg]
  const VECTOR3 v0 = world_->Find(s)->State().rvel;
  // Through the common centre of mass (on the tug's axis, in its frame): no turn.
  VECTOR3 cg;
  tug.Global2Local((world_->Find(t)->State().rpos * world_->Find(t)->GetMass() +
                    world_->Find(s)->State().rpos * world_->Find(s)->GetMass()) /
                       m,
                   cg);
  tug.AddForce(_V(0, 1000, 0), cg);
  world_->Step();
  const VECTOR3 fall = at * (-flighttest::kGM / std::pow(length(at), 3) * world_->Dt());  // [m/s] in a step
  const VECTOR3 dv = world_->Find(s)->State().rvel - v0;
  ExpectVecNear(dv, _V(0, 1000 / m * world_->Dt(), 0) + fall, 1e-9, "the station moves with the tug's force");
  VECTOR3 spin;
  oapiGetVesselInterface(s)->GetAngularVel(spin);
  ExpectVecNear(spin, _V(0, 0, 0), 1e-12, "no moment about the centre of mass");
  world_->Step();
  ExpectVecNear(world_->Find(s)->State().rvel - v0, dv + fall, 1e-9, "and for one step only");
}

// The real simulator starts a structure it has just built from two free vessels with no acceleration: its first
// step of h falls ½ g h² less than a free vessel beside it, and from then on at the same speed.
TEST_F(FlightJoined, NewStructureStartsItsFirstStepWithoutAcceleration) {
  for (const sim::DockRule rule : {sim::DockRule::kHost, sim::DockRule::kMomentum}) {
    SCOPED_TRACE(rule == sim::DockRule::kHost ? "host rule" : "momentum kept");
    UseRule(rule);
    const double r0 = flighttest::kRadius + 400e3, v0 = flighttest::CircularSpeed(r0);
    OBJHANDLE t = world_->CreateVessel("T", "tug", flighttest::Free(_V(r0, 0, 0), _V(0, 0, v0)));
    OBJHANDLE s =
        world_->CreateVessel("S", "station", flighttest::Free(_V(r0, 0, 0) + kStationOnTug, _V(0, 0, v0), kTurnedRound));
    OBJHANDLE f = world_->CreateVessel("F", "tug", flighttest::Free(_V(r0, 30, 0), _V(0, 0, v0)));
    ASSERT_EQ(oapiGetVesselInterface(t)->Dock(s, 0, 0, 1), 0);
    const double g = flighttest::kGM / (r0 * r0), h = world_->Dt();
    const double lift = rule == sim::DockRule::kHost ? 0.5 * g * h * h : 0.0;  // [m]
    auto higher = [&] { return world_->Find(t)->State().rpos.x - world_->Find(f)->State().rpos.x; };
    world_->Step();
    EXPECT_NEAR(higher(), lift, 2e-6);
    for (int i = 0; i < 10; ++i) world_->Step();
    EXPECT_NEAR(higher(), lift, 2e-6) << "the speed is the free vessel's";
  }
}

}  // namespace
