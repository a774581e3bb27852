// One free-flight step of a vessel, composed from the models of this library in the
// simulator's order: air data from the state before the step; thrust (and the
// propellant it uses); aerodynamics; integration with gravity and ground contact
// evaluated within the step. The vessel mass is that of the step's start, as in the
// simulator, where it is updated only after the step.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/aero.h"
#include "sim/physics/atmosphere.h"
#include "sim/physics/frames.h"
#include "sim/physics/ground.h"
#include "sim/physics/loads.h"
#include "sim/physics/propagation.h"
#include "sim/physics/rigid_body.h"
#include "sim/physics/thrust.h"

namespace sim::phys {

struct FlightModel {
  double empty_mass = 1000;   // [kg]
  VECTOR3 pmi = {{1, 1, 1}};  // per unit mass [m^2]
  AeroConfig aero;
  std::vector<Airfoil> airfoils;
  std::vector<DragElement> drag_elements;
  std::vector<Thruster> thrusters;
  std::vector<Tank> tanks;
  std::vector<TOUCHDOWNVTX> touchdown;
  bool limited_fuel = true;
  Surface surface;
  PlanetRotation planet;  // the central body's rotation over simulation time
  bool ground_contact = false;  // GroundContact() after the last step: the next one is integrated in contact

  double Mass() const { return empty_mass + PropellantMass(tanks); }
};

// What the vessel senses at a state: the surface parameters of GetAltitude,
// GetAtmDensity, GetAirspeedVector, GetMachNumber ...
struct FlightData {
  PlanetPose planet;    // the planet's rotation and spin
  Geo geo;              // planet-local position
  double altitude = 0;  // above mean radius [m]
  AtmState atm;
  Airspeed airspeed;
  double aoa = 0, slip = 0;  // [rad]
  double mach = 0;
  double dynamic_pressure = 0;  // [Pa]
};
FlightData Sense(const FlightModel &model, const RigidState &s, double t);

struct FlightStepInfo {
  FlightData before;   // sensed at the step's start
  Loads thrust, aero;  // the loads held over the step (vessel frame)
  AeroResult aero_detail;
  bool thrusting = false;
  StepReport propagation;
};

// Advances a free-flying vessel from `t` by `dt`; `applied` (vessel frame, e.g.
// AddForce) is added to thrust and aerodynamics. Thruster levels and tanks in
// `model` change as the step uses propellant, and its ground contact is updated;
// overrides are cleared at the end.
RigidState FlightStep(FlightModel &model, const RigidState &s, double t, double dt, const Loads &applied = {},
                      FlightStepInfo *info = nullptr);

}  // namespace sim::phys
