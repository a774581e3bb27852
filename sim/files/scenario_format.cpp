#include "sim/files/scenario_format.h"

#include <charconv>
#include <cmath>

namespace sim {

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Fixed notation of the largest double needs 309 digits before the point.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "nan";
  std::string out(buf, r.ptr);
  // A value that rounds to zero is written without a sign, whichever side of zero it came from.
  if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
  return out;
}

std::string Fixed(const VECTOR3 &v, int decimals) {
  return Fixed(v.x, decimals) + " " + Fixed(v.y, decimals) + " " + Fixed(v.z, decimals);
}

std::optional<OrbitState> StateFromElements(const OrbitElements &el, double gm, double mjd) {
  for (double d : {el.a, el.e, el.i, el.theta, el.omegab, el.L, el.mjd, gm, mjd}) {
    if (!std::isfinite(d)) return std::nullopt;
  }
  if (!(el.a > 0) || !(el.e >= 0) || !(el.e < 1) || !(gm > 0)) return std::nullopt;

  const double n = std::sqrt(gm / (el.a * el.a * el.a));  // [rad/s] mean motion
  double M = std::remainder(el.L - el.omegab + n * (mjd - el.mjd) * 86400.0, 2 * PI);
  // Kepler's equation by Newton's method, from a start that converges for every e < 1.
  double E = el.e < 0.8 ? M : (M < 0 ? -PI : PI);
  for (int k = 0; k < 50; ++k) {
    const double dE = (E - el.e * std::sin(E) - M) / (1 - el.e * std::cos(E));
    E -= dE;
    if (std::fabs(dE) < 1e-15) break;
  }
  const double cE = std::cos(E), sE = std::sin(E), q = std::sqrt(1 - el.e * el.e);
  const double rdot = n * el.a / (1 - el.e * cE);
  // Perifocal frame: P toward the periapsis, Q 90 degrees ahead in the sense of motion.
  const double px = el.a * (cE - el.e), py = el.a * q * sE;
  const double vx = -rdot * sE, vy = rdot * q * cE;

  const double w = el.omegab - el.theta;  // argument of the periapsis
  const double cO = std::cos(el.theta), sO = std::sin(el.theta), cw = std::cos(w), sw = std::sin(w);
  const double ci = std::cos(el.i), si = std::sin(el.i);
  // Columns P and Q of Rz(theta) Rx(i) Rz(w), right-handed ecliptic axes.
  const VECTOR3 P = _V(cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si);
  const VECTOR3 Q = _V(-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si);
  const VECTOR3 r = P * px + Q * py, v = P * vx + Q * vy;
  // An orbit too large for doubles (a near 1e308) has elements that are numbers and a state that is not.
  for (double d : {r.x, r.y, r.z, v.x, v.y, v.z}) {
    if (!std::isfinite(d)) return std::nullopt;
  }
  return OrbitState{_V(r.x, r.z, r.y), _V(v.x, v.z, v.y)};
}

}  // namespace sim
