// One fixed step of a rigid body in the planet's point-mass gravity field.
//
// Translation and attitude are advanced together by classical Runge-Kutta (RK4):
// gravity and the per-stage loads (ground contact) are evaluated at every stage,
// while the loads computed once before the step (thrust, aerodynamics, AddForce)
// are held constant over it, as in the simulator. The attitude is carried as a unit
// quaternion relative to the step's initial rotation, so R stays orthonormal.
#pragma once

#include <OrbiterAPI.h>

#include <functional>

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

// Loads that depend on the state within the step, evaluated at every stage with the
// stage state and the substep length `h` [s].
using StageLoads = std::function<Loads(const RigidState &s, double h)>;

// Angular acceleration [rad/s^2] from the torque `torque` [N m] (vessel frame):
// ω̇x = (τx - (Iy - Iz) ωy ωz)/Ix and cyclic, τ = M/m.
VECTOR3 AngularAcceleration(const MassProps &mp, const VECTOR3 &omega, const VECTOR3 &torque);

// Advances `s` by `dt` in `substeps` equal RK4 steps. `fixed` is held constant over
// the step; `stage` (may be empty) is added at every stage.
RigidState StepRigidBody(const RigidState &s, const MassProps &mp, const Loads &fixed, double dt,
                         const StageLoads &stage = nullptr, int substeps = 1, double gm = kEarthGM);

// Specific orbital energy v²/2 - GM/r [J/kg].
double OrbitalEnergy(const RigidState &s, double gm = kEarthGM);

// A state at rest on the rotating planet: planet-local position `planet_pos` and
// vessel -> planet-local rotation `planet_rot`, with the planet at `planet`.
RigidState CoRotatingState(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, const PlanetPose &planet);

}  // namespace sim::phys
