// State propagation over one step, as the simulator's core does it: the loads computed once before the step
// (thrust, aerodynamics, AddForce) are held over it, while point-mass gravity and the ground contact are
// evaluated again at every Runge-Kutta stage. The method and the number of substeps follow from the step length
// and the turn rate; a vessel in ground contact is always integrated with the highest method and ten substeps.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/earth.h"
#include "sim/physics/ground.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

namespace sim::phys {

// Explicit Runge-Kutta methods of orders 2, 4, 6 and 8 (midpoint, classical, Butcher's 7-stage set,
// Fehlberg's 13-stage set).
enum class Method { kRK2, kRK4, kRK6, kRK8 };

struct Plan {
  Method method = Method::kRK4;
  int substeps = 1;
};

// The method and substeps of a free step of `dt` [s] at turn rate `omega` [rad/s]: the first level whose
// time limit the step is under, moved up while |ω| dt reaches its angle limit; then
// n = min(10, ceil(max(dt / time_target, |ω| dt / angle_target))).
Plan FreePlan(double dt, double omega);
// Ground contact: the highest method with ten substeps, whatever the step.
inline constexpr Plan kContactPlan{Method::kRK8, 10};

// The touchdown points a stage sees, and what it needs to know about the ground.
struct ContactModel {
  const std::vector<TOUCHDOWNVTX> *points = nullptr;
  double size = 1;  // vessel size: no contact is looked for above 2·size [m]
  Surface surface;
};

// Advances `s` by `dt` [s] with `plan`, `held` (vessel frame) constant over the step. With `contact` and
// `apply_contact` the contact loads enter every stage; with `contact` alone the stages only watch for a
// point below the ground, and the return of `*touched` says whether one was.
// `cold_start`: the first substep's first stage takes no linear or angular acceleration, as the real
// simulator's first step of a structure it has just built (whose start-of-step acceleration is still zero).
// `late_dv`: a velocity increment the real simulator holds for the body and adds to its velocity at the end
// of the first substep, so that this substep's positions do not yet have it [m/s, global].
RigidState Propagate(const RigidState &s, const MassProps &mp, const Loads &held, double dt, Plan plan,
                     const ContactModel *contact = nullptr, bool apply_contact = false, bool *touched = nullptr,
                     double gm = kEarthGM, bool cold_start = false, const VECTOR3 &late_dv = {{0, 0, 0}});

// What one step did.
struct StepReport {
  Plan plan;
  bool in_contact = false;  // integrated in contact mode
  bool redone = false;      // began free, met the ground within the step, redone in contact mode
  bool clamped = false;     // the first-contact speed clamp slowed the vessel before the redo
};

// One step of a vessel, free or in contact. `in_contact`: GroundContact() after the previous step. A step that
// began free but had a point below the ground at some stage is redone in contact mode; in that redo (once per
// first contact) a descent faster than 1/dt m/s scales the whole ground-relative velocity down to it.
RigidState StepVessel(const RigidState &s, const MassProps &mp, const Loads &held, double dt,
                      const ContactModel *contact, bool in_contact, StepReport *report = nullptr,
                      bool cold_start = false, const VECTOR3 &late_dv = {{0, 0, 0}});

// The largest turn rate the propagation leaves after a step [rad/s].
inline constexpr double kMaxTurnRate = 100.0 * 3.14159265358979323846;

}  // namespace sim::phys
