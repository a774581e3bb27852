// Ground contact as the World runs it: a body settles on its touchdown points at the height its springs
// hold it at, turns landed and stays put with the planet; dropped at 10 m/s it does not bounce away.
#include <algorithm>
#include <cmath>
#include <string>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::kGM;
using flighttest::kRadius;

// Three points 2 m below the origin, spread evenly round it, so each carries a third of the weight. From a
// class file each gets k = 1e6 N/m and c = 1e5 N s/m, whatever the mass.
constexpr double kMass = 2000;      // [kg]
constexpr double kPointDrop = 2.0;  // [m] the points' depth below the origin
const char *const kLander = "Mass = 2000\nSize = 3\nTouchdownPoints = 0 -2 2  -1.7320508 -2 -1  1.7320508 -2 -1\n";

// Above the north pole the radial direction is the global +y axis and the ground under the vessel does not
// move: gravity is GM/r^2 with nothing of the planet's rotation in it.
VESSELSTATUS AbovePole(double height, double vertical_speed) {
  return flighttest::Free(_V(0, kRadius + height, 0), _V(0, vertical_speed, 0));
}

// Static deflection of the three springs, k = 1e6 N/m each: m g = 3 k d.
double RestingHeight() {
  const double g = kGM / (kRadius * kRadius);
  return kPointDrop - kMass * g / (3 * 1e6);
}

TEST(FlightGround, ABodyRestsOnItsTouchdownPointsAndTurnsLanded) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/lander.cfg", kLander);
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("L", "lander", AbovePole(kPointDrop + 0.05, 0));
  ::Vessel &v = *world.Find(h);
  EXPECT_FALSE(v.GroundContact());

  double landed_at = -1;
  while (world.SimTime() < 30) {
    world.Step();
    if (landed_at < 0 && v.Landed()) landed_at = world.SimTime();
  }
  // The heave (ω = sqrt(3k/m) = 39 rad/s, ζ = 1.9: overdamped) has died away long before: the height is the
  // static one. The five still seconds of the landed test follow the first moments of settling.
  EXPECT_NEAR(v.GetAltitude(), RestingHeight(), 1e-6);
  EXPECT_GT(landed_at, 5.0);
  EXPECT_LT(landed_at, 8.0);
  EXPECT_TRUE(v.GroundContact());
  VESSELSTATUS vs;
  v.GetStatus(vs);
  EXPECT_EQ(vs.status, 1);
  EXPECT_NEAR(vs.vrot.x, RestingHeight(), 1e-6);  // a landed status carries the altitude
  EXPECT_NEAR(vs.vdata[0].y, PI / 2, 1e-9);       // latitude

  // Landed, it turns with the planet and keeps its place on it.
  const VECTOR3 p0 = v.State().rpos;
  for (int i = 0; i < 5000; ++i) world.Step();
  EXPECT_TRUE(v.Landed());
  EXPECT_NEAR(v.GetAltitude(), RestingHeight(), 1e-6);
  flighttest::ExpectVecNear(v.State().rpos, p0, 1e-6);
  // ... with the planet's spin in its own frame, and no speed against the air that turns with it.
  VECTOR3 air;
  ASSERT_TRUE(v.GetAirspeedVector(FRAME_GLOBAL, air));
  EXPECT_LT(length(air), 1e-9);
  flighttest::ExpectVecNear(mul(v.State().R, v.State().omega), _V(0, flighttest::kOmegaEarth, 0), 1e-15);

  // A thruster that pushes takes it off the ground again.
  PROPELLANT_HANDLE tank = oapiGetVesselInterface(h)->CreatePropellantResource(100);
  THRUSTER_HANDLE up = oapiGetVesselInterface(h)->CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 3 * kMass * 9.82, tank);
  oapiGetVesselInterface(h)->SetThrusterLevel(up, 1.0);
  for (int i = 0; i < 50; ++i) world.Step();
  EXPECT_FALSE(v.Landed());
  EXPECT_GT(v.GetAltitude(), kPointDrop + 1.0);
}

TEST(FlightGround, NewTouchdownPointsEndALandedRest) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/lander.cfg", kLander);
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("L", "lander", AbovePole(kPointDrop, 0));
  ::Vessel &v = *world.Find(h);
  while (world.SimTime() < 20 && !v.Landed()) world.Step();
  ASSERT_TRUE(v.Landed());
  // The same points again count as a force: the next step is free flight and the landed test starts over,
  // landing it once more five quiet seconds later.
  const auto points = v.Physical().touchdown;
  oapiGetVesselInterface(h)->SetTouchdownPoints(points.data(), static_cast<DWORD>(points.size()));
  world.Step();
  EXPECT_FALSE(v.Landed());
  const double freed = world.SimTime();
  while (world.SimTime() < freed + 20 && !v.Landed()) world.Step();
  EXPECT_TRUE(v.Landed());
  EXPECT_GT(world.SimTime() - freed, 5.0);
  EXPECT_NEAR(v.GetAltitude(), RestingHeight(), 1e-3);
}

TEST(FlightGround, LandingAtTenMetresPerSecondDoesNotBounceAway) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/lander.cfg", kLander);
  sim::World world(root.Config());
  // The points 1 m above the ground, coming down at 10 m/s.
  OBJHANDLE h = world.CreateVessel("L", "lander", AbovePole(kPointDrop + 1.0, -10));
  ::Vessel &v = *world.Find(h);

  double lowest = 1e9, rebound = -1e9;  // [m] altitude of the origin
  bool touched = false;
  while (world.SimTime() < 30) {
    world.Step();
    const double alt = v.GetAltitude();
    touched = touched || v.GroundContact();
    if (!touched) continue;
    lowest = std::min(lowest, alt);
    if (alt > lowest + 1e-3) rebound = std::max(rebound, alt);
  }
  // It meets the ground at sqrt(10² + 2 g · 1 m) = 10.96 m/s, and the damper alone would stop it within
  // v m / Σc = 0.073 m of where its points first touch; the spring only stops it sooner. Measured at 0.02 s, the
  // origin dips 0.055 m below its resting height (0.062 m below the first touch). The step in which the points
  // first go below the ground is redone in contact, also when only its end lies below: the vessel does not
  // enter the ground for a step without any force (it went 0.10 m below its resting height so). The damper
  // also pulls the points back as they rise, so there is no rebound to speak of; it settles and lands well
  // within the 30 s.
  const double g = kGM / (kRadius * kRadius);
  const double v_touch = std::sqrt(100 + 2 * g * 1.0);  // [m/s]
  EXPECT_GT(lowest, kPointDrop - v_touch * kMass / 3e5);
  EXPECT_LT(lowest, RestingHeight() - 0.03);
  EXPECT_LT(rebound, RestingHeight() + 0.01);
  EXPECT_TRUE(v.Landed());
  EXPECT_NEAR(v.GetAltitude(), RestingHeight(), 1e-6);
}

TEST(FlightGround, ALandedStatusPutsTheVesselOnItsPointsFacingItsHeading) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/lander.cfg", std::string(kLander) + "PropellantResource1 = 100\nMaxMainThrust = 1000\n");
  sim::World world(root.Config());
  const double lng = 30 * RAD, lat = 45 * RAD, heading = 60 * RAD;
  VESSELSTATUS vs = {};
  vs.status = 1;
  vs.vdata[0] = _V(lng, lat, heading);
  vs.flag[0] = 3;  // engine levels and the first tank's level from the status
  vs.eng_main = 0.25;
  vs.fuel = 0.5;
  OBJHANDLE h = world.CreateVessel("L", "lander", vs);
  ::Vessel &v = *world.Find(h);
  ASSERT_TRUE(v.Landed());
  EXPECT_DOUBLE_EQ(v.GetThrusterGroupLevel(THGROUP_MAIN), 0.25);
  EXPECT_DOUBLE_EQ(v.Tanks().At(0)->mass, 50);

  // At time 0 the planet-local frame is the global one. The points stand on the ground, pressed in by the
  // weight with the tank half full (the status sets the level before the vessel is placed): m g = 3 k d, with
  // the class file's k = 1e6 N/m.
  const double g = kGM / (kRadius * kRadius);
  const double height = kPointDrop - (kMass + 50) * g / (3 * 1e6);  // [m]
  const VECTOR3 up = _V(std::cos(lat) * std::cos(lng), std::sin(lat), std::cos(lat) * std::sin(lng));
  const VECTOR3 east = _V(-std::sin(lng), 0, std::cos(lng));
  const VECTOR3 north = _V(-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng));
  flighttest::ExpectVecNear(v.State().rpos, up * (kRadius + height), 1e-6, "position");
  const VECTOR3 nose = mul(v.State().R, _V(0, 0, 1)), top = mul(v.State().R, _V(0, 1, 0));
  EXPECT_NEAR(dotp(nose, north), std::cos(heading), 1e-12);
  EXPECT_NEAR(dotp(nose, east), std::sin(heading), 1e-12);
  flighttest::ExpectVecNear(top, up, 1e-12, "up");
  VESSELSTATUS back;
  v.GetStatus(back);
  EXPECT_EQ(back.status, 1);
  flighttest::ExpectVecNear(back.vdata[0], vs.vdata[0], 1e-12, "lng, lat, heading");
  EXPECT_NEAR(back.vrot.x, height, 1e-6);

  // With the engine off it stays there while the planet turns: 100 s later it has turned by Ω t about +y.
  oapiGetVesselInterface(h)->SetThrusterGroupLevel(THGROUP_MAIN, 0);
  for (int i = 0; i < 5000; ++i) world.Step();
  EXPECT_TRUE(v.Landed());
  const double a = flighttest::kOmegaEarth * world.SimTime();
  const VECTOR3 p0 = up * (kRadius + height);
  flighttest::ExpectVecNear(v.State().rpos,
                            _V(p0.x * std::cos(a) - p0.z * std::sin(a), p0.y, p0.x * std::sin(a) + p0.z * std::cos(a)),
                            1e-6, "turned with the planet");
  v.GetStatus(back);
  flighttest::ExpectVecNear(back.vdata[0], vs.vdata[0], 1e-9, "still the same place and heading");
}

// A docked structure high above the ground is stepped without looking at its points; coming down from there it
// must meet the ground on them as one body and rest there, never sinking through.
TEST(FlightGround, ADockedPairComingDownFromHighAboveRestsOnItsPoints) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/pod.cfg", std::string(kLander) +
                                           "BEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\n0 0 -2  0 0 -1  0 1 0\nEND_DOCKLIST\n");
  sim::World world(root.Config());
  OBJHANDLE a = world.CreateVessel("A", "pod", AbovePole(22e3, -500));
  OBJHANDLE b = world.CreateVessel("B", "pod", AbovePole(22e3, -500));
  ASSERT_EQ(oapiGetVesselInterface(a)->Dock(b, 0, 1, 1), 0);
  ::Vessel &va = *world.Find(a), &vb = *world.Find(b);
  double lowest = 1e9;  // [m]
  while (world.SimTime() < 400) {
    world.Step();
    lowest = std::min({lowest, va.GetAltitude(), vb.GetAltitude()});
  }
  EXPECT_TRUE(va.GroundContact());
  EXPECT_TRUE(vb.GroundContact());
  EXPECT_GT(lowest, kPointDrop - 1.0);  // met at the first contact's speed, not a whole step late
  EXPECT_NEAR(va.GetAltitude(), vb.GetAltitude(), 1e-3);
  EXPECT_LT(va.GetAltitude(), kPointDrop);
}

}  // namespace
