// What a vessel's state may be for a scenario to hold it: the loader refuses a line beyond these, and a save
// that would write one is refused, so that every file the stand-in writes loads again.
#pragma once

namespace sim {

inline constexpr double kSpeedOfLight = 299792458.0;  // [m/s] no RVEL is faster
// [m] no RPOS or orbit reaches farther: some seventy times the Sun's distance, beyond the planets; a position
// near the largest double would overflow the first square of it.
inline constexpr double kMaxDistance = 1e13;
// [deg/s] no VROT is faster: ten turns a second is beyond any vessel, and some thousands of degrees a second
// break the fixed-step integration of the rotation into numbers that are no numbers.
inline constexpr double kMaxTurnRate = 3600.0;

}  // namespace sim
