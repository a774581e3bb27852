/*
 * Gives a state's specific orbital energy, and turns a planet-local pose into the global state of
 * a body carried round by the planet's spin.
 */
#include "sim/physics/rigid_body.h"

#include <cmath>

namespace sim::phys {

double OrbitalEnergy(const RigidState &s, double gm) {
  const double r = length(s.pos);
  // At r = 0 the potential term is dropped instead of dividing by zero.
  return 0.5 * length2(s.vel) - (r > 0.0 ? gm / r : 0.0);
}

RigidState CoRotatingState(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, const PlanetPose &planet) {
  RigidState st;
  st.pos = mul(planet.rp, planet_pos);
  st.vel = SurfaceVelocity(planet, st.pos);
  st.R = mul(planet.rp, planet_rot);
  // The transpose of R, set just above, takes the global spin into the vessel frame.
  st.omega = tmul(st.R, planet.spin);
  return st;
}

}  // namespace sim::phys
