/*
 * Computes how touchdown points meet a spherical ground surface and when a vessel on it counts as
 * at rest. Points are given in the vessel frame, states in global axes; s.R turns vessel vectors
 * into global ones and tmul turns them back. SurfaceContact is the cheap contact test,
 * ContactSubsteps derives a step count from the springs' stiffness and damping, and TouchdownLoads
 * gives the force and torque for one state. LandedTest carries state between calls, so its updates
 * must come in time order.
 */
#include "sim/physics/ground.h"

#include <algorithm>
#include <cmath>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

constexpr double kStillLimit = 1e-4;       // [m^2/s] and [rad/s]
constexpr double kStiffResolution = 0.25;  // largest ω·h of a contact mode
constexpr double kDampResolution = 1.0;    // largest (c/m)·h
constexpr int kMaxSubsteps = 1000;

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

double SurfaceAltitude(const RigidState &s, const Surface &surface) {
  return length(s.pos) - surface.radius - surface.elevation;
}

ContactResult TouchdownLoads(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double h,
                             const Surface &surface) {
  ContactResult res;
  if (pts.empty()) return res;
  const double r = length(s.pos);
  if (r == 0.0) return res;
  const VECTOR3 n = tmul(s.R, s.pos / r);  // up, vessel frame
  // Motion relative to the turning ground, so that a vessel resting on it feels no
  // friction from the planet's own rotation.
  const VECTOR3 v_cg = tmul(s.R, s.vel - SurfaceVelocity(s.pos));
  const VECTOR3 w_rel = s.omega - tmul(s.R, PlanetAngularVelocity());

  // Friction acts along two horizontal axes: the line from the middle of points 1 and 2 to point
  // 0, flattened onto the ground, and its perpendicular. Fewer than three points fall back on the
  // vessel's z axis.
  VECTOR3 d1h = pts.size() >= 3 ? pts[0].pos - (pts[1].pos + pts[2].pos) * 0.5 : _V(0, 0, 1);
  d1h -= n * dotp(d1h, n);
  d1h = length(d1h) > 1e-12 ? unit(d1h) : Perpendicular(n);
  const VECTOR3 d2h = crossp(n, d1h);

  struct PointForce {
    VECTOR3 pos;
    double fn, f_lng, f_lat;
  };
  std::vector<PointForce> forces;
  forces.reserve(pts.size());
  double sum_lng = 0, sum_lat = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TOUCHDOWNVTX &p = pts[i];
    double d = length(s.pos + mul(s.R, p.pos)) - surface.radius - surface.elevation;
    // Written as a negation so that a NaN distance is skipped too.
    if (!(d < 0.0)) continue;
    d = std::max(d, -kMaxDepth);
    // The order cross(position, rotation) belongs to the left-handed frame and matches the moment
    // in Loads::AddAt.
    const VECTOR3 vp = v_cg + crossp(p.pos, w_rel);
    // The ground only pushes: a point leaving the surface fast is not held back.
    const double fn = std::max(0.0, -d * p.stiffness - dotp(vp, n) * p.damping);
    // Friction follows the depth, not `fn`, and stops growing at kFrictionDepth: 0.3 m at 1e6 N/m
    // counts as 1e5 N before the coefficient.
    const double pmax = std::min(-d, kFrictionDepth) * p.stiffness;
    const double mu_lng = i < 3 ? p.mu_lng : p.mu;
    const double v_lng = dotp(vp, d1h), v_lat = dotp(vp, d2h);
    const double f_lng = -Sign(v_lng) * mu_lng * pmax * FrictionScale(v_lng);
    const double f_lat = -Sign(v_lat) * p.mu * pmax * FrictionScale(v_lat);
    forces.push_back({p.pos, fn, f_lng, f_lat});
    sum_lng += f_lng;
    sum_lat += f_lat;
  }
  res.points_in_contact = static_cast<int>(forces.size());
  if (forces.empty()) return res;

  // Friction may stop the centre of mass along an axis within the step, not reverse it.
  double scale_lng = 1.0, scale_lat = 1.0;
  // At 0.1 m/s, 5000 kg and h = 0.01 s the cap is 50000 N. One factor per axis scales all points
  // alike, which keeps their shares.
  if (h > 0.0) {
    const double cap_lng = std::fabs(dotp(v_cg, d1h)) * mp.mass / h;
    const double cap_lat = std::fabs(dotp(v_cg, d2h)) * mp.mass / h;
    if (std::fabs(sum_lng) > cap_lng) scale_lng = cap_lng / std::fabs(sum_lng);
    if (std::fabs(sum_lat) > cap_lat) scale_lat = cap_lat / std::fabs(sum_lat);
  }
  Loads contact;
  for (const PointForce &pf : forces)
    contact.AddAt(n * pf.fn + d1h * (pf.f_lng * scale_lng) + d2h * (pf.f_lat * scale_lat), pf.pos);

  // Estimates the turn the contact torque alone would cause in this substep; pmi is per unit mass,
  // hence the product with mass. A 40 degree turn cuts the torque to a quarter, while the force
  // stays as it is.
  if (h > 0.0 && mp.mass > 0.0) {
    VECTOR3 dw;
    for (int i = 0; i < 3; ++i)
      dw.data[i] = mp.pmi.data[i] > 0.0 ? contact.torque.data[i] / (mp.pmi.data[i] * mp.mass) * h : 0.0;
    const double turn = length(dw) * h;
    if (turn > kMaxContactTurn) contact.torque *= kMaxContactTurn / turn;
  }
  res.loads = contact;
  return res;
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

int ContactSubsteps(const std::vector<TOUCHDOWNVTX> &pts, const RigidState &s, const MassProps &mp, double dt,
                    const Surface &surface) {
  if (pts.empty() || !(mp.mass > 0.0) || !(dt > 0.0)) return 1;
  // Only when some point may reach the ground within the step.
  const double r = length(s.pos);
  if (r == 0.0) return 1;
  const double alt = SurfaceAltitude(s, surface);
  const double v_up = dotp(s.vel - SurfaceVelocity(s.pos), s.pos / r);
  // Bounds the descent by the present sink rate plus free fall. Sinking at 50 m/s for 1 s gives
  // about 55 m.
  const double fall = std::max(0.0, -v_up) * dt + 0.5 * kEarthGM / (r * r) * dt * dt;
  double reach = 0;
  // The farthest point's distance holds for every attitude, so turning within the step cannot
  // bring a point lower.
  for (const TOUCHDOWNVTX &p : pts) reach = std::max(reach, length(p.pos));
  if (alt - reach > fall + 1.0) return 1;

  // The smallest moment of inertia gives the fastest rotation mode; the floor keeps the later
  // divisions finite.
  const double i_min = std::max(1e-9, std::min({mp.pmi.x, mp.pmi.y, mp.pmi.z})) * mp.mass;
  double k_sum = 0, c_sum = 0, k_rot = 0, c_rot = 0;
  for (const TOUCHDOWNVTX &p : pts) {
    const double r2 = length2(p.pos);
    k_sum += p.stiffness;
    c_sum += p.damping;
    k_rot += p.stiffness * r2;
    c_rot += p.damping * r2;
  }
  const double omega = std::sqrt(std::max(k_sum / mp.mass, k_rot / i_min));
  const double damp = std::max(c_sum / mp.mass, c_rot / i_min);
  // The stiffer of the translation and rotation modes sets the limit, with all points taken as
  // touching. For omega = 20 rad/s, h_max is 0.0125 s, so a 0.09 s step needs 8 substeps.
  double h_max = dt;
  if (omega > 0.0) h_max = std::min(h_max, kStiffResolution / omega);
  if (damp > 0.0) h_max = std::min(h_max, kDampResolution / damp);
  // Clamped while still a double: a far touchdown point gives a count beyond any int.
  return static_cast<int>(std::clamp(std::ceil(dt / h_max), 1.0, static_cast<double>(kMaxSubsteps)));
}

bool LandedTest::Update(bool contact, bool forced, const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, double dt) {
  bool still = false;
  if (contact && !forced && have_prev_ && dt > 0.0) {
    // The squared distance is divided by dt, so a 0.01 s step tolerates a move of 1 mm.
    const double dpos2 = length2(planet_pos - prev_pos_);
    const MATRIX3 rel = mul(Transpose(prev_rot_), planet_rot);
    // atan2 of sine and cosine keeps the resolution of tiny angles that acos loses.
    const double c = (rel.m11 + rel.m22 + rel.m33 - 1.0) * 0.5;
    const double sn = 0.5 * length(_V(rel.m32 - rel.m23, rel.m13 - rel.m31, rel.m21 - rel.m12));
    still = dpos2 / dt <= kStillLimit && std::atan2(sn, c) / dt <= kStillLimit;
  }
  // One moving, thrusting or contactless step discards all the quiet time gathered so far.
  still_time_ = still ? still_time_ + dt : 0.0;
  // The sample is stored even without contact, so the first step in contact already has one to
  // compare with.
  have_prev_ = true;
  prev_pos_ = planet_pos;
  prev_rot_ = planet_rot;
  return still_time_ >= kLandedStillTime;
}

// After this the next Update can only record a sample, so a jump in position is not measured as
// motion.
void LandedTest::Reset() {
  have_prev_ = false;
  still_time_ = 0;
}

}  // namespace sim::phys
