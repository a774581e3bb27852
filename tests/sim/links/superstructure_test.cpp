// Mass properties of docked structures, momentum mixing, member motion, summed loads and the undock split.
#include "sim/links/superstructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sim/links/links_test_util.h"

namespace sim::links {
namespace {

using testing::ExpectMatNear;
using testing::ExpectVecNear;

const MATRIX3 kRz90 = _M(0, -1, 0, 1, 0, 0, 0, 0, 1);  // x -> y, y -> -x
const MATRIX3 kRy180 = _M(-1, 0, 0, 0, 1, 0, 0, 0, -1);

Member Make(double mass, const VECTOR3 &pmi, const MATRIX3 &R, const VECTOR3 &P) {
  Member m;
  m.mp.mass = mass;
  m.mp.pmi = pmi;
  m.pose = RelPose{R, P};
  return m;
}

VECTOR3 Hadamard(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x * b.x, a.y * b.y, a.z * b.z); }

// Linear momentum [kg m/s] and angular momentum [kg m^2/s] about `about` (global), from the vessels' global
// states alone. With the simulator's v = cross(r, ω), a rigid body's L = I ω requires a point mass to carry
// m cross(v, r).
struct Momentum {
  VECTOR3 p = {{0, 0, 0}};
  VECTOR3 L = {{0, 0, 0}};
};
Momentum MomentumOf(const std::vector<phys::RigidState> &s, const std::vector<Member> &m, const VECTOR3 &about) {
  Momentum out;
  for (size_t i = 0; i < s.size(); ++i) {
    out.p += s[i].vel * m[i].mp.mass;
    out.L += mul(s[i].R, Hadamard(m[i].mp.pmi, s[i].omega)) * m[i].mp.mass;
    out.L += crossp(s[i].vel, s[i].pos - about) * m[i].mp.mass;
  }
  return out;
}

// Where the structure frame sits in the tests that move it: off the origin and turned obliquely. Kept near
// the origin so that the angular momenta, sums of large terms, keep their digits.
const VECTOR3 kOrigin = _V(120, -70, 30);
const MATRIX3 kTurn = rotm(unit(_V(1, 2, 3)), 0.7);

phys::RigidState GlobalOf(const Member &m, const VECTOR3 &vel, const VECTOR3 &omega) {
  phys::RigidState s;
  s.pos = kOrigin + mul(kTurn, m.pose.P);
  s.R = mul(kTurn, m.pose.R);
  s.vel = vel;
  s.omega = omega;
  return s;
}

struct MassCase {
  std::string name;
  std::vector<Member> members;
  double mass;  // [kg]
  VECTOR3 cg;   // [m]
  VECTOR3 pmi;  // [m^2]
};

class LinksCompositeMass : public ::testing::TestWithParam<MassCase> {};

// Expected values worked by hand from the parallel-axis theorem and the rotated principal moments.
TEST_P(LinksCompositeMass, MassCentreAndPmiByHand) {
  const MassCase &c = GetParam();
  const Composite got = Combine(c.members);
  EXPECT_NEAR(got.mass, c.mass, 1e-9);
  ExpectVecNear(got.cg, c.cg, 1e-12);
  ExpectVecNear(got.pmi, c.pmi, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, LinksCompositeMass,
    ::testing::Values(
        // A at the origin, B 8 m ahead turned 90° about z: cg at z = 6; B's own x and y swap places;
        // A adds 1000·36 and B 3000·4 about x and y.
        MassCase{"AlignedPair",
                 {Make(1000, _V(2, 3, 4), identity(), _V(0, 0, 0)), Make(3000, _V(1, 2, 3), kRz90, _V(0, 0, 8))},
                 4000,
                 _V(0, 0, 6),
                 _V(56000.0 / 4000, 54000.0 / 4000, 13000.0 / 4000)},
        // Turned 45° about z, the diagonal is (Ix + Iy)/2 twice; the off-diagonal ±0.5 is dropped.
        MassCase{"DiagonalOnly",
                 {Make(600, _V(2, 3, 4), rotm(_V(0, 0, 1), PI / 4), _V(1, 2, 3))},
                 600,
                 _V(1, 2, 3),
                 _V(2.5, 2.5, 4)},
        // Two point masses 4 m apart: 2 · 500 · 2² about y and z.
        MassCase{"PointMasses",
                 {Make(500, _V(0, 0, 0), identity(), _V(-1, 0, 0)), Make(500, _V(0, 0, 0), identity(), _V(3, 0, 0))},
                 1000,
                 _V(1, 0, 0),
                 _V(0, 4, 4)},
        // Moments that break the triangle inequality: arms² 1.5·|-8| = 12, 15 and 15 give (10, 9, 9).
        MassCase{
            "AbsoluteValueOfTheArms", {Make(60, _V(10, 1, 1), identity(), _V(0, 0, 0))}, 60, _V(0, 0, 0), _V(10, 9, 9)},
        // Members without mass (or with a negative one) add nothing.
        MassCase{"MasslessMembersIgnored",
                 {Make(1000, _V(1, 1, 1), identity(), _V(0, 0, 0)), Make(0, _V(5, 5, 5), identity(), _V(0, 0, 100)),
                  Make(-50, _V(5, 5, 5), identity(), _V(0, 30, 0))},
                 1000,
                 _V(0, 0, 0),
                 _V(1, 1, 1)}),
    [](const auto &info) { return info.param.name; });

TEST(LinksCompositeMass, NoMassAtAllGivesZerosAndAFiniteState) {
  const std::vector<Member> none = {Make(0, _V(1, 1, 1), identity(), _V(0, 0, 5))};
  const Composite c = Combine(none);
  EXPECT_EQ(c.mass, 0);
  ExpectVecNear(c.cg, _V(0, 0, 0), 0);
  ExpectVecNear(c.pmi, _V(0, 0, 0), 0);
  phys::RigidState s;
  s.vel = _V(1, 2, 3);
  s.omega = _V(0.1, 0.2, 0.3);
  const phys::RigidState body = MixStructure(none, c, {s});
  for (double v : {body.vel.x, body.vel.y, body.vel.z, body.omega.x, body.omega.y, body.omega.z}) {
    EXPECT_TRUE(std::isfinite(v));
  }
}

// Two vessels docked nose to nose along the structure's z axis, so that their joint inertia is diagonal on
// the structure axes and the diagonal PMI is exact.
std::vector<Member> NoseToNose() {
  return {Make(5000, _V(3, 3, 1.5), identity(), _V(0, 0, 0)), Make(15000, _V(10, 10, 4), kRy180, _V(0, 0, 9))};
}

TEST(LinksMixing, MomentumAndAngularMomentumAreKept) {
  const std::vector<Member> members = NoseToNose();
  const Composite c = Combine(members);
  const std::vector<phys::RigidState> before = {GlobalOf(members[0], _V(7000, 10, 0), _V(0.01, -0.02, 0.05)),
                                                GlobalOf(members[1], _V(6999.7, 10.4, 0.1), _V(0, 0.03, -0.01))};
  const VECTOR3 cg = (before[0].pos * 5000 + before[1].pos * 15000) / 20000;  // [m]
  const Momentum m0 = MomentumOf(before, members, cg);

  const phys::RigidState body = MixStructure(members, c, before);
  ExpectVecNear(body.pos, cg, 1e-8);
  ExpectMatNear(body.R, kTurn, 1e-15);
  ExpectVecNear(body.vel * c.mass, m0.p, 1e-6);
  ExpectVecNear(mul(body.R, Hadamard(c.pmi, body.omega)) * c.mass, m0.L, 1e-9 * length(m0.L));

  // The members moving with the body carry the same momentum.
  const Momentum m1 = MomentumOf(MemberStates(body, members, c), members, cg);
  ExpectVecNear(m1.p, m0.p, 1e-6);
  ExpectVecNear(m1.L, m0.L, 1e-9 * length(m0.L));
}

TEST(LinksMixing, MembersOfAStructureMixBackToItsOwnMotion) {
  // A structure that already moves as one body, mixed again with all its members (as when a third vessel
  // joins), keeps its velocity and spin.
  const std::vector<Member> members = NoseToNose();
  const Composite c = Combine(members);
  phys::RigidState body;
  body.pos = kOrigin;
  body.R = kTurn;
  body.vel = _V(-300, 7400, 12);
  body.omega = _V(0.004, -0.02, 0.3);
  const phys::RigidState again = MixStructure(members, c, MemberStates(body, members, c));
  ExpectVecNear(again.pos, body.pos, 1e-8);
  ExpectVecNear(again.vel, body.vel, 1e-9);
  ExpectVecNear(again.omega, body.omega, 1e-12);
}

TEST(LinksMemberStates, MembersComeBackWhereTheyWereDocked) {
  const std::vector<Member> members = {Make(5000, _V(3, 3, 1.5), identity(), _V(0, 0, 0)),
                                       Make(2000, _V(1, 2, 2), rotm(unit(_V(1, -1, 2)), 1.3), _V(1.5, -0.5, 6)),
                                       Make(800, _V(1, 1, 1), kRz90, _V(-2, 3, -4))};
  std::vector<phys::RigidState> states;
  for (const Member &m : members) states.push_back(GlobalOf(m, _V(0, 0, 0), _V(0, 0, 0)));
  const Composite c = Combine(members);
  const std::vector<phys::RigidState> back = MemberStates(MixStructure(members, c, states), members, c);
  ASSERT_EQ(back.size(), states.size());
  for (size_t i = 0; i < back.size(); ++i) {
    ExpectVecNear(back[i].pos, states[i].pos, 1e-8);
    ExpectMatNear(back[i].R, states[i].R, 1e-14);
  }
  // Built from where the vessels are, the members are the same poses (frame of the first vessel).
  const std::vector<Member> rebuilt = MembersFromStates(states, {members[0].mp, members[1].mp, members[2].mp});
  ASSERT_EQ(rebuilt.size(), members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    ExpectVecNear(rebuilt[i].pose.P, members[i].pose.P, 1e-8);
    ExpectMatNear(rebuilt[i].pose.R, members[i].pose.R, 1e-14);
  }
  EXPECT_TRUE(MembersFromStates(states, {members[0].mp}).empty());
}

TEST(LinksStructureLoads, ForcesTurnedInAndMomentsAboutTheCentreByHand) {
  // B sits 10 m ahead, turned 180° about y: its +x force pushes the structure to -x ahead of the cg (yaw
  // left, +y), its +z moment becomes -z; A's upward force at the tail pitches the nose down (-x).
  const std::vector<Member> members = {Make(1000, _V(1, 1, 1), identity(), _V(0, 0, 0)),
                                       Make(1000, _V(1, 1, 1), kRy180, _V(0, 0, 10))};
  const Composite c = Combine(members);
  phys::Loads a, b;
  a.force = _V(0, 3, 0);
  b.force = _V(1, 0, 0);
  b.torque = _V(0, 0, 2);
  const phys::Loads sum = StructureLoads(members, c, {a, b});
  ExpectVecNear(sum.force, _V(-1, 3, 0), 1e-12);
  ExpectVecNear(sum.torque, _V(-15, 5, -2), 1e-12);
}

TEST(LinksStructureLoads, AUniformFieldGivesNoMomentAboutTheCentre) {
  const std::vector<Member> members = {Make(5000, _V(3, 3, 1.5), identity(), _V(0, 0, 0)),
                                       Make(2000, _V(1, 2, 2), rotm(unit(_V(1, -1, 2)), 1.3), _V(1.5, -0.5, 6)),
                                       Make(800, _V(1, 1, 1), kRz90, _V(-2, 3, -4))};
  const Composite c = Combine(members);
  const VECTOR3 g = _V(0.3, -9.8, 1.1);  // [m/s^2] structure axes
  std::vector<phys::Loads> own(members.size());
  for (size_t i = 0; i < members.size(); ++i) own[i].force = tmul(members[i].pose.R, g) * members[i].mp.mass;
  const phys::Loads sum = StructureLoads(members, c, own);
  ExpectVecNear(sum.force, g * c.mass, 1e-9);
  ExpectVecNear(sum.torque, _V(0, 0, 0), 1e-9);
}

TEST(LinksSeparation, SpeedsSharedByMass) {
  struct Case {
    double mine, mate, vs, vv;
  };
  const Case cases[] = {
      {1000, 1000, 0.1, 0.1},
      {5000, 15000, 0.05, 0.15},
      {15000, 5000, 0.15, 0.05},
      {0, 0, 0.1, 0.1},
  };
  for (const Case &c : cases) {
    const SeparationSpeeds s = Separation(c.mine, c.mate);
    EXPECT_NEAR(s.vs, c.vs, 1e-15) << c.mine << " / " << c.mate;
    EXPECT_NEAR(s.vv, c.vv, 1e-15) << c.mine << " / " << c.mate;
    EXPECT_NEAR(c.mine * -s.vv + c.mate * s.vs, 0, 1e-12);
  }
}

class LinksUndock : public ::testing::Test {
 protected:
  // A (me, 5000 kg) undocks from B (15000 kg) at A's nose port, +z of A.
  std::vector<Member> members = NoseToNose();
  Composite c = Combine(members);
  phys::RigidState body = [] {
    phys::RigidState s;
    s.pos = kOrigin;
    s.R = kTurn;
    s.vel = _V(-300, 7400, 12);
    return s;
  }();
  const VECTOR3 sepdir = mul(kTurn, _V(0, 0, 1));
};

TEST_F(LinksUndock, SidesPartAtPointTwoMetresPerSecondAlongThePort) {
  const std::vector<phys::RigidState> s = SplitStates(body, members, c, {true, false}, 0, _V(0, 0, 1));
  ASSERT_EQ(s.size(), 2u);
  // vs = 0.2 · 5000 / 20000 = 0.05 to B, vv = 0.15 taken from A.
  ExpectVecNear(s[1].vel - s[0].vel, sepdir * 0.2, 1e-10);
  ExpectVecNear(s[0].vel, body.vel - sepdir * 0.15, 1e-10);
  ExpectVecNear(s[1].vel, body.vel + sepdir * 0.05, 1e-10);
  EXPECT_NEAR(length(s[1].vel - s[0].vel), 0.2, 1e-10);
  // The poses stay where the structure had them.
  const std::vector<phys::RigidState> rigid = MemberStates(body, members, c);
  for (size_t i = 0; i < 2; ++i) {
    ExpectVecNear(s[i].pos, rigid[i].pos, 1e-8);
    ExpectMatNear(s[i].R, rigid[i].R, 0);
  }
}

TEST_F(LinksUndock, SpinningStructureKeepsMomentumAndAngularMomentum) {
  body.omega = _V(0.02, -0.01, 0.3);
  const std::vector<phys::RigidState> rigid = MemberStates(body, members, c);
  const Momentum m0 = MomentumOf(rigid, members, body.pos);
  const std::vector<phys::RigidState> s = SplitStates(body, members, c, {true, false}, 0, _V(0, 0, 1));
  ASSERT_EQ(s.size(), 2u);
  const Momentum m1 = MomentumOf(s, members, body.pos);
  ExpectVecNear(m1.p, m0.p, 1e-6);
  // The push acts along the line through both centres, so it adds no angular momentum.
  ExpectVecNear(m1.L, m0.L, 1e-9 * length(m0.L));
  // The spin moves the two centres only across the port axis, so the separation along it is still 0.2 m/s.
  EXPECT_NEAR(dotp(s[1].vel - s[0].vel, sepdir), 0.2, 1e-10);
  ExpectVecNear(s[0].omega, rigid[0].omega, 0);
  ExpectVecNear(s[1].omega, rigid[1].omega, 0);
}

TEST_F(LinksUndock, MySideOfSeveralVesselsKeepsMomentum) {
  // A - B - C in a row; B undocks from A at B's nose, which faces A (-z of the structure). B and C leave
  // together as my side.
  members = {Make(1000, _V(1, 1, 1), identity(), _V(0, 0, 0)), Make(2000, _V(2, 2, 1), kRy180, _V(0, 0, 5)),
             Make(3000, _V(3, 3, 1), identity(), _V(0, 0, 10))};
  c = Combine(members);
  const std::vector<phys::RigidState> s = SplitStates(body, members, c, {false, true, true}, 1, _V(0, 0, 1));
  ASSERT_EQ(s.size(), 3u);
  const VECTOR3 towards_a = mul(kTurn, _V(0, 0, -1));
  Momentum m1 = MomentumOf(s, members, body.pos);
  ExpectVecNear(m1.p, body.vel * 6000, 1e-6);
  ExpectVecNear(s[0].vel - s[1].vel, towards_a * 0.2, 1e-10);
  ExpectVecNear(s[2].vel, s[1].vel, 1e-12);
  // vv = 0.2 · 1000 / 6000 is what my side loses.
  ExpectVecNear(s[1].vel, body.vel - towards_a * (0.2 / 6), 1e-10);
}

TEST_F(LinksUndock, ArgumentsThatDoNotFitGiveNothing) {
  EXPECT_TRUE(SplitStates(body, members, c, {true}, 0, _V(0, 0, 1)).empty());
  EXPECT_TRUE(SplitStates(body, members, c, {true, false}, 2, _V(0, 0, 1)).empty());
  EXPECT_TRUE(SplitStates(body, members, c, {false, true}, 0, _V(0, 0, 1)).empty());
  EXPECT_TRUE(SplitStates(body, members, c, {true, false}, 0, _V(0, 0, 0)).empty());
  EXPECT_TRUE(SplitStates(body, members, c, {true, false}, 0, _V(0, NAN, 1)).empty());
}

}  // namespace
}  // namespace sim::links

namespace sim::links {
namespace {

TEST(LinksRedock, PortMovingWhileDockedKeepsTheStructuresMotion) {
  // A capsule docked nose to nose with a heavier mate retracts its port by 0.3 m over 500 steps; every step
  // it undocks, moves its port and docks again with itself moved onto the mate (as Dock mode 2 does). Moved
  // with its own motion, the structure comes out of each re-dock as it went in, and the pair ends up drawn
  // together by the port's travel. Poses taken from states and put back onto them stay rotations (rounding
  // compounds through such a loop unless every product is re-orthonormalised).
  const phys::MassProps capsule_mass{6402, _V(2.5, 2.5, 2)}, mate_mass{20000, _V(8, 8, 4)};
  const PortFrame mate_port{_V(0, 0, 2), _V(0, 0, 1), _V(0, 1, 0)};
  auto capsule_port = [](double shift) { return PortFrame{_V(0, 0, 3.228 + shift), _V(0, 0, 1), _V(0, 1, 0)}; };

  phys::RigidState capsule;
  capsule.pos = _V(120, -70, 30);
  capsule.R = rotm(unit(_V(1, 2, 3)), 0.7);
  capsule.vel = _V(-300, 7400, 12);
  capsule.omega = _V(0, 0, 0.01);  // a roll about the common axis
  double shift = 0.3;              // [m]
  phys::RigidState mate = CarriedState(capsule, *JoinedPose(capsule_port(shift), mate_port));

  auto mix = [&] {
    const std::vector<phys::RigidState> states = {capsule, mate};
    const std::vector<Member> members = MembersFromStates(states, {capsule_mass, mate_mass});
    return MixStructure(members, Combine(members), states);
  };
  const phys::RigidState start = mix();
  for (int k = 0; k < 500; ++k) {
    const std::vector<phys::RigidState> states = {capsule, mate};
    const std::vector<Member> members = MembersFromStates(states, {capsule_mass, mate_mass});
    const Composite c = Combine(members);
    const std::vector<phys::RigidState> split =
        SplitStates(MixStructure(members, c, states), members, c, {true, false}, 0, _V(0, 0, 1));
    ASSERT_EQ(split.size(), 2u);
    mate = split[1];
    shift -= 0.3 / 500;
    capsule = SnappedState(mate, Inverse(*JoinedPose(capsule_port(shift), mate_port)), split[0]);
  }
  testing::ExpectRotation(capsule.R, 1e-13);
  testing::ExpectRotation(mate.R, 1e-13);
  const phys::RigidState end = mix();
  ExpectVecNear(end.vel, start.vel, 1e-9);
  ExpectVecNear(end.omega, start.omega, 1e-12);
  // The mate's origin: turned about y onto the capsule's nose, 2 m behind the capsule's port at z = 3.228.
  ExpectVecNear(PoseOf(capsule, mate).P, _V(0, 0, 5.228), 1e-9);
}

}  // namespace
}  // namespace sim::links
