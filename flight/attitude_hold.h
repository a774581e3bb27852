// The attitude hold of the launch abort: the pitch and yaw levels that turn the capsule's +z axis toward a
// target direction. A plain function, so that the law can be checked apart from the thrusters it drives.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"

namespace kq2 {

struct HoldLevels {
  double pitch;  // > 0 pitch up, < 0 pitch down [-1..1]
  double yaw;    // > 0 yaw left, < 0 yaw right [-1..1]
};

// The error serves as the commanded rate (1 rad/s per rad) up to 20 deg/s; the level is the one that reaches
// that rate in one step, assuming 800 N m per group at level 1 and 1.9 m^2 of inertia per unit mass.
inline HoldLevels AbortHoldLevels(const VECTOR3 &target /* vessel frame */, const VECTOR3 &omega /* [rad/s] */,
                                  double mass /* [kg] */, double dt /* [s] */) {
  const double kTorque = 800.0;                              // [N m]
  const double kUnitInertia = 1.9;                           // [m^2]
  const double kRateLimit = 20 * RAD;                        // [rad/s]
  const double kFineBand = 0.5 * RAD;                        // [rad]
  const double gain = kTorque / (mass * kUnitInertia) * dt;  // [rad/s] per step at level 1
  // A step of no time (a paused simulation) reaches no rate: command nothing rather than divide by zero.
  if (!(gain > 0.0)) return {0.0, 0.0};
  auto level = [&](double error, double rate) {
    const double r = std::fmin(std::fabs(error), kRateLimit);
    const double wanted = error > 0 ? -r : r;
    double l = (wanted - rate) / gain;
    if (std::fabs(error) < kFineBand) l *= 0.25;
    return std::fmax(-1.0, std::fmin(1.0, l));
  };
  return {level(std::atan2(-target.y, target.z), omega.x), level(std::atan2(target.x, target.z), omega.y)};
}

}  // namespace kq2
