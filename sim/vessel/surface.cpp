#include "sim/vessel/surface.h"

namespace sim {

namespace {

const phys::PlanetRotation *live_planet = nullptr;

const phys::PlanetRotation &Planet() {
  static const phys::PlanetRotation kNoWorld;
  return live_planet ? *live_planet : kNoWorld;
}

}  // namespace

void SetLivePlanet(const phys::PlanetRotation *planet) { live_planet = planet; }

MATRIX3 PlanetRotationAt(double simt) { return Planet().Rotation(simt); }

phys::PlanetPose PlanetPoseAt(double simt) { return Planet().Pose(simt); }

phys::Surface GroundAt(double simt) {
  phys::Surface g;
  g.spin = Planet().Pose(simt).spin;
  return g;
}

phys::FlightData SurfaceData(const FlightState &s, double simt) {
  // The planet and its surface, nothing of a vessel: made once (a model's default planet takes some work to
  // make), the live planet copied in.
  static thread_local phys::FlightModel earth_only;
  earth_only.planet = Planet();
  return phys::Sense(earth_only, s.Rigid(), simt);
}

}  // namespace sim
