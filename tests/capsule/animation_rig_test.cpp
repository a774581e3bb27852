// The animation rig as the simulator holds it, and poses that depend on how its parts are linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using kq2test::NewCapsule;

// Each test gets its own World and a new capsule, so no pose carries over from one test to the
// next. v_ and capsule_ belong to that World; the other meshes are addressed as offsets from
// capsule_.
class AnimationRig : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<sim::World>(kq2test::Config(KQ2_ROOT_DIR));
    v_ = &NewCapsule(*world_);
    capsule_ = Inspect(*v_).mi_capsule();
  }
  const sim::AnimationSet &anims() const { return v_->Animations(); }
  std::vector<sim::AnimationSet::GroupRecord> Pose() const { return anims().MovedGroups(); }
  // The assertion sits in a helper, so a failure ends only Set; the calling test goes on with the
  // old pose.
  void Set(UINT anim, double state) { ASSERT_TRUE(v_->Interface()->SetAnimation(anim, state)); }

  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
  UINT capsule_ = 0;
};

// Rotation about a unit axis through a point, as the simulator applies it to a mesh.
VECTOR3 Rotate(const VECTOR3 &p, const VECTOR3 &ref, const VECTOR3 &axis, double angle) {
  const VECTOR3 v = p - ref;
  // Rodrigues' formula: the part of v across the axis turns, the part along it stays. It holds
  // only for an axis of length 1. For example, (1, 0, 0) turned 90 degrees about (0, 0, 1) becomes
  // (0, 1, 0).
  return ref + v * std::cos(angle) + crossp(axis, v) * std::sin(angle) + axis * (dotp(axis, v) * (1 - std::cos(angle)));
}

// Poses are equal only if they list the same groups in the same order. A group that has moved in
// just one of them changes the size or the order, so it counts as a difference before any number
// is compared.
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
  // The entries add up to the 41 components counted above: 32 in the first ten animations and one
  // in each of the other nine.
  const size_t components_per_anim[19] = {1, 1, 6, 7, 3, 7, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (UINT a = 0; a < 19; ++a) {
    EXPECT_EQ(anims().ComponentsOf(a).size(), components_per_anim[a]) << "animation " << a;
    EXPECT_EQ(anims().InitialState(a), a == 11 ? 0.5 : 0.0) << "animation " << a;  // 11: anim_mains_swing_y
    EXPECT_EQ(anims().State(a), anims().InitialState(a)) << "animation " << a;
  }
  // No group counts as moved, although animation 11 stands at 0.5: displacement is measured from
  // an animation's initial state, not from state 0.
  EXPECT_TRUE(Pose().empty());
}

TEST_F(AnimationRig, RingTrackPointRidesOnTheThirdArm) {
  // A copy, not a reference: the animations move the capsule's point in place, and the starting
  // position would be lost.
  const VECTOR3 start = Inspect(*v_).ring_track_point();
  Set(Inspect(*v_).anim_ring_arm1(), 1.0);
  Set(Inspect(*v_).anim_ring_arm2(), 0.9178);

  // The first segment turns the point and the second segment's hinge by 120 degrees about its own hinge, then
  // the second segment turns the point by -100 degrees x 0.9178 about the carried hinge.
  const VECTOR3 y = _V(0, 1, 0);
  const VECTOR3 hinge1 = _V(0.172, -0.507, 3.124);
  // The rig stores its angles as float. Rounding the expected angle the same way keeps the
  // difference below the 1e-9 tolerance, which a double value of 120 degrees could miss.
  const double a1 = static_cast<float>(120 * RAD);
  const double a2 = 0.9178 * static_cast<float>(-100 * RAD);
  // The second hinge is a child of the first segment, so it is carried round before anything turns
  // about it. Its axis needs no such step, being parallel to the first.
  const VECTOR3 hinge2 = Rotate(_V(0.172, 0.54, 2.943), hinge1, y, a1);
  const VECTOR3 expected = Rotate(Rotate(start, hinge1, y, a1), hinge2, y, a2);

  const VECTOR3 &p = Inspect(*v_).ring_track_point();
  EXPECT_NEAR(p.x, expected.x, 1e-9);
  EXPECT_NEAR(p.y, expected.y, 1e-9);
  EXPECT_NEAR(p.z, expected.z, 1e-9);
  // Plain numbers as a second check that does not depend on Rotate. Both turns are about y, so the
  // y coordinate must not change, and the net turn is 120 - 91.78 = 28.22 degrees.
  EXPECT_NEAR(p.x, -0.228, 1e-3);
  EXPECT_NEAR(p.y, -0.54, 1e-12);
  EXPECT_NEAR(p.z, 3.607, 1e-3);
}

TEST_F(AnimationRig, NoseHatchHoldsStillInThePausesBetweenItsPhases) {
  const UINT hatch = Inspect(*v_).anim_nose_hatch();
  // The hatch components run over 0 to 0.1, 0.15 to 0.4 and 0.5 to 1, so nothing may move between
  // 0.1 and 0.15 or between 0.4 and 0.5. Each pair holds the end of a phase and a state inside the
  // pause after it.
  const struct { double phase_end, in_pause; } pauses[] = {{0.1, 0.12}, {0.4, 0.45}};
  double previous = 0;
  for (const auto &pause : pauses) {
    const auto before = Pose();
    Set(hatch, pause.phase_end);
    const auto at_end = Pose();
    // Without this check a hatch that never moves would pass the pause check below. In the second
    // round the starting pose is the one left at 0.12.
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
  // No groups and not the whole mesh: the component moves nothing itself and only passes its turn
  // on to its child. If it listed the canopies as well, they would turn twice, by 180 degrees
  // instead of 90.
  EXPECT_EQ(swing.ngrp, 0u);

  Set(10, 0.25);  // anim_mains_swing_x: 90 degrees about -x through (0, 0, 0.03)
  const VECTOR3 ref = _V(0, 0, 0.03), axis = _V(-1, 0, 0);
  for (UINT group : {0u, 1u}) {
    // The combined transform of the group. The swing about y is still at its initial 0.5 and adds
    // nothing, so only the turn about x may show.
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
  // How far group 0 of the given mesh carries a point: 0 for a group at rest, and nearly 0 for a
  // point on the hinge line.
  auto moves = [&](UINT mesh, const VECTOR3 &p) { return dist(anims().GroupTransform(mesh, 0).Apply(p), p); };

  Set(6, 1.0);  // anim_side_hatch
  EXPECT_LT(moves(capsule_, hatch_hinge), 1e-9);
  EXPECT_GT(moves(capsule_, off_hinge), 0.1);
  // Exactly 0, without a tolerance: the trunk's group 0 has the same number as the hatch's and
  // must not be touched at all.
  EXPECT_EQ(moves(trunk, off_hinge), 0.0);

  // The hatch stays open from the step before, so from here on only the trunk mesh is looked at.
  Set(7, 1.0);  // anim_trunk_release
  EXPECT_LT(moves(trunk, latch_hinge), 1e-9);
  EXPECT_GT(moves(trunk, off_hinge), 0.1);
}

// The whole rig, component by component in the order of its description: animation, range, transform kind,
// mesh, groups, reference point (or shift), axis (or scale factors), angle, parent and the slot that owns the
// transform. A flipped angle, a swapped group list or a lost parent fails here.
TEST_F(AnimationRig, EveryComponentIsAsDescribed) {
  enum Kind { R, T, S };
  // kTrack is a marker and not an offset: row 9 turns a single point in memory, the ring track
  // point, and no group of a mesh.
  enum Mesh { kCap = 0, kChu = 1, kDro = 2, kTru = 5, kTrack = -1 };  // offsets from the capsule mesh
  enum Rig { kRing, kMech, kPanel };
  // Not every field counts for every kind. A shift uses only point, and a scaling leaves angle at
  // 0. The parent is a row number that starts at 1, so its row is rows[parent - 1].
  struct Row {
    int number;
    UINT anim;  // creation order: 0 mains reveal, 1 ring shift, 2 arm 1, 3 arm 2, 4 cone, 5 nose hatch,
                // 6 side hatch, 7 trunk release, 8 drogue, 9 mains, 10 swing x, 11 swing y, 12-17 covers, 18 switch
    double s0, s1;
    Kind kind;
    int mesh;
    std::initializer_list<UINT> groups;
    VECTOR3 point;  // reference point or shift [m]
    VECTOR3 vec;    // axis or scale factors
    double angle;   // [deg]
    int parent;     // row number, 0 for none
    Rig rig;
    // Counted within the row's own rig; rig_start turns it into an index into the full list of
    // transforms.
    int slot;
  };
  // clang-format off
  const Row rows[] = {
    {1,  0,  0,    1,   S, kCap,   {110},        {{0, 0, -0.1}},            {{0.0001, 0.0001, 0.0001}},  0,       0,  kPanel, 0},
    {2,  1,  0,    1,   T, kCap,   {29, 30, 31}, {{0, 0, 1}},               {{0, 0, 0}},                 0,       0,  kRing,  0},
    {3,  2,  0,    1,   R, kCap,   {9},          {{-0.525, 0.105, 3.124}},  {{0.866019, -0.500011, 0}},  120,     0,  kRing,  1},
    {4,  3,  0,    1,   R, kCap,   {10, 11},     {{-0.582, 0.137, 2.943}},  {{0.866019, -0.50001, 0}},   -100,    3,  kRing,  2},
    {5,  2,  0,    1,   R, kCap,   {12},         {{-0.582, -0.137, 3.124}}, {{-0.866019, -0.500011, 0}}, 120,     0,  kRing,  3},
    {6,  3,  0,    1,   R, kCap,   {13, 14},     {{-0.582, -0.137, 2.943}}, {{-0.866027, -0.499997, 0}}, -100,    5,  kRing,  4},
    {7,  2,  0,    1,   R, kCap,   {15},         {{0.172, -0.507, 3.124}},  {{0, 1, 0}},                 120,     0,  kRing,  5},
    {8,  3,  0,    1,   R, kCap,   {16, 17},     {{0.172, -0.507, 2.943}},  {{0, 1, 0}},                 -100,    7,  kRing,  6},
    {9,  3,  0,    1,   R, kTrack, {},           {{0.172, 0.54, 2.943}},    {{0, 1, 0}},                 -100,    7,  kRing,  13},
    {10, 2,  0,    1,   R, kCap,   {18},         {{0.353, -0.403, 3.124}},  {{-0.866026, 0.499999, 0}},  -120,    0,  kRing,  7},
    {11, 3,  0,    1,   R, kCap,   {19, 20},     {{0.353, -0.403, 2.943}},  {{-0.866019, 0.500011, 0}},  100,     10, kRing,  8},
    {12, 2,  0,    1,   R, kCap,   {21},         {{0.353, 0.403, 3.124}},   {{0.866026, 0.499999, 0}},   -120,    0,  kRing,  9},
    {13, 3,  0,    1,   R, kCap,   {22, 23},     {{0.353, 0.403, 2.943}},   {{0.866026, 0.499999, 0}},   100,     12, kRing,  10},
    {14, 2,  0,    1,   R, kCap,   {24},         {{0.172, 0.573, 3.124}},   {{0, -1, 0}},                -120,    0,  kRing,  11},
    {15, 3,  0,    1,   R, kCap,   {25, 26},     {{0.172, 0.573, 2.943}},   {{0, -1, 0}},                100,     14, kRing,  12},
    {16, 4,  0,    1,   R, kCap,   {5},          {{0, 0.821, 2.849}},       {{1, 0, 0}},                 -45,     0,  kMech,  1},
    {17, 4,  0,    1,   R, kCap,   {6},          {{0, 0.818, 3.124}},       {{1, 0, 0}},                 45,      16, kMech,  2},
    {18, 4,  0,    1,   R, kCap,   {7, 8},       {{0, 1.008, 2.85}},        {{1, 0, 0}},                 -110,    17, kMech,  3},
    {19, 5,  0.5,  1,   R, kCap,   {32},         {{0, -0.396, 2.646}},      {{1, 0, 0}},                 -120,    0,  kMech,  4},
    {20, 5,  0.5,  1,   R, kCap,   {33},         {{0, -0.382, 2.646}},      {{1, 0, 0}},                 -120.75, 0,  kMech,  5},
    {21, 5,  0.5,  1,   R, kCap,   {34},         {{0, 0.032, 2.645}},       {{1, 0, 0}},                 50,      19, kMech,  6},
    {22, 5,  0.5,  1,   R, kCap,   {35, 36, 37, 41, 42, 125}, {{0, 0.013, 2.627}}, {{1, 0, 0}},           180,     19, kMech,  7},
    {23, 5,  0.15, 0.4, R, kCap,   {40, 124},    {{0.003, -0.213, 2.697}},  {{0, 0, 1}},                 180,     22, kMech,  8},
    {24, 5,  0,    0.1, R, kCap,   {38},         {{0.084, -0.267, 2.587}},  {{-0.642936, -0.76592, 0}},  90,      23, kMech,  9},
    {25, 5,  0,    0.1, R, kCap,   {39},         {{0.085, -0.268, 2.712}},  {{0.642936, 0.76592, 0}},    90,      23, kMech,  10},
    {26, 6,  0,    1,   R, kCap,   {0},          {{0.356, -1.277, 1.898}},  {{-1, 0, 0}},                150,     0,  kMech,  16},
    {27, 6,  0,    1,   R, kCap,   {1},          {{0.339, -1.183, 2.057}},  {{-1, 0, 0}},                143,     0,  kMech,  17},
    {28, 6,  0,    1,   R, kCap,   {2, 121},     {{0.377, -1.431, 1.396}},  {{-1, 0, 0}},                -140,    26, kMech,  18},
    {29, 7,  0,    1,   R, kTru,   {0},          {{-0.865, -1.629, 1.559}}, {{-0.866, 0.5, 0}},          20,      0,  kMech,  0},
    {30, 8,  0,    1,   S, kDro,   {0, 1},       {{0, 0, 0.1}},             {{0.001, 0.001, 0.001}},     0,       0,  kMech,  11},
    {31, 9,  0,    1,   S, kChu,   {0, 1},       {{0, 0, 0}},               {{0.001, 0.001, 1}},         0,       0,  kMech,  12},
    {32, 9,  0.5,  1,   S, kChu,   {0, 1},       {{0, 0, 0}},               {{1, 1, 0.001}},             0,       0,  kMech,  13},
    {33, 10, 0,    1,   R, kChu,   {},           {{0, 0, 0.03}},            {{-1, 0, 0}},                360,     0,  kMech,  14},
    {34, 11, 0,    1,   R, kChu,   {0, 1},       {{0, 0, 0.03}},            {{0, -1, 0}},                180,     33, kMech,  15},
    {35, 12, 0,    1,   R, kCap,   {54, 55},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 1},
    {36, 13, 0,    1,   R, kCap,   {52, 53},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 2},
    {37, 14, 0,    1,   R, kCap,   {56, 57},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 3},
    {38, 15, 0,    1,   R, kCap,   {46, 47},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 4},
    {39, 16, 0,    1,   R, kCap,   {50, 51},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 5},
    {40, 17, 0,    1,   R, kCap,   {48, 49},     {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184,    0,  kPanel, 6},
    {41, 18, 0,    1,   R, kCap,   {122},        {{0.304, 0.457, 2.286}},   {{1, 0, 0}},                 -55,     0,  kPanel, 7},
  };
  // clang-format on
  ASSERT_EQ(std::size(rows), anims().ComponentCount());
  const std::vector<MGROUP_TRANSFORM *> slots = Inspect(*v_).transforms();  // ring 14, mechanisms 19, panel 8
  // Each rig's first index in slots: 14 ring transforms, then 19 mechanisms up to 33, then 8 panel
  // ones, 41 in all. Row 19, slot 4 of the mechanisms, is therefore slots[18], and row 41, panel
  // slot 7, is the last, slots[40].
  const int rig_start[] = {0, 14, 33};
  auto held = [&](const Row &r) { return slots[static_cast<size_t>(rig_start[r.rig] + r.slot)]; };
  // Finds the component that uses a transform by the transform's address, so the test does not
  // depend on the order in which the components were added. The result is -1 if none uses it.
  auto component_of = [&](const MGROUP_TRANSFORM *t) {
    for (size_t i = 0; i < anims().ComponentCount(); ++i) {
      if (anims().Component(i).trans == t) return static_cast<int>(i);
    }
    return -1;
  };
  // Compared without a tolerance: the rig has to hold the very values written in the table, so a
  // change in the last digit of an axis fails.
  auto expect_vec = [](const VECTOR3 &actual, const VECTOR3 &expected, const char *what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "component " << r.number);
    const MGROUP_TRANSFORM *t = held(r);
    const int index = component_of(t);
    // Has to stop the test here: -1 cast to size_t below would be a huge index.
    ASSERT_GE(index, 0);
    const sim::AnimationSet::ComponentInfo c = anims().Component(static_cast<size_t>(index));
    EXPECT_EQ(c.anim, r.anim);
    EXPECT_EQ(c.state0, r.s0);
    EXPECT_EQ(c.state1, r.s1);
    if (r.mesh == kTrack) {
      // For a list of local vertices the simulator takes the group pointer as the address of the
      // points and ngrp as their number. It has to be the address of the capsule's own point, or
      // the animation would move something else.
      EXPECT_EQ(c.mesh, LOCALVERTEXLIST);
      EXPECT_EQ(c.grp, reinterpret_cast<const UINT *>(&Inspect(*v_).ring_track_point()));
      EXPECT_EQ(c.ngrp, 1u);
    } else {
      EXPECT_EQ(c.mesh, capsule_ + static_cast<UINT>(r.mesh));
      EXPECT_FALSE(c.whole_mesh);
      // std::equal reads as many entries from c.grp as the row lists, so a shorter list has to end
      // the test before that.
      ASSERT_EQ(c.ngrp, r.groups.size());
      EXPECT_TRUE(std::equal(r.groups.begin(), r.groups.end(), c.grp));
    }
    // The parent is found the same way as the component itself: row number, then transform, then
    // component index. Row 4 has parent 3, so rows[2] leads to slots[1] and to whichever component
    // uses that transform.
    const int parent = r.parent ? component_of(held(rows[r.parent - 1])) : -1;
    EXPECT_EQ(c.parent, r.parent ? static_cast<size_t>(parent) : sim::AnimationSet::kNoParent);
    switch (r.kind) {
      case R: {
        // The type has to be right before the cast below: static_cast does not check it, and
        // reading another kind of transform as a rotation would be undefined. The other two kinds
        // are guarded in the same way.
        ASSERT_EQ(c.type, MGROUP_TRANSFORM::ROTATE);
        const auto *rot = static_cast<const MGROUP_ROTATE *>(t);
        expect_vec(rot->ref, r.point, "reference point");
        expect_vec(rot->axis, r.vec, "axis");
        // The rig keeps the angle in radians as a float, so the degrees of the table are converted
        // and rounded alike before the exact comparison.
        EXPECT_EQ(rot->angle, static_cast<float>(r.angle * RAD));
        break;
      }
      case T:
        ASSERT_EQ(c.type, MGROUP_TRANSFORM::TRANSLATE);
        expect_vec(static_cast<const MGROUP_TRANSLATE *>(t)->shift, r.point, "shift");
        break;
      case S: {
        ASSERT_EQ(c.type, MGROUP_TRANSFORM::SCALE);
        const auto *scale = static_cast<const MGROUP_SCALE *>(t);
        expect_vec(scale->ref, r.point, "reference point");
        expect_vec(scale->scale, r.vec, "scale");
        break;
      }
    }
  }
}

}  // namespace
