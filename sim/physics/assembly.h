// Vessels joined to each other: the pose of a docked or attached vessel, the mass
// properties and momentum of a docked superstructure, how its members move with
// it, how its loads add up, and the velocities at undocking and detaching.
#pragma once

#include <OrbiterAPI.h>

#include <vector>

#include "sim/physics/loads.h"

namespace sim::phys {

// A docking port or attachment point in its vessel's frame.
struct Port {
  VECTOR3 ref = {{0, 0, 0}};  // [m]
  VECTOR3 dir = {{0, 0, 1}};  // approach direction
  VECTOR3 rot = {{0, 1, 0}};  // the "up" of the port, perpendicular to dir
};

// Pose of vessel B in the frame of vessel A: r_A = rot · r_B + pos.
struct RelativePose {
  MATRIX3 rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  VECTOR3 pos = {{0, 0, 0}};
};

// B joined to A port to port: rot·dir_B = -dir_A, rot·rot_B = rot_A, and the port
// points meet: pos = ref_A - rot·ref_B. Serves docking (A = me, B = target) and
// attachment (A = parent, B = child). dir and rot need not be exactly unit or
// perpendicular: rot is first made perpendicular to dir.
RelativePose JoinedPose(const Port &a, const Port &b);

// One member of a superstructure, posed in the structure's frame.
struct MassElement {
  double mass = 0;                              // [kg]
  VECTOR3 pmi = {{0, 0, 0}};                    // per unit mass, own frame [m^2]
  VECTOR3 pos = {{0, 0, 0}};                    // origin in the structure frame [m]
  MATRIX3 rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // own frame -> structure frame
};

struct CompositeMass {
  double mass = 0;            // [kg]
  VECTOR3 cg = {{0, 0, 0}};   // mass-weighted mean of the origins [m]
  VECTOR3 pmi = {{0, 0, 0}};  // per unit mass, structure axes about cg [m^2]
};

// Each member as six point masses m/6 at ±sqrt(1.5 |-Ix + Iy + Iz|) on x (and cyclic),
// turned into the structure frame; the diagonal of their inertia about the common
// centre of mass, divided by the total mass.
CompositeMass CombineMasses(const std::vector<MassElement> &members);

// A member's motion when the structure forms: global velocity, and ω in its own frame.
struct MemberMotion {
  VECTOR3 vel = {{0, 0, 0}};    // [m/s]
  VECTOR3 omega = {{0, 0, 0}};  // [rad/s]
};

// The structure's velocity and angular velocity (structure frame) when members join:
// the mass-weighted mean velocity and ω = L / (M · pmi), with L the spins R_i (m_i I_i ω_i)
// plus the orbital terms m_i cross(v_i - V, r_i - cg). Poses and velocities are all
// on the structure's axes; each ω_i is in its member's own frame.
MemberMotion MixMomentum(const std::vector<MassElement> &members, const std::vector<MemberMotion> &motion,
                         const CompositeMass &composite);

// A member moving rigidly with the structure: V + R cross(r - cg, ω) (global, with R the
// structure's rotation) and ω in the member's own frame.
MemberMotion FollowStructure(const VECTOR3 &structure_vel, const MATRIX3 &structure_rot, const VECTOR3 &structure_omega,
                             const CompositeMass &composite, const MassElement &member);

// Loads of one member (its own frame) as felt by the structure about its cg:
// force R_i F_i, moment R_i M_i + cross(R_i F_i, r_i - cg).
Loads MemberLoads(const MassElement &member, const CompositeMass &composite, const Loads &own);

// Velocities after undocking two members of a structure moving with `structure_vel`
// and `structure_omega`, separating at `vsep` along my port direction `sepdir`
// (global): I get V - sepdir·(vsep - vs) + R cross(r_me - cg, ω), the mate
// V + sepdir·vs + R cross(r_mate - cg, ω), with vs = vsep · m_me / (m_me + m_mate).
struct UndockVelocities {
  VECTOR3 me = {{0, 0, 0}};
  VECTOR3 mate = {{0, 0, 0}};
};
UndockVelocities UndockSeparation(const VECTOR3 &structure_vel, const MATRIX3 &structure_rot,
                                  const VECTOR3 &structure_omega, const CompositeMass &composite, const MassElement &me,
                                  const MassElement &mate, const VECTOR3 &sepdir, double vsep = 0.2);

// An attached child, rigidly slaved to its parent: position P_p + R_p rpos, velocity
// V_p (no rotation term), rotation R_p · rot, ω = rotᵀ ω_p.
struct SlavedState {
  VECTOR3 pos, vel;
  MATRIX3 rot;
  VECTOR3 omega;
};
SlavedState FollowParent(const VECTOR3 &parent_pos, const VECTOR3 &parent_vel, const MATRIX3 &parent_rot,
                         const VECTOR3 &parent_omega, const RelativePose &child);

// The child's velocity when detached with speed `vel` along the parent point's
// direction: V_p + R_p cross(rpos, ω_p) + vel · R_p dir_parent.
VECTOR3 DetachVelocity(const VECTOR3 &parent_vel, const MATRIX3 &parent_rot, const VECTOR3 &parent_omega,
                       const RelativePose &child, const Port &parent_point, double vel);

}  // namespace sim::phys
