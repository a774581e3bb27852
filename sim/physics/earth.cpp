#include "sim/physics/earth.h"

#include <cmath>

namespace sim::phys {

VECTOR3 Gravity(const VECTOR3 &rel_pos, double gm) {
  const double r2 = length2(rel_pos);
  if (r2 == 0.0) return _V(0, 0, 0);
  const double r = std::sqrt(r2);
  return rel_pos * (-gm / (r2 * r));
}

double PlanetRotationAngle(double t, double angle0) { return posangle(angle0 + kEarthRotationRate * t); }

MATRIX3 PlanetRotationMatrix(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return _M(c, 0, -s, 0, 1, 0, s, 0, c);
}

VECTOR3 PlanetAngularVelocity() { return _V(0, kEarthRotationRate, 0); }

VECTOR3 SurfaceVelocity(const VECTOR3 &rel_pos) { return crossp(rel_pos, PlanetAngularVelocity()); }

}  // namespace sim::phys
