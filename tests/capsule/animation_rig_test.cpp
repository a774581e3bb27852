// The animation rig as the simulator holds it, and poses that depend on how its parts are linked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using kq2test::NewCapsule;

class AnimationRig : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<sim::World>(kq2test::Config(KQ2_ROOT_DIR));
    v_ = &NewCapsule(*world_);
    capsule_ = Inspect(*v_).mi_capsule();
  }
  const sim::AnimationSet &anims() const { return v_->Animations(); }
  std::vector<sim::AnimationSet::GroupRecord> Pose() const { return anims().MovedGroups(); }
  void Set(UINT anim, double state) { ASSERT_TRUE(v_->Interface()->SetAnimation(anim, state)); }

  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
  UINT capsule_ = 0;
};

// Rotation about a unit axis through a point, as the simulator applies it to a mesh.
VECTOR3 Rotate(const VECTOR3 &p, const VECTOR3 &ref, const VECTOR3 &axis, double angle) {
  const VECTOR3 v = p - ref;
  return ref + v * std::cos(angle) + crossp(axis, v) * std::sin(angle) + axis * (dotp(axis, v) * (1 - std::cos(angle)));
}

bool SamePose(const std::vector<sim::AnimationSet::GroupRecord> &a,
              const std::vector<sim::AnimationSet::GroupRecord> &b, double tol) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].mesh != b[i].mesh || a[i].group != b[i].group) return false;
    for (int k = 0; k < 9; ++k) {
      if (std::abs(a[i].transform.m.data[k] - b[i].transform.m.data[k]) > tol) return false;
    }
    for (int k = 0; k < 3; ++k) {
      if (std::abs(a[i].transform.t.data[k] - b[i].transform.t.data[k]) > tol) return false;
    }
  }
  return true;
}

TEST_F(AnimationRig, HasNineteenAnimationsOfFortyOneComponentsAtTheirModelledStates) {
  ASSERT_EQ(anims().AnimationCount(), 19u);
  EXPECT_EQ(anims().ComponentCount(), 41u);
  const size_t components_per_anim[19] = {1, 1, 6, 7, 3, 7, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (UINT a = 0; a < 19; ++a) {
    EXPECT_EQ(anims().ComponentsOf(a).size(), components_per_anim[a]) << "animation " << a;
    EXPECT_EQ(anims().InitialState(a), a == 11 ? 0.5 : 0.0) << "animation " << a;  // 11: anim_mains_swing_y
    EXPECT_EQ(anims().State(a), anims().InitialState(a)) << "animation " << a;
  }
  EXPECT_TRUE(Pose().empty());
}

TEST_F(AnimationRig, RingTrackPointRidesOnTheThirdArm) {
  const VECTOR3 start = Inspect(*v_).ring_track_point();
  Set(Inspect(*v_).anim_ring_arm1(), 1.0);
  Set(Inspect(*v_).anim_ring_arm2(), 0.9178);

  // The first segment turns the point and the second segment's hinge by 120 degrees about its own hinge, then
  // the second segment turns the point by -100 degrees x 0.9178 about the carried hinge.
  const VECTOR3 y = _V(0, 1, 0);
  const VECTOR3 hinge1 = _V(0.172, -0.507, 3.124);
  const double a1 = static_cast<float>(120 * RAD);
  const double a2 = 0.9178 * static_cast<float>(-100 * RAD);
  const VECTOR3 hinge2 = Rotate(_V(0.172, 0.54, 2.943), hinge1, y, a1);
  const VECTOR3 expected = Rotate(Rotate(start, hinge1, y, a1), hinge2, y, a2);

  const VECTOR3 &p = Inspect(*v_).ring_track_point();
  EXPECT_NEAR(p.x, expected.x, 1e-9);
  EXPECT_NEAR(p.y, expected.y, 1e-9);
  EXPECT_NEAR(p.z, expected.z, 1e-9);
  EXPECT_NEAR(p.x, -0.228, 1e-3);
  EXPECT_NEAR(p.y, -0.54, 1e-12);
  EXPECT_NEAR(p.z, 3.607, 1e-3);
}

TEST_F(AnimationRig, NoseHatchHoldsStillInThePausesBetweenItsPhases) {
  const UINT hatch = Inspect(*v_).anim_nose_hatch();
  const struct { double phase_end, in_pause; } pauses[] = {{0.1, 0.12}, {0.4, 0.45}};
  double previous = 0;
  for (const auto &pause : pauses) {
    const auto before = Pose();
    Set(hatch, pause.phase_end);
    const auto at_end = Pose();
    EXPECT_FALSE(SamePose(before, at_end, 1e-6)) << "nothing moved from " << previous << " to " << pause.phase_end;
    Set(hatch, pause.in_pause);
    EXPECT_TRUE(SamePose(Pose(), at_end, 1e-12)) << pause.in_pause << " against " << pause.phase_end;
    previous = pause.in_pause;
  }
}

// The swing about x has no groups of its own: it turns the canopies once, through its child.
TEST_F(AnimationRig, MainsSwingAboutXTurnsTheCanopiesOnce) {
  const UINT chutes = capsule_ + 1;
  const sim::AnimationSet::ComponentInfo swing = anims().Component(anims().ComponentsOf(10)[0]);
  EXPECT_EQ(swing.mesh, chutes);
  EXPECT_FALSE(swing.whole_mesh);
  EXPECT_EQ(swing.ngrp, 0u);

  Set(10, 0.25);  // anim_mains_swing_x: 90 degrees about -x through (0, 0, 0.03)
  const VECTOR3 ref = _V(0, 0, 0.03), axis = _V(-1, 0, 0);
  for (UINT group : {0u, 1u}) {
    const sim::Affine t = anims().GroupTransform(chutes, group);
    for (const VECTOR3 &p : {_V(0, 0, 0), _V(0, 1, 0), _V(0.3, -0.2, 1.5)}) {
      const VECTOR3 expected = Rotate(p, ref, axis, 0.25 * static_cast<float>(360 * RAD));
      const VECTOR3 actual = t.Apply(p);
      EXPECT_NEAR(actual.x, expected.x, 1e-9) << "group " << group;
      EXPECT_NEAR(actual.y, expected.y, 1e-9) << "group " << group;
      EXPECT_NEAR(actual.z, expected.z, 1e-9) << "group " << group;
    }
  }
}

// Both the first side-hatch component and the trunk release move group 0, each of its own mesh: a point on
// a hinge line stays where it is, a point off it moves.
TEST_F(AnimationRig, SideHatchAndTrunkReleaseMoveGroupZeroOfTheirOwnMeshes) {
  const UINT trunk = capsule_ + 5;
  const VECTOR3 hatch_hinge = _V(0.356, -1.277, 1.898), latch_hinge = _V(-0.865, -1.629, 1.559);
  const VECTOR3 off_hinge = _V(0.5, 0.5, 0.5);
  auto moves = [&](UINT mesh, const VECTOR3 &p) { return dist(anims().GroupTransform(mesh, 0).Apply(p), p); };

  Set(6, 1.0);  // anim_side_hatch
  EXPECT_LT(moves(capsule_, hatch_hinge), 1e-9);
  EXPECT_GT(moves(capsule_, off_hinge), 0.1);
  EXPECT_EQ(moves(trunk, off_hinge), 0.0);

  Set(7, 1.0);  // anim_trunk_release
  EXPECT_LT(moves(trunk, latch_hinge), 1e-9);
  EXPECT_GT(moves(trunk, off_hinge), 0.1);
}

}  // namespace
