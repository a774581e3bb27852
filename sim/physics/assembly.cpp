/*
 * Joins vessels into one rigid body, moves them with it and parts them again. CombineMasses comes
 * first: MixMomentum, FollowStructure, MemberLoads and UndockSeparation all measure their arms
 * from the centre of mass it returns. FollowParent and DetachVelocity need no composite and work
 * from a RelativePose, the type JoinedPose returns. The functions keep no state, so a composite
 * must be rebuilt whenever a member's mass or pose changes.
 */
#include "sim/physics/assembly.h"

#include <cmath>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

// Columns (a, b, a x b) of the orthonormal frame of a port, a = dir, b = rot made
// perpendicular to it.
MATRIX3 PortBasis(const VECTOR3 &dir, const VECTOR3 &rot) {
  // Needs a nonzero dir and a rot not parallel to it, or there is no direction left to normalise.
  // With dir (0,0,1) and rot (0,1,0.2) the subtraction leaves b = (0,1,0).
  const VECTOR3 a = unit(dir);
  const VECTOR3 b = unit(rot - a * dotp(rot, a));
  const VECTOR3 c = crossp(a, b);
  return _M(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

}  // namespace

RelativePose JoinedPose(const Port &a, const Port &b) {
  RelativePose p;
  // The ports face each other, hence -a.dir. The transpose inverts B's orthonormal basis. Two
  // default ports give diag(-1,1,-1), a half turn about y; with refs (0,0,5) and (0,0,3), pos
  // becomes (0,0,8).
  p.rot = mul(PortBasis(-a.dir, a.rot), Transpose(PortBasis(b.dir, b.rot)));
  p.pos = a.ref - mul(p.rot, b.ref);
  return p;
}

CompositeMass CombineMasses(const std::vector<MassElement> &members) {
  CompositeMass c;
  for (const MassElement &m : members) {
    c.mass += m.mass;
    c.cg += m.pos * m.mass;
  }
  // Catches an empty list, zero mass and NaN before the division.
  if (!(c.mass > 0.0)) return CompositeMass{};
  c.cg /= c.mass;
  VECTOR3 diag = _V(0, 0, 0);
  for (const MassElement &m : members) {
    const VECTOR3 &I = m.pmi;
    // With pmi (1,1,1) each arm is sqrt(1.5), and the four points off an axis give 4 · 1.5 / 6 = 1
    // again. fabs keeps the root real for a pmi such as (3,1,1).
    const double arm[3] = {std::sqrt(1.5 * std::fabs(-I.x + I.y + I.z)), std::sqrt(1.5 * std::fabs(I.x - I.y + I.z)),
                           std::sqrt(1.5 * std::fabs(I.x + I.y - I.z))};
    for (int axis = 0; axis < 3; ++axis) {
      for (double sign : {-1.0, 1.0}) {
        VECTOR3 e = _V(0, 0, 0);
        e.data[axis] = sign * arm[axis];
        const VECTOR3 p = m.pos - c.cg + mul(m.rot, e);
        const double w = m.mass / 6.0;
        diag.x += w * (p.y * p.y + p.z * p.z);
        diag.y += w * (p.z * p.z + p.x * p.x);
        diag.z += w * (p.x * p.x + p.y * p.y);
      }
    }
  }
  c.pmi = diag / c.mass;
  return c;
}

MemberMotion MixMomentum(const std::vector<MassElement> &members, const std::vector<MemberMotion> &motion,
                         const CompositeMass &composite) {
  MemberMotion out;
  if (!(composite.mass > 0.0) || members.size() != motion.size()) return out;
  // The mean velocity must be complete before the next loop, which measures each member's motion
  // against it.
  for (size_t i = 0; i < members.size(); ++i) out.vel += motion[i].vel * members[i].mass;
  out.vel /= composite.mass;
  VECTOR3 l = _V(0, 0, 0);
  for (size_t i = 0; i < members.size(); ++i) {
    const MassElement &m = members[i];
    const VECTOR3 &w = motion[i].omega;
    l += mul(m.rot, _V(m.pmi.x * w.x, m.pmi.y * w.y, m.pmi.z * w.z) * m.mass);
    // In the left-handed frame a point's angular momentum is m cross(v, r).
    l += crossp(motion[i].vel - out.vel, m.pos - composite.cg) * m.mass;
  }
  for (int i = 0; i < 3; ++i) {
    const double inertia = composite.pmi.data[i] * composite.mass;
    // An axis without inertia, as for point masses lined up along it, gets no spin instead of a
    // division by zero.
    out.omega.data[i] = inertia > 0.0 ? l.data[i] / inertia : 0.0;
  }
  return out;
}

MemberMotion FollowStructure(const VECTOR3 &structure_vel, const MATRIX3 &structure_rot, const VECTOR3 &structure_omega,
                             const CompositeMass &composite, const MassElement &member) {
  MemberMotion m;
  // Arm and ω are both on structure axes, so the cross product is taken before turning to global.
  m.vel = structure_vel + mul(structure_rot, crossp(member.pos - composite.cg, structure_omega));
  m.omega = tmul(member.rot, structure_omega);
  return m;
}

Loads MemberLoads(const MassElement &member, const CompositeMass &composite, const Loads &own) {
  Loads l;
  l.force = mul(member.rot, own.force);
  l.torque = mul(member.rot, own.torque) + crossp(l.force, member.pos - composite.cg);
  return l;
}

UndockVelocities UndockSeparation(const VECTOR3 &structure_vel, const MATRIX3 &structure_rot,
                                  const VECTOR3 &structure_omega, const CompositeMass &composite, const MassElement &me,
                                  const MassElement &mate, const VECTOR3 &sepdir, double vsep) {
  UndockVelocities u;
  const double pair = me.mass + mate.mass;
  // The lighter vessel gets the larger share: 3000 kg and 1000 kg at 0.2 m/s give vs = 0.15 and vv
  // = 0.05, so the two impulses cancel at 150 kg m/s.
  const double vs = pair > 0.0 ? vsep * me.mass / pair : 0.0;
  const double vv = vsep - vs;
  u.me = FollowStructure(structure_vel, structure_rot, structure_omega, composite, me).vel - sepdir * vv;
  u.mate = FollowStructure(structure_vel, structure_rot, structure_omega, composite, mate).vel + sepdir * vs;
  return u;
}

SlavedState FollowParent(const VECTOR3 &parent_pos, const VECTOR3 &parent_vel, const MATRIX3 &parent_rot,
                         const VECTOR3 &parent_omega, const RelativePose &child) {
  SlavedState s;
  s.pos = parent_pos + mul(parent_rot, child.pos);
  s.vel = parent_vel;
  s.rot = mul(parent_rot, child.rot);
  s.omega = tmul(child.rot, parent_omega);
  return s;
}

VECTOR3 DetachVelocity(const VECTOR3 &parent_vel, const MATRIX3 &parent_rot, const VECTOR3 &parent_omega,
                       const RelativePose &child, const Port &parent_point, double vel) {
  // Adds the rotation term FollowParent leaves out; unit() makes `vel` the true speed whatever the
  // length of dir.
  return parent_vel + mul(parent_rot, crossp(child.pos, parent_omega)) + mul(parent_rot, unit(parent_point.dir)) * vel;
}

}  // namespace sim::phys
