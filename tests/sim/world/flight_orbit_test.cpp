// Gravity and the integration as the World runs them: a circular orbit over several orbits at the default
// step, and a radial free fall against the analytic solution.
#include <algorithm>
#include <cmath>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::kGM;
using flighttest::kRadius;

TEST(FlightOrbit, CircularOrbitStaysCircularOverThreeOrbitsAtTheDefaultStep) {
  coretest::TempRoot root;
  // No drag: the orbit is gravity's alone.
  root.Write("Config/Vessels/ball.cfg", "Mass = 1000\nCW = 0 0 0 0\n");
  sim::World world(root.Config());
  ASSERT_DOUBLE_EQ(world.Dt(), 0.02);
  const double r0 = kRadius + 400e3;  // [m]
  const double incl = 30 * RAD;       // [rad]
  const VECTOR3 e1 = _V(1, 0, 0), e2 = _V(0, std::sin(incl), std::cos(incl));
  const double v0 = flighttest::CircularSpeed(r0);  // [m/s]
  OBJHANDLE h = world.CreateVessel("B", "ball", flighttest::Free(e1 * r0, e2 * v0));
  const ::Vessel &b = *world.Find(h);

  const double n = std::sqrt(kGM / (r0 * r0 * r0));  // [rad/s] mean motion
  const double period = 2 * PI / n;                  // [s]
  const long steps = std::lround(3 * period / world.Dt());
  const double e0 = 0.5 * v0 * v0 - kGM / r0;  // [J/kg]
  double max_dr = 0, max_de = 0;
  for (long i = 0; i < steps; ++i) {
    world.Step();
    if (i % 1000 == 0 || i == steps - 1) {
      const sim::FlightState &s = b.State();
      max_dr = std::max(max_dr, std::fabs(length(s.rpos) - r0));
      max_de = std::max(max_de, std::fabs((0.5 * length2(s.rvel) - kGM / length(s.rpos) - e0) / e0));
    }
  }
  // At 0.02 s and no turn the simulator integrates with the midpoint rule in one substep. Its truncation error
  // per orbit grows as (n dt)^2: measured 2.6e-3 m off the radius, 7e-14 in energy (the scheme keeps it
  // well) and 3.3e-2 m along the
  // track after the three orbits. The bounds leave a few times that and still tell a wrong constant or frame,
  // which would be off by metres to kilometres.
  EXPECT_LT(max_dr, 1e-2);
  EXPECT_LT(max_de, 1e-12);
  EXPECT_NEAR(b.GetAltitude(), 400e3, 1e-2);
  // Where the analytic orbit is at the same time: the phase is right as well.
  const double t = world.SimTime();
  flighttest::ExpectVecNear(b.State().rpos, (e1 * std::cos(n * t) + e2 * std::sin(n * t)) * r0, 0.1, "position");
  flighttest::ExpectVecNear(b.State().rvel, (e2 * std::cos(n * t) - e1 * std::sin(n * t)) * v0, 1e-4, "velocity");
}

// Time to fall from rest at r0 to r along a radius (the degenerate Kepler ellipse):
// t = sqrt(r0^3 / 2GM) (sqrt(x (1 - x)) + acos(sqrt(x))), x = r / r0.
double RadialFallTime(double r0, double r) {
  const double x = r / r0;
  return std::sqrt(r0 * r0 * r0 / (2 * kGM)) * (std::sqrt(x * (1 - x)) + std::acos(std::sqrt(x)));
}

TEST(FlightOrbit, FreeFallFromRestFollowsTheRadialKeplerSolution) {
  coretest::TempRoot root;
  root.Write("Config/Vessels/ball.cfg", "Mass = 1000\nCW = 0 0 0 0\n");
  sim::World world(root.Config());
  // Above the north pole, at rest: no rotation of the planet enters, and 1000 km up there is no air to speak
  // of (and no drag coefficient either).
  const double r0 = kRadius + 1000e3;  // [m]
  OBJHANDLE h = world.CreateVessel("B", "ball", flighttest::Free(_V(0, r0, 0), _V(0, 0, 0)));
  const ::Vessel &b = *world.Find(h);
  for (int i = 0; i < 10000; ++i) world.Step();  // 200 s

  // The radius at that time, by bisection on the analytic fall time.
  const double t = world.SimTime();
  double lo = 0.5 * r0, hi = r0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (RadialFallTime(r0, mid) > t ? lo : hi) = mid;
  }
  const double r = 0.5 * (lo + hi);
  EXPECT_GT(r0 - r, 100e3);  // a real fall, not a few metres
  EXPECT_NEAR(b.State().rpos.y, r, 1e-4);
  EXPECT_NEAR(b.State().rpos.x, 0, 1e-9);
  EXPECT_NEAR(b.State().rpos.z, 0, 1e-9);
  // Energy: v^2/2 = GM (1/r - 1/r0).
  EXPECT_NEAR(-b.State().rvel.y, std::sqrt(2 * kGM * (1 / r - 1 / r0)), 1e-6);
}

}  // namespace
