// Earth's atmosphere: the US Standard Atmosphere 1976 up to 86 km, and above it a
// tabulated thermosphere that reaches the top of the atmosphere at 2500 km.
#pragma once

namespace sim::phys {

inline constexpr double kAtmosphereTop = 2.5e6;      // altitude limit above mean radius [m]
inline constexpr double kGasConstantSound = 286.91;  // specific gas constant of the sound speed [J/(kg K)]
inline constexpr double kHeatRatio = 1.4;            // ratio of specific heats
inline constexpr double kAirViscosity = 1.7894e-5;   // dynamic viscosity of the Reynolds number [Pa s]
inline constexpr double kLowestAltitude = -5000.0;   // the model is held constant below this [m]

struct AtmState {
  double density = 0;         // [kg/m^3]
  double pressure = 0;        // [Pa]
  double temperature = 0;     // [K]
  double speed_of_sound = 0;  // [m/s]
};

// Geopotential altitude [m] of geometric altitude `z` [m].
double GeopotentialAltitude(double z);
// Geometric altitude [m] of geopotential altitude `h` [m] (inverse of the above).
double GeometricAltitude(double h);

// State of the air at geometric altitude `z` above mean radius [m]. All zero at and
// above kAtmosphereTop; below kLowestAltitude the value at kLowestAltitude.
AtmState Atmosphere(double z);

// A factor on the density and pressure of every Atmosphere() answer (1: the standard atmosphere), for flights
// dispersed over the day's weather. The World that runs sets it for its lifetime.
void SetDensityScale(double scale);
double DensityScale();

// sqrt(γ R T) [m/s]; 0 for T <= 0.
double SpeedOfSound(double temperature);
// |v| / a; 0 where there is no air (a == 0).
double MachNumber(double airspeed, const AtmState &atm);

}  // namespace sim::phys
