// The state and mass of a rigid body in the planet's point-mass gravity field, Euler's equations, and the
// state of a body at rest on the turning planet. sim/physics/propagation.h advances it over a step.
#pragma once

#include <OrbiterAPI.h>

#include "sim/physics/earth.h"
#include "sim/physics/loads.h"

namespace sim::phys {

struct RigidState {
  VECTOR3 pos = {{0, 0, 0}};                  // relative to the planet centre, global axes [m]
  VECTOR3 vel = {{0, 0, 0}};                  // relative to the planet centre, global axes [m/s]
  MATRIX3 R = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // vessel-local -> global
  VECTOR3 omega = {{0, 0, 0}};                // angular velocity, vessel frame [rad/s]
};

struct MassProps {
  double mass = 1000;         // [kg]
  VECTOR3 pmi = {{1, 1, 1}};  // principal moments of inertia per unit mass [m^2]
};

// Angular acceleration [rad/s^2] from the torque `torque` [N m] (vessel frame):
// ω̇x = (τx - (Iy - Iz) ωy ωz)/Ix and cyclic, τ = M/m. Inline: every stage of the integration and every contact
// evaluation asks for it.
inline VECTOR3 AngularAcceleration(const MassProps &mp, const VECTOR3 &w, const VECTOR3 &torque) {
  if (!(mp.mass > 0.0)) return _V(0, 0, 0);
  const VECTOR3 tau = torque / mp.mass;
  const VECTOR3 &I = mp.pmi;
  auto axis = [](double t, double ia, double ib, double ic, double wb, double wc) {
    return ia > 0.0 ? (t - (ib - ic) * wb * wc) / ia : 0.0;
  };
  return _V(axis(tau.x, I.x, I.y, I.z, w.y, w.z), axis(tau.y, I.y, I.z, I.x, w.z, w.x),
            axis(tau.z, I.z, I.x, I.y, w.x, w.y));
}

// Specific orbital energy v²/2 - GM/r [J/kg].
double OrbitalEnergy(const RigidState &s, double gm = kEarthGM);

// A state at rest on the rotating planet: planet-local position `planet_pos` and
// vessel -> planet-local rotation `planet_rot`, with the planet at `planet`.
RigidState CoRotatingState(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, const PlanetPose &planet);

}  // namespace sim::phys
