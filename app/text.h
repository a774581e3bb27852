// The runner's way of writing numbers: printf formats, and thousands set apart ("13 695 m").
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace runner {

// As long as it takes: a number of 300 digits is cut nowhere.
template <class... Args>
std::string Format(const char *fmt, Args... args) {
  char buf[320];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  if (n < 0) return "";
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

// 13695.4 -> "13 695"; with decimals, 1234.567 -> "1 234.57".
inline std::string Grouped(double value, int decimals = 0) {
  const std::string digits = Format("%.*f", decimals, std::fabs(value));
  const size_t whole = std::min(digits.find('.'), digits.size());
  std::string out = value < 0 && digits.find_first_not_of("0.") != std::string::npos ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i < whole && (whole - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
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
