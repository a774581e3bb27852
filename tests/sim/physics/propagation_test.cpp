// The propagation of a step: the method and substeps by step length and turn rate, the order of each method,
// contact mode with its redo and first-contact clamp, and the stiff class-file contact that throws a light
// vessel off the ground.
#include "sim/physics/propagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/physics/flight.h"
#include "tests/sim/physics/pole_up_planet.h"

namespace sim::phys {
namespace {

const PlanetRotation &kPlanet = test::kPoleUpPlanet;
const PlanetPose &kPose = test::kPoleUpPose;
Surface Ground() { return test::PoleUpGround(); }
VECTOR3 SurfaceVelocity(const VECTOR3 &pos) { return phys::SurfaceVelocity(kPose, pos); }

TEST(PhysPropagation, MethodAndSubstepsFollowTheStepAndTheTurnRate) {
  struct Case {
    double dt, omega_deg;  // [s], [deg/s]
    Method method;
    int substeps;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.02, 0, Method::kRK2, 1},       {0.02, 9.9, Method::kRK2, 1},  {0.02, 30, Method::kRK2, 3},
      {0.02, 49, Method::kRK2, 5},      {0.02, 50, Method::kRK4, 1},   {0.1, 1.9, Method::kRK2, 1},
      {0.1, 2.1, Method::kRK2, 2},      {0.3, 0, Method::kRK2, 3},     {0.5, 0, Method::kRK4, 1},
      {1, 0, Method::kRK4, 1},          {1, 3.9, Method::kRK4, 2},     {1, 5, Method::kRK6, 1},
      {5, 0, Method::kRK4, 3},          {10, 0, Method::kRK6, 1},      {50, 0, Method::kRK6, 3},
      {100, 0, Method::kRK8, 1},        {1000, 0, Method::kRK8, 5},    {0.02, 1e300, Method::kRK8, 10},
      {1e300, 1e300, Method::kRK8, 10}, {0.02, inf, Method::kRK8, 10},
  };
  for (const Case &c : cases) {
    const Plan p = FreePlan(c.dt, c.omega_deg * RAD);
    EXPECT_EQ(p.method, c.method) << c.dt << " s at " << c.omega_deg << " deg/s";
    EXPECT_EQ(p.substeps, c.substeps) << c.dt << " s at " << c.omega_deg << " deg/s";
  }
  EXPECT_EQ(kContactPlan.method, Method::kRK8);
  EXPECT_EQ(kContactPlan.substeps, 10);
}

// A quarter of a circular orbit in n substeps: the position error shrinks as h^p.
TEST(PhysPropagation, EachMethodHasItsOrder) {
  const double r = 7e6, v = std::sqrt(kEarthGM / r), period = 2 * PI * r / v;  // [m], [m/s], [s]
  const MassProps mp{1000, _V(1, 1, 1)};
  auto error = [&](Method m, int n) {
    RigidState s;
    s.pos = _V(r, 0, 0);
    s.vel = _V(0, 0, v);
    const double t = period / 4;
    const RigidState e = Propagate(s, mp, {}, t, {m, n});
    const double a = 2 * PI * t / period;
    return length(e.pos - _V(r * std::cos(a), 0, r * std::sin(a)));
  };
  struct Case {
    Method method;
    int order, n;
  };
  for (const Case &c :
       {Case{Method::kRK2, 2, 32}, Case{Method::kRK4, 4, 16}, Case{Method::kRK6, 6, 8}, Case{Method::kRK8, 8, 4}}) {
    const double observed = std::log2(error(c.method, c.n) / error(c.method, 2 * c.n));
    EXPECT_NEAR(observed, c.order, 0.35) << "order " << c.order;
  }
}

// A flat base of three soft points and a heavy body over the north pole, moving with the ground.
constexpr double kBaseMass = 5000;  // [kg]
std::vector<TOUCHDOWNVTX> Base(double k, double c) {
  return {{{{0, -1, 1}}, k, c, 0.5, 0.1}, {{{-1, -1, -1}}, k, c, 0.5, 0.1}, {{{1, -1, -1}}, k, c, 0.5, 0.1}};
}
RigidState OverThePole(double altitude, const VECTOR3 &v_rel) {
  RigidState s = CoRotatingState(_V(0, kEarthRadius + altitude, 0), identity(), kPose);
  s.vel += v_rel;
  return s;
}

TEST(PhysPropagation, MeetingTheGroundRedoesTheStepInContactWithTheSpeedClamped) {
  const std::vector<TOUCHDOWNVTX> points = Base(0, 0);  // felt, but pushing nothing
  const ContactModel contact{&points, 2, Ground()};
  const MassProps mp{kBaseMass, _V(1, 1, 1)};
  const double dt = 0.02, g = kEarthGM / std::pow(kEarthRadius + 1.5, 2);

  // High above: one free step.
  StepReport free;
  StepVessel(OverThePole(100, _V(0, -80, 0)), mp, {}, dt, &contact, false, &free);
  EXPECT_FALSE(free.in_contact);
  EXPECT_EQ(free.plan.method, Method::kRK2);

  // 80 m/s down with the points 0.5 m up: they reach the ground within the step. Redone in contact, from the
  // clamped speed of 1/dt = 50 m/s; the 8 m/s sideways shrink in the same proportion.
  StepReport hit;
  const RigidState s0 = OverThePole(1.5, _V(8, -80, 0));
  const RigidState s1 = StepVessel(s0, mp, {}, dt, &contact, false, &hit);
  EXPECT_TRUE(hit.redone && hit.clamped && hit.in_contact);
  EXPECT_EQ(hit.plan.method, Method::kRK8);
  EXPECT_EQ(hit.plan.substeps, 10);
  const VECTOR3 rel = s1.vel - SurfaceVelocity(s1.pos);
  EXPECT_NEAR(rel.y, -50 - g * dt, 1e-3);
  EXPECT_NEAR(rel.x, 8 * 50.0 / 80, 1e-3);

  // The points 1.2 m up at 80 m/s: the step's middle stage is still 0.4 m above the ground, only its end lies
  // 0.4 m in it. The simulator evaluates the end of every substep too: met within the step, redone, clamped.
  StepReport late;
  StepVessel(OverThePole(2.2, _V(0, -80, 0)), mp, {}, dt, &contact, false, &late);
  EXPECT_TRUE(late.redone && late.clamped);

  // Slower than the clamp: redone, not slowed.
  StepReport slow;
  const RigidState s2 = StepVessel(OverThePole(1.02, _V(0, -10, 0)), mp, {}, dt, &contact, false, &slow);
  EXPECT_TRUE(slow.redone && !slow.clamped);
  EXPECT_NEAR((s2.vel - SurfaceVelocity(s2.pos)).y, -10 - g * dt, 1e-3);

  // Already in contact after the last step: contact mode straight away, never clamped.
  StepReport resting;
  StepVessel(OverThePole(0.9, _V(0, -80, 0)), mp, {}, dt, &contact, true, &resting);
  EXPECT_TRUE(resting.in_contact && !resting.redone && !resting.clamped);
}

// Three class-file points (1e6 N/m, 1e5 N s/m each) on a body of mass m, resting on them at step dt, for 20 s.
double ClassFileRestSpeed(double mass, double dt) {
  FlightModel m;
  m.empty_mass = mass;
  m.pmi = _V(1, 1, 1);
  m.aero.cs = _V(0, 0, 0);
  m.aero.rot_drag = _V(0, 0, 0);
  m.aero.size = 2;
  m.planet = kPlanet;
  m.surface = Ground();
  const auto td = ClassFileTouchdown(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
  m.touchdown.assign(td.begin(), td.end());
  RigidState s = OverThePole(1.0, _V(0, 0, 0));
  double fastest = 0;  // [m/s] relative to the ground
  for (double t = 0; t < 20 && fastest < 1e3; t += dt) {
    s = FlightStep(m, s, t, dt);
    fastest = std::max(fastest, length(s.vel - SurfaceVelocity(s.pos)));
  }
  return fastest;
}

TEST(PhysPropagation, ClassFilePointsThrowALightVesselOffAsTheSimulatorDoes) {
  // Σc h / m beyond the eighth-order scheme's stability limit of about 5 on the real axis: 12 and 90 kg at
  // 0.02 s (substeps of 2 ms), 1 500 kg at 0.3 s.
  EXPECT_GT(ClassFileRestSpeed(12, 0.02), 1e3);
  EXPECT_GT(ClassFileRestSpeed(90, 0.02), 1e3);
  EXPECT_GT(ClassFileRestSpeed(1500, 0.3), 1e3);
  // Heavy enough for the step, they settle (sinking into their 0.3 m of sag at about a metre per second).
  EXPECT_LT(ClassFileRestSpeed(1500, 0.02), 2.0);
  EXPECT_LT(ClassFileRestSpeed(90000, 0.3), 2.0);
}

TEST(PhysPropagation, AFarTouchdownPointAndAWildSpinStayFinite) {
  std::vector<TOUCHDOWNVTX> points = Base(1e5, 1e4);
  points.push_back({_V(0, -1e30, 0), 1e5, 1e4, 0.5, 0.5});
  const ContactModel contact{&points, 2, Ground()};
  RigidState s = OverThePole(1.0, _V(0, 0, 0));
  s.omega = _V(0, 1e6, 0);
  const RigidState next = StepVessel(s, {kBaseMass, _V(1, 1, 1)}, {}, 0.02, &contact, true);
  EXPECT_TRUE(std::isfinite(length(next.pos)) && std::isfinite(length(next.vel)));
  EXPECT_LE(length(next.omega), kMaxTurnRate * (1 + 1e-12));
}

}  // namespace
}  // namespace sim::phys
