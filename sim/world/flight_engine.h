// The World's flight physics, on the models of sim/physics and sim/links: each vessel's own loads, the
// integration of free vessels and of docked superstructures (their attached children carried along), the
// surface parameters the vessel queries answer from, and the work after a step (automatic docking capture,
// the landed test). docs/physics.md, "The World's use of the library", tells the order and its reasons.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/flight.h"
#include "sim/vessel/structure.h"
#include "sim/vessel/vessel.h"

namespace sim {

// The phases of World::Step that move vessels. Each takes the vessels that take part, in creation order.
class FlightEngine {
 public:
  // Thrust (with the propellant it uses) and aerodynamics of every vessel, from the state at the step's
  // start `simt` and the thruster levels of the step (Thruster::UpdateLevel, done in the thrust's own pass,
  // so that the records are read once); the loads are held for the integration. Attached children burn propellant too,
  // but their loads are discarded.
  static void Forces(const std::vector<::Vessel *> &vessels, double simt, double dt);
  // Superstructures, then free vessels, each followed by its attached children, over `dt` to `simt1`.
  // Landed vessels stay fixed to the planet unless a thruster pushes them. From here until EndPostStep the
  // pose queries give the state before the step.
  static void Integrate(const std::vector<::Vessel *> &vessels, double simt1, double dt);
  static void EndPostStep(const std::vector<::Vessel *> &vessels);
  // After the step at `simt`: automatic capture of free docking ports, then the landed test.
  static void PostUpdate(const std::vector<::Vessel *> &vessels, double simt, double dt);

  // The vessel's aerodynamics (its FlightRecord's binding) with the values of this step: bound again when an
  // airfoil or drag element was added or removed, refreshed in place (the airfoils and drag elements, the
  // aerodynamic settings) when one of them was edited, otherwise left as it is.
  static ModelBinding &BoundModel(::Vessel &v);
  // The step of every thruster of `v` on its records, as phys::ThrustStep does it on the library's: levels
  // brought up to date, those without propellant switched off, the propellant taken from the tanks.
  static phys::ThrustStepResult Thrust(::Vessel &v, double pressure, double dt);

 private:
  static void IntegrateFree(::Vessel &v, double simt1, double dt);
  static void IntegrateStructure(Structure &s, double dt);
  static void Capture(const std::vector<::Vessel *> &vessels, double simt);
  static void LandedTests(const std::vector<::Vessel *> &vessels, double simt, double dt);
};

}  // namespace sim
