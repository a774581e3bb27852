#include "sim/physics/ground.h"

#include <algorithm>
#include <cmath>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

constexpr double kStillLimit = 1e-4;  // [m^2/s] and [rad/s]
constexpr double kFirstSample = 0.1;  // the landed test compares no samples closer to its start [s]

// Grows with the square root of speed and joins the constant part without a jump: 2.5 m/s gives
// 0.5 and 10 m/s gives 1. At zero speed it is 0, so a motionless point gets no friction.
double FrictionScale(double v) {
  const double a = std::fabs(v);
  return a < kFrictionFullSpeed ? std::sqrt(0.1 * a) : 1.0;
}

double Sign(double v) { return v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0; }

// Any unit vector perpendicular to `n`.
VECTOR3 Perpendicular(const VECTOR3 &n) {
  // The x axis is dropped when `n` lies close to it, since the cross product would then be near
  // zero and could not be normalised.
  const VECTOR3 a = std::fabs(n.x) < 0.9 ? _V(1, 0, 0) : _V(0, 1, 0);
  return unit(crossp(n, a));
}

}  // namespace

TouchdownFrame MakeTouchdownFrame(const std::vector<TOUCHDOWNVTX> &pts) {
  TouchdownFrame f;
  if (pts.size() < 3) return f;
  const VECTOR3 mid = (pts[1].pos + pts[2].pos) * 0.5;
  const VECTOR3 lng = pts[0].pos - mid;
  const VECTOR3 n = crossp(lng, pts[2].pos - pts[1].pos);
  // Collinear or coincident points span no plane, so the default frame is returned.
  if (length(n) == 0.0 || length(lng) == 0.0) return f;
  f.normal = unit(n);
  f.longitudinal = unit(lng);
  // Points at y = -2 with normal (0, 1, 0) give a height of 2. Swapping points 1 and 2 flips the
  // normal and with it this sign.
  f.height = -dotp(pts[0].pos, f.normal);
  return f;
}

MATRIX3 RestingHorizonRotation(const TouchdownFrame &frame, double heading) {
  // Vessel basis (a, b, c) onto horizon basis (A, B, C), with c = a x b and
  // C = A x B so that the map is a proper rotation.
  const VECTOR3 b = frame.normal;
  VECTOR3 a = frame.longitudinal - b * dotp(frame.longitudinal, b);
  a = length(a) > 1e-12 ? unit(a) : Perpendicular(b);
  const VECTOR3 c = crossp(a, b);
  const VECTOR3 A = _V(std::sin(heading), 0, std::cos(heading));
  const VECTOR3 B = _V(0, 1, 0);
  const VECTOR3 C = crossp(A, B);
  // The sum of outer products sends a to A, b to B and c to C, which holds only while both bases
  // are orthonormal.
  MATRIX3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m.data[3 * i + j] = A.data[i] * a.data[j] + B.data[i] * b.data[j] + C.data[i] * c.data[j];
  return m;
}

std::vector<TOUCHDOWNVTX> TouchdownFromThreePoints(const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3,
                                                   double empty_mass) {
  // The comparison is exact: 999 kg gives 19980 N/m, 1000 kg gives 1e6.
  const double k = empty_mass == 1000.0 ? 1e6 : 20.0 * empty_mass;
  std::vector<TOUCHDOWNVTX> pts(3);
  const VECTOR3 p[3] = {p1, p2, p3};
  for (int i = 0; i < 3; ++i) pts[i] = {p[i], k, 0.1 * k, 0.5, 0.1};
  return pts;
}

std::array<TOUCHDOWNVTX, 3> ClassFileTouchdown(const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3) {
  return {{{p1, kClassFileStiffness, kClassFileDamping, 0.5, 0.1},
           {p2, kClassFileStiffness, kClassFileDamping, 0.5, 0.1},
           {p3, kClassFileStiffness, kClassFileDamping, 0.5, 0.1}}};
}

std::array<TOUCHDOWNVTX, 3> DefaultTouchdown() {
  return ClassFileTouchdown(_V(0, -2, 10), _V(-3, -2, -5), _V(3, -2, -5));
}

double SurfaceAltitude(const RigidState &s, const Surface &surface) {
  return length(s.pos) - surface.radius - surface.elevation;
}

namespace {

// Whether contact is looked for at all at altitude `alt` [m] of a vessel of `size` [m].
bool NearGround(double alt, double size) { return alt < 2.0 * size && alt < kContactCeiling; }

}  // namespace

ContactResult TouchdownLoads(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double h,
                             double size, const Surface &surface) {
  ContactResult res;
  if (pts.empty()) return res;
  const double r = length(s.pos);
  if (r == 0.0 || !NearGround(r - surface.radius - surface.elevation, size)) return res;
  const VECTOR3 n = tmul(s.R, s.pos / r);  // up, vessel frame
  // The centre of mass moves relative to the turning ground; each point adds the vessel's own turn, as the
  // simulator has it: its inertial turn rate, not the one relative to the ground. A vessel that turns with the
  // planet (as one at rest on it does) therefore feels friction at its points from the planet's spin, and
  // friction, which grows as the root of the speed, keeps it rocking gently instead of settling.
  const VECTOR3 v_cg = tmul(s.R, s.vel - crossp(s.pos, surface.spin));

  VECTOR3 d1h = pts.size() >= 3 ? pts[0].pos - (pts[1].pos + pts[2].pos) * 0.5 : _V(0, 0, 1);
  d1h -= n * dotp(d1h, n);
  d1h = length(d1h) > 1e-12 ? unit(d1h) : Perpendicular(n);
  const VECTOR3 d2h = crossp(n, d1h);

  // The friction forces are summed per axis, with their moment arms, so that the cap below can scale each sum
  // without keeping every point's force: Σ cross(d f_i, p_i) = cross(d, Σ f_i p_i).
  Loads contact;
  double sum_lng = 0, sum_lat = 0;                       // [N]
  VECTOR3 arm_lng = {{0, 0, 0}}, arm_lat = {{0, 0, 0}};  // [N m]
  for (size_t i = 0; i < pts.size(); ++i) {
    const TOUCHDOWNVTX &p = pts[i];
    double d = length(s.pos + mul(s.R, p.pos)) - surface.radius - surface.elevation;
    if (!(d < 0.0)) continue;
    d = std::max(d, -kMaxDepth);
    const VECTOR3 vp = v_cg + crossp(p.pos, s.omega);
    // Not clamped at zero: a point leaving the ground faster than k|d|/c is held back by its damper.
    const double fn = -d * p.stiffness - dotp(vp, n) * p.damping;
    const double pmax = std::min(-d, kFrictionDepth) * p.stiffness;
    const double mu_lng = i < 3 ? p.mu_lng : p.mu;
    const double v_lng = dotp(vp, d1h), v_lat = dotp(vp, d2h);
    const double f_lng = -Sign(v_lng) * mu_lng * pmax * FrictionScale(v_lng);
    const double f_lat = -Sign(v_lat) * p.mu * pmax * FrictionScale(v_lat);
    contact.AddAt(n * fn, p.pos);
    sum_lng += f_lng;
    sum_lat += f_lat;
    arm_lng += p.pos * f_lng;
    arm_lat += p.pos * f_lat;
    ++res.points_in_contact;
  }
  if (res.points_in_contact == 0) return res;

  // Friction may stop the centre of mass along an axis within the substep, not reverse it: a sum pointing the
  // way of the stopping force is cut to it, one pointing the other way is left alone.
  auto cap = [&](double sum, double v_axis) {
    if (!(h > 0.0)) return 1.0;
    const double stop = -v_axis * mp.mass / h;  // [N]
    return sum * stop > 0.0 && std::fabs(sum) > std::fabs(stop) ? stop / sum : 1.0;
  };
  const double scale_lng = cap(sum_lng, dotp(v_cg, d1h)), scale_lat = cap(sum_lat, dotp(v_cg, d2h));
  contact.force += d1h * (sum_lng * scale_lng) + d2h * (sum_lat * scale_lat);
  contact.torque += crossp(d1h, arm_lng) * scale_lng + crossp(d2h, arm_lat) * scale_lat;

  // No more than 10° of turn within the substep from the contact, by the full Euler equation.
  if (h > 0.0 && mp.mass > 0.0) {
    const double turn = length(AngularAcceleration(mp, s.omega, contact.torque)) * h * h;  // [rad]
    if (turn > kMaxContactTurn) contact.torque *= kMaxContactTurn / turn;
  }
  res.loads = contact;
  return res;
}

bool AnyPointBelowGround(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, double size,
                         const Surface &surface) {
  const double ground = surface.radius + surface.elevation;  // [m]
  if (!NearGround(length(s.pos) - ground, size)) return false;
  for (const TOUCHDOWNVTX &p : pts)
    if (length(s.pos + mul(s.R, p.pos)) < ground) return true;
  return false;
}

bool SurfaceContact(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, double size, const Surface &surface) {
  const double alt = SurfaceAltitude(s, surface);
  if (!(alt < 2.0 * size)) return false;
  const double r = length(s.pos);
  if (r == 0.0) return true;
  const VECTOR3 up = tmul(s.R, s.pos / r);
  // Projects each point onto the vertical: at 3 m altitude, a point 3.2 m below the origin is in
  // contact.
  for (const TOUCHDOWNVTX &p : pts)
    if (dotp(p.pos, up) + alt < 0.0) return true;
  return false;
}

VECTOR3 QuaternionVector(const MATRIX3 &r) {
  // Shepperd's choice of the largest component keeps the division well away from zero.
  const double tr = r.m11 + r.m22 + r.m33;
  double w, x, y, z;
  if (tr >= r.m11 && tr >= r.m22 && tr >= r.m33) {
    w = 0.5 * std::sqrt(1.0 + tr);
    x = (r.m32 - r.m23) / (4 * w);
    y = (r.m13 - r.m31) / (4 * w);
    z = (r.m21 - r.m12) / (4 * w);
  } else if (r.m11 >= r.m22 && r.m11 >= r.m33) {
    x = 0.5 * std::sqrt(1.0 + r.m11 - r.m22 - r.m33);
    w = (r.m32 - r.m23) / (4 * x);
    y = (r.m12 + r.m21) / (4 * x);
    z = (r.m13 + r.m31) / (4 * x);
  } else if (r.m22 >= r.m33) {
    y = 0.5 * std::sqrt(1.0 - r.m11 + r.m22 - r.m33);
    w = (r.m13 - r.m31) / (4 * y);
    x = (r.m12 + r.m21) / (4 * y);
    z = (r.m23 + r.m32) / (4 * y);
  } else {
    z = 0.5 * std::sqrt(1.0 - r.m11 - r.m22 + r.m33);
    w = (r.m21 - r.m12) / (4 * z);
    x = (r.m13 + r.m31) / (4 * z);
    y = (r.m23 + r.m32) / (4 * z);
  }
  return w < 0.0 ? _V(-x, -y, -z) : _V(x, y, z);
}

bool LandedTest::Update(bool contact, bool forced, double t0, const VECTOR3 &planet_pos, const MATRIX3 &global_rot) {
  if (!testing_) {
    if (contact && !forced) {
      testing_ = true;
      t_start_ = t0;
      pos_ = planet_pos;
      quat_vec_ = QuaternionVector(global_rot);
    }
    return false;
  }
  if (!contact || forced) {
    testing_ = false;
    return false;
  }
  const double tau = t0 - t_start_;  // [s]
  if (tau < kFirstSample) return false;
  const VECTOR3 q = QuaternionVector(global_rot);
  const double dpos2 = length2(planet_pos - pos_);                                     // [m^2]
  const double dangle = std::atan2(length(crossp(q, quat_vec_)), dotp(q, quat_vec_));  // [rad]
  pos_ = planet_pos;
  quat_vec_ = q;
  if (dpos2 / tau > kStillLimit || dangle / tau > kStillLimit) {
    t_start_ = t0;
    return false;
  }
  return t0 - t_start_ > kLandedStillTime;
}

}  // namespace sim::phys
