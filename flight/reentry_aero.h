// The reentry laws of the bare capsule: how the hull drag and the body lift follow altitude, and how hot the
// flow around the hull runs. Plain functions, so that every caller gets the same numbers.
#pragma once

#include <algorithm>

namespace kq2 {

// Level of the two hull drag elements [0.65..1]: 0.65 at and below 50 km, 1 at and above 200 km.
inline double BodyDragLevel(double altitude /* [m] above ground */) {
  return std::clamp((altitude - 50000.0) * 0.35 / 150000.0 + 0.65, 0.65, 1.0);
}

// Area of each body-lift airfoil [m^2]: the lift grows as the hull drag falls.
inline double BodyLiftArea(double body_drag) { return 3.0 / body_drag; }

// Reentry-glow level [0..1]: hypersonic (Mach 10 to 14) and in air dense enough (3e-5 to 1.3e-4 kg/m^3).
inline double ReentryLevel(double mach, double density /* [kg/m^3] */) {
  const double mach_factor = std::clamp((mach - 10.0) * 0.25, 0.0, 1.0);
  const double density_factor = std::clamp((density * 100000.0 - 3.0) / 10.0, 0.0, 1.0);
  return std::clamp(mach_factor * density_factor, 0.0, 1.0);
}

}  // namespace kq2
