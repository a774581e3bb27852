// Docked poses of two ports, the frame algebra around them, and the state of a vessel carried by another.
#include "sim/links/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/sim/links/links_test_util.h"

namespace sim::links {
namespace {

using testing::ExpectMatNear;
using testing::ExpectRotation;
using testing::ExpectVecNear;
using testing::Turn;

constexpr double kTol = 1e-12;

struct PortPair {
  std::string name;
  PortFrame mine, target;
};

class LinksDockedPose : public ::testing::TestWithParam<PortPair> {};

// The target's port faces mine, the roll references agree, and the two reference points meet.
TEST_P(LinksDockedPose, TargetPortFacesMineWithTheRotVectorsAgreeing) {
  const PortPair &c = GetParam();
  const std::optional<RelPose> p = JoinedPose(c.mine, c.target);
  ASSERT_TRUE(p.has_value());
  ExpectRotation(p->R, kTol);

  const VECTOR3 dm = unit(c.mine.dir), dt = unit(c.target.dir);
  // The roll references as the port sees them: their parts perpendicular to the port direction.
  const VECTOR3 rm = unit(c.mine.rot - dm * dotp(c.mine.rot, dm));
  const VECTOR3 rt = unit(c.target.rot - dt * dotp(c.target.rot, dt));
  ExpectVecNear(mul(p->R, dt), -dm, kTol);
  ExpectVecNear(mul(p->R, rt), rm, kTol);
  ExpectVecNear(mul(p->R, crossp(dt, rt)), crossp(-dm, rm), kTol);
  ExpectVecNear(mul(p->R, c.target.pos) + p->P, c.mine.pos, kTol);
}

// My pose on the target is the same construction with the roles swapped.
TEST_P(LinksDockedPose, InverseIsThePoseWithTheRolesSwapped) {
  const PortPair &c = GetParam();
  const RelPose there = *JoinedPose(c.target, c.mine);
  const RelPose back = Inverse(*JoinedPose(c.mine, c.target));
  ExpectMatNear(back.R, there.R, kTol);
  ExpectVecNear(back.P, there.P, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, LinksDockedPose,
    ::testing::Values(
        PortPair{"NoseToNose", {_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)}, {_V(0, 0, 5), _V(0, 0, 1), _V(0, 1, 0)}},
        PortPair{"RotatedRot", {_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)}, {_V(1, 2, -4), _V(0, 0, 1), _V(1, 0, 0)}},
        PortPair{"SidePortDiagonalRot",
                 {_V(2, 0, 0), _V(1, 0, 0), _V(0, 1, 1)},
                 {_V(0, -1, 0.5), _V(0, -1, 0), _V(1, 0, -1)}},
        PortPair{"UnnormalisedAndSkewed",
                 {_V(0, 0.2, 1), _V(0, 0, 3), _V(0, 2, 0.5)},
                 {_V(-1, 0, 0), _V(-0.5, 0, 0), _V(0.2, 0, 4)}},
        PortPair{"ObliqueBoth",
                 {_V(0.3, -0.4, 2.5), _V(1, 2, 3), _V(-2, 1, 0)},
                 {_V(-3, 1, 1), _V(-1, 1, 1), _V(0, 1, -1)}}),
    [](const auto &info) { return info.param.name; });

TEST(LinksDockedPoseByHand, RotatedRotVector) {
  // My nose port (+z, roll reference +y) takes a target nose port whose roll reference is its +x: the target
  // turns nose to nose (its z onto my -z) and its x goes onto my y, so its y lands on my x.
  const PortFrame mine{_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)};
  const PortFrame target{_V(1, 2, -4), _V(0, 0, 1), _V(1, 0, 0)};
  const RelPose p = *JoinedPose(mine, target);
  ExpectMatNear(p.R, _M(0, 1, 0, 1, 0, 0, 0, 0, -1), kTol);
  // R pos_t = (2, 1, 4), so the origin is (0, 0, 3.228) - (2, 1, 4).
  ExpectVecNear(p.P, _V(-2, -1, -0.772), kTol);
}

TEST(LinksDockedPoseByHand, PortsThatFixNoAttitudeGiveNoPose) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PortFrame good{_V(0, 0, 1), _V(0, 0, 1), _V(0, 1, 0)};
  const PortFrame bad[] = {
      {_V(0, 0, 1), _V(0, 0, 0), _V(0, 1, 0)},    // no direction
      {_V(0, 0, 1), _V(0, 0, 1), _V(0, 0, 0)},    // no roll reference
      {_V(0, 0, 1), _V(0, 0, 1), _V(0, 0, -2)},   // roll reference along the direction
      {_V(0, 0, 1), _V(0, nan, 1), _V(0, 1, 0)},  // undefined direction
      {_V(nan, 0, 1), _V(0, 0, 1), _V(0, 1, 0)},  // undefined position
  };
  EXPECT_TRUE(Usable(good));
  for (const PortFrame &b : bad) {
    EXPECT_FALSE(Usable(b));
    EXPECT_FALSE(JoinedPose(good, b).has_value());
    EXPECT_FALSE(JoinedPose(b, good).has_value());
  }
}

TEST(LinksPoseAlgebra, ComposeAndPoseOfAgreeWithGlobalPlacement) {
  phys::RigidState me, other;
  me.pos = _V(7e6, -3, 12);
  me.R = rotm(unit(_V(1, 2, 3)), 0.7);
  other.pos = _V(7e6 + 4, 1, -2);
  other.R = rotm(unit(_V(-2, 0, 1)), 2.1);
  const RelPose p = PoseOf(me, other);
  // A point of the other vessel lands on the same global point through either route.
  const VECTOR3 r = _V(0.5, -1.5, 2);
  ExpectVecNear(me.pos + mul(me.R, mul(p.R, r) + p.P), other.pos + mul(other.R, r), 1e-8);

  const RelPose q{rotm(unit(_V(0, 1, 1)), -0.4), _V(1, 2, 3)};
  const RelPose pq = Compose(p, q);
  ExpectVecNear(mul(pq.R, r) + pq.P, mul(p.R, mul(q.R, r) + q.P) + p.P, kTol);
  const RelPose id = Compose(p, Inverse(p));
  ExpectMatNear(id.R, identity(), kTol);
  ExpectVecNear(id.P, _V(0, 0, 0), kTol);
}

TEST(LinksCarriedState, RotationTermOfASpinningAnchorByHand) {
  // An anchor yawing left at 0.1 rad/s carries a point 10 m ahead of it sideways to -x at 1 m/s.
  phys::RigidState anchor;
  anchor.vel = _V(0, 0, 7500);
  anchor.omega = _V(0, 0.1, 0);
  const RelPose rel{_M(0, 1, 0, 1, 0, 0, 0, 0, -1), _V(0, 0, 10)};
  const phys::RigidState s = CarriedState(anchor, rel);
  ExpectVecNear(s.pos, _V(0, 0, 10), kTol);
  ExpectVecNear(s.vel, _V(-1, 0, 7500), kTol);
  // The carried vessel's x axis is the anchor's y axis, so it spins about its own x.
  ExpectVecNear(s.omega, _V(0.1, 0, 0), kTol);
  ExpectMatNear(s.R, rel.R, kTol);
  ExpectVecNear(PointVelocity(anchor, _V(0, 0, 10)), s.vel, kTol);
}

TEST(LinksCarriedState, MotionMatchesTheAnchorMovedOverAShortStep) {
  // Move the anchor rigidly by dt and carry again: the carried vessel's displacement and turn must be what
  // its velocity and angular velocity say.
  phys::RigidState anchor;
  anchor.pos = _V(10, -20, 5);  // near the origin, so the differences keep their digits
  anchor.vel = _V(100, 7000, -50);
  anchor.R = rotm(unit(_V(3, -1, 2)), 1.1);
  anchor.omega = _V(0.03, -0.2, 0.11);
  const RelPose rel{rotm(unit(_V(1, 1, 0)), 0.8), _V(1.5, -2, 6)};

  const double dt = 1e-5;  // [s]
  phys::RigidState later = anchor;
  later.pos = anchor.pos + anchor.vel * dt;
  later.R = mul(anchor.R, Turn(anchor.omega, dt));

  const phys::RigidState s0 = CarriedState(anchor, rel), s1 = CarriedState(later, rel);
  // A forward difference: the centripetal term leaves |ω|² |P| dt / 2 ≈ 2e-6 m/s.
  ExpectVecNear((s1.pos - s0.pos) / dt, s0.vel, 1e-5);
  ExpectMatNear(s1.R, mul(s0.R, Turn(s0.omega, dt)), 1e-11);
}

TEST(LinksCarriedState, SnappedAndMovedVesselsKeepTheirOwnMotion) {
  phys::RigidState anchor, own;
  anchor.pos = _V(3, -4, 12);
  anchor.R = rotm(unit(_V(1, 2, 3)), 0.7);
  anchor.vel = _V(5, 6, 7);
  anchor.omega = _V(0.1, 0.2, 0.3);
  own.pos = _V(-100, 50, 20);
  own.vel = _V(-1, 0.5, 2);
  own.omega = _V(0, -0.05, 0);
  const RelPose rel{rotm(unit(_V(0, 1, 1)), 2.5), _V(0, 0, 5.228)};
  const phys::RigidState snapped = SnappedState(anchor, rel, own);
  const phys::RigidState carried = CarriedState(anchor, rel);
  ExpectVecNear(snapped.pos, carried.pos, kTol);
  ExpectMatNear(snapped.R, carried.R, kTol);
  ExpectVecNear(snapped.vel, own.vel, 0);
  ExpectVecNear(snapped.omega, own.omega, 0);

  // A member of the moved structure keeps its place on the anchor as the anchor is moved and turned.
  phys::RigidState member;
  member.pos = _V(1, 2, -3);
  member.R = rotm(unit(_V(2, -1, 0)), 1.2);
  member.vel = _V(0.25, 0, -4);
  member.omega = _V(0.01, 0.02, 0);
  const phys::RigidState moved = MovedWith(own, snapped, member);
  const RelPose before = PoseOf(own, member), after = PoseOf(snapped, moved);
  ExpectMatNear(after.R, before.R, kTol);
  ExpectVecNear(after.P, before.P, 1e-11);
  ExpectVecNear(moved.vel, member.vel, 0);
  ExpectVecNear(moved.omega, member.omega, 0);
}

struct SnapCase {
  unsigned mode;
  bool me_docked, target_docked;
  DockSnap expected;
};

TEST(LinksWhoSnaps, ModesAndExistingStructures) {
  const SnapCase cases[] = {
      {1, false, false, DockSnap::kTarget}, {1, false, true, DockSnap::kTarget}, {1, true, true, DockSnap::kTarget},
      {2, false, false, DockSnap::kMe},     {2, true, false, DockSnap::kMe},     {2, true, true, DockSnap::kMe},
      {0, false, false, DockSnap::kTarget}, {0, true, false, DockSnap::kTarget}, {0, true, true, DockSnap::kTarget},
      {0, false, true, DockSnap::kMe},      {7, false, true, DockSnap::kMe},
  };
  for (const SnapCase &c : cases) {
    EXPECT_EQ(WhoSnaps(c.mode, c.me_docked, c.target_docked), c.expected)
        << "mode " << c.mode << " me_docked " << c.me_docked << " target_docked " << c.target_docked;
  }
}

}  // namespace
}  // namespace sim::links
