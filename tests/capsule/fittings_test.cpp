// The fittings class set-up gives the capsule: drag elements, the docking port, the attachment points, the
// beacons and the spotlights.
#include <gtest/gtest.h>

#include <string>

#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::NewCapsule;

// Absolute tolerance for vector components; plain numbers such as factors, sizes and ranges are
// compared exactly further down.
constexpr double kTol = 1e-12;
constexpr double kDegree = 0.017453292519943295;  // [rad]

// Compares component by component with an absolute tolerance. The EXPECT checks don't stop the
// test, so one call can report x, y and z together, each labelled with `what`.
void ExpectVector(const VECTOR3 &actual, const VECTOR3 &expected, double tol, const std::string &what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// The channels are floats, so EXPECT_FLOAT_EQ allows a few units of rounding where a fixed
// tolerance would have to be picked by hand.
void ExpectColour(const COLOUR4 &actual, const COLOUR4 &expected, const std::string &what) {
  EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
  EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
  EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
  EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

// The SDK gives no getters for a light's position, direction and colours; these reach the protected members.
struct LightFields : LightEmitter {
  // A derived class may name a protected base member only through itself, hence &LightFields::pos.
  // The member is declared in the base, so the result is still a pointer to a LightEmitter member
  // and can be applied to any emitter, with no cast to LightFields.
  static constexpr const VECTOR3 *LightEmitter::*kPos = &LightFields::pos;
  static constexpr const VECTOR3 *LightEmitter::*kDir = &LightFields::dir;
  // Colours are held by value, whereas position and direction are pointers that the caller has to
  // dereference.
  static constexpr COLOUR4 LightEmitter::*kDiffuse = &LightFields::col_diff;
  static constexpr COLOUR4 LightEmitter::*kSpecular = &LightFields::col_spec;
  static constexpr COLOUR4 LightEmitter::*kAmbient = &LightFields::col_ambi;
};

// Each test gets its own world and capsule. None of them steps the world, so they see the fittings
// as creation leaves them.
class Fittings : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<sim::World>(kq2test::Config(KQ2_ROOT_DIR));
    v_ = &NewCapsule(*world_);
  }
  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
};

// An element's drag is its level times its factor, so at creation the hull elements give 1 x 1 = 1
// and 1 x 19 = 19, and the drogue 0 x 3 = 0. The level is held by pointer, so a later change of it
// reaches the element without creating it again.
TEST_F(Fittings, DragElementsFollowTheHullAndDrogueLevels) {
  const auto &elements = v_->DragElements();
  ASSERT_EQ(elements.Count(), 3u);
  const struct {
    double level, factor;
    VECTOR3 ref;
  } expected[3] = {{1.0, 1.0, {{0, -0.044, 0.25}}}, {1.0, 19.0, {{0, 0, 0}}}, {0.0, 3.0, {{0, -0.5, 10.0}}}};
  for (int i = 0; i < 3; ++i) {
    const sim::DragElement *e = elements.At(i);
    ASSERT_NE(e->level, nullptr) << i;
    EXPECT_EQ(*e->level, expected[i].level) << i;
    EXPECT_EQ(e->factor, expected[i].factor) << i;
    ExpectVector(e->ref, expected[i].ref, kTol, "drag element " + std::to_string(i));
  }
  // Both hull elements read the one hull drag level; the drogue has its own.
  EXPECT_EQ(elements.At(0)->level, elements.At(1)->level);
  EXPECT_NE(elements.At(0)->level, elements.At(2)->level);
}

// This z is the base to which the ring's shift is added: fully out, at 0.4332, the port stands at
// 3.228 + 0.4332 = 3.6612.
TEST_F(Fittings, DockingPortSitsInFrontOfTheRetractedRing) {
  ASSERT_EQ(v_->Docks().Count(), 1u);
  const sim::DockPort *port = v_->Docks().At(0);
  ExpectVector(port->pos, _V(0, 0, 3.228), kTol, "position");
  ExpectVector(port->dir, _V(0, 0, 1), kTol, "approach direction");
  ExpectVector(port->rot, _V(0, 1, 0), kTol, "alignment");
  EXPECT_EQ(port->mate, nullptr);
}

// Points are matched by index, so the order of creation matters here. T7 faces aft and RV forward,
// each with its alignment vector at right angles to its direction.
TEST_F(Fittings, TwoPointsLetAParentHoldTheCapsule) {
  const auto &points = v_->Attachments();
  ASSERT_EQ(points.Count(), 2u);
  const struct {
    const char *id;
    VECTOR3 pos, dir, rot;
  } expected[2] = {{"T7", {{0, 0, -4.08}}, {{0, 0, -1}}, {{0, -1, 0}}},
                   {"RV", {{0, 0, 3.0}}, {{0, 0, 1}}, {{0, 1, 0}}}};
  for (int i = 0; i < 2; ++i) {
    const sim::AttachmentPoint *p = points.At(i);
    EXPECT_TRUE(p->toparent) << expected[i].id;
    EXPECT_FALSE(p->loose) << expected[i].id;
    EXPECT_EQ(p->id, expected[i].id);
    ExpectVector(p->pos, expected[i].pos, kTol, expected[i].id);
    ExpectVector(p->dir, expected[i].dir, kTol, expected[i].id);
    ExpectVector(p->rot, expected[i].rot, kTol, expected[i].id);
  }
  // No points of the other kind exist, so the capsule can't hold a child.
  EXPECT_EQ(v_->AttachmentCount(false), 0u);
}

// A period of 0 means steady light, so the duration counts only for the third beacon, which is lit
// for 0.03 of each 1.5 s period.
TEST_F(Fittings, BeaconsAreCreatedDark) {
  const auto &beacons = v_->Beacons();
  ASSERT_EQ(beacons.size(), 3u);
  const struct {
    VECTOR3 pos, col;
    double size, period, duration;
  } expected[3] = {{{{-1.113, -0.155, 2.723}}, {{1, 0.1, 0.1}}, 0.12, 0, 0.1},
                   {{{1.116, -0.003, 2.746}}, {{0, 1, 0}}, 0.12, 0, 0.1},
                   {{{-0.015, 0.018, 2.685}}, {{1, 1, 1}}, 0.15, 1.5, 0.03}};
  for (int i = 0; i < 3; ++i) {
    const BEACONLIGHTSPEC *b = beacons[i];
    const std::string what = "beacon " + std::to_string(i);
    EXPECT_EQ(b->shape, static_cast<DWORD>(BEACONSHAPE_STAR)) << what;
    ExpectVector(*b->pos, expected[i].pos, kTol, what);
    ExpectVector(*b->col, expected[i].col, kTol, what);
    EXPECT_EQ(b->size, expected[i].size) << what;
    EXPECT_EQ(b->falloff, 0.6) << what;
    EXPECT_EQ(b->period, expected[i].period) << what;
    EXPECT_EQ(b->duration, expected[i].duration) << what;
    EXPECT_EQ(b->tofs, 0.0) << what;
    EXPECT_FALSE(b->active) << what;
  }
}

// The colours are the module's, one copy for all capsules.
TEST_F(Fittings, CapsulesShareTheBeaconColours) {
  ::Vessel &other = NewCapsule(*world_, "Other");
  // These are addresses, not values: a colour changed through one capsule would change on the
  // others too. Positions must differ in address, even where their values are equal.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v_->Beacons()[i]->col, other.Beacons()[i]->col) << i;
  EXPECT_NE(v_->Beacons()[0]->pos, other.Beacons()[0]->pos);
}

TEST_F(Fittings, SpotlightsAreCreatedSwitchedOff) {
  const auto &lights = v_->Lights();
  ASSERT_EQ(lights.size(), 2u);
  const struct {
    VECTOR3 pos, dir;
    double range, att[3], umbra, penumbra;  // [m], -, [deg]
    COLOUR4 diffuse, specular, ambient;
  } expected[2] = {
      // clang-format off
      {{{-0.015, 0.018, 2.685}}, {{0, 0, 1}},            60,  {0.061, 0, 0.05},     45, 120,
       {1, 1, 1, 0},       {1, 1, 1, 0}, {1, 1, 1, 0}},
      {{{-0.446, 1.237, 1.604}}, {{0.176, -0.421, 0.89}}, 0.5, {0.021, 0.05, 0.082}, 15, 180,
       {0.5, 0.5, 0.5, 0}, {1, 1, 1, 0}, {0.7, 0.7, 0.7, 0}},
      // clang-format on
  };
  for (int i = 0; i < 2; ++i) {
    const LightEmitter &light = *lights[i];
    const std::string what = "spotlight " + std::to_string(i + 1);
    // Must stop the test on a mismatch, as the static_cast below is valid only for a spotlight.
    ASSERT_EQ(light.GetType(), LightEmitter::LT_SPOT) << what;
    const auto &spot = static_cast<const SpotLight &>(light);
    EXPECT_FALSE(light.IsActive()) << what;
    ExpectVector(*(light.*LightFields::kPos), expected[i].pos, kTol, what);
    ExpectVector(*(light.*LightFields::kDir), expected[i].dir, kTol, what);
    EXPECT_EQ(spot.GetRange(), expected[i].range) << what;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(spot.GetAttenuation()[k], expected[i].att[k]) << what;
    // Angles are listed in degrees but stored in radians, e.g. 45 becomes 0.7854. Near pi,
    // adjacent doubles are about 4.4e-16 apart, so the tolerance leaves room for only about two
    // steps of rounding.
    EXPECT_NEAR(spot.GetUmbra(), expected[i].umbra * kDegree, 1e-15) << what;
    EXPECT_NEAR(spot.GetPenumbra(), expected[i].penumbra * kDegree, 1e-15) << what;
    ExpectColour(light.*LightFields::kDiffuse, expected[i].diffuse, what);
    ExpectColour(light.*LightFields::kSpecular, expected[i].specular, what);
    ExpectColour(light.*LightFields::kAmbient, expected[i].ambient, what);
  }
}

}  // namespace
