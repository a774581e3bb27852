#include "sim/physics/propagation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

constexpr int kMaxStages = 13;

// Butcher tableau of an explicit method: stage i is evaluated at y0 + h Σ_j a[i][j] k_j, the step ends at
// y0 + h Σ_i b[i] k_i.
struct Tableau {
  int stages;
  double a[kMaxStages][kMaxStages];
  double b[kMaxStages];
};

// The midpoint rule: the state half a substep on with the first slope, then the whole substep with the slope
// found there.
constexpr Tableau kRK2 = {2, {{0}, {1.0 / 2}}, {0, 1}};

constexpr Tableau kRK4 = {4, {{0}, {1.0 / 2}, {0, 1.0 / 2}, {0, 0, 1}}, {1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6}};

// Butcher (1964), sixth order in seven stages.
constexpr Tableau kRK6 = {7,
                          {{0},
                           {1.0 / 3},
                           {0, 2.0 / 3},
                           {1.0 / 12, 1.0 / 3, -1.0 / 12},
                           {-1.0 / 16, 9.0 / 8, -3.0 / 16, -3.0 / 8},
                           {0, 9.0 / 8, -3.0 / 8, -3.0 / 4, 1.0 / 2},
                           {9.0 / 44, -9.0 / 11, 63.0 / 44, 18.0 / 11, 0, -16.0 / 11}},
                          {11.0 / 120, 0, 27.0 / 40, 27.0 / 40, -4.0 / 15, -4.0 / 15, 11.0 / 120}};

// Fehlberg (1968), the eighth-order solution of his 7(8) pair in thirteen stages.
constexpr Tableau kRK8 = {
    13,
    {{0},
     {2.0 / 27},
     {1.0 / 36, 1.0 / 12},
     {1.0 / 24, 0, 1.0 / 8},
     {5.0 / 12, 0, -25.0 / 16, 25.0 / 16},
     {1.0 / 20, 0, 0, 1.0 / 4, 1.0 / 5},
     {-25.0 / 108, 0, 0, 125.0 / 108, -65.0 / 27, 125.0 / 54},
     {31.0 / 300, 0, 0, 0, 61.0 / 225, -2.0 / 9, 13.0 / 900},
     {2, 0, 0, -53.0 / 6, 704.0 / 45, -107.0 / 9, 67.0 / 90, 3},
     {-91.0 / 108, 0, 0, 23.0 / 108, -976.0 / 135, 311.0 / 54, -19.0 / 60, 17.0 / 6, -1.0 / 12},
     {2383.0 / 4100, 0, 0, -341.0 / 164, 4496.0 / 1025, -301.0 / 82, 2133.0 / 4100, 45.0 / 82, 45.0 / 164, 18.0 / 41},
     {3.0 / 205, 0, 0, 0, 0, -6.0 / 41, -3.0 / 205, -3.0 / 41, 3.0 / 41, 6.0 / 41, 0},
     {-1777.0 / 4100, 0, 0, -341.0 / 164, 4496.0 / 1025, -289.0 / 82, 2193.0 / 4100, 51.0 / 82, 33.0 / 164, 12.0 / 41,
      0, 1}},
    {0, 0, 0, 0, 0, 34.0 / 105, 9.0 / 35, 9.0 / 35, 9.0 / 280, 9.0 / 280, 0, 41.0 / 840, 41.0 / 840}};

const Tableau &TableauOf(Method m) {
  switch (m) {
    case Method::kRK2:
      return kRK2;
    case Method::kRK4:
      return kRK4;
    case Method::kRK6:
      return kRK6;
    case Method::kRK8:
      break;
  }
  return kRK8;
}

struct Level {
  Method method;
  double time_target, angle_target;  // [s], [rad]
  double time_limit, angle_limit;    // [s], [rad]
};
constexpr double kDeg = 3.14159265358979323846 / 180;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
constexpr Level kLevels[] = {{Method::kRK2, 0.1, 0.2 * kDeg, 0.5, 1 * kDeg},
                             {Method::kRK4, 2, 2 * kDeg, 10, 4 * kDeg},
                             {Method::kRK6, 20, 5 * kDeg, 100, 10 * kDeg},
                             {Method::kRK8, 200, 20 * kDeg, kNoLimit, kNoLimit}};
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];
constexpr int kMaxSubsteps = 10;

// The rates of the state: velocity, acceleration, angular velocity (the attitude's rate), angular acceleration.
struct Slope {
  VECTOR3 vel, acc, omega, alpha;
};

// The attitude a turn `theta` [rad, vessel frame] from `r0`, by the first-order quaternion increment
// q = normalise(1, -theta/2) (the minus: the frame is left-handed).
MATRIX3 Turned(const MATRIX3 &r0, const VECTOR3 &theta) {
  const double x = -0.5 * theta.x, y = -0.5 * theta.y, z = -0.5 * theta.z;
  const double inv = 1.0 / std::sqrt(1.0 + x * x + y * y + z * z);
  const double w = inv, qx = x * inv, qy = y * inv, qz = z * inv;
  const MATRIX3 q = _M(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - w * qz), 2 * (qx * qz + w * qy),  //
                       2 * (qx * qy + w * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - w * qx),  //
                       2 * (qx * qz - w * qy), 2 * (qy * qz + w * qx), 1 - 2 * (qx * qx + qy * qy));
  return mul(r0, q);
}

class Stepper {
 public:
  Stepper(const MassProps &mp, const Loads &held, const ContactModel *contact, bool apply_contact, double gm)
      : mp_(mp), held_(held), contact_(contact), apply_(apply_contact), gm_(gm) {
    inv_mass_ = mp.mass > 0.0 ? 1.0 / mp.mass : 0.0;
  }

  bool touched() const { return touched_; }
  void WatchEnd(const RigidState &s) {
    if (AnyPointBelowGround(*contact_->points, s, contact_->size, contact_->surface)) touched_ = true;
  }

  // The slope at state `s`; ground contact over a substep `h`.
  Slope Evaluate(const RigidState &s, double h) {
    Loads l = held_;
    if (contact_) {
      if (apply_) {
        l += TouchdownLoads(*contact_->points, s, mp_, h, contact_->size, contact_->surface).loads;
      } else if (AnyPointBelowGround(*contact_->points, s, contact_->size, contact_->surface)) {
        touched_ = true;
      }
    }
    return {s.vel, Gravity(s.pos, gm_) + mul(s.R, l.force) * inv_mass_, s.omega,
            AngularAcceleration(mp_, s.omega, l.torque)};
  }

  // One substep of length h from `s`, whose slope is `k0`. Stops early once a watched point is below ground.
  RigidState Substep(const RigidState &s, const Slope &k0, double h, const Tableau &t) {
    Slope k[kMaxStages];
    k[0] = k0;
    for (int i = 1; i < t.stages; ++i) {
      k[i] = Evaluate(Combine(s, k, t.a[i], i, h), h);
      if (touched_) return s;
    }
    RigidState next = Combine(s, k, t.b, t.stages, h);
    next.R = Orthonormalise(next.R);
    return next;
  }

 private:
  // The state s + h Σ_j w[j] k[j] over the first `n` slopes.
  static RigidState Combine(const RigidState &s, const Slope *k, const double *w, int n, double h) {
    VECTOR3 dp = {{0, 0, 0}}, dv = {{0, 0, 0}}, dth = {{0, 0, 0}}, dw = {{0, 0, 0}};
    for (int j = 0; j < n; ++j) {
      if (w[j] == 0.0) continue;
      dp += k[j].vel * w[j];
      dv += k[j].acc * w[j];
      dth += k[j].omega * w[j];
      dw += k[j].alpha * w[j];
    }
    RigidState out;
    out.pos = s.pos + dp * h;
    out.vel = s.vel + dv * h;
    out.R = Turned(s.R, dth * h);
    out.omega = s.omega + dw * h;
    return out;
  }

  const MassProps &mp_;
  const Loads &held_;
  const ContactModel *contact_;
  bool apply_;
  double gm_;
  double inv_mass_ = 0;
  bool touched_ = false;
};

bool HasPoints(const ContactModel *c) { return c && c->points && !c->points->empty(); }

// The first contact, once per touchdown: a descent faster than 1/dt [m/s] relative to the ground is slowed to
// it, the whole ground-relative velocity scaled alike.
bool ClampFirstContact(RigidState &s, double dt, const Surface &surface) {
  const double r = length(s.pos);
  if (!(r > 0.0) || !(dt > 0.0)) return false;
  const VECTOR3 ground = crossp(s.pos, surface.spin);
  const VECTOR3 rel = s.vel - ground;
  const double v_n = dotp(rel, s.pos / r);  // [m/s] upward
  const double v_min = -0.1 * 10.0 / dt;    // [m/s]
  if (!(v_n < v_min)) return false;
  s.vel = ground + rel * (v_min / v_n);
  return true;
}

}  // namespace

Plan FreePlan(double dt, double omega) {
  int i = 0;
  while (i < kLevelCount - 1 && !(dt < kLevels[i].time_limit)) ++i;
  const double turn = std::fabs(omega) * dt;  // [rad]
  while (i < kLevelCount - 1 && !(turn < kLevels[i].angle_limit)) ++i;
  // Compared in floating point before the conversion, so that no turn rate or step overflows the count.
  const double need = std::max(dt / kLevels[i].time_target, turn / kLevels[i].angle_target);
  const int n = need < kMaxSubsteps ? std::max(1, static_cast<int>(std::ceil(need))) : kMaxSubsteps;
  return {kLevels[i].method, n};
}

RigidState Propagate(const RigidState &s, const MassProps &mp, const Loads &held, double dt, Plan plan,
                     const ContactModel *contact, bool apply_contact, bool *touched, double gm, bool cold_start,
                     const VECTOR3 &late_dv) {
  if (touched) *touched = false;
  if (!HasPoints(contact)) contact = nullptr;
  const Tableau &t = TableauOf(plan.method);
  const int n = std::max(1, plan.substeps);
  const double h = dt / n;
  Stepper stepper(mp, held, contact, apply_contact, gm);
  RigidState cur = s;
  Slope k0 = stepper.Evaluate(cur, h);
  if (cold_start) k0.acc = k0.alpha = VECTOR3{{0, 0, 0}};
  for (int i = 0; i < n && !stepper.touched(); ++i) {
    cur = stepper.Substep(cur, k0, h, t);
    if (i == 0) cur.vel += late_dv;
    if (i + 1 < n) k0 = stepper.Evaluate(cur, h);
  }
  // The simulator evaluates the state at the end of every substep, the last one too, and a point below the
  // ground there is a contact met within the step as much as one at a stage: a step whose end alone lies in
  // the ground is redone with the first-contact clamp, not entered unclamped in the next step.
  if (contact && !apply_contact && !stepper.touched()) {
    stepper.WatchEnd(cur);
  }
  if (touched) *touched = stepper.touched();
  const double w = length(cur.omega);
  if (w > kMaxTurnRate) cur.omega *= kMaxTurnRate / w;
  return cur;
}

RigidState StepVessel(const RigidState &s, const MassProps &mp, const Loads &held, double dt,
                      const ContactModel *contact, bool in_contact, StepReport *report, bool cold_start,
                      const VECTOR3 &late_dv) {
  StepReport local;
  StepReport &r = report ? *report : local;
  r = StepReport{};
  if (!HasPoints(contact)) {
    r.plan = FreePlan(dt, length(s.omega));
    return Propagate(s, mp, held, dt, r.plan, nullptr, false, nullptr, kEarthGM, cold_start, late_dv);
  }
  if (!in_contact) {
    r.plan = FreePlan(dt, length(s.omega));
    bool touched = false;
    const RigidState next = Propagate(s, mp, held, dt, r.plan, contact, false, &touched, kEarthGM, cold_start, late_dv);
    if (!touched) return next;
    r.redone = true;
  }
  r.in_contact = true;
  r.plan = kContactPlan;
  RigidState start = s;
  if (r.redone) r.clamped = ClampFirstContact(start, dt, contact->surface);
  return Propagate(start, mp, held, dt, kContactPlan, contact, true, nullptr, kEarthGM, cold_start, late_dv);
}

}  // namespace sim::phys
