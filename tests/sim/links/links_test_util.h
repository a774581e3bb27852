// Comparisons and reference rotations shared by the docking and attachment tests. Nothing here calls the
// code under test.
#pragma once

#include <OrbiterAPI.h>
#include <gtest/gtest.h>

#include <cmath>

namespace sim::links::testing {

inline void ExpectVecNear(const VECTOR3 &actual, const VECTOR3 &expected, double tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void ExpectMatNear(const MATRIX3 &actual, const MATRIX3 &expected, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual.data[i], expected.data[i], tol) << "element " << i;
}

inline double Det(const MATRIX3 &m) {
  return m.m11 * (m.m22 * m.m33 - m.m23 * m.m32) - m.m12 * (m.m21 * m.m33 - m.m23 * m.m31) +
         m.m13 * (m.m21 * m.m32 - m.m22 * m.m31);
}

inline MATRIX3 Trans(const MATRIX3 &m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

// A proper rotation: Mᵀ M = I and det M = +1.
inline void ExpectRotation(const MATRIX3 &m, double tol) {
  const MATRIX3 p = mul(Trans(m), m);
  const MATRIX3 id = identity();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.data[i], id.data[i], tol) << "element " << i;
  EXPECT_NEAR(Det(m), 1.0, tol);
}

// The rotation a body with angular velocity ω (its own frame, the simulator's sense: a point at r moves with
// cross(r, ω)) turns through in `dt`: R(t + dt) = R(t) · Turn(ω, dt).
inline MATRIX3 Turn(const VECTOR3 &omega, double dt) {
  const double w = length(omega);
  if (w == 0) return identity();
  return rotm(omega / w, -w * dt);
}

}  // namespace sim::links::testing
