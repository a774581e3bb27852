// Numbers in scenario files, and the orbital elements of an ELEMENTS line.
//
// Scenario numbers are written in fixed notation with a given number of decimals, the same on every machine
// and under every locale, so that two identical simulations write identical files.
#pragma once

#include <OrbiterAPI.h>

#include <optional>
#include <string>

namespace sim {

// `v` with `decimals` digits after the point ("-0.500" for -0.5 and 3, "0.000" for -0.0001); "nan", "inf" or
// "-inf" for what is no number.
std::string Fixed(double v, int decimals);
// "x y z", each with `decimals` digits.
std::string Fixed(const VECTOR3 &v, int decimals);

// The osculating elements of an ELEMENTS line, angles already in radians.
struct OrbitElements {
  double a;       // [m] semi-major axis
  double e;       // eccentricity
  double i;       // [rad] inclination against the ecliptic plane (the global x-z plane)
  double theta;   // [rad] longitude of the ascending node
  double omegab;  // [rad] longitude of the periapsis (node longitude plus argument of the periapsis)
  double L;       // [rad] mean longitude at the epoch
  double mjd;     // [days] epoch
};

struct OrbitState {
  VECTOR3 pos;  // [m] relative to the central body, global axes
  VECTOR3 vel;  // [m/s]
};

// Position and velocity on the closed orbit `el` around a body of gravitational parameter `gm` [m^3/s^2] at
// `mjd`. The elements are those of a right-handed ecliptic frame (z to the ecliptic north); the result is in
// the simulator's left-handed global frame, which swaps y and z. Nothing for an orbit that is not closed
// (a <= 0 or e outside [0, 1)) or for values, given or computed, that are no numbers.
std::optional<OrbitState> StateFromElements(const OrbitElements &el, double gm, double mjd);

}  // namespace sim
