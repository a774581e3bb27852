// Thrusters and propellant tanks: thrust at a point, the pressure-dependent
// specific impulse, and the propellant used per step.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/loads.h"

namespace sim::phys {

inline constexpr double kDefaultIspRefPressure = 101.4e3;  // [Pa]

struct Tank {
  double max_mass = 0;    // [kg]
  double mass = 0;        // [kg]
  double efficiency = 1;  // fuel efficiency factor
};

struct Thruster {
  VECTOR3 pos = {{0, 0, 0}};              // point of action, vessel frame [m]
  VECTOR3 dir = {{0, 0, 1}};              // thrust direction, vessel frame (unit)
  double maxth0 = 0;                      // vacuum maximum thrust [N]
  double isp0 = 0;                        // vacuum specific impulse [m/s]
  double isp_ref = 0;                     // specific impulse at p_ref [m/s]; 0: no pressure dependence
  double p_ref = kDefaultIspRefPressure;  // [Pa]
  int tank = -1;                          // index into the tank list; -1: none
  double level_permanent = 0;             // 0..1
  double level_override = 0;              // single-step addition, cleared after each step
};

// A thruster as the simulator creates it: `dir` is normalised (a zero vector stays zero).
Thruster MakeThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, int tank, double isp0, double isp_ref = 0,
                      double p_ref = kDefaultIspRefPressure);

// clamp(level_permanent + level_override, 0, 1).
double EffectiveLevel(const Thruster &th);

// s(p) = max(0, 1 - p·pfac) with pfac = (isp0 - isp_ref)/(p_ref·isp0); 1 with no
// pressure dependence.
double PressureFactor(const Thruster &th, double pressure);

// Whether the thruster can fire: it has a tank with propellant in it.
bool HasPropellant(const Thruster &th, const std::vector<Tank> &tanks);

struct ThrustStepResult {
  Loads loads;             // sum of all thrust forces and their moments
  bool thrusting = false;  // some thruster produced a non-zero force
};

// One thruster of a step that has propellant, at its effective `level` (not 0) and ambient `pressure`: its
// force dir·level·maxth0·s(p) added at its point to `res`, and with `limited_fuel` the propellant it takes over
// `dt` from a tank of `efficiency` holding `tank_mass` [kg], level·maxth0/(efficiency·isp0)·dt, clamped at 0.
void Burn(const Thruster &th, double level, double pressure, double dt, bool limited_fuel, double efficiency,
          double &tank_mass, ThrustStepResult &res);

// One step of every thruster at ambient `pressure`: a thruster with propellant gives
// dir·level·maxth0·s(p) at its point; one without gets both levels set to 0. With
// `limited_fuel`, each burning thruster takes level·maxth0/(efficiency·isp0)·dt from
// its tank (at the vacuum rating), clamped at 0. Overrides are left for the caller
// to clear after the step.
ThrustStepResult ThrustStep(std::vector<Thruster> &thrusters, std::vector<Tank> &tanks, double pressure, double dt,
                            bool limited_fuel = true);

// Sum of the tank masses [kg].
double PropellantMass(const std::vector<Tank> &tanks);

// Level of a group: the arithmetic mean of its members' effective levels, 0 if empty.
double GroupLevel(const std::vector<Thruster> &thrusters, const std::vector<int> &members);

// |Σ cross(dir·maxth0, pos)| over a group: its largest angular moment [N m].
double GroupMaxMoment(const std::vector<Thruster> &thrusters, const std::vector<int> &members);

}  // namespace sim::phys
