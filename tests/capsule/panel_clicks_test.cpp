// The virtual cockpit's click areas as the simulator holds them, corner by corner, and the panel's clicks
// followed all the way: a click on a cover or the switch reaches the key handler as Control and a digit and
// moves exactly that cover or the switch.
#include <gtest/gtest.h>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;

class PanelClicks : public DescentFixture {
 protected:
  void SetUp() override {
    DescentFixture::SetUp();
    world_->SetCockpitMode(COCKPIT_VIRTUAL);
    ASSERT_TRUE(world_->LoadVirtualCockpit(0));
  }
  kq2_capsule_inspector M() const { return Inspect(*v_); }
  bool Click(int area, double u, double v = 0.5) {
    return world_->ClickVirtualCockpit(area, PANEL_MOUSE_LBDOWN, _V(u, v, 0));
  }
};

// Every quadrilateral with its corners in the order top left, top right, bottom left, bottom right [m].
TEST_F(PanelClicks, EveryClickAreaHasItsQuadrilateral) {
  const struct {
    int id;
    VECTOR3 corners[4];
  } areas[] = {
      {1, {{{-0.373, 0.706, 2.302}}, {{-0.187, 0.706, 2.302}}, {{-0.373, 0.594, 2.288}}, {{-0.187, 0.594, 2.288}}}},
      {2, {{{0.186, 0.706, 2.302}}, {{0.372, 0.706, 2.302}}, {{0.186, 0.594, 2.288}}, {{0.372, 0.594, 2.288}}}},
      {3, {{{-0.093, 0.706, 2.302}}, {{0.093, 0.706, 2.302}}, {{-0.093, 0.594, 2.288}}, {{0.093, 0.594, 2.288}}}},
      {4, {{{-0.499, 0.631, 2.293}}, {{-0.4, 0.631, 2.293}}, {{-0.499, 0.575, 2.287}}, {{-0.4, 0.575, 2.287}}}},
      {5, {{{-0.499, 0.723, 2.305}}, {{-0.4, 0.723, 2.305}}, {{-0.499, 0.667, 2.298}}, {{-0.4, 0.667, 2.298}}}},
      {6, {{{0.4, 0.723, 2.305}}, {{0.499, 0.723, 2.305}}, {{0.4, 0.667, 2.298}}, {{0.499, 0.667, 2.298}}}},
      {7, {{{0.4, 0.631, 2.293}}, {{0.499, 0.631, 2.293}}, {{0.4, 0.575, 2.287}}, {{0.499, 0.575, 2.287}}}},
      {8, {{{-0.551, 0.5, 2.279}}, {{0.551, 0.5, 2.279}}, {{-0.551, 0.421, 2.269}}, {{0.551, 0.421, 2.269}}}},
      {9, {{{0.287, 0.476, 2.276}}, {{0.31, 0.476, 2.276}}, {{0.287, 0.444, 2.272}}, {{0.31, 0.444, 2.272}}}},
      {11, {{{-0.314, 0.56, 2.281}}, {{-0.248, 0.56, 2.281}}, {{-0.314, 0.54, 2.281}}, {{-0.248, 0.54, 2.281}}}},
      {12, {{{0.241, 0.56, 2.281}}, {{0.313, 0.56, 2.281}}, {{0.241, 0.54, 2.281}}, {{0.313, 0.54, 2.281}}}},
      {13, {{{-0.042, 0.56, 2.281}}, {{0.042, 0.56, 2.281}}, {{-0.042, 0.54, 2.281}}, {{0.042, 0.54, 2.281}}}},
      {14, {{{-0.522, 0.622, 2.29}}, {{-0.512, 0.622, 2.29}}, {{-0.522, 0.58, 2.285}}, {{-0.512, 0.58, 2.285}}}},
      {15, {{{-0.522, 0.717, 2.302}}, {{-0.512, 0.717, 2.302}}, {{-0.522, 0.675, 2.297}}, {{-0.512, 0.675, 2.297}}}},
      {16, {{{0.512, 0.717, 2.302}}, {{0.522, 0.717, 2.302}}, {{0.512, 0.675, 2.297}}, {{0.522, 0.675, 2.297}}}},
      {17, {{{0.512, 0.622, 2.29}}, {{0.522, 0.622, 2.29}}, {{0.512, 0.58, 2.285}}, {{0.522, 0.58, 2.285}}}},
  };
  const std::vector<sim::VcArea> &registered = world_->cockpit().areas;
  for (const auto &a : areas) {
    SCOPED_TRACE(a.id);
    int found = 0;
    for (const sim::VcArea &r : registered) {
      if (r.id != a.id || !r.quadrilateral) continue;
      ++found;
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.corners[k].x, a.corners[k].x) << "corner " << k;
        EXPECT_EQ(r.corners[k].y, a.corners[k].y) << "corner " << k;
        EXPECT_EQ(r.corners[k].z, a.corners[k].z) << "corner " << k;
      }
    }
    EXPECT_EQ(found, 1);
  }
  for (const sim::VcArea &r : registered) EXPECT_NE(r.id, 10) << "area 10 is not registered";
}

// A click in each of the strip's eight cells and on the switch, from the default state: the one cover it
// names starts opening (cells 3 and 4 name none), or the switch flips; no light, no other cover.
TEST_F(PanelClicks, EachCellOfTheStripMovesItsOwnCoverAndTheSwitchClickFlipsTheSwitch) {
  const struct {
    int area, cell;
    int cover;  // index of the cover that opens, -1 for none
    int panel_switch;
  } cases[] = {
      {8, 0, 0, 0}, {8, 1, 1, 0}, {8, 2, 2, 0}, {8, 3, -1, 0}, {8, 4, -1, 0},
      {8, 5, 3, 0}, {8, 6, 4, 0}, {8, 7, 5, 0}, {9, 0, -1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "area " << c.area << " cell " << c.cell);
    SetUp();
    EXPECT_TRUE(Click(c.area, (c.cell + 0.5) / 8));
    for (int k = 0; k < kq2::kCoverCount; ++k) {
      EXPECT_EQ(M().cover_state(k), k == c.cover ? MECH_OPENING : MECH_CLOSED) << "cover " << k + 1;
    }
    EXPECT_EQ(M().panel_switch(), c.panel_switch);
    const kq2_capsule_inspector::Crew crew = M().crew();
    EXPECT_EQ(crew.nav_beacons_on + crew.fwd_light1_on + crew.fwd_light2_on + crew.cabin_night, 0);
  }
}

// The clicked cover runs its travel, and a second click sends it back from where it is.
TEST_F(PanelClicks, AClickedCoverOpensInOneSecondAndASecondClickReversesIt) {
  ASSERT_TRUE(Click(8, 0.99));
  for (int i = 0; i < 51; ++i) world_->Step();
  EXPECT_EQ(M().cover_state(5), MECH_OPEN);
  EXPECT_EQ(v_->Animations().State(M().anim_cover(5)), 1.0);
  ASSERT_TRUE(Click(8, 0.99));
  EXPECT_EQ(M().cover_state(5), MECH_CLOSING);
  ASSERT_TRUE(Click(9, 0.5));
  world_->Step();
  EXPECT_EQ(v_->Animations().State(M().anim_panel_switch()), 1.0);
  EXPECT_NEAR(M().cover_pos(5), 0.98, 1e-12);
}

}  // namespace
