// Mechanism sequencing: the commands of the cone, the ring, the hatches, the covers and the switch, their
// motion in the pre-step, the ring's geometry and the main engines' gating by the cone.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

class Mechanisms : public DescentFixture {
 protected:
  kq2_capsule_inspector M() const { return Inspect(*v_); }
  // One pre-step of `dt` seconds as the simulator would call it, without moving the capsule.
  void PreStep(double dt) { v_->Interface2()->clbkPreStep(world_->SimTime(), dt, world_->Mjd()); }
  double Anim(UINT anim) const { return v_->Animations().State(anim); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world_->Step();
  }
  double MainLevel() const { return v_->GetThrusterGroupLevel(THGROUP_MAIN); }
};

// The ring travels straight forward as the arms unfold: arm 2 is slaved to arm 1, and the port rides on the
// track point. The expected values are the ring's own figures to four places.
TEST_F(Mechanisms, RingGeometryAlongItsTravel) {
  const struct {
    double ring_pos, arm2, shift;  // shift [m]
  } cases[] = {{0, 0, 0}, {0.25, 0.1208, 0.1361}, {0.5, 0.3178, 0.2522}, {0.75, 0.5831, 0.3567}, {1, 0.9178, 0.4332}};
  M().nose_cone_state() = MECH_OPEN;
  M().ring_state() = MECH_OPENING;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ring_pos);
    M().ring_pos() = c.ring_pos;
    PreStep(0);  // a step of no time moves nothing
    EXPECT_EQ(M().ring_pos(), c.ring_pos);
    EXPECT_NEAR(M().ring_arm2_pos(), c.arm2, 6e-5);
    EXPECT_NEAR(M().ring_shift(), c.shift, 6e-5);
    EXPECT_EQ(Anim(M().anim_ring_arm1()), c.ring_pos);
    EXPECT_EQ(Anim(M().anim_ring_arm2()), M().ring_arm2_pos());
    EXPECT_EQ(Anim(M().anim_ring_shift()), M().ring_shift());
    // Straight along the axis: the track point keeps its x and y.
    EXPECT_NEAR(M().ring_track_point().x, -0.228, 2e-3);
    EXPECT_NEAR(M().ring_track_point().y, -0.54, 1e-12);
    // The port follows the ring from its retracted place, 3.228 m.
    const sim::DockPort &port = *v_->Docks().At(0);
    EXPECT_NEAR(port.pos.z, 3.228 + M().ring_shift(), 1e-12);
    EXPECT_EQ(port.pos.x, 0.0);
    EXPECT_EQ(port.pos.y, 0.0);
  }
}

TEST_F(Mechanisms, RingExtendsOnlyThroughAnOpeningOrOpenCone) {
  EXPECT_EQ(Press(*world_, OAPI_KEY_V), 1);
  EXPECT_EQ(M().ring_state(), MECH_CLOSED);
  Steps(1);
  EXPECT_EQ(M().ring_pos(), 0.0);

  // B, then V a step later: cone and ring move together, the cone one step ahead.
  ASSERT_EQ(Press(*world_, OAPI_KEY_B), 1);
  Steps(1);
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  EXPECT_EQ(M().ring_state(), MECH_OPENING);
  Steps(100);
  EXPECT_EQ(M().nose_cone_state(), MECH_OPENING);
  EXPECT_NEAR(M().ring_pos(), 100 * 0.002, 1e-12);
  EXPECT_NEAR(M().nose_cone_pos() - M().ring_pos(), 0.002, 1e-12);
  Steps(400);
  ASSERT_EQ(M().ring_state(), MECH_OPEN);
  ASSERT_EQ(M().nose_cone_state(), MECH_OPEN);

  // B with the ring out closes both at once; V cannot send the ring out again through a closing cone.
  ASSERT_EQ(Press(*world_, OAPI_KEY_B), 1);
  EXPECT_EQ(M().nose_cone_state(), MECH_CLOSING);
  EXPECT_EQ(M().ring_state(), MECH_CLOSING);
  ASSERT_EQ(Press(*world_, OAPI_KEY_V), 1);
  EXPECT_EQ(M().ring_state(), MECH_CLOSING);
  Steps(10);
  EXPECT_NEAR(M().ring_pos(), M().nose_cone_pos(), 1e-12);
  // B again reopens the cone from where it is; the ring goes on closing until told otherwise.
  const double cone = M().nose_cone_pos();
  ASSERT_EQ(Press(*world_, OAPI_KEY_B), 1);
  Steps(1);
  EXPECT_EQ(M().nose_cone_state(), MECH_OPENING);
  EXPECT_NEAR(M().nose_cone_pos(), cone + 0.002, 1e-12);
  EXPECT_EQ(M().ring_state(), MECH_CLOSING);
}

TEST_F(Mechanisms, ACoverReversesMidTravelWithoutAJump) {
  ASSERT_EQ(Press(*world_, OAPI_KEY_1, {OAPI_KEY_LCONTROL}), 1);
  Steps(20);
  ASSERT_EQ(M().cover_state(0), MECH_OPENING);
  ASSERT_NEAR(M().cover_pos(0), 0.4, 1e-12);
  ASSERT_EQ(Press(*world_, OAPI_KEY_1, {OAPI_KEY_RCONTROL}), 1);
  EXPECT_EQ(M().cover_state(0), MECH_CLOSING);
  EXPECT_NEAR(M().cover_pos(0), 0.4, 1e-12);
  Steps(19);
  EXPECT_EQ(M().cover_state(0), MECH_CLOSING);
  EXPECT_NEAR(Anim(M().anim_cover(0)), 0.02, 1e-12);
  Steps(2);  // just over 0.4 s after the reversal
  EXPECT_EQ(M().cover_state(0), MECH_CLOSED);
  EXPECT_EQ(M().cover_pos(0), 0.0);
  EXPECT_EQ(Anim(M().anim_cover(0)), 0.0);
  for (int k = 1; k < kq2::kCoverCount; ++k) EXPECT_EQ(M().cover_state(k), MECH_CLOSED) << "cover " << k + 1;

  // Cover 6 and the switch; a cover at rest sits exactly at its end.
  ASSERT_EQ(Press(*world_, OAPI_KEY_6, {OAPI_KEY_LCONTROL}), 1);
  ASSERT_EQ(Press(*world_, OAPI_KEY_7, {OAPI_KEY_LCONTROL}), 1);
  Steps(51);
  EXPECT_EQ(M().cover_state(5), MECH_OPEN);
  EXPECT_EQ(M().cover_pos(5), 1.0);
  EXPECT_EQ(Anim(M().anim_cover(5)), 1.0);
  EXPECT_EQ(M().panel_switch(), 1);
  EXPECT_EQ(Anim(M().anim_panel_switch()), 1.0);
  ASSERT_EQ(Press(*world_, OAPI_KEY_7, {OAPI_KEY_LCONTROL}), 1);
  Steps(1);
  EXPECT_EQ(Anim(M().anim_panel_switch()), 0.0);
}

// A second press while a mechanism closes turns it round: it opens again from where it is, not from closed.
// The ring does so with the cone open.
TEST_F(Mechanisms, AClosingMechanismPressedAgainOpensFromWhereItIs) {
  struct Case {
    const char *what;
    DWORD key;
    bool ctrl;
    int &(kq2_capsule_inspector::*state)();
    double &(kq2_capsule_inspector::*pos)();
    int cover;   // cover index when the mechanism is a cover, else -1
    double run;  // [s] of closing before the second press: 0.3 of the travel
  };
  using I = kq2_capsule_inspector;
  const Case cases[] = {
      {"nose hatch", OAPI_KEY_K, false, &I::nose_hatch_state, &I::nose_hatch_pos, -1, 3},
      {"side hatch", OAPI_KEY_G, false, &I::side_hatch_state, &I::side_hatch_pos, -1, 3},
      {"nose cone", OAPI_KEY_B, false, &I::nose_cone_state, &I::nose_cone_pos, -1, 3},
      {"ring, cone open", OAPI_KEY_V, false, &I::ring_state, &I::ring_pos, -1, 3},
      {"cover 2", OAPI_KEY_2, true, nullptr, nullptr, 1, 0.3},
      {"cover 5", OAPI_KEY_5, true, nullptr, nullptr, 4, 0.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    kq2_capsule_inspector m = M();
    if (c.key == OAPI_KEY_V) m.nose_cone_state() = MECH_OPEN;
    auto state = [&] { return c.cover < 0 ? (m.*c.state)() : m.cover_state(c.cover); };
    auto pos = [&] { return c.cover < 0 ? (m.*c.pos)() : m.cover_pos(c.cover); };
    auto press = [&] { ASSERT_EQ(c.ctrl ? Press(*world_, c.key, {OAPI_KEY_LCONTROL}) : Press(*world_, c.key), 1); };
    press();
    PreStep(20);
    ASSERT_EQ(state(), MECH_OPEN);
    press();
    EXPECT_EQ(state(), MECH_CLOSING);
    PreStep(c.run);
    EXPECT_NEAR(pos(), 0.7, 1e-9);
    press();
    EXPECT_EQ(state(), MECH_OPENING);
    EXPECT_NEAR(pos(), 0.7, 1e-9) << "the press moves nothing";
    PreStep(c.run / 3);
    EXPECT_EQ(state(), MECH_OPENING);
    EXPECT_NEAR(pos(), 0.8, 1e-9) << "on up from where it was";
    PreStep(c.run);
    EXPECT_EQ(state(), MECH_OPEN);
    EXPECT_EQ(pos(), 1.0);
  }
}

// Time acceleration: a 20 s step runs every travel to its end at once, clamped, whatever its rate, and the
// trunk release to the jettison in the same step.
TEST_F(Mechanisms, ALongStepEndsEveryTravelAtItsEnd) {
  struct Case {
    const char *what;
    DWORD key;
    bool ctrl;
    int &(kq2_capsule_inspector::*state)();
    double &(kq2_capsule_inspector::*pos)();
    int cover;  // cover index when the mechanism is a cover, else -1
  };
  using I = kq2_capsule_inspector;
  const Case cases[] = {
      {"nose hatch", OAPI_KEY_K, false, &I::nose_hatch_state, &I::nose_hatch_pos, -1},
      {"side hatch", OAPI_KEY_G, false, &I::side_hatch_state, &I::side_hatch_pos, -1},
      {"nose cone", OAPI_KEY_B, false, &I::nose_cone_state, &I::nose_cone_pos, -1},
      {"ring", OAPI_KEY_V, false, &I::ring_state, &I::ring_pos, -1},
      {"cover 1", OAPI_KEY_1, true, nullptr, nullptr, 0},
      {"cover 4", OAPI_KEY_4, true, nullptr, nullptr, 3},
      {"cover 6", OAPI_KEY_6, true, nullptr, nullptr, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    kq2_capsule_inspector m = M();
    const bool ring = c.key == OAPI_KEY_V;
    if (ring) m.nose_cone_state() = MECH_OPEN;
    auto state = [&] { return c.cover < 0 ? (m.*c.state)() : m.cover_state(c.cover); };
    auto pos = [&] { return c.cover < 0 ? (m.*c.pos)() : m.cover_pos(c.cover); };
    const UINT anim = c.cover >= 0          ? m.anim_cover(c.cover)
                      : c.key == OAPI_KEY_K ? m.anim_nose_hatch()
                      : c.key == OAPI_KEY_G ? m.anim_side_hatch()
                      : c.key == OAPI_KEY_B ? m.anim_nose_cone()
                                            : m.anim_ring_arm1();
    auto press = [&] { ASSERT_EQ(c.ctrl ? Press(*world_, c.key, {OAPI_KEY_LCONTROL}) : Press(*world_, c.key), 1); };
    press();
    PreStep(20);
    EXPECT_EQ(state(), MECH_OPEN);
    EXPECT_EQ(pos(), 1.0);
    EXPECT_EQ(Anim(anim), 1.0);
    if (c.key == OAPI_KEY_B) {
      EXPECT_NE(v_->GroupOfType(THGROUP_MAIN), nullptr);
    }
    if (ring) {
      EXPECT_NEAR(m.ring_arm2_pos(), 0.9178, 6e-5);
      EXPECT_NEAR(m.ring_shift(), 0.4332, 6e-5);
    }
    press();
    PreStep(20);
    EXPECT_EQ(state(), MECH_CLOSED);
    EXPECT_EQ(pos(), 0.0);
    EXPECT_EQ(Anim(anim), 0.0);
    if (c.key == OAPI_KEY_B) {
      EXPECT_EQ(v_->GroupOfType(THGROUP_MAIN), nullptr);
    }
    if (ring) {
      EXPECT_NEAR(m.ring_shift(), 0.0, 1e-12);
    }
  }
  Start();
  ASSERT_EQ(Press(*world_, OAPI_KEY_M), 1);
  PreStep(20);
  EXPECT_EQ(D().trunk_release_pos, 0.0);
  EXPECT_EQ(D().trunk_release_state, 0);
  EXPECT_EQ(D().trunk_jettisoned, 1);
}

// A loaded scenario may hold a closed hatch at a position between its ends: it shows closed from the first
// step on, and opens again from that position.
TEST_F(Mechanisms, AClosedHatchLoadedHalfOpenShowsClosedAndReopensFromThere) {
  M().side_hatch_pos() = 0.5;
  M().nose_hatch_pos() = 0.5;
  Api()->SetAnimation(M().anim_side_hatch(), 0.5);
  Api()->SetAnimation(M().anim_nose_hatch(), 0.5);
  Steps(1);
  EXPECT_EQ(Anim(M().anim_side_hatch()), 0.0);
  EXPECT_EQ(Anim(M().anim_nose_hatch()), 0.0);
  EXPECT_EQ(M().side_hatch_pos(), 0.5);
  ASSERT_EQ(Press(*world_, OAPI_KEY_G), 1);
  Steps(1);
  EXPECT_EQ(M().side_hatch_state(), MECH_OPENING);
  EXPECT_NEAR(M().side_hatch_pos(), 0.502, 1e-12);
  EXPECT_EQ(Anim(M().anim_side_hatch()), M().side_hatch_pos());
}

// The crew's main-engine command gives no thrust until the cone is fully open, and none once it closes.
TEST_F(Mechanisms, MainEnginesThrustOnlyWhileTheConeIsFullyOpen) {
  auto command_and_step = [&] {
    Api()->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    world_->Step();
  };
  ASSERT_EQ(Press(*world_, OAPI_KEY_B), 1);
  int steps = 0;
  for (; steps < 1000; ++steps) {
    command_and_step();
    if (M().nose_cone_state() == MECH_OPEN) break;
    EXPECT_EQ(MainLevel(), 0.0) << "step " << steps;
  }
  // 10 s at 0.002 a step (give or take the step in which the rounded sum passes 1); the command given before
  // that step already counts.
  EXPECT_NEAR(steps + 1, 500, 1);
  EXPECT_EQ(MainLevel(), 1.0);
  command_and_step();
  EXPECT_EQ(MainLevel(), 1.0);
  for (int i = 24; i < 28; ++i) EXPECT_EQ(v_->Thrusters().At(i)->level, 1.0) << "thruster " << i;

  // Closing: the group goes, and its engines stop with it.
  ASSERT_EQ(Press(*world_, OAPI_KEY_B), 1);
  world_->Step();
  EXPECT_EQ(v_->GroupOfType(THGROUP_MAIN), nullptr);
  for (int i = 24; i < 28; ++i) EXPECT_EQ(v_->Thrusters().At(i)->level, 0.0) << "thruster " << i;
}

}  // namespace
