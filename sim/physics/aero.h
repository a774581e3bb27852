// Aerodynamic forces in the vessel frame: the legacy drag model of a vessel without
// airfoils, airfoils with coefficient callbacks, variable drag elements and the
// rotational damping, and control surfaces.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/loads.h"

namespace sim::phys {

typedef double (*LegacyLiftFunc)(double aoa);

// The vessel's aerodynamic settings, with the simulator's defaults.
struct AeroConfig {
  VECTOR3 cs = {{20, 20, 20}};            // cross sections [m^2]
  double cw_z_pos = 0.1, cw_z_neg = 0.3;  // drag coefficients along +z and -z
  double cw_x = 0.3, cw_y = 0.3;
  VECTOR3 rot_drag = {{0.01, 0.01, 0.01}};  // rotational drag factors
  double wing_aspect = 1.0;
  double wing_effectiveness = 2.8;
  double size = 10.0;                    // mean radius [m]
  LegacyLiftFunc legacy_lift = nullptr;  // SetLiftCoeffFunc (no airfoils only)
  double pitch_moment_scale = 0.0;
  double yaw_moment_scale = 0.0;
  double trim = 0.0;  // [rad]
};

struct Airfoil {
  AIRFOIL_ORIENTATION align = LIFT_VERTICAL;
  VECTOR3 ref = {{0, 0, 0}};  // point of action [m]
  AirfoilCoeffFunc cf = nullptr;
  AirfoilCoeffFuncEx cf_ex = nullptr;  // used when set, with `owner` and `context`
  VESSEL *owner = nullptr;
  void *context = nullptr;
  double c = 0;  // chord [m]
  double S = 0;  // area [m^2]; 0: from the cross sections
  double A = 0;  // aspect ratio (only for the coefficient function's use)
};

struct DragElement {
  const double *level = nullptr;  // read every step
  double factor = 0;              // [m^2]
  VECTOR3 ref = {{0, 0, 0}};      // [m]
};

// A control surface as its forces are computed: lift along the lift direction of its axis, drag along the
// airflow, both at `ref` and both in proportion to the deflection.
struct ControlSurface {
  int axis = AIRCTRL_AXIS_XPOS;  // AIRCTRL_AXIS_XPOS, _XNEG, _YPOS or _YNEG
  VECTOR3 ref = {{0, 0, 0}};     // point of action [m]
  double area = 0;               // [m^2]
  double dCl = 0;                // lift coefficient at full deflection
  double level = 0;              // deflection, -1 to 1
};

// What the forces are computed from. `v` is the velocity relative to the air in
// the vessel frame.
struct AeroInput {
  VECTOR3 v = {{0, 0, 0}};      // [m/s]
  VECTOR3 omega = {{0, 0, 0}};  // [rad/s], vessel frame
  double density = 0;           // [kg/m^3]
  double speed_of_sound = 0;    // [m/s]
  double mass = 0;              // [kg]
  VECTOR3 pmi = {{1, 1, 1}};    // per unit mass [m^2]
  double dt = 0;                // step [s], bounds the damping
};

struct AeroResult {
  Loads loads;
  double lift = 0;              // magnitude of the lift forces (vertical airfoils / legacy lift) [N]
  double drag = 0;              // magnitude of the drag along -v [N]
  double dynamic_pressure = 0;  // ½ρ|v|^2 [Pa]
  double mach = 0;
};

// Reynolds number ρ|v|c/μ.
double ReynoldsNumber(double density, double airspeed, double chord);

// All aerodynamic loads of one step. With no airfoils the legacy model runs (drag
// elements are then inactive); with airfoils: the airfoils, the drag elements and
// the rotational damping. Zero with no air or no airspeed. The caller leaves out
// landed vessels and those above the atmosphere.
// Control surfaces act only with airfoils, as drag elements do.
AeroResult AeroLoads(const AeroConfig &cfg, const std::vector<Airfoil> &airfoils,
                     const std::vector<DragElement> &drag_elements, const AeroInput &in,
                     const std::vector<ControlSurface> &surfaces = {});

// The airfoil model alone (airfoils, control surfaces, drag elements, damping), skipped when v_z == 0.
AeroResult AirfoilLoads(const AeroConfig &cfg, const std::vector<Airfoil> &airfoils,
                        const std::vector<DragElement> &drag_elements, const AeroInput &in,
                        const std::vector<ControlSurface> &surfaces = {});
// The legacy model alone.
AeroResult LegacyLoads(const AeroConfig &cfg, const AeroInput &in);

// cl² / (π·A·e).
double InducedDrag(double cl, double aspect, double efficiency);
// 0 below m1, linear to cmax at m2, cmax to m3, then cmax·sqrt((m3²-1)/(M²-1)).
// A table whose fall-off begins at or below Mach 1 keeps cmax beyond m3.
double WaveDrag(double mach, double m1, double m2, double m3, double cmax);

}  // namespace sim::phys
