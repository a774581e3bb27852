// The flight told from outside: docking told from the ports alone (as the capsule's ring draws a mate in by
// joining the ports again step after step), and touchdowns only of what came down.
#include "flight_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/physics/frames.h"
#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::Free;

std::string Told(const runner::FlightRecord &r) {
  std::string text;
  for (const runner::Mark &m : r.Marks()) text += m.text + "\n";
  return text;
}

TEST(FlightRecord, ToldCaptureHardDockAndUndockFromThePortsAlone) {
  sim::World world(flighttest::BuiltRoot());
  const VECTOR3 p0 = flighttest::DeepSpace();
  // Two ports 0.5 m apart, closing at 0.2 m/s.
  OBJHANDLE a = world.CreateVessel("A", "KQ2/docking_target", Free(p0, _V(0, 0, 0)));
  OBJHANDLE b = world.CreateVessel("B", "KQ2/docking_target", Free(p0 + _V(0, 0, 12.5), _V(0, 0, -0.2), _V(0, PI, 0)));
  ASSERT_TRUE(world.SetFocus(a));
  ::Vessel &va = *world.Find(a);
  runner::FlightRecord record(world);
  record.Observe();
  for (int i = 0; i < 300 && !va.Docked(); ++i) {
    world.Step();
    record.Observe();
  }
  ASSERT_TRUE(va.Docked());
  ASSERT_TRUE(record.Value("capture_speed"));
  EXPECT_NEAR(*record.Value("capture_speed"), 0.2, 1e-6);
  EXPECT_NEAR(*record.Value("capture_time"), world.SimTime(), 1e-9);

  // The ring retracting by 0.5 m over ten steps: each step the port moves and the ports are joined again.
  DOCKHANDLE port = va.GetDockHandle(0);
  for (int k = 1; k <= 10; ++k) {
    va.Undock(0, nullptr);
    va.SetDockParams(port, _V(0, 0, 6 - 0.05 * k), _V(0, 0, 1), _V(0, 1, 0));
    ASSERT_EQ(va.Dock(b, 0, 0, 2), 0);
    world.Step();
    record.Observe();
    EXPECT_FALSE(record.Value("hard_dock_time")) << "not while the ring moves";
  }
  world.Step();
  record.Observe();
  EXPECT_NEAR(record.Value("hard_dock_time").value_or(-1), world.SimTime(), 1e-9) << Told(record);
  EXPECT_NE(Told(record).find("hard dock: the ring drew the vessels 0.50 m together"), std::string::npos)
      << Told(record);

  va.Undock(0, nullptr);
  world.Step();
  record.Observe();
  EXPECT_NEAR(record.Value("undock_time").value_or(-1), world.SimTime(), 1e-9) << Told(record);
  // Ports joined and parted jolt the vessels: no deceleration to tell of.
  EXPECT_LT(record.Value("peak_deceleration").value_or(0), 1e-3);
}

// Docked when the flight starts (a save loaded docked): no capture, at whatever speed the pair orbits; an
// undock and a new capture later are told as ever.
TEST(FlightRecord, ADockThatExistsAtLoadIsNoCapture) {
  sim::World world(flighttest::BuiltRoot());
  const VECTOR3 p0 = flighttest::DeepSpace();
  OBJHANDLE a = world.CreateVessel("A", "KQ2/docking_target", Free(p0, _V(0, 0, 7672.6)));
  OBJHANDLE b = world.CreateVessel("B", "KQ2/docking_target", Free(p0 + _V(0, 0, 12), _V(0, 0, 7672.6), _V(0, PI, 0)));
  ASSERT_TRUE(world.SetFocus(a));
  ::Vessel &va = *world.Find(a);
  ASSERT_EQ(va.Dock(b, 0, 0, 2), 0);
  runner::FlightRecord record(world);
  record.Observe();
  for (int i = 0; i < 10; ++i) {
    world.Step();
    record.Observe();
  }
  EXPECT_FALSE(record.Value("capture_speed")) << Told(record);
  EXPECT_FALSE(record.Docking());
  EXPECT_EQ(Told(record).find("capture"), std::string::npos) << Told(record);
  va.Undock(0, nullptr);
  world.Step();
  record.Observe();
  EXPECT_TRUE(record.Value("undock_time")) << Told(record);
}

// Saved in the last frames of a hard dock and loaded docked: the port position at capture is not in the save,
// so the ring's last millimetre drawing in is the hard dock, also after the ports were joined again where they
// were (as a loaded pair's are); the ring pushed out is none.
TEST(FlightRecord, ADockThatExistsAtLoadEndsItsHardDockOnAnyDrawIn) {
  constexpr double kStill = -1;  // a step without a re-dock
  struct Case {
    std::vector<double> port_z;  // [m] where each step's re-dock puts the port; made at 6
    bool hard_dock;
  };
  for (const Case &c : {Case{{5.999}, true}, Case{{6.001}, false}, Case{{6, kStill, 5.999}, true}}) {
    SCOPED_TRACE("port moved to " + std::to_string(c.port_z.back()) + " m in " + std::to_string(c.port_z.size()));
    sim::World world(flighttest::BuiltRoot());
    const VECTOR3 p0 = flighttest::DeepSpace();
    OBJHANDLE a = world.CreateVessel("A", "KQ2/docking_target", Free(p0, _V(0, 0, 7672.6)));
    OBJHANDLE b =
        world.CreateVessel("B", "KQ2/docking_target", Free(p0 + _V(0, 0, 12), _V(0, 0, 7672.6), _V(0, PI, 0)));
    ASSERT_TRUE(world.SetFocus(a));
    ::Vessel &va = *world.Find(a);
    ASSERT_EQ(va.Dock(b, 0, 0, 2), 0);
    runner::FlightRecord record(world);
    record.Observe();
    for (const double z : c.port_z) {
      if (z != kStill) {
        va.Undock(0, nullptr);
        va.SetDockParams(va.GetDockHandle(0), _V(0, 0, z), _V(0, 0, 1), _V(0, 1, 0));
        ASSERT_EQ(va.Dock(b, 0, 0, 2), 0);
      }
      world.Step();
      record.Observe();
    }
    world.Step();
    record.Observe();
    EXPECT_EQ(record.Value("hard_dock_time").has_value(), c.hard_dock) << Told(record);
    EXPECT_EQ(Told(record).find("hard dock") != std::string::npos, c.hard_dock) << Told(record);
  }
}

TEST(FlightRecord, ToldTouchdownsOfWhatCameDownOnly) {
  sim::World world(flighttest::BuiltRoot());
  // A launcher stage on the pad, and one let fall from 50 m above it, moving with the ground.
  VESSELSTATUS pad = {};
  pad.status = 1;
  pad.vdata[0] = _V(-80.6 * RAD, 28.6 * RAD, 90 * RAD);
  const ::Vessel &standing = *world.Find(world.CreateVessel("Standing", "KQ2/launcher", pad));
  const sim::FlightState &s = standing.State();
  OBJHANDLE falling = world.CreateVessel("Falling", "KQ2/launcher",
                                         Free(s.rpos + unit(s.rpos) * 50.0, s.rvel, sim::phys::MatrixToEuler(s.R)));
  ASSERT_TRUE(world.SetFocus(falling));
  runner::FlightRecord record(world);
  record.Observe();
  EXPECT_FALSE(record.StartedOnGround());
  for (int i = 0; i < 50; ++i) {
    world.Step();
    record.Observe();
  }
  // Made during the flight on the ground: it never comes down.
  world.CreateVessel("Beside", "KQ2/launcher", pad);
  for (int i = 0; i < 500 && !record.Value("touchdown_speed"); ++i) {
    world.Step();
    record.Observe();
  }
  for (int i = 0; i < 100; ++i) {
    world.Step();
    record.Observe();
  }
  const std::string told = Told(record);
  // Free fall from 50 m: sqrt(2 g h), g less the planet's turning at 28.6 degrees. The speed is taken before the
  // step in which a point meets the ground, and the step finds the contact within it: up to two steps early.
  const double g = flighttest::kGM / std::pow(length(s.rpos), 2) -
                   std::pow(flighttest::kOmegaEarth, 2) * length(s.rpos) * std::pow(std::cos(28.6 * RAD), 2);
  EXPECT_NEAR(record.Value("touchdown_speed").value_or(0), std::sqrt(2 * g * 50), 2 * g * world.Dt() + 0.01) << told;
  EXPECT_NEAR(record.Value("touchdown_latitude").value_or(0), 28.6, 1e-3) << told;
  EXPECT_NE(told.find("touchdown at "), std::string::npos) << told;
  EXPECT_EQ(told.find("Standing"), std::string::npos) << told;
  EXPECT_EQ(told.find("Beside comes down"), std::string::npos) << told;
}

// At 0.3 s the step that first meets the ground is redone in contact with the descent slowed to 1/0.3 m/s, and
// may end with the vessel still above the ground. The touchdown is told in that step, as the simulator flags it,
// with the speed the vessel came down with in the step before, not the slowed one of the step after.
TEST(FlightRecord, ATouchdownIsToldInTheStepThatMetTheGroundWithTheSpeedBeforeIt) {
  int ended_above = 0;
  // Over a second in the air first: what only just left the ground has not come down.
  for (double start : {18.0, 18.9, 19.8}) {  // [m] above the resting place, coming down at 10 m/s
    sim::WorldConfig config = flighttest::BuiltRoot();
    config.dt = 0.3;
    sim::World world(config);
    VESSELSTATUS pad = {};
    pad.status = 1;
    pad.vdata[0] = _V(-80.6 * RAD, 28.6 * RAD, 90 * RAD);
    OBJHANDLE h = world.CreateVessel("Falling", "KQ2/launcher", pad);
    const sim::FlightState rest = world.Find(h)->State();
    const VECTOR3 up = unit(rest.rpos);
    world.Find(h)->SetStatus(Free(rest.rpos + up * start, rest.rvel - up * 10.0, sim::phys::MatrixToEuler(rest.R)));
    ASSERT_TRUE(world.SetFocus(h));
    const ::Vessel &v = *world.Find(h);
    runner::FlightRecord record(world);
    record.Observe();
    auto descent = [&] { return -dotp(v.State().rvel - flighttest::GroundVelocity(world, v.State().rpos), up); };
    double before = descent(), slowed_at = NAN, speed_before = NAN;
    for (int i = 0; i < 20 && !record.Value("touchdown_speed"); ++i) {
      world.Step();
      record.Observe();
      // The speed clamp shows as the descent falling from some 19 m/s to 3.3 m/s and what gravity adds in the
      // step (2.9 m/s).
      if (std::isnan(slowed_at) && before > 15 && descent() < 7) {
        slowed_at = world.SimTime();
        speed_before = before;
        ended_above += !v.GroundContact();
      }
      before = descent();
    }
    ASSERT_FALSE(std::isnan(slowed_at)) << "start " << start << "\n" << Told(record);
    EXPECT_NEAR(record.Value("touchdown_speed").value_or(0), speed_before, 1e-6) << "start " << start;
    double told_at = NAN;
    for (const runner::Mark &m : record.Marks()) {
      if (m.text.rfind("touchdown at ", 0) == 0) told_at = m.t;
    }
    EXPECT_NEAR(told_at, slowed_at, 1e-9) << "start " << start << "\n" << Told(record);
  }
  EXPECT_GE(ended_above, 1) << "a redone step that ended above the ground";
}

}  // namespace

namespace {

// A capsule loaded with its chutes already out (drogue gone, mains full, down on the ground): where the flight
// stands is not told as news, in the load or in the first step, where the capsule puts its meshes right.
TEST(FlightRecord, ChutesOutInTheLoadedStateAreNotToldAsNews) {
  sim::World world(flighttest::BuiltRoot());
  OBJHANDLE h = world.CreateVesselFromScenario("KQ2-1", "KQ2/kq2_capsule",
                                               {"STATUS Orbiting Earth", "RPOS 6371800 0 0", "RVEL 0 0 0",
                                                "PARA 0 0 0.5 0 0 1 0.5 1", "PYLD 0 1 0 1 0 1 0 0 0 0"});
  ASSERT_TRUE(world.SetFocus(h));
  runner::FlightRecord record(world);
  record.Observe();
  for (int i = 0; i < 100; ++i) {
    world.Step();
    record.Observe();
  }
  const std::string told = Told(record);
  EXPECT_EQ(told.find("drogue out"), std::string::npos) << told;
  EXPECT_EQ(told.find("mains out"), std::string::npos) << told;
  EXPECT_EQ(told.find("mains inflated"), std::string::npos) << told;
  EXPECT_FALSE(record.Value("mains_altitude"));
}

}  // namespace
