/*
 * Turns thruster levels into summed forces and moments and draws down the propellant. ThrustStep
 * goes through the thrusters in list order and passes Burn the tank's mass by reference, so of
 * several thrusters on one tank the later ones find what the earlier ones left. Group figures are
 * computed from the same thrusters by index and change nothing.
 */
#include "sim/physics/thrust.h"

#include <algorithm>
#include <cmath>

namespace sim::phys {

Thruster MakeThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, int tank, double isp0, double isp_ref,
                      double p_ref) {
  Thruster th;
  th.pos = pos;
  const double len = length(dir);
  th.dir = len > 0.0 ? dir / len : dir;
  th.maxth0 = maxth0;
  th.tank = tank;
  th.isp0 = isp0;
  th.isp_ref = isp_ref;
  th.p_ref = p_ref;
  return th;
}

double EffectiveLevel(const Thruster &th) { return std::clamp(th.level_permanent + th.level_override, 0.0, 1.0); }

double PressureFactor(const Thruster &th, double pressure) {
  if (th.isp_ref == 0.0 || th.isp0 == 0.0 || th.p_ref == 0.0) return 1.0;
  // With isp0 3000, isp_ref 2400 and p_ref 100000, pfac is 600 / 3e8 = 2e-6: the factor is 0.9 at
  // 50000 Pa, 0.8 (isp_ref/isp0) at p_ref, and 0 from 500000 Pa up.
  const double pfac = (th.isp0 - th.isp_ref) / (th.p_ref * th.isp0);
  return std::max(0.0, 1.0 - pressure * pfac);
}

bool HasPropellant(const Thruster &th, const std::vector<Tank> &tanks) {
  return th.tank >= 0 && th.tank < static_cast<int>(tanks.size()) && tanks[th.tank].mass > 0.0;
}

void Burn(const Thruster &th, double level, double pressure, double dt, bool limited_fuel, double efficiency,
          double &tank_mass, ThrustStepResult &res) {
  const VECTOR3 f = th.dir * (level * th.maxth0 * PressureFactor(th, pressure));
  if (length2(f) > 0.0) res.thrusting = true;
  res.loads.AddAt(f, th.pos);
  if (limited_fuel) {
    // A zero isp or efficiency would divide by zero; such a thruster burns nothing.
    const double rate = efficiency * th.isp0;
    if (rate > 0.0) tank_mass = std::max(0.0, tank_mass - level * th.maxth0 / rate * dt);
  }
}

ThrustStepResult ThrustStep(std::vector<Thruster> &thrusters, std::vector<Tank> &tanks, double pressure, double dt,
                            bool limited_fuel) {
  ThrustStepResult res;
  for (Thruster &th : thrusters) {
    if (!HasPropellant(th, tanks)) {
      // Clearing both levels means that refilling the tank does not relight the thruster; a level
      // has to be set again.
      th.level_permanent = 0.0;
      th.level_override = 0.0;
      continue;
    }
    const double level = EffectiveLevel(th);
    if (level == 0.0) continue;
    Tank &tank = tanks[th.tank];
    Burn(th, level, pressure, dt, limited_fuel, tank.efficiency, tank.mass, res);
  }
  return res;
}

double PropellantMass(const std::vector<Tank> &tanks) {
  double m = 0;
  for (const Tank &t : tanks) m += t.mass;
  return m;
}

double GroupLevel(const std::vector<Thruster> &thrusters, const std::vector<int> &members) {
  if (members.empty()) return 0.0;
  double sum = 0;
  for (int i : members) sum += EffectiveLevel(thrusters.at(i));
  return sum / static_cast<double>(members.size());
}

double GroupMaxMoment(const std::vector<Thruster> &thrusters, const std::vector<int> &members) {
  VECTOR3 m = _V(0, 0, 0);
  for (int i : members) {
    const Thruster &th = thrusters.at(i);
    // Force first, then position, as Orbiter's left-handed frame needs. The moments are summed as
    // vectors, so two equal parallel thrusters at +x and -x cancel to 0.
    m += crossp(th.dir * th.maxth0, th.pos);
  }
  return length(m);
}

}  // namespace sim::phys
