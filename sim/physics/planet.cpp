#include "sim/physics/planet.h"

#include <algorithm>
#include <cmath>

namespace sim::phys {

namespace {

constexpr double kTwoPi = 6.28318530717958647693;
constexpr double kElementsEpochMjd = 51544.5;  // [days] J2000, the epoch of the spin angle's offset

// The elementary rotations of the Euler convention (frames.h).
MATRIX3 Rx(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return _M(1, 0, 0, 0, c, s, 0, -s, c);
}
MATRIX3 Ry(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return _M(c, 0, -s, 0, 1, 0, s, 0, c);
}

// The fraction of a turn in `turns`, as an angle in [0, 2π): taken before the multiplication, so that many
// whole turns cost no precision.
double TurnAngle(double turns) { return kTwoPi * (turns - std::floor(turns)); }

}  // namespace

PlanetRotation::PlanetRotation(const RotationElements &e, double mjd0) : e_(e), mjd0_(mjd0) {
  tilt_ = Rx(-e.obliquity);
  cos_obliquity_ = std::cos(e.obliquity);
  rate_ = kTwoPi / e.sid_rot_period;
  theta0_ = std::fmod(e.sid_rot_offset + TurnAngle((mjd0 - kElementsEpochMjd) * (86400.0 / e.sid_rot_period)), kTwoPi);
  if (e.precession_period != 0) {
    node0_ = e.lan + kTwoPi * (mjd0 - e.lan_mjd) / e.precession_period;
    node_rate_ = kTwoPi / (e.precession_period * 86400.0);
  } else {
    node0_ = e.lan;
  }
}

double PlanetRotation::Node(double simt) const { return node0_ + node_rate_ * simt; }

PlanetRotation::AxisAngles PlanetRotation::AxisAt(double simt) const {
  const double lan = Node(simt);
  MATRIX3 m = mul(Ry(lan), tilt_);
  if (e_.precession_obliquity == 0) return {m, 0.0};
  // The equator precesses about an axis of its own, itself tilted against the ecliptic pole: the pole is
  // that of the composed rotation, and the spin picks up the turn that the composition adds about it.
  m = mul(mul(Ry(e_.precession_lan), Rx(-e_.precession_obliquity)), m);
  const double obliquity = std::acos(m.m22);
  const double lan_e = std::atan2(-m.m12, m.m32);
  const double cl = std::cos(lan_e), sl = std::sin(lan_e);
  const double theta_off = std::atan2(-(cl * m.m13 + sl * m.m33), cl * m.m11 + sl * m.m31);
  return {mul(Ry(lan_e), Rx(-obliquity)), theta_off};
}

MATRIX3 PlanetRotation::Axis(double simt) const { return AxisAt(simt).a; }

double PlanetRotation::SpinAngle(double simt) const { return Spin(simt, AxisAt(simt)); }

double PlanetRotation::Spin(double simt, const AxisAngles &ax) const {
  // The node's motion is taken out of the spin, so that the prime meridian keeps its sidereal rate.
  const double theta = theta0_ + rate_ * simt + (e_.lan - Node(simt)) * cos_obliquity_ + ax.theta_off;
  const double a = std::fmod(theta, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

MATRIX3 PlanetRotation::Rotation(double simt) const { return Pose(simt).rp; }

VECTOR3 PlanetRotation::Pole(double simt) const {
  const MATRIX3 a = Axis(simt);
  return _V(a.m12, a.m22, a.m32);
}

PlanetPose PlanetRotation::Pose(double simt) const {
  if (simt == cached_time_[0]) return cached_[0];
  if (simt == cached_time_[1]) return cached_[1];
  const AxisAngles ax = AxisAt(simt);
  const int k = cached_next_;
  cached_next_ = 1 - k;
  cached_[k].rp = mul(ax.a, Ry(Spin(simt, ax)));
  cached_[k].spin = _V(ax.a.m12, ax.a.m22, ax.a.m32) * rate_;
  cached_time_[k] = simt;
  return cached_[k];
}

namespace {

// The touchdown normal of three points: unit cross(p0 - (p1 + p2)/2, p2 - p1); up for a vessel on them.
VECTOR3 TouchdownNormal(const VECTOR3 &p0, const VECTOR3 &p1, const VECTOR3 &p2) {
  const VECTOR3 n = crossp(p0 - (p1 + p2) * 0.5, p2 - p1);
  const double len = length(n);
  return len > 0 ? n / len : _V(0, 1, 0);
}

}  // namespace

RestPose RestOnPoints(const std::vector<TOUCHDOWNVTX> &pts, double weight, double heading) {
  RestPose rest;
  rest.horizon_rot = Ry(-heading);
  if (pts.size() < 3) return rest;
  VECTOR3 p[3] = {pts[0].pos, pts[1].pos, pts[2].pos};
  const VECTOR3 n = TouchdownNormal(p[0], p[1], p[2]);
  // The static deflections c_i·weight: the spring forces k_i c_i weight add up to the weight and have no
  // moment about the foot of the origin, in the plane's coordinates x along p2 - p1 and z across.
  const VECTOR3 ex = unit(p[2] - p[1]);
  const VECTOR3 ez = crossp(ex, n);
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, x[3], z[3];
  for (int i = 0; i < 3; ++i) {
    const double k = pts[i].stiffness;
    x[i] = dotp(p[i], ex);
    z[i] = dotp(p[i], ez);
    a += k;
    b += k * x[i];
    c += k * z[i];
    d += k * x[i] * x[i];
    e += k * x[i] * z[i];
    f += k * z[i] * z[i];
  }
  const double det = c * c * d - 2 * b * c * e + b * b * f + a * (e * e - d * f);
  if (det != 0 && std::isfinite(det)) {
    for (int i = 0; i < 3; ++i) {
      const double ci = ((e * e - d * f) + (b * f - c * e) * x[i] + (c * d - b * e) * z[i]) / det;
      p[i] += n * (ci * weight);
    }
  }
  const VECTOR3 nc = TouchdownNormal(p[0], p[1], p[2]);
  rest.height = -dotp(nc, p[0]);
  const double tilt = std::acos(std::clamp(nc.y, -1.0, 1.0));
  if (tilt > 1e-8) {
    const double psi = std::atan2(nc.x, -nc.z);
    rest.horizon_rot = mul(rest.horizon_rot, mul(mul(Ry(psi), Rx(-tilt)), Ry(-psi)));
  }
  return rest;
}

}  // namespace sim::phys
