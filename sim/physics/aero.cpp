#include "sim/physics/aero.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/physics/atmosphere.h"
#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

// Largest damping coefficient that stops, and does not reverse, a rotation in one step.
double DampingCap(const AeroInput &in, double inertia) {
  // Inertia is per unit mass, hence the factor mass. With inertia 2, mass 1000 and dt 0.1 the cap
  // is 20000: that torque per rad/s, held for 0.1 s, removes just the 2000 of angular momentum per
  // rad/s. Without a step there is no cap.
  return in.dt > 0.0 ? inertia * in.mass / in.dt : std::numeric_limits<double>::infinity();
}

// The extended callback wins when both are set; with neither, the coefficients stay zero.
void Coefficients(const Airfoil &af, double angle, double mach, double re, double *cl, double *cm, double *cd) {
  *cl = *cm = *cd = 0.0;
  if (af.cf_ex)
    af.cf_ex(af.owner, angle, mach, re, af.context, cl, cm, cd);
  else if (af.cf)
    af.cf(angle, mach, re, cl, cm, cd);
}

}  // namespace

double ReynoldsNumber(double density, double airspeed, double chord) {
  return density * airspeed * chord / kAirViscosity;
}

double InducedDrag(double cl, double aspect, double efficiency) { return cl * cl / (PI * aspect * efficiency); }

double WaveDrag(double mach, double m1, double m2, double m3, double cmax) {
  if (mach < m1) return 0.0;
  if (mach < m2) return cmax * (mach - m1) / (m2 - m1);
  if (mach < m3) return cmax;
  // A fall-off that begins at or below Mach 1 has no value there (a root of a negative number, or 0/0): the
  // coefficient stays at its peak rather than poisoning the flight.
  const double fall = (m3 * m3 - 1.0) / (mach * mach - 1.0);
  if (!(fall >= 0.0 && fall <= 1.0)) return cmax;
  return cmax * std::sqrt(fall);
}

AeroResult LegacyLoads(const AeroConfig &cfg, const AeroInput &in) {
  AeroResult res;
  const double speed = length(in.v);
  // Also keeps the division by speed below away from zero.
  if (speed < 1e-8 || in.density <= 0.0) return res;
  const double q = 0.5 * in.density * speed * speed;
  res.dynamic_pressure = q;
  res.mach = in.speed_of_sound > 0.0 ? speed / in.speed_of_sound : 0.0;
  const VECTOR3 u = in.v / speed;
  // The extra half and the unused CW of -z are the simulator's own.
  const double drag = q * 0.5 *
                      (cfg.cw_x * cfg.cs.x * std::fabs(u.x) + cfg.cw_y * cfg.cs.y * std::fabs(u.y) +
                       cfg.cw_z_pos * cfg.cs.z * std::fabs(u.z));
  res.loads.force -= u * drag;
  const double aoa = AngleOfAttack(in.v);
  if (cfg.legacy_lift) {
    const double cl = cfg.legacy_lift(aoa);
    const double lift = cl * q * cfg.cs.y;
    const double lnorm = std::hypot(in.v.z, in.v.y);
    // (0, vz, -vy) is perpendicular to v and points to +y in forward flight. Its length is zero in
    // purely sideways motion, where no lift direction exists.
    if (lnorm > 0.0) res.loads.force += _V(0, in.v.z, -in.v.y) * (lift / lnorm);
    res.lift = lift;
    // Induced drag, growing with the square of cl: with the default aspect 1.0 and effectiveness
    // 2.8, cl 0.5 adds 0.25 / 2.8 = 0.089 to the drag coefficient on cs.y.
    res.loads.force -= u * (lift * cl / (cfg.wing_aspect * cfg.wing_effectiveness));
  }
  // Has no speed in it, so damping here depends on density but not on airspeed; the two moments
  // below multiply by speed themselves.
  const double k = in.density * cfg.size * in.mass;
  const double damp[3] = {std::min(k * cfg.rot_drag.x, DampingCap(in, in.pmi.x)),
                          std::min(k * cfg.rot_drag.y, DampingCap(in, in.pmi.y)),
                          std::min(k * cfg.rot_drag.z, DampingCap(in, in.pmi.z))};
  for (int i = 0; i < 3; ++i) res.loads.torque.data[i] -= damp[i] * in.omega.data[i];
  // Vanishes when the angle of attack equals trim, and stays zero while the scale has its default
  // of 0.
  res.loads.torque.x -= k * speed * cfg.cs.y * std::sin(aoa - cfg.trim) * cfg.pitch_moment_scale;
  res.loads.torque.y -= k * speed * cfg.cs.x * std::sin(std::atan2(in.v.x, in.v.z)) * cfg.yaw_moment_scale;
  // Lift is perpendicular to u and drops out, leaving body and induced drag.
  res.drag = -dotp(res.loads.force, u);
  return res;
}

AeroResult AirfoilLoads(const AeroConfig &cfg, const std::vector<Airfoil> &airfoils,
                        const std::vector<DragElement> &drag_elements, const AeroInput &in,
                        const std::vector<ControlSurface> &surfaces) {
  AeroResult res;
  const double speed = length(in.v);
  if (in.v.z == 0.0 || speed == 0.0 || in.density <= 0.0) return res;
  const double q = 0.5 * in.density * speed * speed;
  res.dynamic_pressure = q;
  res.mach = in.speed_of_sound > 0.0 ? speed / in.speed_of_sound : 0.0;
  const VECTOR3 d = in.v * (-1.0 / speed);

  for (const Airfoil &af : airfoils) {
    const double re = ReynoldsNumber(in.density, speed, af.c);
    double cl, cm, cd;
    if (af.align == LIFT_VERTICAL) {
      Coefficients(af, std::atan2(-in.v.y, in.v.z), res.mach, re, &cl, &cm, &cd);
      const VECTOR3 l = unit(_V(0, in.v.z, -in.v.y));
      const double s = af.S != 0.0 ? af.S : std::fabs(d.z) * cfg.cs.z + std::fabs(d.y) * cfg.cs.y;
      res.loads.AddAt(l * (cl * q * s) + d * (cd * q * s), af.ref);
      res.loads.torque.x += cm * q * af.S * af.c;
      res.lift += cl * q * s;
    } else {
      Coefficients(af, std::atan2(-in.v.x, in.v.z), res.mach, re, &cl, &cm, &cd);
      const VECTOR3 side = unit(_V(in.v.z, 0, -in.v.x));
      // cs.z twice, as the simulator has it.
      const double s = af.S != 0.0 ? af.S : std::fabs(d.z) * cfg.cs.z + std::fabs(d.x) * cfg.cs.z;
      res.loads.AddAt(side * (cl * q * s) + d * (cd * q * s), af.ref);
      res.loads.torque.y += cm * q * af.S * af.c;
    }
  }

  // A positive deflection pushes down (or to the left) on a surface turning about +x (+y): the lift is
  // -level·q·area·dCl along the lift (side) direction, the other way for the negative axes.
  double surface_drag = 0;  // [N] not part of the drag the simulator reports
  if (!surfaces.empty()) {  // most vessels have none: no directions to find
    const VECTOR3 lift_dir = unit(_V(0, in.v.z, -in.v.y));
    const VECTOR3 side_dir = unit(_V(in.v.z, 0, -in.v.x));
    for (const ControlSurface &cs : surfaces) {
      if (cs.level == 0.0) continue;
      const double fac = cs.area * q;
      const double lift = -cs.level * fac * cs.dCl;
      const double drag = std::fabs(cs.level) * fac;
      VECTOR3 l = {{0, 0, 0}};
      switch (cs.axis) {
        case AIRCTRL_AXIS_XPOS:
          l = lift_dir * lift;
          break;
        case AIRCTRL_AXIS_XNEG:
          l = lift_dir * -lift;
          break;
        case AIRCTRL_AXIS_YPOS:
          l = side_dir * lift;
          break;
        case AIRCTRL_AXIS_YNEG:
          l = side_dir * -lift;
          break;
        default:
          continue;  // no force at all, as the simulator has it for an axis it does not know
      }
      res.loads.AddAt(l + d * drag, cs.ref);
      surface_drag += drag;
    }
  }

  for (const DragElement &de : drag_elements) {
    const double level = de.level ? *de.level : 0.0;
    if (level == 0.0) continue;
    res.loads.AddAt(d * (level * de.factor * q), de.ref);
  }

  const double va = speed + 30.0;
  const double qd = 0.5 * in.density * va * va;
  for (int i = 0; i < 3; ++i) {
    const double coef = std::min(qd * cfg.cs.y * cfg.rot_drag.data[i], DampingCap(in, in.pmi.data[i]));
    res.loads.torque.data[i] -= coef * in.omega.data[i];
  }
  res.drag = dotp(res.loads.force, d) - surface_drag;
  return res;
}

AeroResult AeroLoads(const AeroConfig &cfg, const std::vector<Airfoil> &airfoils,
                     const std::vector<DragElement> &drag_elements, const AeroInput &in,
                     const std::vector<ControlSurface> &surfaces) {
  if (airfoils.empty()) return LegacyLoads(cfg, in);
  return AirfoilLoads(cfg, airfoils, drag_elements, in, surfaces);
}

}  // namespace sim::phys
