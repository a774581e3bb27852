// A heavy vessel from a class file alone (a spent 250 t stage) falling onto the ground at 270 m/s with 100 m/s
// along it. Its class-file points carry 1e6 N/m and 1e5 N s/m each whatever the mass, and the spring stops
// growing at 1 m of depth: three of them hold 3e6 N against a weight of 2.45e6 N, so the vessel sinks deep, climbs
// out at (3k - m g) / 3c = 1.83 m/s and slides on along the ground until its friction stops it. The step that first
// meets the ground is redone in contact with the whole ground-relative velocity scaled down to a descent of
// 1/dt, wherever in the step its points go below the ground (at a stage or only at its end). Entering the ground
// unslowed, as the stand-in once let a step whose end alone lay in it do, the same stage sank to -214 m, was still
// climbing out after minutes and came to rest 25 km on.
//
// The figures the simulator's law gives are worked out here by integrating the vessel's vertical and along-track
// motion alone, step by step with the host's first-contact cut, with the contact law written out from the host's
// description: the flown vessel must agree within a few per cent in its sinking, its climb, the time it comes out
// of the ground and where it comes to rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/physics/frames.h"
#include "sim/vessel/surface.h"
#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::kGM;
using flighttest::kOmegaEarth;
using flighttest::kRadius;

constexpr double kMass = 250000;         // [kg]
constexpr double kK = 1e6, kC = 1e5;     // [N/m], [N s/m] per class-file point
constexpr double kPointDrop = 2.0;       // [m] the points below the origin
constexpr double kMuLongitudinal = 0.1;  // friction along the points' longitudinal axis (the nose)
const char *const kStage =
    "Size = 20\nMass = 250000\nInertia = 400 400 40\nCrossSections = 0 0 0\n"
    "TouchdownPoints = 0 -2 10  -3 -2 -5  3 -2 -5\n";

// The motion the host's contact law gives a level vessel on three equal points at steps of `dt`, from the altitude
// `x0` of its points [m] and its vertical and along-track speeds [m/s] relative to the ground (in the ground's
// turning frame) at the start of the step that first meets the ground. Every step that begins out of contact and
// meets the ground within it starts with its descent cut to 1/dt, the along-track speed in proportion: when the
// cut leaves the points above the ground at the step's end, the next step is cut again.
struct Model {
  double lowest = 0;       // [m] of the origin
  double climb_speed = 0;  // [m/s] half way up from the lowest point
  double out_after = NAN;  // [s] from the start until the climb slows below half its speed, the points near the top
  double slide = 0;        // [m] along the ground until the vessel stops
};
Model HostLaw(double x0, double vz0, double vh0, double dt) {
  const double g = kGM / (kRadius * kRadius) - kOmegaEarth * kOmegaEarth * kRadius;  // at the equator
  struct S {
    double x, vz, s, vh;
  };
  auto rate = [&](const S &y) {
    const double d = std::max(-y.x, 0.0);  // [m] depth of the points
    double az = -g, ah = 0;
    if (d > 0) {
      az += 3 * (kK * std::min(d, 1.0) - kC * y.vz) / kMass;
      const double pmax = std::min(d, 0.1) * kK;
      const double scale = std::fabs(y.vh) < 10 ? std::sqrt(0.1 * std::fabs(y.vh)) : 1.0;
      ah = -std::copysign(3 * kMuLongitudinal * pmax * scale / kMass, y.vh);
    }
    return S{y.vz, az, y.vh, ah};
  };
  Model m;
  S y{x0, vz0, 0, vh0};
  const int n = 20;
  const double h = dt / n;
  double lowest = x0, t_low = 0, t = 0;
  bool rising = false;
  while (t < 600) {
    // Out of contact, and a free fall through the step would reach the ground.
    if (y.x > 0 && y.x + y.vz * dt - 0.5 * g * dt * dt < 0 && y.vz < -1 / dt) {
      const double cut = (-1 / dt) / y.vz;
      y.vz *= cut;
      y.vh *= cut;
    }
    for (int i = 0; i < n; ++i, t += h) {
      const S k1 = rate(y);
      auto at = [&](const S &k, double f) { return S{y.x + k.x * f, y.vz + k.vz * f, y.s + k.s * f, y.vh + k.vh * f}; };
      const S k2 = rate(at(k1, h / 2)), k3 = rate(at(k2, h / 2)), k4 = rate(at(k3, h));
      const double vh_before = y.vh;
      y.x += h / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x);
      y.vz += h / 6 * (k1.vz + 2 * k2.vz + 2 * k3.vz + k4.vz);
      y.s += h / 6 * (k1.s + 2 * k2.s + 2 * k3.s + k4.s);
      y.vh += h / 6 * (k1.vh + 2 * k2.vh + 2 * k3.vh + k4.vh);
      if (vh_before > 0 && y.vh <= 0) y.vh = 0;  // friction stops a slide, it does not reverse it
    }
    if (y.x < lowest) lowest = y.x, t_low = t;
    if (t > t_low + 1) rising = true;
    if (rising && m.climb_speed == 0 && y.x > lowest / 2) m.climb_speed = y.vz;
    if (m.climb_speed > 0 && std::isnan(m.out_after) && y.vz < m.climb_speed / 2) m.out_after = t;
  }
  m.lowest = lowest + kPointDrop;
  m.slide = y.s;
  return m;
}

TEST(HeavyGround, AHeavyStageFromAClassFileSinksClimbsOutAndStopsAsTheHostsLawHasIt) {
  // Several heights, so that the points first go below the ground early and late within a step.
  for (double start : {10.0, 11.7, 13.1}) {  // [m] of the origin above the ground
    coretest::TempRoot root;
    flighttest::EarthAboutY(root);
    root.Write("Config/Vessels/stage.cfg", kStage);
    sim::World world(root.Config());
    // Over the equator on the global +x axis, level (its y up), its nose along +z: east, across the meridian.
    const VECTOR3 pos = _V(kRadius + start, 0, 0);
    const MATRIX3 level = _M(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const VECTOR3 ground = flighttest::GroundVelocity(world, pos);
    OBJHANDLE h = world.CreateVessel("S", "stage",
                                     flighttest::Free(pos, ground + _V(-270, 0, 100), sim::phys::MatrixToEuler(level)));
    const ::Vessel &v = *world.Find(h);
    auto relative = [&] { return v.State().rvel - flighttest::GroundVelocity(world, v.State().rpos); };

    // The step that meets the ground: the state it began with.
    VECTOR3 r0{}, v0{};
    while (world.SimTime() < 5 && !v.MetGroundInLastStep()) {
      r0 = v.State().rpos;
      v0 = relative();
      world.Step();
    }
    ASSERT_TRUE(v.MetGroundInLastStep()) << "start " << start;
    const VECTOR3 up = unit(r0);
    const double vz = dotp(v0, up);  // [m/s] about -270 by now
    const VECTOR3 touch = tmul(sim::PlanetRotationAt(world.SimTime()), v.State().rpos);
    const Model model = HostLaw(length(r0) - kRadius - kPointDrop, vz, dotp(v0, _V(0, 0, 1)), world.Dt());

    double lowest = 1e9, t_low = 0, climb = 0, out_at = NAN;
    const double t_touch = world.SimTime() - world.Dt();  // the model's start
    bool rising = false;
    while (world.SimTime() < 600 && !v.Landed()) {
      world.Step();
      const double alt = length(v.State().rpos) - kRadius;
      if (alt < lowest) lowest = alt, t_low = world.SimTime();
      if (world.SimTime() > t_low + 1) rising = true;
      if (rising && climb == 0 && alt - kPointDrop > (lowest - kPointDrop) / 2)
        climb = dotp(relative(), unit(v.State().rpos));
      if (climb > 0 && std::isnan(out_at) && dotp(relative(), unit(v.State().rpos)) < climb / 2) {
        out_at = world.SimTime() - t_touch;
      }
    }
    ASSERT_TRUE(v.Landed()) << "start " << start;
    const double slide = length(tmul(sim::PlanetRotationAt(world.SimTime()), v.State().rpos) - touch);
    std::printf(
        "start %.1f m: lowest %.2f m (law %.2f), climb %.3f m/s (law %.3f), out after %.1f s (law %.1f), "
        "at rest %.0f m on (law %.0f), landed at %.1f s\n",
        start, lowest, model.lowest, climb, model.climb_speed, out_at, model.out_after, slide, model.slide,
        world.SimTime());
    EXPECT_NEAR(lowest, model.lowest, 0.02 * std::fabs(model.lowest)) << "start " << start;
    EXPECT_NEAR(climb, model.climb_speed, 0.02 * model.climb_speed) << "start " << start;
    EXPECT_NEAR(climb, (3 * kK - kMass * 9.8) / (3 * kC), 0.05) << "the damper's terminal speed";
    // The friction, acting 2 m below the centre of mass, pitches the sliding vessel by some 15 degrees, which the
    // model leaves out: its shallower points reach the top of the springs a little earlier.
    EXPECT_NEAR(out_at, model.out_after, 0.05 * model.out_after) << "start " << start;
    EXPECT_NEAR(slide, model.slide, 0.02 * model.slide) << "start " << start;
  }
}

}  // namespace
