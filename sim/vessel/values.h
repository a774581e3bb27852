// How the vessel's SDK methods check the values a module hands them, and show them in a log line.
#pragma once

#include <OrbiterAPI.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace sim {

inline bool Finite(double d) { return std::isfinite(d); }
inline bool Finite(const VECTOR3 &v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

inline std::string Text(const VECTOR3 &v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

}  // namespace sim
