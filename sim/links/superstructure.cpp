/*
 * Turns a set of docked vessels into one rigid body and back again. Combine reduces the members to
 * a Composite, and the functions that take both a Composite and a member list expect the two to
 * belong together, since lever arms are measured from its cg. MixStructure goes from the members'
 * states to a body state; MemberStates goes the other way, and SplitStates builds on it by adding
 * opposite velocity changes to the two sides. The functions share no stored state, and members,
 * states, loads and side flags are matched purely by index.
 */
#include "sim/links/superstructure.h"

#include <cmath>

#include "sim/physics/frames.h"

namespace sim::links {
namespace {

// Where the structure frame is: axes and origin in global coordinates, fixed by member 0's state.
struct StructureFrame {
  // Turns structure axes into global axes; tmul with it goes from global back to structure.
  MATRIX3 R;
  VECTOR3 origin;  // [m]
};

// Solves member 0's placement backwards: s0.R is f.R times m0.pose.R, so f.R is s0.R times the
// transpose of the pose, and the origin lies m0.pose.P behind the vessel. It therefore also holds
// when member 0 is not posed at the identity.
StructureFrame FrameOf(const Member &m0, const phys::RigidState &s0) {
  StructureFrame f;
  f.R = phys::Orthonormalise(mul(s0.R, phys::Transpose(m0.pose.R)));
  f.origin = s0.pos - mul(f.R, m0.pose.P);
  return f;
}

VECTOR3 Scale(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace

Composite Combine(const std::vector<Member> &members) {
  Composite c;
  for (const Member &m : members) {
    // Written as a negated comparison so that a NaN mass is skipped along with zero and negative
    // ones.
    if (!(m.mp.mass > 0)) continue;
    c.mass += m.mp.mass;
    c.cg += m.pose.P * m.mp.mass;
  }
  if (!(c.mass > 0)) return Composite{};
  c.cg /= c.mass;

  VECTOR3 inertia = _V(0, 0, 0);  // [kg m^2]
  for (const Member &m : members) {
    if (!(m.mp.mass > 0)) continue;
    const VECTOR3 &I = m.mp.pmi;
    // With pmi (2, 3, 4) the squared arms on y and z are 1.5 * 3 = 4.5 and 1.5 * 1 = 1.5; two
    // points of m/6 on each axis give 2/6 * (4.5 + 1.5) = 2 about x, the value put in. fabs keeps
    // the root real when one moment exceeds the sum of the other two.
    const double arm[3] = {std::sqrt(1.5 * std::fabs(-I.x + I.y + I.z)), std::sqrt(1.5 * std::fabs(I.x - I.y + I.z)),
                           std::sqrt(1.5 * std::fabs(I.x + I.y - I.z))};
    const double w = m.mp.mass / 6.0;
    for (int axis = 0; axis < 3; ++axis) {
      for (double sign : {-1.0, 1.0}) {
        VECTOR3 e = _V(0, 0, 0);
        e.data[axis] = sign * arm[axis];
        // Measured from the common cg, so the offset of each member enters the inertia here and
        // needs no separate parallel-axis term.
        const VECTOR3 p = m.pose.P + mul(m.pose.R, e) - c.cg;
        inertia.x += w * (p.y * p.y + p.z * p.z);
        inertia.y += w * (p.z * p.z + p.x * p.x);
        inertia.z += w * (p.x * p.x + p.y * p.y);
      }
    }
  }
  c.pmi = inertia / c.mass;
  return c;
}

phys::MassProps AsMassProps(const Composite &c) {
  phys::MassProps mp;
  mp.mass = c.mass;
  mp.pmi = c.pmi;
  return mp;
}

std::vector<Member> MembersFromStates(const std::vector<phys::RigidState> &states,
                                      const std::vector<phys::MassProps> &mass) {
  std::vector<Member> out;
  if (states.size() != mass.size() || states.empty()) return out;
  out.reserve(states.size());
  // Every pose is taken relative to states[0], so reordering the inputs changes the structure
  // frame.
  for (size_t i = 0; i < states.size(); ++i) out.push_back(Member{mass[i], PoseOf(states[0], states[i])});
  return out;
}

phys::RigidState MixStructure(const std::vector<Member> &members, const Composite &c,
                              const std::vector<phys::RigidState> &states) {
  phys::RigidState body;
  if (members.empty() || members.size() != states.size()) return body;
  const StructureFrame f = FrameOf(members[0], states[0]);
  body.R = f.R;
  body.pos = f.origin + mul(f.R, c.cg);
  // Without mass there is no mean to form: the body takes member 0's velocity and keeps its
  // default spin.
  if (!(c.mass > 0)) {
    body.vel = states[0].vel;
    return body;
  }

  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].mp.mass > 0) body.vel += states[i].vel * members[i].mp.mass;
  }
  // Has to be complete before the next loop, which uses velocities relative to it.
  body.vel /= c.mass;

  VECTOR3 L = _V(0, 0, 0);  // [kg m^2/s] about cg, structure axes
  for (size_t i = 0; i < members.size(); ++i) {
    const Member &m = members[i];
    if (!(m.mp.mass > 0)) continue;
    // A member's ω is in its own frame, so the product with its pmi is formed there and only then
    // turned onto the structure axes.
    L += mul(m.pose.R, Scale(m.mp.pmi, states[i].omega)) * m.mp.mass;
    // With v = cross(r, ω), a point mass carries the angular momentum m cross(v, r).
    L += crossp(tmul(f.R, states[i].vel - body.vel), m.pose.P - c.cg) * m.mp.mass;
  }
  for (int k = 0; k < 3; ++k) {
    const double inertia = c.mass * c.pmi.data[k];  // [kg m^2]
    body.omega.data[k] = inertia > 0 ? L.data[k] / inertia : 0.0;
  }
  return body;
}

phys::RigidState MemberState(const phys::RigidState &body, const Member &member, const Composite &c) {
  RelPose from_cg = member.pose;
  // body.pos is the centre of mass while poses start at the structure origin, hence the shift.
  from_cg.P -= c.cg;
  return CarriedState(body, from_cg);
}

std::vector<phys::RigidState> MemberStates(const phys::RigidState &body, const std::vector<Member> &members,
                                           const Composite &c) {
  std::vector<phys::RigidState> out;
  MemberStates(body, members, c, out);
  return out;
}

void MemberStates(const phys::RigidState &body, const std::vector<Member> &members, const Composite &c,
                  std::vector<phys::RigidState> &out) {
  out.clear();
  out.reserve(members.size());
  for (const Member &m : members) out.push_back(MemberState(body, m, c));
}

phys::Loads StructureLoads(const std::vector<Member> &members, const Composite &c,
                           const std::vector<phys::Loads> &own) {
  phys::Loads total;
  for (size_t i = 0; i < members.size() && i < own.size(); ++i) {
    const Member &m = members[i];
    // The turned force serves both sums. It stands first in crossp, as the velocity does in
    // MixStructure; swapping the arguments would reverse the moment.
    const VECTOR3 f = mul(m.pose.R, own[i].force);
    total.force += f;
    total.torque += mul(m.pose.R, own[i].torque) + crossp(f, m.pose.P - c.cg);
  }
  return total;
}

SeparationSpeeds Separation(double m_my_side, double m_mate_side, double vsep) {
  SeparationSpeeds s;
  const double total = m_my_side + m_mate_side;
  // With 3000 kg on my side, 1000 kg on the other and vsep 0.2, vs is 0.15 and vv 0.05: both sides
  // change by 150 kg m/s. Two massless sides share the speed equally.
  s.vs = total > 0 ? vsep * m_my_side / total : 0.5 * vsep;
  s.vv = vsep - s.vs;
  return s;
}

std::vector<phys::RigidState> SplitStates(const phys::RigidState &body, const std::vector<Member> &members,
                                          const Composite &c, const std::vector<bool> &my_side, size_t me,
                                          const VECTOR3 &port_dir, double vsep) {
  std::vector<phys::RigidState> out;
  SplitStates(body, members, c, my_side, me, port_dir, out, vsep);
  return out;
}

void SplitStates(const phys::RigidState &body, const std::vector<Member> &members, const Composite &c,
                 const std::vector<bool> &my_side, size_t me, const VECTOR3 &port_dir,
                 std::vector<phys::RigidState> &out, double vsep) {
  out.clear();
  // Member `me` must be on my side, or the push along its port would drive the sides together.
  if (members.size() != my_side.size() || me >= members.size() || !my_side[me]) return;
  const double ld = length(port_dir);
  if (!std::isfinite(ld) || !(ld > 0) || !std::isfinite(vsep)) return;

  double m_mine = 0, m_mate = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const double m = members[i].mp.mass > 0 ? members[i].mp.mass : 0.0;
    (my_side[i] ? m_mine : m_mate) += m;
  }
  const SeparationSpeeds sp = Separation(m_mine, m_mate, vsep);
  // From my frame to structure axes to global axes; dividing by ld lets port_dir have any positive
  // length.
  const VECTOR3 sepdir = mul(mul(body.R, members[me].pose.R), port_dir / ld);

  MemberStates(body, members, c, out);
  // Only velocities change; positions, attitudes and spins stay those of the rigid motion.
  for (size_t i = 0; i < out.size(); ++i) out[i].vel += my_side[i] ? sepdir * -sp.vv : sepdir * sp.vs;
}

}  // namespace sim::links
