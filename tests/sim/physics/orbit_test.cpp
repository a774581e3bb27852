// The rigid-body step: orbits, free fall, energy, and the attitude equations.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/physics/earth.h"
#include "sim/physics/frames.h"
#include "sim/physics/propagation.h"
#include "sim/physics/rigid_body.h"

namespace sim::phys {
namespace {

// The classical scheme, one substep: the accuracy figures of these tests are those of RK4.
constexpr Plan kRK4Plan{Method::kRK4, 1};

double Period(double a) { return 2 * PI * std::sqrt(a * a * a / kEarthGM); }

RigidState Circular(double r) {
  RigidState s;
  s.pos = _V(r, 0, 0);
  // Inclined 30° so that all three axes take part.
  const double v = std::sqrt(kEarthGM / r);
  s.vel = _V(0, v * std::sin(0.5236), v * std::cos(0.5236));
  return s;
}

class PhysCircularOrbit : public ::testing::TestWithParam<double> {};

TEST_P(PhysCircularOrbit, StaysCircularOverThreeOrbits) {
  const double dt = GetParam();
  const double r0 = kEarthRadius + 400e3;
  RigidState s = Circular(r0);
  const MassProps mp{5000, _V(2, 2, 2)};
  const int steps = static_cast<int>(std::ceil(3 * Period(r0) / dt));
  double max_dev = 0, max_vdev = 0;
  const double v0 = length(s.vel);
  for (int i = 0; i < steps; ++i) {
    s = Propagate(s, mp, {}, dt, kRK4Plan);
    max_dev = std::max(max_dev, std::fabs(length(s.pos) - r0));
    max_vdev = std::max(max_vdev, std::fabs(length(s.vel) - v0));
  }
  // RK4 at these steps: measured 1.6e-6 m (0.02 s) and 4.6e-7 m (1 s) of radius.
  EXPECT_LT(max_dev, 1e-3) << "dt " << dt;
  EXPECT_LT(max_vdev, 1e-6) << "dt " << dt;
  // The orbit plane does not turn: the angular momentum direction holds.
  const VECTOR3 h0 = unit(crossp(Circular(r0).pos, Circular(r0).vel));
  EXPECT_GT(dotp(unit(crossp(s.pos, s.vel)), h0), 1 - 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Steps, PhysCircularOrbit, ::testing::Values(0.02, 1.0));

TEST(PhysOrbit, EnergyDriftOfAnEccentricOrbitIsBounded) {
  // e = 0.2 from a 400 km perigee, 5 orbits at 1 s.
  const double rp = kEarthRadius + 400e3, e = 0.2;
  const double a = rp / (1 - e);
  RigidState s;
  s.pos = _V(rp, 0, 0);
  s.vel = _V(0, 0, std::sqrt(kEarthGM * (1 + e) / rp));
  const double e0 = OrbitalEnergy(s);
  EXPECT_NEAR(e0, -kEarthGM / (2 * a), 1e-9 * std::fabs(e0));
  const MassProps mp;
  const int steps = static_cast<int>(5 * Period(a));
  double worst = 0;
  for (int i = 0; i < steps; ++i) {
    s = Propagate(s, mp, {}, 1.0, kRK4Plan);
    worst = std::max(worst, std::fabs(OrbitalEnergy(s) - e0));
  }
  // Measured 2.7e-14: rounding, not truncation.
  EXPECT_LT(worst / std::fabs(e0), 1e-11);
}

TEST(PhysOrbit, RadialFreeFallMatchesTheAnalyticSolution) {
  // Falling from rest at r0, the time to reach r is
  // sqrt(r0^3 / 2GM) (sqrt(x (1 - x)) + acos(sqrt x)), x = r / r0.
  const double r0 = kEarthRadius + 3000e3;
  for (double dt : {0.02, 1.0}) {
    RigidState s;
    s.pos = _V(0, 0, -r0);
    const MassProps mp;
    const double t_end = 900;
    const int steps = static_cast<int>(std::lround(t_end / dt));
    for (int i = 0; i < steps; ++i) s = Propagate(s, mp, {}, dt, kRK4Plan);
    const double x = length(s.pos) / r0;
    const double t = std::sqrt(r0 * r0 * r0 / (2 * kEarthGM)) * (std::sqrt(x * (1 - x)) + std::acos(std::sqrt(x)));
    EXPECT_NEAR(t, t_end, 1e-8) << "dt " << dt;  // [s], after falling ~1980 km
    // It falls straight.
    EXPECT_EQ(s.pos.x, 0.0);
    EXPECT_EQ(s.pos.y, 0.0);
  }
}

TEST(PhysRigidBody, ConstantForceAndTorqueFromRest) {
  // Far from any gravity: x = F t^2 / 2m, and a pure pitch torque turns the nose
  // toward +y by M t^2 / (2 I m).
  const MassProps mp{2000, _V(3, 4, 5)};
  Loads l;
  l.force = _V(0, 0, 100);
  l.torque = _V(6, 0, 0);
  RigidState s;
  const double dt = 0.02, t = 2.0;
  for (int i = 0; i < 100; ++i) s = Propagate(s, mp, l, dt, kRK4Plan, nullptr, false, nullptr, 0.0);
  const double angle = 6.0 * t * t / (2 * 3 * 2000);
  const VECTOR3 nose = mul(s.R, _V(0, 0, 1));
  EXPECT_NEAR(std::atan2(nose.y, nose.z), angle, 1e-12);
  EXPECT_NEAR(s.omega.x, 6.0 * t / 6000, 1e-14);
  // The force turns with the body; along the turning nose the path is not straight,
  // but the distance covered is |F| t^2 / 2m to second order in the small angle.
  EXPECT_NEAR(length(s.pos), 100 * t * t / (2 * 2000), 1e-4);
}

TEST(PhysRigidBody, TorqueFreeTumbleConservesMomentumAndEnergyAndStaysOrthonormal) {
  // An asymmetric body spinning near its intermediate axis tumbles; the angular
  // momentum R (I ω) and the energy ω·Iω/2 must hold, which fails if the Euler
  // equations or the attitude kinematics have the wrong sense.
  const MassProps mp{1000, _V(1.0, 2.0, 3.0)};
  RigidState s;
  s.omega = _V(0.01, 2.0, 0.01);
  auto momentum = [&](const RigidState &st) {
    return mul(st.R, _V(mp.pmi.x * st.omega.x, mp.pmi.y * st.omega.y, mp.pmi.z * st.omega.z));
  };
  auto energy = [&](const RigidState &st) {
    return 0.5 * (mp.pmi.x * st.omega.x * st.omega.x + mp.pmi.y * st.omega.y * st.omega.y +
                  mp.pmi.z * st.omega.z * st.omega.z);
  };
  const VECTOR3 l0 = momentum(s);
  const double e0 = energy(s);
  double min_wy = s.omega.y;
  for (int i = 0; i < 50000; ++i) {  // 1000 s
    s = Propagate(s, mp, {}, 0.02, kRK4Plan, nullptr, false, nullptr, 0.0);
    min_wy = std::min(min_wy, s.omega.y);
  }
  EXPECT_LT(min_wy, 0.0);  // it did tumble
  // The attitude advances by the simulator's first-order quaternion increment, which turns by 2 atan(θ/2) for
  // a stage turn θ: at 2 rad/s and 0.02 s a lag of 5e-6 rad a step, 1.3e-4 of the momentum's direction over the
  // 1000 s. The rates themselves keep the energy.
  EXPECT_LT(length(momentum(s) - l0) / length(l0), 3e-4);
  EXPECT_NEAR(energy(s), e0, 1e-7 * e0);
  EXPECT_LT(OrthonormalityError(s.R), 1e-14);
}

TEST(PhysRigidBody, SpinAboutAPrincipalAxisTurnsTheWayOfTheRotationSense) {
  // +ω_y for a quarter turn: the nose goes to -x (yaw left).
  const MassProps mp{100, _V(1, 1, 1)};
  RigidState s;
  s.omega = _V(0, PI / 2, 0);
  for (int i = 0; i < 50; ++i) s = Propagate(s, mp, {}, 0.02, kRK4Plan, nullptr, false, nullptr, 0.0);
  // Each step turns by 2 atan(θ/2) of its θ = ω dt (the first-order quaternion increment): a little short.
  const VECTOR3 nose = mul(s.R, _V(0, 0, 1));
  EXPECT_NEAR(nose.x, -std::sin(50 * 2 * std::atan(PI / 2 * 0.02 / 2)), 1e-12);
  EXPECT_NEAR(nose.x, -1.0, 1e-8);
}

TEST(PhysRigidBody, ACoRotatingBodyTurnsWithThePlanet) {
  // At rest on the planet (no contact, no gravity for this check): after a sixth of
  // a day the attitude is Rp(t) times the planet-local attitude about Earth's tilted axis, as it should be
  // when ω = Rᵀ Ω drives the same rotation the planet has.
  const MATRIX3 local = EulerToMatrix(_V(0.4, -0.3, 1.0));
  const VECTOR3 p = _V(4e6, 2e6, 4e6);
  RotationElements tilted = kEarthRotation;
  tilted.precession_period = 0;  // the body's ω carries the spin, not the node's slow turn
  const PlanetRotation planet(tilted, 60000.0);
  RigidState s = CoRotatingState(p, local, planet.Pose(0));
  const MassProps mp{1000, _V(2, 2, 2)};
  const double dt = 1.0, t = kEarthRotationPeriod / 6;
  const int steps = static_cast<int>(t / dt);
  for (int i = 0; i < steps; ++i) s = Propagate(s, mp, {}, dt, kRK4Plan, nullptr, false, nullptr, 0.0);
  const MATRIX3 expect = mul(planet.Rotation(steps * dt), local);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.R.data[i], expect.data[i], 1e-9);
}

TEST(PhysRigidBody, IsDeterministic) {
  RigidState a = Circular(7e6), b = Circular(7e6);
  a.omega = b.omega = _V(0.1, -0.2, 0.3);
  const MassProps mp{1234, _V(1, 2, 3)};
  Loads l;
  l.force = _V(1, 2, 3);
  l.torque = _V(-3, 2, 1);
  for (int i = 0; i < 1000; ++i) {
    a = Propagate(a, mp, l, 0.02, kRK4Plan);
    b = Propagate(b, mp, l, 0.02, kRK4Plan);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.pos.data[i], b.pos.data[i]);
    EXPECT_EQ(a.omega.data[i], b.omega.data[i]);
  }
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.R.data[i], b.R.data[i]);
}

}  // namespace
}  // namespace sim::phys
