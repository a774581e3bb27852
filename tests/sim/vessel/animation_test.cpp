// The animation engine: rotation sense and pivots, parents carrying children,
// order of components, state ranges, scale and translate, vertex lists, and a
// piece of the capsule's docking-ring rig. Expected values are worked out here
// with a hand-written Rodrigues rotation, not with the engine's matrices.
#include "sim/vessel/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using sim::Affine;
using sim::AnimationSet;

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// Angles reach the engine as single-precision radians, so literal expectations
// (cos 90 deg = 0 ...) hold to float rounding only.
constexpr double kFloatTol = 1e-6;
constexpr double kTight = 1e-12;

struct V {
  double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V FromSdk(const VECTOR3 &v) { return {v.x, v.y, v.z}; }
VECTOR3 ToSdk(V v) { return _V(v.x, v.y, v.z); }

// v cos a + (k x v) sin a + k (k.v)(1 - cos a), about the line through ref.
V RotateAbout(V ref, V k, double a, V p) {
  V v = p - ref;
  return ref + v * std::cos(a) + Cross(k, v) * std::sin(a) + k * (Dot(k, v) * (1 - std::cos(a)));
}
// The angle as the engine sees it: stored as a float, then scaled.
double AsStored(double deg, double fraction = 1.0) {
  return fraction * static_cast<double>(static_cast<float>(deg * kDeg));
}

V Through(const Affine &a, V p) {
  const double *m = a.m.data;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + a.t.x, m[3] * p.x + m[4] * p.y + m[5] * p.z + a.t.y,
          m[6] * p.x + m[7] * p.y + m[8] * p.z + a.t.z};
}

void ExpectNear(V got, V want, double tol, const std::string &what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

void ExpectIdentity(const Affine &a, double tol, const std::string &what = "") {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m.data[i], (i % 4 == 0) ? 1.0 : 0.0, tol) << what << " m[" << i << "]";
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.t.data[i], 0.0, tol) << what << " t[" << i << "]";
}

// A vessel's worth of transform objects and group lists, kept alive as the
// engine requires, plus meshes whose group counts the test controls.
class Rig : public ::testing::Test {
 protected:
  Rig() {
    set.SetReporter([this](const std::string &m) { problems.push_back(m); });
  }

  UINT *Groups(std::vector<UINT> g) {
    lists.push_back(std::make_unique<std::vector<UINT>>(std::move(g)));
    return lists.back()->data();
  }
  // The transform classes have no virtual destructor: each is freed as its own type.
  template <class T>
  T *Own(T *t) {
    owned.push_back(std::shared_ptr<T>(t));
    return t;
  }
  MGROUP_ROTATE *Rotate(UINT mesh, std::vector<UINT> g, V ref, V axis, double deg) {
    const UINT n = static_cast<UINT>(g.size());
    return Own(new MGROUP_ROTATE(mesh, Groups(std::move(g)), n, ToSdk(ref), ToSdk(axis), float(deg * kDeg)));
  }
  MGROUP_TRANSLATE *Translate(UINT mesh, std::vector<UINT> g, V shift) {
    const UINT n = static_cast<UINT>(g.size());
    return Own(new MGROUP_TRANSLATE(mesh, Groups(std::move(g)), n, ToSdk(shift)));
  }
  MGROUP_SCALE *Scale(UINT mesh, std::vector<UINT> g, V ref, V scale) {
    const UINT n = static_cast<UINT>(g.size());
    return Own(new MGROUP_SCALE(mesh, Groups(std::move(g)), n, ToSdk(ref), ToSdk(scale)));
  }

  V Moved(UINT mesh, UINT group, V p) const { return Through(set.GroupTransform(mesh, group), p); }

  std::vector<UINT> mesh_groups = std::vector<UINT>(4, 8);  // group count per mesh index
  std::vector<std::string> problems;
  AnimationSet set{[this](UINT mesh) { return mesh < mesh_groups.size() ? mesh_groups[mesh] : 0u; }};
  std::vector<std::unique_ptr<std::vector<UINT>>> lists;
  std::vector<std::shared_ptr<void>> owned;
};

// ---------------------------------------------------------------------------

struct RotationCase {
  const char *name;
  V ref, axis;
  double deg, state;
  V point, expected;  // worked out by hand
};

void PrintTo(const RotationCase &c, std::ostream *os) { *os << c.name; }

class RotationSense : public Rig, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationSense, MovesPointsAsWorkedOutByHand) {
  const RotationCase &c = GetParam();
  UINT a = set.Create(0);
  ASSERT_NE(set.AddComponent(a, 0, 1, Rotate(0, {3}, c.ref, c.axis, c.deg), nullptr), nullptr);
  ASSERT_TRUE(set.Set(a, c.state));
  ExpectNear(Moved(0, 3, c.point), c.expected, kFloatTol, c.name);
  // Same answer from the formula written out independently, at double precision of the stored angle.
  ExpectNear(Moved(0, 3, c.point), RotateAbout(c.ref, c.axis, AsStored(c.deg, c.state), c.point), kTight, c.name);
  ExpectIdentity(set.GroupTransform(0, 2), 0.0, "an untouched group");
}

const double kS3 = 1 / std::sqrt(3.0);
INSTANTIATE_TEST_SUITE_P(
    Table, RotationSense,
    ::testing::Values(
        // The sense: +a about +y sends +x to (cos a, 0, -sin a) and +z to (sin a, 0, cos a).
        RotationCase{"y: x goes to -z", {0, 0, 0}, {0, 1, 0}, 90, 1, {1, 0, 0}, {0, 0, -1}},
        RotationCase{"y: z goes to x", {0, 0, 0}, {0, 1, 0}, 90, 1, {0, 0, 1}, {1, 0, 0}},
        RotationCase{"y 30 deg", {0, 0, 0}, {0, 1, 0}, 30, 1, {1, 0, 0}, {std::sqrt(3.0) / 2, 0, -0.5}},
        RotationCase{"x: y goes to z", {0, 0, 0}, {1, 0, 0}, 90, 1, {0, 1, 0}, {0, 0, 1}},
        RotationCase{"z: x goes to y", {0, 0, 0}, {0, 0, 1}, 90, 1, {1, 0, 0}, {0, 1, 0}},
        RotationCase{"negative angle", {0, 0, 0}, {0, 1, 0}, -90, 1, {1, 0, 0}, {0, 0, 1}},
        RotationCase{"pivot off the origin", {1, 2, 3}, {0, 1, 0}, 90, 1, {2, 2, 3}, {1, 2, 2}},
        RotationCase{"the pivot itself stays", {1, 2, 3}, {0, 0, 1}, 75, 1, {1, 2, 3}, {1, 2, 3}},
        RotationCase{"a point on the axis stays", {1, 2, 3}, {0, 0, 1}, 75, 1, {1, 2, 9}, {1, 2, 9}},
        RotationCase{"part of the range", {0, 0, 0}, {0, 1, 0}, 120, 0.25, {1, 0, 0}, {std::sqrt(3.0) / 2, 0, -0.5}},
        RotationCase{"diagonal axis cycles x to y", {0, 0, 0}, {kS3, kS3, kS3}, 120, 1, {1, 0, 0}, {0, 1, 0}},
        RotationCase{"diagonal axis cycles y to z", {0, 0, 0}, {kS3, kS3, kS3}, 120, 1, {0, 1, 0}, {0, 0, 1}}),
    [](const auto &info) {
      std::string n;
      for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// ---------------------------------------------------------------------------

TEST_F(Rig, ParentCarriesChildWhicheverAnimationIsSetFirst) {
  const V p_ref{0, 0, 0}, p_axis{0, 1, 0}, c_ref{1, 0, 0}, c_axis{1, 0, 0};
  const double p_deg = 90, c_deg = 60;
  const V point{1, 1, 0};  // a vertex of the child's group 5
  const V parent_point{2, 0, 0};

  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "parent first" : "child first");
    AnimationSet s([](UINT) { return 8u; });
    auto *parent = Rotate(0, {4}, p_ref, p_axis, p_deg);
    auto *child = Rotate(0, {5}, c_ref, c_axis, c_deg);
    UINT ap = s.Create(0), ac = s.Create(0);
    auto hp = s.AddComponent(ap, 0, 1, parent, nullptr);
    ASSERT_NE(s.AddComponent(ac, 0, 1, child, hp), nullptr);
    if (order == 0) {
      s.Set(ap, 1);
      s.Set(ac, 0.5);
    } else {
      s.Set(ac, 0.5);
      s.Set(ap, 1);
    }
    // The child's own motion first, then the parent's, both with the parameters as built.
    const V want = RotateAbout(p_ref, p_axis, AsStored(p_deg), RotateAbout(c_ref, c_axis, AsStored(c_deg, 0.5), point));
    ExpectNear(Through(s.GroupTransform(0, 5), point), want, kTight);
    // The parent's own group does not feel the child.
    ExpectNear(Through(s.GroupTransform(0, 4), parent_point), RotateAbout(p_ref, p_axis, AsStored(p_deg), parent_point),
               kTight);
    // The child's hinge rode along: ref as a point, axis as a direction.
    const V carried_ref = RotateAbout(p_ref, p_axis, AsStored(p_deg), c_ref);
    const V carried_axis = RotateAbout({0, 0, 0}, p_axis, AsStored(p_deg), c_axis);
    ExpectNear(FromSdk(child->ref), carried_ref, kTight);
    ExpectNear(FromSdk(child->axis), carried_axis, kTight);
    ExpectNear(carried_axis, {0, 0, -1}, kFloatTol);
    ExpectNear(FromSdk(parent->ref), p_ref, 0.0);
    ExpectNear(FromSdk(parent->axis), p_axis, 0.0);
  }
}

TEST_F(Rig, ChildAxisUnderAScalingParentStaysAUnitVector) {
  UINT stretch = set.Create(0), flatten = set.Create(0), turn = set.Create(0);
  auto hs = set.AddComponent(stretch, 0, 1, Scale(0, {0}, {0, 0, 0}, {2, 1, 1}), nullptr);
  auto hf = set.AddComponent(flatten, 0, 1, Scale(0, {1}, {0, 0, 0}, {0, 0, 1}), hs);
  const double r2 = std::sqrt(0.5);
  auto *child = Rotate(0, {2}, {1, 1, 0}, {r2, r2, 0}, 90);
  set.AddComponent(turn, 0, 1, child, hf);

  set.Set(stretch, 1);  // (1,1,0)/sqrt2 stretched along x is along (2,1,0)
  ExpectNear(FromSdk(child->axis), V{2, 1, 0} * (1 / std::sqrt(5.0)), kTight, "renormalised");
  ExpectNear(FromSdk(child->ref), {2, 1, 0}, kTight, "ref scaled as a point");
  set.Set(flatten, 1);  // nothing left of the direction: the axis is kept, not NaN
  ExpectNear(FromSdk(child->axis), V{2, 1, 0} * (1 / std::sqrt(5.0)), kTight, "kept");
  set.Set(flatten, 0);
  set.Set(stretch, 0);
  ExpectNear(FromSdk(child->axis), {r2, r2, 0}, kTight, "back");
}

TEST_F(Rig, ChainWithinOneAnimationMovesEachLinkOnItsParents) {
  // Three links of one animation, each riding on the one before (like a folding cone).
  const V r1{0, 1, 0}, r2{0, 1, 1}, r3{0, 2, 1}, x{1, 0, 0};
  const double d1 = -45, d2 = 45, d3 = -110;
  UINT a = set.Create(0);
  auto h1 = set.AddComponent(a, 0, 1, Rotate(0, {1}, r1, x, d1), nullptr);
  auto h2 = set.AddComponent(a, 0, 1, Rotate(0, {2}, r2, x, d2), h1);
  ASSERT_NE(set.AddComponent(a, 0, 1, Rotate(0, {3}, r3, x, d3), h2), nullptr);
  const V p{0.3, 2.5, 1.7};
  for (double s : {0.3, 0.8, 1.0, 0.45}) {
    set.Set(a, s);
    const V l3 = RotateAbout(r1, x, AsStored(d1, s),
                             RotateAbout(r2, x, AsStored(d2, s), RotateAbout(r3, x, AsStored(d3, s), p)));
    const V l2 = RotateAbout(r1, x, AsStored(d1, s), RotateAbout(r2, x, AsStored(d2, s), p));
    ExpectNear(Moved(0, 3, p), l3, 1e-12, "link 3 at " + std::to_string(s));
    ExpectNear(Moved(0, 2, p), l2, 1e-12, "link 2 at " + std::to_string(s));
    ExpectNear(Moved(0, 1, p), RotateAbout(r1, x, AsStored(d1, s), p), 1e-12, "link 1");
  }
}

TEST_F(Rig, DecreaseUndoesComponentsInReverseOrder) {
  // Two components of one animation on the same group that do not commute:
  // a quarter turn about z, then a shift along x.
  UINT a = set.Create(0);
  set.AddComponent(a, 0, 1, Rotate(0, {0}, {0, 0, 0}, {0, 0, 1}, 90), nullptr);
  set.AddComponent(a, 0, 1, Translate(0, {0}, {1, 0, 0}), nullptr);
  const V p{1, 0, 0};

  set.Set(a, 1);  // turn, then shift: (1,0,0) -> (0,1,0) -> (1,1,0)
  ExpectNear(Moved(0, 0, p), {1, 1, 0}, kFloatTol);
  set.Set(a, 0);  // undone in creation order, the group would end off its modelled place
  ExpectIdentity(set.GroupTransform(0, 0), kTight);

  // Deltas do not commute here, so part-way the pose depends on the path:
  // down from 1, shift back by half, then turn back by 45 deg.
  set.Set(a, 1);
  set.Set(a, 0.5);
  const double h = std::sqrt(0.5);
  ExpectNear(Moved(0, 0, p), {1.5 * h, 0.5 * h, 0}, kFloatTol);
}

TEST_F(Rig, ReturningToTheInitialStatesRestoresIdentity) {
  // A small rig with parents across animations, a mid-range initial state,
  // a uniform scale and a shift; driven through a path and back in a different order.
  UINT a_arm = set.Create(0), a_fore = set.Create(0.5), a_ring = set.Create(0), a_grow = set.Create(1);
  const double c30 = std::sqrt(0.75);
  auto arm = Rotate(0, {0}, {0.2, -0.5, 3.1}, {c30, -0.5, 0}, 120);
  auto fore = Rotate(0, {1, 2}, {0.2, -0.5, 2.9}, {c30, -0.5, 0}, -100);
  auto ring = Translate(0, {3}, {0, 0, 1});
  auto grow = Scale(1, {0, 1}, {0, 0, 0.1}, {0.5, 0.5, 0.5});
  VECTOR3 track[1] = {_V(-0.2, -0.5, 3.2)};
  auto *track_trans = Own(
      new MGROUP_ROTATE(LOCALVERTEXLIST, MAKEGROUPARRAY(track), 1, _V(0.2, 0.5, 2.9), _V(0, 1, 0), float(-100 * kDeg)));
  auto h_arm = set.AddComponent(a_arm, 0, 1, arm, nullptr);
  auto h_fore = set.AddComponent(a_fore, 0, 1, fore, h_arm);
  set.AddComponent(a_fore, 0, 1, track_trans, h_arm);
  set.AddComponent(a_ring, 0, 1, ring, h_fore);
  set.AddComponent(a_grow, 0, 1, grow, h_fore);
  const MGROUP_ROTATE fore0 = *fore, track0 = *track_trans;
  const VECTOR3 track_point0 = track[0];

  const std::vector<std::pair<UINT, double>> path = {{a_arm, 0.4},  {a_fore, 0.9}, {a_ring, 0.7}, {a_arm, 1.0},
                                                     {a_grow, 0.2}, {a_fore, 0.1}, {a_ring, 0.2}, {a_arm, 0.6}};
  for (auto [anim, s] : path) set.Set(anim, s);
  ASSERT_GT(std::fabs(Moved(0, 3, {0, 0, 0}).z), 0.1) << "the path should have moved the ring";
  for (UINT anim : {a_fore, a_grow, a_arm, a_ring}) set.Set(anim, set.InitialState(anim));

  for (const auto &g : set.MovedGroups()) {
    ExpectIdentity(g.transform, kTight, "mesh " + std::to_string(g.mesh) + " group " + std::to_string(g.group));
  }
  EXPECT_EQ(set.MovedGroups().size(), 6u);
  ExpectNear(FromSdk(track[0]), FromSdk(track_point0), kTight, "track point");
  ExpectNear(FromSdk(fore->ref), FromSdk(fore0.ref), kTight, "carried ref");
  ExpectNear(FromSdk(fore->axis), FromSdk(fore0.axis), kTight, "carried axis");
  ExpectNear(FromSdk(track_trans->ref), FromSdk(track0.ref), kTight, "carried vertex-list ref");
  ExpectNear(FromSdk(ring->shift), {0, 0, 1}, kTight, "carried shift");
  EXPECT_TRUE(problems.empty());
}

// ---------------------------------------------------------------------------

TEST_F(Rig, StateRangesClampAndLeavePauseBands) {
  // Fractions of a component over [lo, hi] for a table of states.
  struct Row {
    double state;
    double f_late, f_early, f_mid;  // over [0.5, 1], [0, 0.1], [0.15, 0.4]
  };
  const Row rows[] = {{-1, 0, 0, 0},     {0, 0, 0, 0},       {0.05, 0, 0.5, 0}, {0.1, 0, 1, 0},  {0.12, 0, 1, 0},
                      {0.15, 0, 1, 0},   {0.275, 0, 1, 0.5}, {0.4, 0, 1, 1},    {0.45, 0, 1, 1}, {0.5, 0, 1, 1},
                      {0.75, 0.5, 1, 1}, {1, 1, 1, 1},       {2.5, 1, 1, 1}};
  UINT a = set.Create(0);
  const V axis{0, 0, 1}, p{1, 0, 0};
  set.AddComponent(a, 0.5, 1, Rotate(0, {0}, {0, 0, 0}, axis, 80), nullptr);
  set.AddComponent(a, 0, 0.1, Rotate(0, {1}, {0, 0, 0}, axis, 80), nullptr);
  set.AddComponent(a, 0.15, 0.4, Rotate(0, {2}, {0, 0, 0}, axis, 80), nullptr);
  auto check = [&](const Row &r, const std::string &how) {
    const std::string what = how + " state " + std::to_string(r.state);
    ExpectNear(Moved(0, 0, p), RotateAbout({0, 0, 0}, axis, AsStored(80, r.f_late), p), kTight, what);
    ExpectNear(Moved(0, 1, p), RotateAbout({0, 0, 0}, axis, AsStored(80, r.f_early), p), kTight, what);
    ExpectNear(Moved(0, 2, p), RotateAbout({0, 0, 0}, axis, AsStored(80, r.f_mid), p), kTight, what);
  };
  for (const Row &r : rows) {  // stepping up through the table
    set.Set(a, r.state);
    check(r, "upward");
    EXPECT_EQ(set.State(a), r.state) << "the state is kept as given, unclamped";
  }
  for (const Row &r : rows) {  // straight from the top each time
    set.Set(a, 2.5);
    set.Set(a, r.state);
    check(r, "from the top");
  }
}

TEST_F(Rig, ScaleFollowsTheFactorAtEachFractionAndReturns) {
  const V ref{0, 0, 0.1}, scale{0.001, 0.5, 2};
  UINT a = set.Create(0);
  set.AddComponent(a, 0, 1, Scale(2, {0, 1}, ref, scale), nullptr);
  const V p = ref + V{1, 1, 1};
  auto factor = [](double k, double f) { return 1 + f * (k - 1); };
  for (double s : {0.5, 1.0, 0.25, 0.9, 0.0}) {
    set.Set(a, s);
    const V want = ref + V{factor(scale.x, s), factor(scale.y, s), factor(scale.z, s)};
    ExpectNear(Moved(2, 0, p), want, 1e-12, "state " + std::to_string(s));
    ExpectNear(Moved(2, 1, p), want, 1e-12, "second group");
  }
  ExpectIdentity(set.GroupTransform(2, 0), 1e-12, "back at the modelled size");
}

TEST_F(Rig, ScaleThroughZeroStaysFinite) {
  UINT a = set.Create(0);
  set.AddComponent(a, 0, 1, Scale(0, {0}, {1, 0, 0}, {0, 1, 1}), nullptr);
  set.Set(a, 1);
  set.Set(a, 0.5);
  set.Set(a, 0);
  const Affine t = set.GroupTransform(0, 0);
  for (double v : t.m.data) EXPECT_TRUE(std::isfinite(v));
  for (double v : t.t.data) EXPECT_TRUE(std::isfinite(v));
  // Flattened onto the plane x = 1 once; y and z never scaled.
  ExpectNear(Through(t, {5, 2, 3}), {1, 2, 3}, 1e-12);
}

TEST_F(Rig, TranslateShiftsByTheFractionOfTheShift) {
  UINT a = set.Create(0);
  set.AddComponent(a, 0, 2, Translate(1, {6}, {1, -2, 0.5}), nullptr);
  const V p{0.5, 0.5, 0.5};
  for (double s : {1.0, 2.0, 3.0, 0.5, -1.0}) {
    set.Set(a, s);
    const double f = std::clamp(s, 0.0, 2.0) / 2;
    ExpectNear(Moved(1, 6, p), p + V{1, -2, 0.5} * f, 1e-12, "state " + std::to_string(s));
    ExpectIdentity(set.GroupTransform(0, 6), 0.0, "same group number in another mesh");
  }
}

// ---------------------------------------------------------------------------

TEST_F(Rig, VertexListPointsMoveInPlaceAndRideOnTheirParent) {
  VECTOR3 pts[2] = {_V(1, 0, 0), _V(2, 1, 3)};
  const V p0 = FromSdk(pts[0]), p1 = FromSdk(pts[1]);
  const V p_ref{0, 0, 5}, p_axis{1, 0, 0}, c_ref{1, 1, 1}, c_axis{0, 1, 0};
  UINT ap = set.Create(0), ac = set.Create(0), at = set.Create(0);
  auto hp = set.AddComponent(ap, 0, 1, Rotate(0, {0}, p_ref, p_axis, 30), nullptr);
  auto *list =
      Own(new MGROUP_ROTATE(LOCALVERTEXLIST, MAKEGROUPARRAY(pts), 2, ToSdk(c_ref), ToSdk(c_axis), float(-100 * kDeg)));
  ASSERT_NE(set.AddComponent(ac, 0, 1, list, hp), nullptr);
  // A shift applies in full to the points too, offsets included.
  VECTOR3 shifted[1] = {_V(0, 0, 0)};
  set.AddComponent(at, 0, 1, Own(new MGROUP_TRANSLATE(LOCALVERTEXLIST, MAKEGROUPARRAY(shifted), 1, _V(0, 0, 2))),
                   nullptr);

  set.Set(ac, 1);
  ExpectNear(FromSdk(pts[0]), RotateAbout(c_ref, c_axis, AsStored(-100), p0), kTight, "own rotation");
  set.Set(ap, 1);
  auto both = [&](V p) {
    return RotateAbout(p_ref, p_axis, AsStored(30), RotateAbout(c_ref, c_axis, AsStored(-100), p));
  };
  ExpectNear(FromSdk(pts[0]), both(p0), kTight, "carried by the parent");
  ExpectNear(FromSdk(pts[1]), both(p1), kTight, "second point");
  set.Set(at, 0.25);
  ExpectNear(FromSdk(shifted[0]), {0, 0, 0.5}, kTight, "translated point");

  // What the inspection side reads is the live array.
  auto view = set.LocalVertices(1);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view.data(), pts);
  EXPECT_TRUE(set.LocalVertices(0).empty());
  EXPECT_EQ(set.MovedGroups().size(), 1u) << "points are not mesh groups";
}

TEST_F(Rig, WholeMeshWhenNoGroupListButNothingOfItsOwnForAnEmptyList) {
  // Like the chute swing: a component with an empty list carries a child that turns groups 0 and 1.
  UINT swing_x = set.Create(0), swing_y = set.Create(0.5), whole = set.Create(0);
  static UINT none[1] = {0};
  auto *carrier = Own(new MGROUP_ROTATE(1, none, 0, _V(0, 0, 0.03), _V(-1, 0, 0), float(360 * kDeg)));
  auto hx = set.AddComponent(swing_x, 0, 1, carrier, nullptr);
  set.AddComponent(swing_y, 0, 1, Rotate(1, {0, 1}, {0, 0, 0.03}, {0, -1, 0}, 180), hx);
  auto *everything = Own(new MGROUP_TRANSLATE(2, nullptr, 0, _V(0, 1, 0)));
  set.AddComponent(whole, 0, 1, everything, nullptr);

  mesh_groups[2] = 3;  // known only after the rig is built, as when meshes are added later
  set.Set(whole, 1);
  for (UINT g = 0; g < 3; ++g) ExpectNear(Moved(2, g, {0, 0, 0}), {0, 1, 0}, 0.0, "group " + std::to_string(g));
  ExpectIdentity(set.GroupTransform(2, 3), 0.0, "beyond the mesh");

  set.Set(swing_x, 0.25);  // a quarter turn about -x through (0, 0, 0.03)
  const V p{0.1, 0.2, 1.0};
  const V want = RotateAbout({0, 0, 0.03}, {-1, 0, 0}, AsStored(360, 0.25), p);
  ExpectNear(Moved(1, 0, p), want, kTight, "carried child group 0");
  ExpectNear(Moved(1, 1, p), want, kTight, "carried child group 1");
  ExpectIdentity(set.GroupTransform(1, 2), 0.0, "the carrier's mesh is otherwise untouched");
  set.Set(swing_y, 1);  // the child's own turn, about its carried axis
  const V want2 = RotateAbout({0, 0, 0.03}, {-1, 0, 0}, AsStored(360, 0.25),
                              RotateAbout({0, 0, 0.03}, {0, -1, 0}, AsStored(180, 0.5), p));
  ExpectNear(Moved(1, 0, p), want2, kTight, "child turned, then carried");

  const auto info = set.Component(2);
  EXPECT_TRUE(info.whole_mesh);
  EXPECT_FALSE(set.Component(0).whole_mesh);
}

// ---------------------------------------------------------------------------

// The capsule's third ring arm: its first segment (component 7 of the rig) and
// the track point riding on the second (component 9).
TEST_F(Rig, RingTrackPointOfTheCapsuleRig) {
  for (bool arm1_first : {true, false}) {
    SCOPED_TRACE(arm1_first ? "arm1 set first" : "arm2 set first");
    AnimationSet s([](UINT) { return 130u; });
    static UINT group15[] = {15};
    VECTOR3 track = _V(-0.228, -0.54, 3.174);
    MGROUP_ROTATE seg1(4, group15, 1, _V(0.172, -0.507, 3.124), _V(0, 1, 0), float(120 * kDeg));
    MGROUP_ROTATE point(LOCALVERTEXLIST, MAKEGROUPARRAY(&track), 1, _V(0.172, 0.54, 2.943), _V(0, 1, 0),
                        float(-100 * kDeg));
    UINT ring_arm1 = s.Create(0), ring_arm2 = s.Create(0);
    ASSERT_EQ(ring_arm1, 0u);
    auto h7 = s.AddComponent(ring_arm1, 0, 1, &seg1, nullptr);
    ASSERT_NE(s.AddComponent(ring_arm2, 0, 1, &point, h7), nullptr);
    if (arm1_first) {
      s.Set(ring_arm1, 1);
      s.Set(ring_arm2, 0.9178);
    } else {
      s.Set(ring_arm2, 0.9178);
      s.Set(ring_arm1, 1);
    }
    const V start{-0.228, -0.54, 3.174};
    const V want = RotateAbout({0.172, -0.507, 3.124}, {0, 1, 0}, AsStored(120),
                               RotateAbout({0.172, 0.54, 2.943}, {0, 1, 0}, AsStored(-100, 0.9178), start));
    ExpectNear(FromSdk(track), want, kTight);
    // The figures the ring placement relies on.
    EXPECT_NEAR(track.x, -0.228, 1e-3);
    EXPECT_NEAR(track.y, -0.54, 1e-12);
    EXPECT_NEAR(track.z, 3.607, 1e-3);
  }
}

// ---------------------------------------------------------------------------

TEST_F(Rig, BadRequestsAreReportedAndChangeNothing) {
  UINT a = set.Create(0);
  auto *r = Rotate(0, {0}, {0, 0, 0}, {0, 0, 1}, 90);
  AnimationSet other([](UINT) { return 1u; });
  UINT oa = other.Create(0);
  auto foreign = other.AddComponent(oa, 0, 1, Rotate(0, {0}, {0, 0, 0}, {0, 0, 1}, 90), nullptr);
  ASSERT_NE(foreign, nullptr);

  EXPECT_EQ(set.AddComponent(a + 1, 0, 1, r, nullptr), nullptr);
  EXPECT_EQ(set.AddComponent(a, 0, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(set.AddComponent(a, 0, 1, r, foreign), nullptr);
  EXPECT_EQ(set.AddComponent(a, std::nan(""), 1, r, nullptr), nullptr);
  EXPECT_EQ(set.ComponentCount(), 0u);
  EXPECT_EQ(problems.size(), 4u);
  for (const auto &m : problems) EXPECT_NE(m.find("AddAnimationComponent"), std::string::npos) << m;

  ASSERT_NE(set.AddComponent(a, 0, 1, r, nullptr), nullptr);
  EXPECT_FALSE(set.Set(a + 1, 1));
  EXPECT_EQ(problems.size(), 5u);
  EXPECT_TRUE(set.Set(a, 0.5));
  const Affine before = set.GroupTransform(0, 0);
  EXPECT_FALSE(set.Set(a, std::nan("")));
  EXPECT_EQ(set.State(a), 0.5);
  ExpectNear(Through(set.GroupTransform(0, 0), {1, 0, 0}), Through(before, {1, 0, 0}), 0.0);
  EXPECT_EQ(problems.size(), 6u);
  EXPECT_NE(problems.back().find("NaN"), std::string::npos);
  EXPECT_EQ(set.State(99), 0.0);
  EXPECT_THROW(set.Component(5), std::out_of_range);
}

TEST_F(Rig, AnEmptyRangeJumpsAtItsState) {
  UINT a = set.Create(0);
  set.AddComponent(a, 0.3, 0.3, Translate(0, {0}, {1, 0, 0}), nullptr);
  EXPECT_EQ(problems.size(), 1u);
  const V o{0, 0, 0};
  for (auto [s, x] : std::vector<std::pair<double, double>>{{0.2, 0}, {0.3, 1}, {0.9, 1}, {0.29, 0}}) {
    set.Set(a, s);
    ExpectNear(Moved(0, 0, o), {x, 0, 0}, 0.0, "state " + std::to_string(s));
  }
}

TEST_F(Rig, InspectionReadsComponentsAndForgetsDeletedMeshes) {
  UINT a0 = set.Create(0), a1 = set.Create(0.5);
  auto *t0 = Translate(0, {1, 2}, {0, 0, 1});
  auto *t1 = Scale(3, {0}, {0, 0, 0}, {2, 2, 2});
  auto h0 = set.AddComponent(a0, 0, 1, t0, nullptr);
  auto h1 = set.AddComponent(a1, 0.5, 1, t1, h0);
  auto h2 = set.AddComponent(a0, 0.2, 0.6, Rotate(1, {7}, {0, 0, 0}, {0, 1, 0}, 10), nullptr);
  EXPECT_EQ(set.AnimationCount(), 2u);
  EXPECT_EQ(set.ComponentCount(), 3u);
  EXPECT_EQ(set.InitialState(a1), 0.5);
  EXPECT_EQ(set.State(a1), 0.5);
  auto c0 = set.ComponentsOf(a0);
  ASSERT_EQ(c0.size(), 2u);
  EXPECT_EQ(c0[0], 0u);
  EXPECT_EQ(c0[1], 2u);

  const auto i1 = set.Component(1);
  EXPECT_EQ(i1.anim, a1);
  EXPECT_EQ(i1.state0, 0.5);
  EXPECT_EQ(i1.state1, 1.0);
  EXPECT_EQ(i1.type, MGROUP_TRANSFORM::SCALE);
  EXPECT_EQ(i1.mesh, 3u);
  ASSERT_EQ(i1.ngrp, 1u);
  EXPECT_EQ(i1.grp[0], 0u);
  EXPECT_EQ(i1.parent, 0u);
  EXPECT_EQ(i1.trans, t1);
  EXPECT_EQ(i1.handle, h1);
  EXPECT_EQ(set.Component(0).parent, AnimationSet::kNoParent);
  EXPECT_EQ(set.Component(2).handle, h2);
  EXPECT_EQ(set.Component(2).type, MGROUP_TRANSFORM::ROTATE);

  set.Set(a0, 1);
  set.Set(a1, 1);
  auto moved = set.MovedGroups();
  ASSERT_EQ(moved.size(), 4u);
  const std::pair<UINT, UINT> order[] = {{0, 1}, {0, 2}, {1, 7}, {3, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(moved[i].mesh, order[i].first);
    EXPECT_EQ(moved[i].group, order[i].second);
  }
  set.ForgetMesh(0);
  moved = set.MovedGroups();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].mesh, 1u);
  ExpectIdentity(set.GroupTransform(0, 1), 0.0);
  ExpectNear(Moved(3, 0, {1, 1, 1}), {2, 2, 3}, kTight, "scaled by 2 about the origin after the shift by 1 along z");
}

}  // namespace
