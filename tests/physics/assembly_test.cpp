// Docked and attached vessels: joined poses, superstructure mass and momentum,
// rigid members, loads, undocking and detaching.
#include "sim/physics/assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/physics/frames.h"

namespace sim::phys {
namespace {

void ExpectVecNear(const VECTOR3 &a, const VECTOR3 &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

double Det(const MATRIX3 &m) {
  return dotp(_V(m.m11, m.m21, m.m31), crossp(_V(m.m12, m.m22, m.m32), _V(m.m13, m.m23, m.m33)));
}

struct PortPair {
  Port a, b;
};
class PhysJoinedPose : public ::testing::TestWithParam<PortPair> {};

TEST_P(PhysJoinedPose, PortsMeetFaceToFace) {
  const PortPair &pp = GetParam();
  const RelativePose p = JoinedPose(pp.a, pp.b);
  EXPECT_LT(OrthonormalityError(p.rot), 1e-14);
  EXPECT_NEAR(Det(p.rot), 1.0, 1e-14);
  ExpectVecNear(mul(p.rot, unit(pp.b.dir)), -unit(pp.a.dir), 1e-14);
  // rot of each side, taken perpendicular to its dir, line up.
  const VECTOR3 ra = unit(pp.a.rot - unit(pp.a.dir) * dotp(pp.a.rot, unit(pp.a.dir)));
  const VECTOR3 rb = unit(pp.b.rot - unit(pp.b.dir) * dotp(pp.b.rot, unit(pp.b.dir)));
  ExpectVecNear(mul(p.rot, rb), ra, 1e-14);
  ExpectVecNear(mul(p.rot, pp.b.ref) + p.pos, pp.a.ref, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhysJoinedPose,
    ::testing::Values(
        // The capsule's port against a target's port facing -z: the target ends up ahead, the same way up.
        PortPair{{_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)}, {_V(0, 0, -1), _V(0, 0, -1), _V(0, 1, 0)}},
        // Two ports both facing +z: the mate is turned round.
        PortPair{{_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)}, {_V(0, 0, 2), _V(0, 0, 1), _V(0, 1, 0)}},
        PortPair{{_V(1, 2, 3), _V(1, 0, 0), _V(0, 0, 1)}, {_V(-2, 0, 0.5), _V(0, 1, 0), _V(1, 0, 0)}},
        // Not unit and not quite perpendicular.
        PortPair{{_V(0, -1, 0), _V(0, -2, 0), _V(0.1, 0, 3)}, {_V(0.3, 0.2, -4), _V(0, 0.2, -1), _V(0, 1, 0)}}));

TEST(PhysAssembly, JoinedTargetSitsAheadOfTheCapsulePort) {
  // Target port at its -1 m on z facing back: the target's origin sits 1 m beyond
  // the capsule's port, nose to nose, not turned.
  const RelativePose p =
      JoinedPose({_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0)}, {_V(0, 0, -1), _V(0, 0, -1), _V(0, 1, 0)});
  ExpectVecNear(p.pos, _V(0, 0, 4.228), 1e-14);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.rot.data[i], (i % 4 == 0) ? 1.0 : 0.0, 1e-15);
}

TEST(PhysAssembly, CombinedMassUsesTheParallelAxisTerms) {
  // 1000 kg at z = 0 and 3000 kg at z = 10, both with pmi (1, 2, 2.5): cg at 7.5 m;
  // about x: (1000 (1 + 7.5²) + 3000 (1 + 2.5²)) / 4000 = 19.75, about y 20.75, about z 2.5.
  const std::vector<MassElement> m = {{1000, _V(1, 2, 2.5), _V(0, 0, 0), identity()},
                                      {3000, _V(1, 2, 2.5), _V(0, 0, 10), identity()}};
  const CompositeMass c = CombineMasses(m);
  EXPECT_DOUBLE_EQ(c.mass, 4000);
  ExpectVecNear(c.cg, _V(0, 0, 7.5), 1e-12);
  ExpectVecNear(c.pmi, _V(19.75, 20.75, 2.5), 1e-12);
  // One member alone keeps its own moments; turned a quarter about z, x and y swap.
  ExpectVecNear(CombineMasses({m[0]}).pmi, _V(1, 2, 2.5), 1e-12);
  MassElement turned = m[0];
  turned.rot = EulerToMatrix(_V(0, 0, PI / 2));
  ExpectVecNear(CombineMasses({turned}).pmi, _V(2, 1, 2.5), 1e-12);
  EXPECT_EQ(CombineMasses({}).mass, 0.0);
}

TEST(PhysAssembly, MixingConservesMomentumAndMembersThenMoveRigidly) {
  // Two 500 kg points at x = ±2 m passing each other at ±3 m/s along z: the pair
  // spins about y at u/d = 1.5 rad/s (L = 2 m u d, I = 2 m d²), and its velocity is 0.
  const std::vector<MassElement> m = {{500, _V(0, 0, 0), _V(2, 0, 0), identity()},
                                      {500, _V(0, 0, 0), _V(-2, 0, 0), identity()}};
  const std::vector<MemberMotion> motion = {{_V(0, 0, 3), _V(0, 0, 0)}, {_V(0, 0, -3), _V(0, 0, 0)}};
  const CompositeMass c = CombineMasses(m);
  const MemberMotion mixed = MixMomentum(m, motion, c);
  ExpectVecNear(mixed.vel, _V(0, 0, 0), 1e-15);
  ExpectVecNear(mixed.omega, _V(0, 1.5, 0), 1e-12);
  // Moving rigidly with that spin, each member keeps the velocity it came in with.
  for (size_t i = 0; i < m.size(); ++i)
    ExpectVecNear(FollowStructure(mixed.vel, identity(), mixed.omega, c, m[i]).vel, motion[i].vel, 1e-12);
}

TEST(PhysAssembly, MixingAddsSpinsAndKeepsMomentum) {
  // A spinning 2000 kg body (ω_z 0.1, pmi 3) joined by a 1000 kg one at rest 6 m away
  // on x, both with pmi (2, 2, 3). Linear momentum and angular momentum about the new
  // cg hold: before, L = 2000 · 3 · 0.1 about z; after, M pmi_z ω_z.
  const std::vector<MassElement> m = {{2000, _V(2, 2, 3), _V(0, 0, 0), identity()},
                                      {1000, _V(2, 2, 3), _V(6, 0, 0), identity()}};
  const std::vector<MemberMotion> motion = {{_V(1, 0, 0), _V(0, 0, 0.1)}, {_V(1, 0, 0), _V(0, 0, 0)}};
  const CompositeMass c = CombineMasses(m);
  const MemberMotion mixed = MixMomentum(m, motion, c);
  ExpectVecNear(mixed.vel, _V(1, 0, 0), 1e-15);
  // pmi_z about the cg (x = 2): (2000 (3 + 4) + 1000 (3 + 16)) / 3000 = 11.
  EXPECT_NEAR(c.pmi.z, 11.0, 1e-12);
  EXPECT_NEAR(mixed.omega.z, 2000 * 3 * 0.1 / (3000 * 11.0), 1e-15);
}

TEST(PhysAssembly, MemberLoadsGiveTheLeverMoment) {
  const CompositeMass c{3000, _V(0, 0, 0), _V(1, 1, 1)};
  MassElement member{1000, _V(1, 1, 1), _V(0, 0, 5), EulerToMatrix(_V(0, PI, 0))};  // turned round
  Loads own;
  own.force = _V(-1, 0, 0);  // +x of the structure after the half turn
  own.torque = _V(0, 0, 2);  // -z of the structure
  const Loads l = MemberLoads(member, c, own);
  ExpectVecNear(l.force, _V(1, 0, 0), 1e-15);
  // cross((1, 0, 0), (0, 0, 5)) = (0, -5, 0); own moment turned: (0, 0, -2).
  ExpectVecNear(l.torque, _V(0, -5, -2), 1e-14);
}

TEST(PhysAssembly, UndockingSeparatesAtVsepAndKeepsMomentum) {
  const std::vector<MassElement> m = {{4900, _V(1.9, 1.9, 1.72), _V(0, 0, 0), identity()},
                                      {15000, _V(5, 5, 5), _V(0, 0, 8), identity()}};
  const CompositeMass c = CombineMasses(m);
  const VECTOR3 v = _V(7000, 10, -3), sep = _V(0, 0, 1);
  const UndockVelocities u = UndockSeparation(v, identity(), _V(0, 0, 0), c, m[0], m[1], sep, 0.2);
  EXPECT_NEAR(dotp(u.mate - u.me, sep), 0.2, 1e-12);
  ExpectVecNear((u.me * m[0].mass + u.mate * m[1].mass) / c.mass, v, 1e-9);
  // Spinning, each also keeps the rotation term of its place.
  const VECTOR3 w = _V(0.1, 0, 0);
  const UndockVelocities spun = UndockSeparation(v, identity(), w, c, m[0], m[1], sep, 0.2);
  ExpectVecNear(spun.me - u.me, crossp(m[0].pos - c.cg, w), 1e-12);
}

TEST(PhysAssembly, AttachedChildFollowsAndDetachesWithThePush) {
  const RelativePose child =
      JoinedPose({_V(0, 0, -2.23), _V(0, 0, -1), _V(0, 1, 0)}, {_V(0, 0, 1), _V(0, 0, 1), _V(0, 1, 0)});
  const MATRIX3 rp = EulerToMatrix(_V(0.2, 0.3, 0.4));
  const VECTOR3 pp = _V(7e6, 1, 2), vp = _V(0, 7500, 0), wp = _V(0.01, 0.02, 0.03);
  const SlavedState s = FollowParent(pp, vp, rp, wp, child);
  ExpectVecNear(s.pos, pp + mul(rp, child.pos), 1e-9);
  ExpectVecNear(s.vel, vp, 0);                              // no rotation term while attached
  ExpectVecNear(tmul(s.rot, mul(rp, wp)), s.omega, 1e-15);  // the same rotation, in the child's axes
  const VECTOR3 v = DetachVelocity(vp, rp, wp, child, {_V(0, 0, -2.23), _V(0, 0, -1), _V(0, 1, 0)}, 0.5);
  ExpectVecNear(v, vp + mul(rp, crossp(child.pos, wp)) + mul(rp, _V(0, 0, -1)) * 0.5, 1e-12);
}

}  // namespace
}  // namespace sim::phys
