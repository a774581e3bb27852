// A planet for the physics tests: Earth's rate, spinning about the global +y axis, so that its north pole lies
// straight up that axis and a body above the pole sits still over the ground.
#pragma once

#include "sim/physics/ground.h"
#include "sim/physics/planet.h"

namespace sim::phys::test {

inline const PlanetRotation kPoleUpPlanet(RotationElements{kEarthRotationPeriod}, 51544.5);
inline const PlanetPose kPoleUpPose = kPoleUpPlanet.Pose(0);

// The ground turning with it.
inline Surface PoleUpGround() {
  Surface g;
  g.spin = kPoleUpPose.spin;
  return g;
}

}  // namespace sim::phys::test
