#include "sim/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

struct Quat {
  double w, x, y, z;
};

Quat operator+(const Quat &a, const Quat &b) { return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z}; }
Quat operator*(const Quat &a, double f) { return {a.w * f, a.x * f, a.y * f, a.z * f}; }

// q̇ for Ṙ = R [w]x in ordinary algebra: ½ q ⊗ (0, w).
Quat QuatRate(const Quat &q, const VECTOR3 &w) {
  return {0.5 * (-q.x * w.x - q.y * w.y - q.z * w.z), 0.5 * (q.w * w.x + q.y * w.z - q.z * w.y),
          0.5 * (q.w * w.y + q.z * w.x - q.x * w.z), 0.5 * (q.w * w.z + q.x * w.y - q.y * w.x)};
}

Quat Normalised(const Quat &q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return q * (1.0 / n);
}

MATRIX3 QuatMatrix(const Quat &q) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  return _M(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),  //
            2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
            2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

struct Y {
  VECTOR3 pos, vel;
  Quat q;  // rotation relative to the substep's initial R
  VECTOR3 omega;
};

struct Dy {
  VECTOR3 dpos, dvel;
  Quat dq;
  VECTOR3 domega;
};

Y Advance(const Y &y, const Dy &d, double h) {
  return {y.pos + d.dpos * h, y.vel + d.dvel * h, y.q + d.dq * h, y.omega + d.domega * h};
}

}  // namespace

VECTOR3 AngularAcceleration(const MassProps &mp, const VECTOR3 &w, const VECTOR3 &torque) {
  if (!(mp.mass > 0.0)) return _V(0, 0, 0);
  const VECTOR3 tau = torque / mp.mass;
  const VECTOR3 &I = mp.pmi;
  auto axis = [](double t, double ia, double ib, double ic, double wb, double wc) {
    return ia > 0.0 ? (t - (ib - ic) * wb * wc) / ia : 0.0;
  };
  return _V(axis(tau.x, I.x, I.y, I.z, w.y, w.z), axis(tau.y, I.y, I.z, I.x, w.z, w.x),
            axis(tau.z, I.z, I.x, I.y, w.x, w.y));
}

RigidState StepRigidBody(const RigidState &s, const MassProps &mp, const Loads &fixed, double dt,
                         const StageLoads &stage, int substeps, double gm) {
  substeps = std::max(1, substeps);
  const double h = dt / substeps;
  const double inv_mass = mp.mass > 0.0 ? 1.0 / mp.mass : 0.0;
  RigidState cur = s;
  for (int n = 0; n < substeps; ++n) {
    const MATRIX3 r0 = cur.R;
    auto state_of = [&](const Y &y) {
      RigidState st;
      st.pos = y.pos;
      st.vel = y.vel;
      st.R = mul(r0, QuatMatrix(Normalised(y.q)));
      st.omega = y.omega;
      return st;
    };
    auto deriv = [&](const Y &y) {
      const RigidState st = state_of(y);
      Loads l = fixed;
      if (stage) l += stage(st, h);
      Dy d;
      d.dpos = y.vel;
      d.dvel = Gravity(y.pos, gm) + mul(st.R, l.force) * inv_mass;
      // The frame is left-handed: Ṙ = -R [ω]x in ordinary algebra.
      d.dq = QuatRate(y.q, -y.omega);
      d.domega = AngularAcceleration(mp, y.omega, l.torque);
      return d;
    };
    const Y y0{cur.pos, cur.vel, {1, 0, 0, 0}, cur.omega};
    const Dy k1 = deriv(y0);
    const Dy k2 = deriv(Advance(y0, k1, 0.5 * h));
    const Dy k3 = deriv(Advance(y0, k2, 0.5 * h));
    const Dy k4 = deriv(Advance(y0, k3, h));
    Y y1 = y0;
    y1.pos += (k1.dpos + (k2.dpos + k3.dpos) * 2.0 + k4.dpos) * (h / 6.0);
    y1.vel += (k1.dvel + (k2.dvel + k3.dvel) * 2.0 + k4.dvel) * (h / 6.0);
    y1.q = y0.q + (k1.dq + (k2.dq + k3.dq) * 2.0 + k4.dq) * (h / 6.0);
    y1.omega += (k1.domega + (k2.domega + k3.domega) * 2.0 + k4.domega) * (h / 6.0);
    cur.pos = y1.pos;
    cur.vel = y1.vel;
    cur.R = Orthonormalise(mul(r0, QuatMatrix(Normalised(y1.q))));
    cur.omega = y1.omega;
  }
  return cur;
}

double OrbitalEnergy(const RigidState &s, double gm) {
  const double r = length(s.pos);
  return 0.5 * length2(s.vel) - (r > 0.0 ? gm / r : 0.0);
}

RigidState CoRotatingState(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, const PlanetPose &planet) {
  RigidState st;
  st.pos = mul(planet.rp, planet_pos);
  st.vel = SurfaceVelocity(planet, st.pos);
  st.R = mul(planet.rp, planet_rot);
  st.omega = tmul(st.R, planet.spin);
  return st;
}

}  // namespace sim::phys
