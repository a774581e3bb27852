// Where two vessels joined port to port sit relative to each other, and the global state of a vessel that
// is carried rigidly by another. Shared by docking (me and the target) and attachments (parent and child).
//
// Frames are the simulator's left-handed ones: R maps vessel-local to global (r_glob = R r_loc + P), ω is in
// the vessel frame and a body point at r moves with cross(r, ω).
#pragma once

#include <OrbiterAPI.h>

#include <optional>

#include "sim/physics/rigid_body.h"

namespace sim::links {

// A docking port or attachment point in its own vessel's frame.
struct PortFrame {
  VECTOR3 pos = {{0, 0, 0}};  // reference point [m]
  VECTOR3 dir = {{0, 0, 1}};  // approach direction, out of the vessel
  VECTOR3 rot = {{0, 1, 0}};  // longitudinal alignment reference, perpendicular to dir
};

// Pose of another vessel in my frame: r_me = R r_other + P.
struct RelPose {
  MATRIX3 R = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  VECTOR3 P = {{0, 0, 0}};  // the other vessel's origin [m]
};

// A port whose dir and rot are finite, non-zero and not parallel, so that they fix an attitude.
bool Usable(const PortFrame &port);

// The pose of `other` joined to `mine`: R dir_o = -dir_m, R rot_o = rot_m (and so R maps their cross products
// onto each other), P = pos_m - R pos_o. dir and rot are normalised and rot is first made perpendicular to
// dir, so a slightly skewed port still gives a rotation. Empty when either port is not usable.
std::optional<RelPose> JoinedPose(const PortFrame &mine, const PortFrame &other);

// My pose in the other vessel's frame.
RelPose Inverse(const RelPose &p);
// `b_in_a` (a pose in a's frame) carried into my frame through `a_in_me`.
RelPose Compose(const RelPose &a_in_me, const RelPose &b_in_a);
// Where `other` is now, in the frame of `me`.
RelPose PoseOf(const phys::RigidState &me, const phys::RigidState &other);

// Global velocity of the body point r (vessel frame): V + R cross(r, ω).
VECTOR3 PointVelocity(const phys::RigidState &s, const VECTOR3 &r);

// The state of a vessel held at `rel` on `anchor` and moving rigidly with it: position P_a + R_a P,
// rotation R_a R, velocity of that point V_a + R_a cross(P, ω_a), and the anchor's spin in its own frame
// Rᵀ ω_a. A docking snap uses it for the vessel that moves (a caller that wants the snapped vessel to keep
// its own spin for the momentum mixing overwrites omega).
phys::RigidState CarriedState(const phys::RigidState &anchor, const RelPose &rel);

// A vessel moved onto its docked pose on `anchor` that keeps its own motion: position and rotation as
// CarriedState gives them, velocity and ω those of `own`. Mixing the structure from this state keeps the
// momentum of both vessels; a vessel given the anchor's velocity instead loses its own. That matters for an
// undock followed at once by a re-dock of the same pair (a port moving while docked): with the anchor's
// velocity the structure keeps the mate's share of the 0.2 m/s push at every re-dock, with `own` it gets
// its velocity from before the undock back.
phys::RigidState SnappedState(const phys::RigidState &anchor, const RelPose &rel, const phys::RigidState &own);

// The real simulator's Dock in mode 1 or 2 for the vessel that it moves onto `anchor`: the pose that
// CarriedState gives, the anchor's own velocity (of its origin, without the rotation term of the offset), and
// the moved vessel's own spin.
phys::RigidState PlacedState(const phys::RigidState &anchor, const RelPose &rel, const phys::RigidState &own);

// A vessel of a structure that is moved as a whole, from where `anchor_before` was to `anchor_after`: its
// pose relative to the anchor is kept, and so is its motion (global velocity, ω in its own frame), as
// SnappedState does for the anchor itself.
phys::RigidState MovedWith(const phys::RigidState &anchor_before, const phys::RigidState &anchor_after,
                           const phys::RigidState &member);

// Which side of a Dock call is moved onto the other's docked pose.
enum class DockSnap {
  kTarget,  // the target (with its structure) moves onto me
  kMe,      // I (with my structure) move onto the target
};
// Mode 1 moves the target, mode 2 moves me. Mode 0 (and any other) moves the target, except when only the
// target is already part of a structure: then I join it where I am placed on it.
DockSnap WhoSnaps(unsigned mode, bool me_docked, bool target_docked);

}  // namespace sim::links
