// The one central body of the stand-in: Earth as a point mass that rotates
// about the global +y axis (no obliquity), with an atmosphere that turns with it.
#pragma once

#include <OrbiterAPI.h>

namespace sim::phys {

// IERS Conventions (2010) / WGS 84 geocentric gravitational constant.
inline constexpr double kEarthGM = 3.986004418e14;  // [m^3/s^2]
// The mass the stand-in reports, so that GGRAV * mass gives kEarthGM back.
inline const double kEarthMass = kEarthGM / GGRAV;                                           // [kg]
inline constexpr double kEarthRadius = 6371010.0;                                            // mean radius [m]
inline constexpr double kEarthRotationPeriod = 86164.10;                                     // sidereal day [s]
inline constexpr double kEarthRotationRate = 6.28318530717958647693 / kEarthRotationPeriod;  // [rad/s]

// Point-mass gravitational acceleration at `rel_pos` (position relative to the
// body centre, global axes) [m/s^2]. Zero at the centre itself.
VECTOR3 Gravity(const VECTOR3 &rel_pos, double gm = kEarthGM);

// Rotation angle of the planet-fixed frame at simulation time `t` [rad], in [0, 2π).
double PlanetRotationAngle(double t, double angle0 = 0.0);

// Rp: planet-local -> global for a rotation angle `angle` about +y. Its planet-local
// x axis lies at global (cos a, 0, sin a), so the surface moves eastward.
MATRIX3 PlanetRotationMatrix(double angle);

// The planet's angular velocity on global axes [rad/s]: (0, ω, 0).
VECTOR3 PlanetAngularVelocity();

// Velocity [m/s] of the planet-fixed point (and of the co-rotating air) at `rel_pos`
// (global axes): cross(rel_pos, Ω), which points east.
VECTOR3 SurfaceVelocity(const VECTOR3 &rel_pos);

}  // namespace sim::phys
