// The landed test on made-up samples: when it starts, what resets it, how its limits loosen with time, and what
// its attitude measure sees.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/physics/frames.h"
#include "sim/physics/ground.h"

namespace sim::phys {
namespace {

// A rotation by `angle` about the unit `axis`, in the matrix convention of the quaternions (R = R(q)).
MATRIX3 AxisAngle(const VECTOR3 &axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return _M(t * x * x + c, t * x * y - s * z, t * x * z + s * y,  //
            t * x * y + s * z, t * y * y + c, t * y * z - s * x,  //
            t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

struct Motion {
  double speed;      // [m/s] along the planet-local x axis
  VECTOR3 axis;      // of the attitude's turn
  double turn_rate;  // [rad/s]
  MATRIX3 attitude;  // at t = 0
};

// The time the test calls the vessel landed, stepping at dt from t = 0 in contact, or -1 within 30 s.
double LandedAt(const Motion &m, double dt = 0.02) {
  LandedTest test;
  for (int i = 0; i * dt < 30; ++i) {
    const double t0 = i * dt, t1 = t0 + dt;
    const MATRIX3 r = mul(AxisAngle(m.axis, m.turn_rate * t1), m.attitude);
    if (test.Update(true, false, t0, _V(m.speed * t1, 0, 0), r)) return t0;
  }
  return -1;
}

TEST(PhysLanded, QuietForFiveSecondsAfterTheFirstTenthOfASecond) {
  const MATRIX3 tilted = AxisAngle(unit(_V(1, 1, 0)), 1.0);
  struct Case {
    const char *what;
    Motion motion;
    double expected;  // [s] -1: never
  };
  const Case cases[] = {
      {"at rest", {0, _V(0, 1, 0), 0, tilted}, 5.02},
      // The first window of 0.1 s lets through 3 cm/s at most; after it, a step's movement is held against
      // sqrt(1e-4 τ), looser and looser.
      {"creeping at 2 cm/s", {0.02, _V(0, 1, 0), 0, tilted}, 5.02},
      {"creeping at 5 cm/s", {0.05, _V(0, 1, 0), 0, tilted}, -1},
      // 1 cm per step passes only once τ ≥ 1 s, which a restart each sample never lets it reach.
      {"sliding at 0.5 m/s", {0.5, _V(0, 1, 0), 0, tilted}, -1},
      // A turn about the attitude's own axis is not seen at all; across it, it is.
      {"turning about its own axis", {0, unit(_V(1, 1, 0)), 0.1, tilted}, 5.02},
      {"turning across it", {0, unit(_V(1, -1, 0)), 0.01, tilted}, -1},
      // The planet's spin on an attitude near the identity is above 1e-4 rad/s for good.
      {"spun with the planet, level", {0, _V(0, 1, 0), 7.292e-5, AxisAngle(_V(1, 0, 0), 0.01)}, -1},
      {"spun with the planet, tilted", {0, _V(0, 1, 0), 7.292e-5, AxisAngle(_V(1, 0, 0), 2.0)}, 5.02},
  };
  // Landed at the first step that begins more than 5 s after the test started (at 0).
  for (const Case &c : cases) EXPECT_NEAR(LandedAt(c.motion), c.expected, c.expected < 0 ? 0 : 0.021) << c.what;
}

TEST(PhysLanded, ThrustOrLeavingTheGroundStopsTheTest) {
  LandedTest test;
  const VECTOR3 p = _V(0, 0, 0);
  const MATRIX3 r = AxisAngle(_V(0, 0, 1), 1.0);
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(test.Update(true, false, i * 0.02, p, r));
  EXPECT_TRUE(test.Testing());
  EXPECT_FALSE(test.Update(true, true, 4.0, p, r));  // thrust
  EXPECT_FALSE(test.Testing());
  // The next step starts it again, with the quiet time counted from there.
  EXPECT_FALSE(test.Update(true, false, 4.02, p, r));
  EXPECT_EQ(test.Since(), 4.02);
  EXPECT_FALSE(test.Update(false, false, 4.04, p, r));  // off the ground
  EXPECT_FALSE(test.Testing());
}

TEST(PhysLanded, QuaternionVectorPartKeepsItsScalarPartPositive) {
  const VECTOR3 axis = unit(_V(1, 2, -2));
  for (double angle : {0.1, 1.0, 3.0, 3.1}) {
    const VECTOR3 q = QuaternionVector(AxisAngle(axis, angle));
    EXPECT_NEAR(length(q - axis * std::sin(angle / 2)), 0, 1e-12) << angle;
  }
  // Past a half turn the same rotation is the other way round.
  const VECTOR3 q = QuaternionVector(AxisAngle(axis, 4.0));
  EXPECT_NEAR(length(q + axis * std::sin((2 * PI - 4.0) / 2)), 0, 1e-12);
}

}  // namespace
}  // namespace sim::phys
