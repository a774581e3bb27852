// The runner's way of writing numbers: printf formats, and thousands set apart ("13 695 m").
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace runner {

template <class... Args>
std::string Format(const char *fmt, Args... args) {
  char buf[320];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// 13695.4 -> "13 695"; with decimals, 1234.567 -> "1 234.57".
inline std::string Grouped(double value, int decimals = 0) {
  std::string s = Format("%.*f", decimals, std::fabs(value));
  const size_t point = s.find('.');
  for (int i = static_cast<int>(point == std::string::npos ? s.size() : point) - 3; i > 0; i -= 3) {
    s.insert(static_cast<size_t>(i), " ");
  }
  return (value < 0 && s.find_first_not_of("0. ") != std::string::npos ? "-" : "") + s;
}

// "28.608° N, 80.604° W" of a latitude and longitude in degrees.
inline std::string Place(double lat, double lng) {
  const auto half = [](double deg, const char *plus, const char *minus) {
    const double shown = std::round(std::fabs(deg) * 1000) / 1000;
    return Format("%.3f° %s", shown, shown == 0 || deg > 0 ? plus : minus);
  };
  return half(lat, "N", "S") + ", " + half(lng, "E", "W");
}

}  // namespace runner
