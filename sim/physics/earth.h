// The one central body of the stand-in: Earth as a point mass at the global origin, with the values of the
// simulator's Earth configuration (Config/Earth.cfg), its rotation (sim/physics/planet.h) and an atmosphere
// that turns with it.
#pragma once

#include <OrbiterAPI.h>

#include "sim/physics/planet.h"

namespace sim::phys {

inline constexpr double kEarthMass = 5.973698968e24;                           // Mass [kg]
inline const double kEarthGM = GGRAV * kEarthMass;                             // as the simulator forms it [m^3/s^2]
inline constexpr double kEarthRadius = 6371010.0;                              // Size: the mean radius [m]
inline constexpr double kEarthRotationPeriod = kEarthRotation.sid_rot_period;  // sidereal day [s]
inline constexpr double kEarthRotationRate = 6.28318530717958647693 / kEarthRotationPeriod;  // [rad/s]
// Earth's pose at MJD 51544.5, for models given no date.
inline const PlanetPose kEarthAtJ2000 = PlanetRotation(kEarthRotation, 51544.5).Pose(0);

// Point-mass gravitational acceleration at `rel_pos` (position relative to the
// body centre, global axes) [m/s^2]. Zero at the centre itself. Inline: every stage of the integration asks.
inline VECTOR3 Gravity(const VECTOR3 &rel_pos, double gm = kEarthGM) {
  const double r2 = length2(rel_pos);
  if (r2 == 0.0) return _V(0, 0, 0);
  const double r = sqrt(r2);
  return rel_pos * (-gm / (r2 * r));
}

}  // namespace sim::phys
