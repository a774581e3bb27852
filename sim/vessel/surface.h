// Where a vessel is over the turning planet: the planet's pose at a simulation time, the ground's motion, and
// the surface parameters of a state (air data, airspeed, position over the planet). They turn the planet of
// the live World, which registers it for its lifetime.
#pragma once

#include <OrbiterAPI.h>

#include "sim/physics/flight.h"
#include "sim/physics/planet.h"
#include "sim/vessel/vessel.h"

namespace sim {

// The planet that the functions below turn; nullptr: a planet that does not turn.
void SetLivePlanet(const phys::PlanetRotation *planet);

// Planet-local -> global at simulation time `simt` [s], and with the planet's spin.
MATRIX3 PlanetRotationAt(double simt);
phys::PlanetPose PlanetPoseAt(double simt);
// The ground at `simt`, turning with the planet.
phys::Surface GroundAt(double simt);

// The surface parameters of a state at simulation time `simt`: position over the planet, altitude above
// the mean radius, air data, airspeed in every frame.
phys::FlightData SurfaceData(const FlightState &s, double simt);

}  // namespace sim
