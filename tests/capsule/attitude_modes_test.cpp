// Attitude and RCS modes: the reentry roll-to-yaw mixing, the clearing of the rotation groups, and the law of
// the abort's attitude hold.
#include <gtest/gtest.h>

#include <cmath>

#include "flight/attitude_hold.h"
#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Press;

class AttitudeModes : public DescentFixture {
 protected:
  double Level(THGROUP_TYPE g) const { return Api()->GetThrusterGroupLevel(g); }
  void SetLevel(THGROUP_TYPE g, double level) { Api()->SetThrusterGroupLevel(g, level); }
};

TEST_F(AttitudeModes, ReentryModeDrivesTheYawGroupsFromTheNetBankCommand) {
  struct Case {
    double bank_left, bank_right;
    double yaw_left, yaw_right;  // 0.3836 per unit of net bank
  };
  const Case cases[] = {
      {1, 0, 0.3836, 0}, {0, 0.5, 0, 0.1918}, {0.4, 0.4, 0, 0}, {0, 0, 0, 0}, {0.25, 1, 0, 0.2877},
  };
  EXPECT_EQ(Press(*world_, OAPI_KEY_D), 1);
  EXPECT_EQ(D().rcs_reentry_mode, 1);
  for (const Case &c : cases) {
    SetLevel(THGROUP_ATT_BANKLEFT, c.bank_left);
    SetLevel(THGROUP_ATT_BANKRIGHT, c.bank_right);
    SetLevel(THGROUP_ATT_YAWLEFT, 0.7);  // a yaw command of the crew's does not survive the step
    world_->Step();
    EXPECT_NEAR(Level(THGROUP_ATT_YAWLEFT), c.yaw_left, 1e-12) << c.bank_left << " " << c.bank_right;
    EXPECT_NEAR(Level(THGROUP_ATT_YAWRIGHT), c.yaw_right, 1e-12) << c.bank_left << " " << c.bank_right;
    EXPECT_EQ(Level(THGROUP_ATT_BANKLEFT), c.bank_left);
    EXPECT_EQ(Level(THGROUP_ATT_BANKRIGHT), c.bank_right);
  }
}

TEST_F(AttitudeModes, NormalModeLeavesTheYawGroupsAlone) {
  SetLevel(THGROUP_ATT_BANKLEFT, 1);
  SetLevel(THGROUP_ATT_YAWRIGHT, 0.6);
  world_->Step();
  EXPECT_EQ(Level(THGROUP_ATT_YAWLEFT), 0.0);
  EXPECT_EQ(Level(THGROUP_ATT_YAWRIGHT), 0.6);
}

// Switching the mode off clears the six rotation groups and the aft translation group once, at the key.
TEST_F(AttitudeModes, SwitchingReentryModeOffClearsTheRotationGroupsAndAftTranslation) {
  const THGROUP_TYPE cleared[] = {THGROUP_ATT_PITCHUP,  THGROUP_ATT_PITCHDOWN, THGROUP_ATT_YAWLEFT,
                                  THGROUP_ATT_YAWRIGHT, THGROUP_ATT_BANKLEFT,  THGROUP_ATT_BANKRIGHT,
                                  THGROUP_ATT_BACK};
  const THGROUP_TYPE kept[] = {THGROUP_ATT_FORWARD, THGROUP_ATT_UP, THGROUP_ATT_LEFT};
  Press(*world_, OAPI_KEY_D);
  world_->Step();
  for (THGROUP_TYPE g : cleared) SetLevel(g, 0.5);
  for (THGROUP_TYPE g : kept) SetLevel(g, 0.5);
  EXPECT_EQ(Press(*world_, OAPI_KEY_D), 1);
  EXPECT_EQ(D().rcs_reentry_mode, 0);
  for (THGROUP_TYPE g : cleared) EXPECT_EQ(Level(g), 0.0) << g;
  for (THGROUP_TYPE g : kept) EXPECT_EQ(Level(g), 0.5) << g;
  // Switching it on touches nothing until the next step.
  SetLevel(THGROUP_ATT_YAWLEFT, 0.5);
  Press(*world_, OAPI_KEY_D);
  EXPECT_EQ(Level(THGROUP_ATT_YAWLEFT), 0.5);
}

// The hold aims at the target rate (the error, up to 20 deg/s) in one step, with 800 N m per group and
// 1.9 m^2 per kg: K = 800 / (1.9 m) dt is the rate one step at level 1 gives.
TEST(AbortHold, LevelsReachTheCommandedRateInOneStep) {
  struct Case {
    const char *what;
    VECTOR3 target, omega;
    double mass, dt;
    double pitch, yaw;  // worked out by hand below
  };
  const double k_5000 = 800.0 / (5000 * 1.9) * 0.02;  // 0.0016842
  const double k_1000 = 800.0 / (1000 * 1.9) * 0.5;   // 0.2105263
  const double k_slow = 800.0 / (1000 * 1.9) * 2.0;   // 0.8421053
  const double limit = 20 * PI / 180;                 // [rad/s]
  const double ten = 10 * PI / 180;
  const Case cases[] = {
      // On the target: a pure rate damper, at a quarter inside the 0.5 degree band.
      {"on axis", _V(0, 0, 1), _V(0.001, -0.002, 0), 5000, 0.02, -0.001 / k_5000 * 0.25, 0.002 / k_5000 * 0.25},
      {"on axis, turning", _V(0, 0, 1), _V(0.01, 0, 0), 5000, 0.02, -1, 0},
      // 90 degrees above the nose: +20 deg/s of pitch wanted, far beyond one step.
      {"above", _V(0, 1, 0), _V(0, 0, 0), 5000, 0.02, 1, 0},
      {"right", _V(1, 0, 0), _V(0, 0, 0), 5000, 0.02, 0, -1},
      {"left", _V(-1, 0, 0), _V(0, 0, 0), 5000, 0.02, 0, 1},
      // 10 degrees above: the error is the wanted rate, 0.1745 rad/s, against 0.05 already turning.
      {"ten above", _V(0, std::sin(ten), std::cos(ten)), _V(0.05, 0, 0), 1000, 0.5, (ten - 0.05) / k_1000, 0},
      {"ten below", _V(0, -std::sin(ten), std::cos(ten)), _V(0, 0, 0), 1000, 0.5, -ten / k_1000, 0},
      // Behind: errors of 180 degrees on both axes are held to the 20 deg/s limit.
      {"behind", _V(0, -1e-9, -1), _V(0, 0, 0), 1000, 2.0, -limit / k_slow, -limit / k_slow},
  };
  for (const Case &c : cases) {
    const kq2::HoldLevels l = kq2::AbortHoldLevels(c.target, c.omega, c.mass, c.dt);
    EXPECT_NEAR(l.pitch, c.pitch, 1e-9) << c.what;
    EXPECT_NEAR(l.yaw, c.yaw, 1e-9) << c.what;
  }
  EXPECT_NEAR(-0.01 / k_5000 * 0.25, -1.48, 0.01) << "the listed unclamped level";
}

// A step of no time used to divide by zero; it now commands nothing.
TEST(AbortHold, AStepOfNoTimeGivesNoNaN) {
  for (const VECTOR3 &target : {_V(0, 0, 1), _V(0, 1, 0), _V(0.3, -0.2, 0.9)}) {
    for (const VECTOR3 &omega : {_V(0, 0, 0), _V(0.1, -0.2, 0.05)}) {
      const kq2::HoldLevels l = kq2::AbortHoldLevels(target, omega, 4000, 0.0);
      EXPECT_EQ(l.pitch, 0.0);
      EXPECT_EQ(l.yaw, 0.0);
    }
  }
}

}  // namespace
