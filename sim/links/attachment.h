// A child vessel held at an attachment point of its parent: where it sits, how it follows the parent, and
// how it leaves. The child has no dynamics of its own while attached, and its mass never reaches the parent.
#pragma once

#include <OrbiterAPI.h>

#include <optional>

#include "sim/links/geometry.h"
#include "sim/physics/rigid_body.h"

namespace sim::links {

// The child's pose in the parent frame, point to point: R dir_child = -dir_parent, R rot_child = rot_parent,
// P = pos_parent - R pos_child. Empty when either point is not usable (see Usable).
std::optional<RelPose> AttachedPose(const PortFrame &parent_point, const PortFrame &child_point);

// The pose of a loose attachment: the child keeps its present attitude relative to the parent,
// R = R_parentᵀ R_child, and only its position is snapped, P = pos_parent - R pos_child.
RelPose LooseAttachedPose(const PortFrame &parent_point, const PortFrame &child_point, const MATRIX3 &parent_rot,
                          const MATRIX3 &child_rot);

// The child's state after its parent has moved to `parent`: P_p + R_p P, the parent's velocity V_p (the
// rotation term is left out while attached), R_p R, and ω = Rᵀ ω_p.
phys::RigidState SlavedChild(const phys::RigidState &parent, const RelPose &child);

// The child's velocity when released with `speed` [m/s] along the parent point's direction:
// V_p + R_p cross(P, ω_p) + speed R_p unit(dir_parent). A speed that is not finite counts as 0, and so does a
// parent point without a direction.
VECTOR3 DetachVelocity(const phys::RigidState &parent, const RelPose &child, const PortFrame &parent_point,
                       double speed);

}  // namespace sim::links
