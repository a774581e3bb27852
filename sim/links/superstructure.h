// Docked vessels moving as one rigid body: its mass properties, the momentum mixing when it forms, the loads
// of its members summed about its centre of mass, the members' states from the body's, and the split when
// two of its members undock.
//
// The structure frame is the frame of member 0: its axes and origin are those of that vessel, and every
// member's pose is given in it. The body state of a structure is a phys::RigidState whose pos and vel are
// those of the centre of mass and whose R and ω are those of the structure frame, so the ordinary rigid-body
// step moves it with AsMassProps(composite).
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/links/geometry.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

namespace sim::links {

constexpr double kUndockSpeed = 0.2;  // [m/s] relative speed of the two sides after an undock

// One docked vessel, placed in the structure frame.
struct Member {
  phys::MassProps mp;  // own mass [kg] and principal moments per unit mass [m^2], own frame
  RelPose pose;        // own frame in the structure frame
};

struct Composite {
  double mass = 0;            // [kg]
  VECTOR3 cg = {{0, 0, 0}};   // centre of mass, structure frame [m]
  VECTOR3 pmi = {{0, 0, 0}};  // principal moments per unit mass about cg, structure axes [m^2]
};

// Total mass, mass-weighted centre, and the PMI of six point masses m_i/6 per member at
// ±sqrt(1.5 |-Ix + Iy + Iz|) on its own x axis (and cyclic for y and z), turned into the structure frame;
// only the diagonal of their inertia about cg is kept, divided by the total mass. Members of no mass add
// nothing; a structure without mass is all zeros.
Composite Combine(const std::vector<Member> &members);
phys::MassProps AsMassProps(const Composite &c);

// Members posed where the vessels are now, in the frame of the first one. `states` and `mass` run in
// parallel; empty when they do not.
std::vector<Member> MembersFromStates(const std::vector<phys::RigidState> &states,
                                      const std::vector<phys::MassProps> &mass);

// The body state of a new structure from its members' present global states (member 0 fixes where the
// structure frame is): the mass-weighted mean velocity, and ω = L / (M pmi) per axis, where L is the total
// angular momentum about the centre of mass on the structure axes, the members' spins R_i (m_i I_i ω_i) plus
// the orbital terms m_i cross(v_i - V, r_i - cg). An axis of no inertia gets no spin. Mixing the members of
// an existing structure with one newcomer is the same call with all of them.
phys::RigidState MixStructure(const std::vector<Member> &members, const Composite &c,
                              const std::vector<phys::RigidState> &states);

// A member following the body rigidly: position cg + R(r_i - cg), rotation R R_i,
// velocity V + R cross(r_i - cg, ω), and the body's spin in its own frame R_iᵀ ω. The form with `out` fills
// it, keeping its storage.
phys::RigidState MemberState(const phys::RigidState &body, const Member &member, const Composite &c);
std::vector<phys::RigidState> MemberStates(const phys::RigidState &body, const std::vector<Member> &members,
                                           const Composite &c);
void MemberStates(const phys::RigidState &body, const std::vector<Member> &members, const Composite &c,
                  std::vector<phys::RigidState> &out);

// The members' own loads (each in its own frame, about its own origin) as one load on the body about cg, on
// the structure axes: forces R_i F_i summed, moments R_i M_i + cross(R_i F_i, r_i - cg). `own` runs parallel
// to `members`; extra entries on either side are ignored.
phys::Loads StructureLoads(const std::vector<Member> &members, const Composite &c, const std::vector<phys::Loads> &own);

// How an undock of relative speed vsep is shared: my side loses vv, the mate's side gains vs along the
// separation direction, vs = vsep m_mine / (m_mine + m_mate), vv = vsep - vs, so momentum is kept.
struct SeparationSpeeds {
  double vs = 0;  // [m/s] gained by the mate's side
  double vv = 0;  // [m/s] lost by my side
};
SeparationSpeeds Separation(double m_my_side, double m_mate_side, double vsep = kUndockSpeed);

// Every member's global state right after the port of member `me` undocks: the rigid motion of
// MemberState, minus sepdir vv for the members on my side (`my_side[i]`), plus sepdir vs for the others,
// with sepdir = my port direction `port_dir` (my frame) in global axes. The masses of the sides set the
// speeds. Empty when the arguments do not fit together. The form with `out` fills it, keeping its storage.
std::vector<phys::RigidState> SplitStates(const phys::RigidState &body, const std::vector<Member> &members,
                                          const Composite &c, const std::vector<bool> &my_side, size_t me,
                                          const VECTOR3 &port_dir, double vsep = kUndockSpeed);
void SplitStates(const phys::RigidState &body, const std::vector<Member> &members, const Composite &c,
                 const std::vector<bool> &my_side, size_t me, const VECTOR3 &port_dir,
                 std::vector<phys::RigidState> &out, double vsep = kUndockSpeed);

}  // namespace sim::links
