/*
 * Computes the pose of an attached child, its state while it follows the parent, and its velocity
 * on release, building on the shared port geometry.
 */
#include "sim/links/attachment.h"

#include <cmath>

#include "sim/physics/frames.h"

namespace sim::links {

std::optional<RelPose> AttachedPose(const PortFrame &parent_point, const PortFrame &child_point) {
  return JoinedPose(parent_point, child_point);
}

RelPose LooseAttachedPose(const PortFrame &parent_point, const PortFrame &child_point, const MATRIX3 &parent_rot,
                          const MATRIX3 &child_rot) {
  RelPose p;
  // The transpose serves as the inverse of the parent's rotation; orthonormalising removes the
  // rounding drift of the product.
  p.R = phys::Orthonormalise(mul(phys::Transpose(parent_rot), child_rot));
  p.P = parent_point.pos - mul(p.R, child_point.pos);
  return p;
}

phys::RigidState SlavedChild(const phys::RigidState &parent, const RelPose &child) {
  phys::RigidState s = CarriedState(parent, child);
  // Overwrites the velocity from CarriedState, which includes the parent's spin; DetachVelocity
  // brings that term back on release.
  s.vel = parent.vel;
  return s;
}

VECTOR3 DetachVelocity(const phys::RigidState &parent, const RelPose &child, const PortFrame &parent_point,
                       double speed) {
  VECTOR3 v = PointVelocity(parent, child.P);
  const double ld = length(parent_point.dir);
  // Dividing by the length makes `speed` the true speed: a direction of (0, 0, 2) adds no more
  // than (0, 0, 1).
  if (std::isfinite(speed) && std::isfinite(ld) && ld > 0) v += mul(parent.R, parent_point.dir / ld) * speed;
  return v;
}

}  // namespace sim::links
