#include "sim/links/geometry.h"

#include <cmath>

#include "sim/physics/frames.h"

namespace sim::links {
namespace {

bool Finite(const VECTOR3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Smallest perpendicular part, relative to |rot|, that still fixes the roll about dir.
constexpr double kMinPerpendicular = 1e-9;

// Columns (d, r, d x r): d = unit(dir), r = the unit part of rot perpendicular to d. Being orthonormal with
// det +1, it maps the port's own axes (x, y, z) onto (dir, rot, dir x rot).
MATRIX3 PortBasis(const VECTOR3 &dir, const VECTOR3 &rot) {
  const VECTOR3 d = unit(dir);
  const VECTOR3 r = unit(rot - d * dotp(rot, d));
  const VECTOR3 c = crossp(d, r);
  return _M(d.x, r.x, c.x, d.y, r.y, c.y, d.z, r.z, c.z);
}

}  // namespace

// Products of rotations drift from orthonormal by rounding, and a pose taken from a drifted state and
// carried back onto it compounds the drift (a port re-docked every step blows up within a hundred steps).
// Every rotation that is a product is therefore put back onto the nearest rotation.

bool Usable(const PortFrame &port) {
  if (!Finite(port.pos) || !Finite(port.dir) || !Finite(port.rot)) return false;
  const double ld = length(port.dir), lr = length(port.rot);
  if (!(ld > 0) || !(lr > 0)) return false;
  const VECTOR3 d = port.dir / ld;
  return length(port.rot - d * dotp(port.rot, d)) > kMinPerpendicular * lr;
}

std::optional<RelPose> JoinedPose(const PortFrame &mine, const PortFrame &other) {
  if (!Usable(mine) || !Usable(other)) return std::nullopt;
  RelPose p;
  // Take the other port's axes to its port frame, then out along (-dir_m, rot_m) in mine.
  p.R = mul(PortBasis(-mine.dir, mine.rot), phys::Transpose(PortBasis(other.dir, other.rot)));
  p.P = mine.pos - mul(p.R, other.pos);
  return p;
}

RelPose Inverse(const RelPose &p) {
  RelPose q;
  q.R = phys::Transpose(p.R);
  q.P = -mul(q.R, p.P);
  return q;
}

RelPose Compose(const RelPose &a_in_me, const RelPose &b_in_a) {
  RelPose p;
  p.R = phys::Orthonormalise(mul(a_in_me.R, b_in_a.R));
  p.P = a_in_me.P + mul(a_in_me.R, b_in_a.P);
  return p;
}

RelPose PoseOf(const phys::RigidState &me, const phys::RigidState &other) {
  RelPose p;
  p.R = phys::Orthonormalise(mul(phys::Transpose(me.R), other.R));
  p.P = tmul(me.R, other.pos - me.pos);
  return p;
}

VECTOR3 PointVelocity(const phys::RigidState &s, const VECTOR3 &r) { return s.vel + mul(s.R, crossp(r, s.omega)); }

phys::RigidState CarriedState(const phys::RigidState &anchor, const RelPose &rel) {
  phys::RigidState s;
  s.pos = anchor.pos + mul(anchor.R, rel.P);
  s.vel = PointVelocity(anchor, rel.P);
  s.R = phys::Orthonormalise(mul(anchor.R, rel.R));
  s.omega = tmul(rel.R, anchor.omega);
  return s;
}

phys::RigidState SnappedState(const phys::RigidState &anchor, const RelPose &rel, const phys::RigidState &own) {
  phys::RigidState s = CarriedState(anchor, rel);
  s.vel = own.vel;
  s.omega = own.omega;
  return s;
}

phys::RigidState PlacedState(const phys::RigidState &anchor, const RelPose &rel, const phys::RigidState &own) {
  phys::RigidState s = CarriedState(anchor, rel);
  s.vel = anchor.vel;
  s.omega = own.omega;
  return s;
}

phys::RigidState MovedWith(const phys::RigidState &anchor_before, const phys::RigidState &anchor_after,
                           const phys::RigidState &member) {
  return SnappedState(anchor_after, PoseOf(anchor_before, member), member);
}

DockSnap WhoSnaps(unsigned mode, bool me_docked, bool target_docked) {
  if (mode == 2) return DockSnap::kMe;
  if (mode == 1) return DockSnap::kTarget;
  return target_docked && !me_docked ? DockSnap::kMe : DockSnap::kTarget;
}

}  // namespace sim::links
