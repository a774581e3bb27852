/*
 * Scales the offset from the centre by -gm/r³, which gives an inverse-square pull inward.
 */
#include "sim/physics/earth.h"

#include <cmath>

namespace sim::phys {

VECTOR3 Gravity(const VECTOR3 &rel_pos, double gm) {
  const double r2 = length2(rel_pos);
  if (r2 == 0.0) return _V(0, 0, 0);
  const double r = std::sqrt(r2);
  return rel_pos * (-gm / (r2 * r));
}

}  // namespace sim::phys
