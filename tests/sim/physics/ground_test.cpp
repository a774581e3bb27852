// Ground contact with the capsule's touchdown points: resting height, a 10 m/s
// touchdown, friction, the surface-contact test and the landed test.
#include "sim/physics/ground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/physics/flight.h"
#include "tests/sim/physics/pole_up_planet.h"

namespace sim::phys {
namespace {

constexpr double kMass = 4900;  // capsule with a full tank [kg]

const PlanetRotation &kPlanet = test::kPoleUpPlanet;
const PlanetPose &kPose = test::kPoleUpPose;
Surface Ground() { return test::PoleUpGround(); }

// The planet and its ground for a model.
FlightModel OnPlanet(FlightModel m) {
  m.planet = kPlanet;
  m.surface = Ground();
  return m;
}

// Velocity relative to the ground.
VECTOR3 GroundRelative(const RigidState &s) { return s.vel - SurfaceVelocity(kPose, s.pos); }

constexpr double kK = 60000;  // primary point stiffness [N/m]

std::vector<TOUCHDOWNVTX> CapsulePoints() {
  return {{{{0, -1.8, -0.4}}, kK, 2000, 3.0, 0.2},  {{{-1.5, 1.0, -0.4}}, kK, 2000, 3.0, 0.2},
          {{{1.5, 1.0, -0.4}}, kK, 2000, 3.0, 0.2}, {{{0, -5.0, 3.0}}, 80000, 100, 3.0, 0},
          {{{-5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0}, {{{5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0}};
}

FlightModel Capsule() {
  FlightModel m;
  m.empty_mass = kMass;
  m.pmi = _V(1.9, 1.9, 1.72);
  m.aero.cs = _V(8, 8, 8);
  m.aero.cw_z_pos = 0.7;
  m.aero.cw_z_neg = 0.8;
  m.aero.cw_x = m.aero.cw_y = 1.0;
  m.aero.rot_drag = _V(0.05, 0.05, 0.025);
  m.aero.size = 4;
  m.touchdown = CapsulePoints();
  return OnPlanet(m);
}

// Base down, nose (+z) up, over the north pole, moving with the ground.
const MATRIX3 kUpright = _M(1, 0, 0, 0, 0, 1, 0, -1, 0);

RigidState AbovePole(double altitude, double v_up) {
  RigidState s = CoRotatingState(_V(0, kEarthRadius + altitude, 0), kUpright, kPose);
  s.vel.y += v_up;
  return s;
}

double Tilt(const RigidState &s) { return std::acos(std::clamp(dotp(mul(s.R, _V(0, 0, 1)), unit(s.pos)), -1.0, 1.0)); }

// Statics of the three base points, tilted by θ toward the point under the belly
// (which carries more): vertical balance F0 + 2 F1 = m g, and moments about the
// centre of mass with the horizontal arms of the tilted base, 0.4 m under it:
// F0 (1.8 cos θ - 0.4 sin θ) = 2 F1 (cos θ + 0.4 sin θ). The compressions F/k then
// give sin θ = (d0 - d1) / 2.8, solved by iteration, and the origin's height
// 0.4 cos θ - sin θ - d1.
struct Rest {
  double height, tilt;
};
Rest ExpectedRest() {
  const double g = kEarthGM / std::pow(kEarthRadius + 0.13, 2);
  double theta = 0, d1 = 0;
  for (int i = 0; i < 50; ++i) {
    const double c = std::cos(theta), s = std::sin(theta);
    const double ratio = 2 * (c + 0.4 * s) / (1.8 * c - 0.4 * s);  // F0 / F1
    const double f1 = kMass * g / (ratio + 2);
    d1 = f1 / kK;
    theta = std::asin((ratio - 1) * f1 / kK / 2.8);
  }
  return {0.4 * std::cos(theta) - std::sin(theta) - d1, theta};
}

class PhysTouchdown : public ::testing::TestWithParam<double> {};

TEST_P(PhysTouchdown, RestsAtTheStaticHeight) {
  const double dt = GetParam();
  FlightModel m = Capsule();
  RigidState s = AbovePole(0.2, 0);
  for (double t = 0; t < 40; t += dt) s = FlightStep(m, s, t, dt);
  const Rest rest = ExpectedRest();
  EXPECT_NEAR(SurfaceAltitude(s), rest.height, 2e-4);  // [m]
  EXPECT_NEAR(Tilt(s), rest.tilt, 2e-4);               // [rad]
  EXPECT_TRUE(SurfaceContact(m.touchdown, s, m.aero.size));
  EXPECT_LT(length(GroundRelative(s)), 1e-4);
}

TEST_P(PhysTouchdown, TenMetresPerSecondTouchdownLosesEnergyAndSettles) {
  const double dt = GetParam();
  FlightModel m = Capsule();
  const double h0 = 0.5, v0 = 10.0;
  RigidState s = AbovePole(h0, -v0);
  // No energy is gained: the rebound stays below the height the drop's energy
  // reaches, h0 + v0² / 2g (about 5.6 m), and the capsule stays upright.
  const double g = kEarthGM / std::pow(kEarthRadius, 2);
  double apex = -1e9, max_tilt = 0;
  for (double t = 0; t < 40; t += dt) {
    s = FlightStep(m, s, t, dt);
    if (t > 0.2) apex = std::max(apex, SurfaceAltitude(s));
    max_tilt = std::max(max_tilt, Tilt(s));
  }
  EXPECT_LT(apex, h0 + v0 * v0 / (2 * g) - 1.0);
  EXPECT_LT(max_tilt, 35 * RAD);
  const Rest rest = ExpectedRest();
  EXPECT_NEAR(SurfaceAltitude(s), rest.height, 2e-4);
  EXPECT_NEAR(Tilt(s), rest.tilt, 2e-4);
  EXPECT_LT(length(GroundRelative(s)), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Steps, PhysTouchdown, ::testing::Values(0.02, 0.2, 1.0));

TEST(PhysGround, FrictionStopsASlideAsTheFrictionLawSays) {
  // A 1000 kg sled on three points under its belly, inertia large enough that it
  // hardly rocks. Every point is less than 0.1 m deep, so the friction limit is the
  // normal load itself and the lateral friction sums to mu m g sqrt(0.1 v):
  // dv/dt = -a sqrt(v), a = mu g sqrt(0.1): sqrt(v) = sqrt(v0) - a t / 2, so the
  // speed falls to 1 mm/s after 2 (sqrt(v0) - sqrt(0.001)) / a, having slid
  // 2 (v0^1.5 - 0.001^1.5) / (3a).
  FlightModel m;
  m.empty_mass = 1000;
  m.pmi = _V(50, 50, 50);
  m.aero.rot_drag = _V(0, 0, 0);
  m.aero.cs = _V(0, 0, 0);
  m.touchdown = {{{{0, -0.5, 1}}, 1e5, 2e4, 0.5, 0.1},
                 {{{-1, -0.5, -1}}, 1e5, 2e4, 0.5, 0.1},
                 {{{1, -0.5, -1}}, 1e5, 2e4, 0.5, 0.1}};
  m = OnPlanet(m);
  RigidState s = CoRotatingState(_V(0, kEarthRadius + 0.49, 0), identity(), kPose);
  const double dt = 0.02;
  for (double t = 0; t < 10; t += dt) s = FlightStep(m, s, t, dt);
  const double g = kEarthGM / std::pow(kEarthRadius, 2);
  const double a = 0.5 * g * std::sqrt(0.1), v0 = 2.0, v1 = 1e-3;
  // Along the vessel x axis: the lateral friction axis of these points.
  const VECTOR3 dir = mul(s.R, _V(1, 0, 0));
  s.vel += dir * v0;
  const VECTOR3 start = s.pos;
  double stop_time = -1, slid = 0, min_along = v0;
  for (double t = 0; t < 12; t += dt) {
    s = FlightStep(m, s, t, dt);
    const double along = dotp(GroundRelative(s), dir);
    min_along = std::min(min_along, along);
    if (stop_time < 0 && along < v1) {
      stop_time = t + dt;
      slid = dotp(s.pos - start, dir);
    }
  }
  // The friction moment rocks the sled a little, which the tolerances allow for.
  EXPECT_NEAR(stop_time, 2 * (std::sqrt(v0) - std::sqrt(v1)) / a, 0.05);           // [s]
  EXPECT_NEAR(slid, 2 * (std::pow(v0, 1.5) - std::pow(v1, 1.5)) / (3 * a), 0.02);  // [m]
  EXPECT_GT(min_along, -1e-3);                                                     // stopped, not pushed back
  EXPECT_LT(length(GroundRelative(s)), 1e-3);
}

TEST(PhysGround, TouchdownFrameOfTheCapsuleIsItsBase) {
  const TouchdownFrame f = MakeTouchdownFrame(CapsulePoints());
  EXPECT_NEAR(f.normal.z, 1.0, 1e-15);
  EXPECT_NEAR(f.longitudinal.y, -1.0, 1e-15);
  EXPECT_NEAR(f.height, 0.4, 1e-15);
  // Resting with heading 0: the base normal is up and the longitudinal axis north.
  const MATRIX3 m = RestingHorizonRotation(f, 0.0);
  EXPECT_NEAR(mul(m, f.normal).y, 1.0, 1e-15);
  EXPECT_NEAR(mul(m, f.longitudinal).z, 1.0, 1e-15);
  const MATRIX3 east = RestingHorizonRotation(f, PI / 2);
  EXPECT_NEAR(mul(east, f.longitudinal).x, 1.0, 1e-15);
  // Too few points: the default frame.
  EXPECT_EQ(MakeTouchdownFrame({}).height, 0.0);
}

TEST(PhysGround, ThreePointFormDefaults) {
  const auto pts = TouchdownFromThreePoints(_V(0, -1, 2), _V(-1, -1, -1), _V(1, -1, -1), 3600);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].stiffness, 72000.0);
  EXPECT_EQ(pts[0].damping, 7200.0);
  EXPECT_EQ(pts[0].mu, 0.5);
  EXPECT_EQ(pts[0].mu_lng, 0.1);
  EXPECT_EQ(TouchdownFromThreePoints(_V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0), 1000)[2].stiffness, 1e6);
}

TEST(PhysGround, SurfaceContactLooksAtHullPointsAndOnlyNearTheGround) {
  const auto pts = CapsulePoints();
  // Base 0.3 m above ground: no contact; tipped on its side, a hull point touches.
  EXPECT_FALSE(SurfaceContact(pts, AbovePole(0.7, 0), 4));
  EXPECT_TRUE(SurfaceContact(pts, AbovePole(0.3, 0), 4));
  RigidState side = AbovePole(4.5, 0);
  side.R = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);  // +y up: the hull point (0, -5, 3) is 0.5 m below
  EXPECT_TRUE(SurfaceContact(pts, side, 4));
  // Far up nothing is looked at, even with a point that would reach down.
  std::vector<TOUCHDOWNVTX> tall = pts;
  tall[3].pos = _V(0, 0, -100);
  EXPECT_FALSE(SurfaceContact(tall, AbovePole(50, 0), 4));
}

TEST(PhysGround, ContactLoadsPullWhenLeavingFastAndAreZeroInTheAir) {
  const MassProps mp{kMass, _V(1.9, 1.9, 1.72)};
  EXPECT_EQ(TouchdownLoads(CapsulePoints(), AbovePole(1.0, 0), mp, 0.02, 4, Ground()).points_in_contact, 0);
  // Leaving the ground at 50 m/s, 1 cm deep: the damper pulls, each base point with 0.01 k - 50 c.
  const ContactResult up = TouchdownLoads(CapsulePoints(), AbovePole(0.39, 50), mp, 0.02, 4, Ground());
  EXPECT_EQ(up.points_in_contact, 3);
  EXPECT_NEAR(up.loads.force.z, 3 * (0.01 * kK - 50 * 2000), 0.1);  // the curved ground: 0.2 um deeper
  // Deeper than 1 m the spring force stops growing.
  const ContactResult deep = TouchdownLoads(CapsulePoints(), AbovePole(-0.7, 0), mp, 0.02, 4, Ground());
  const ContactResult deeper = TouchdownLoads(CapsulePoints(), AbovePole(-2.0, 0), mp, 0.02, 4, Ground());
  EXPECT_NEAR(deep.loads.force.z, 3 * kK * 1.0, 1e-6);
  EXPECT_NEAR(deeper.loads.force.z, 3 * kK * 1.0, 1e-6);
  // Above twice the size nothing is looked at, even for a point that reaches the ground.
  std::vector<TOUCHDOWNVTX> tall = CapsulePoints();
  tall[0].pos = _V(0, 0, -20);
  EXPECT_EQ(TouchdownLoads(tall, AbovePole(9, 0), mp, 0.02, 4, Ground()).points_in_contact, 0);
  EXPECT_EQ(TouchdownLoads(tall, AbovePole(7, 0), mp, 0.02, 4, Ground()).points_in_contact, 1);
}

}  // namespace
}  // namespace sim::phys
