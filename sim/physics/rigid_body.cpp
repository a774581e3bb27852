/*
 * Rigid-body formulas over the values passed in, with no state kept between calls; a mass, inertia
 * or radius of zero yields a zero term instead of a division.
 */
#include "sim/physics/rigid_body.h"

#include <cmath>

namespace sim::phys {

VECTOR3 AngularAcceleration(const MassProps &mp, const VECTOR3 &w, const VECTOR3 &torque) {
  if (!(mp.mass > 0.0)) return _V(0, 0, 0);
  const VECTOR3 tau = torque / mp.mass;
  const VECTOR3 &I = mp.pmi;
  auto axis = [](double t, double ia, double ib, double ic, double wb, double wc) {
    return ia > 0.0 ? (t - (ib - ic) * wb * wc) / ia : 0.0;
  };
  return _V(axis(tau.x, I.x, I.y, I.z, w.y, w.z), axis(tau.y, I.y, I.z, I.x, w.z, w.x),
            axis(tau.z, I.z, I.x, I.y, w.x, w.y));
}

double OrbitalEnergy(const RigidState &s, double gm) {
  const double r = length(s.pos);
  return 0.5 * length2(s.vel) - (r > 0.0 ? gm / r : 0.0);
}

RigidState CoRotatingState(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, const PlanetPose &planet) {
  RigidState st;
  st.pos = mul(planet.rp, planet_pos);
  st.vel = SurfaceVelocity(planet, st.pos);
  st.R = mul(planet.rp, planet_rot);
  // The spin is in global axes; the transpose of R brings it into the vessel frame that omega is
  // kept in.
  st.omega = tmul(st.R, planet.spin);
  return st;
}

}  // namespace sim::phys
