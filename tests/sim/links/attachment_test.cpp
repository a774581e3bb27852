// Attachment poses, the slaved child, and the velocity a released child leaves with.
#include "sim/links/attachment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/sim/links/links_test_util.h"

namespace sim::links {
namespace {

using testing::ExpectMatNear;
using testing::ExpectRotation;
using testing::ExpectVecNear;
using testing::Turn;

constexpr double kTol = 1e-12;

// The capsule's nose point to a parent ("RV": (0, 0, 3), +z, roll +y), hung under a parent point 2 m below
// the parent's origin that looks down with its roll reference forward.
const PortFrame kParentPoint{_V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1)};
const PortFrame kChildPoint{_V(0, 0, 3), _V(0, 0, 1), _V(0, 1, 0)};

TEST(LinksAttachedPose, ChildHangsNoseUpUnderTheParentPointByHand) {
  const std::optional<RelPose> p = AttachedPose(kParentPoint, kChildPoint);
  ASSERT_TRUE(p.has_value());
  // Child +z onto parent +y (against the point's -y), child +y onto parent +z, so child +x onto
  // cross(+z, +y) = -x.
  ExpectMatNear(p->R, _M(-1, 0, 0, 0, 0, 1, 0, 1, 0), kTol);
  // The child's nose point (3 m along its z, now the parent's y) meets the point at y = -2.
  ExpectVecNear(p->P, _V(0, -5, 0), kTol);
  ExpectRotation(p->R, kTol);
}

TEST(LinksAttachedPose, ObliquePointsMeetAndAlign) {
  const PortFrame parent{_V(1, 2, -3), _V(1, 1, 0), _V(0, 0, 2)};
  const PortFrame child{_V(-0.5, 0.25, 4), _V(0, -2, 1), _V(1, 0, 0)};
  const RelPose p = *AttachedPose(parent, child);
  ExpectRotation(p.R, kTol);
  ExpectVecNear(mul(p.R, unit(child.dir)), -unit(parent.dir), kTol);
  ExpectVecNear(mul(p.R, unit(child.rot)), unit(parent.rot), kTol);
  ExpectVecNear(mul(p.R, child.pos) + p.P, parent.pos, kTol);
}

TEST(LinksAttachedPose, PointsThatFixNoAttitudeAreRefused) {
  EXPECT_FALSE(AttachedPose({_V(0, 0, 0), _V(0, 0, 0), _V(0, 1, 0)}, kChildPoint).has_value());
  EXPECT_FALSE(AttachedPose(kParentPoint, {_V(0, 0, 3), _V(0, 1, 0), _V(0, -3, 0)}).has_value());
}

TEST(LinksLooseAttachment, AttitudeFrozenAndPointsMeet) {
  phys::RigidState parent, child;
  parent.pos = _V(100, 200, -50);
  parent.R = rotm(unit(_V(1, 0, 2)), 0.9);
  child.pos = _V(95, 210, -40);
  child.R = rotm(unit(_V(-1, 3, 1)), 2.2);
  const RelPose p = LooseAttachedPose(kParentPoint, kChildPoint, parent.R, child.R);
  const phys::RigidState held = SlavedChild(parent, p);
  // The child keeps the attitude it had, and its point now sits on the parent's point.
  ExpectMatNear(held.R, child.R, kTol);
  ExpectVecNear(held.pos + mul(held.R, kChildPoint.pos), parent.pos + mul(parent.R, kParentPoint.pos), 1e-11);
}

class LinksSlavedChild : public ::testing::Test {
 protected:
  // The parent pitched 90° nose up (Rx(90°): its +z is global +y), moving at 10 m/s along x and yawing
  // left at 0.1 rad/s; its child sits 10 m ahead of it.
  phys::RigidState parent = [] {
    phys::RigidState s;
    s.pos = _V(50, 60, 70);
    s.vel = _V(10, 0, 0);
    s.R = _M(1, 0, 0, 0, 0, 1, 0, -1, 0);
    s.omega = _V(0, 0.1, 0);
    return s;
  }();
  RelPose child{_M(-1, 0, 0, 0, 0, 1, 0, 1, 0), _V(0, 0, 10)};
  PortFrame point{_V(0, 0, 8), _V(0, 0, 1), _V(0, 1, 0)};
};

TEST_F(LinksSlavedChild, FollowsWithTheParentsVelocityAndSpinByHand) {
  const phys::RigidState s = SlavedChild(parent, child);
  // 10 m along the parent's +z, which is global +y.
  ExpectVecNear(s.pos, _V(50, 70, 70), kTol);
  // V_p with no rotation term, although that point of the parent moves at 1 m/s more.
  ExpectVecNear(s.vel, _V(10, 0, 0), kTol);
  ExpectMatNear(s.R, mul(parent.R, child.R), kTol);
  // Rᵀ (0, 0.1, 0): the parent's y axis is the child's z axis.
  ExpectVecNear(s.omega, _V(0, 0, 0.1), kTol);
}

TEST_F(LinksSlavedChild, ChildTurnsWithTheParentOverAStep) {
  // The child's ω must describe the turn the parent's ω gives it: R_c(t + dt) = R_c(t) Turn(ω_c, dt).
  const double dt = 0.02;  // [s]
  phys::RigidState later = parent;
  later.R = mul(parent.R, Turn(parent.omega, dt));
  const phys::RigidState s0 = SlavedChild(parent, child), s1 = SlavedChild(later, child);
  ExpectMatNear(s1.R, mul(s0.R, Turn(s0.omega, dt)), 1e-14);
}

TEST_F(LinksSlavedChild, DetachVelocityOfASpinningParentByHand) {
  // cross((0, 0, 10), (0, 0.1, 0)) = (-1, 0, 0) in the parent frame, and Rx(90°) leaves x alone; the point
  // direction +z is global +y.
  ExpectVecNear(DetachVelocity(parent, child, point, 0.5), _V(9, 0.5, 0), kTol);
  ExpectVecNear(DetachVelocity(parent, child, point, 0.0), _V(9, 0, 0), kTol);
  ExpectVecNear(DetachVelocity(parent, child, point, -0.3), _V(9, -0.3, 0), kTol);
  // Not normalised in the point: the speed is still the speed.
  point.dir = _V(0, 0, 4);
  ExpectVecNear(DetachVelocity(parent, child, point, 0.5), _V(9, 0.5, 0), kTol);
}

TEST_F(LinksSlavedChild, DetachWithAnUnusableSpeedOrDirectionLeavesWithThePointVelocity) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double v : bad) ExpectVecNear(DetachVelocity(parent, child, point, v), _V(9, 0, 0), kTol);
  point.dir = _V(0, 0, 0);
  ExpectVecNear(DetachVelocity(parent, child, point, 0.5), _V(9, 0, 0), kTol);
}

}  // namespace
}  // namespace sim::links
