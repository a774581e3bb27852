// The launch abort: offered only on the launcher, the separation, the throttle law and steering by the tank's
// contents, the trunk release near burnout, the coast that turns the heat shield into the airflow, and its end.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

const int kFirstAbortEngine = 28;  // the abort engines follow the 28 RCS thrusters

class Abort : public DescentFixture {
 protected:
  kq2_capsule_inspector M() const { return Inspect(*v_); }
  // On a launcher in orbit, out of the air: the abort needs no ground and no atmosphere.
  void OnLauncher() {
    VESSELSTATUS vs = kq2test::Orbiting(*world_);
    vs.rpos.x += 100;
    launcher_ = world_->CreateVessel("Launcher", "KQ2/launcher", vs);
    VESSEL *l = oapiGetVesselInterface(launcher_);
    ASSERT_TRUE(l->AttachChild(v_->Handle(), l->GetAttachmentHandle(false, 0), Api()->GetAttachmentHandle(true, 0)));
  }
  void SetFuel(double kg) { v_->SetPropellantMass(*v_->Tanks().At(0), kg); }
  double EngineLevel(int i) const { return v_->Thrusters().At(kFirstAbortEngine + i)->level; }
  double Group(THGROUP_TYPE g) const { return v_->GetThrusterGroupLevel(g); }
  double TurnLevels() const {
    return Group(THGROUP_ATT_PITCHUP) + Group(THGROUP_ATT_PITCHDOWN) + Group(THGROUP_ATT_YAWLEFT) +
           Group(THGROUP_ATT_YAWRIGHT);
  }

  OBJHANDLE launcher_ = nullptr;
};

TEST_F(Abort, NeverOnALauncherTheAbortIsGoneInTheFirstStep) {
  EXPECT_EQ(M().abort_state(), ABORT_READY);
  world_->Step();
  EXPECT_EQ(M().abort_state(), ABORT_DONE);
  EXPECT_EQ(Press(*world_, OAPI_KEY_A), 1);
  world_->Step();
  EXPECT_EQ(M().abort_state(), ABORT_DONE);
  for (int i = 0; i < kq2::kAbortEngineCount; ++i) EXPECT_EQ(EngineLevel(i), 0.0);
}

// With more than 1,050 kg the engines run at 0.9 (0.89 for the third and seventh) and nothing steers; the
// first step separates the capsule, deleting the launcher point.
TEST_F(Abort, AFullTankBurnsAtNinetyPercentWithoutSteering) {
  OnLauncher();
  world_->Step();
  ASSERT_EQ(M().abort_state(), ABORT_READY);
  char kstate[256] = {};
  kstate[OAPI_KEY_A] = static_cast<char>(0x80);
  EXPECT_EQ(world_->SendKey(OAPI_KEY_A, true, nullptr, kstate), 1);
  EXPECT_EQ(kstate[OAPI_KEY_A], 0);
  EXPECT_EQ(M().abort_state(), ABORT_BURN);
  EXPECT_EQ(EngineLevel(0), 0.0) << "nothing before the next pre-step";
  world_->Step();
  EXPECT_EQ(M().att_launcher(), nullptr);
  EXPECT_EQ(Api()->AttachmentCount(true), 1u) << "only RV is left";
  EXPECT_EQ(oapiGetVesselInterface(launcher_)->GetAttachmentStatus(
                oapiGetVesselInterface(launcher_)->GetAttachmentHandle(false, 0)),
            nullptr);
  const double heavy[] = {0.9, 0.9, 0.89, 0.9, 0.9, 0.9, 0.89, 0.9};
  for (int i = 0; i < kq2::kAbortEngineCount; ++i) EXPECT_EQ(EngineLevel(i), heavy[i]) << "engine " << i;
  EXPECT_NEAR(Group(THGROUP_HOVER), 7.18 / 8, 1e-12);
  EXPECT_EQ(TurnLevels(), 0.0);
  // A second A during the abort changes nothing.
  EXPECT_EQ(Press(*world_, OAPI_KEY_A), 1);
  EXPECT_EQ(M().abort_state(), ABORT_BURN);
}

// Below 1,050 kg every engine runs at 0.85 + 0.15 m / 1,050 and the hold steers toward equal parts of the
// local horizon frame's axes, turned into the vessel frame.
TEST_F(Abort, BelowTheSteeringMassTheThrottleFollowsTheTank) {
  OnLauncher();
  ASSERT_EQ(Press(*world_, OAPI_KEY_A), 1);
  for (double fuel : {1049.0, 500.0, 100.0}) {
    SCOPED_TRACE(fuel);
    SetFuel(fuel);
    VECTOR3 expected_dir;
    Api()->HorizonInvRot(_V(0.57735, 0.57735, 0.57735), expected_dir);
    world_->Step();
    const double level = 0.85 + 0.15 * fuel / 1050;
    for (int i = 0; i < kq2::kAbortEngineCount; ++i) EXPECT_NEAR(EngineLevel(i), level, 1e-12) << "engine " << i;
    const VECTOR3 dir = M().att_ref_dir();
    EXPECT_NEAR(dir.x, expected_dir.x, 1e-12);
    EXPECT_NEAR(dir.y, expected_dir.y, 1e-12);
    EXPECT_NEAR(dir.z, expected_dir.z, 1e-12);
    EXPECT_GT(TurnLevels(), 0.0);
  }
  EXPECT_NEAR(0.85 + 0.15 * 500 / 1050.0, 0.9214, 1e-4);
}

// The trunk release starts in the first step below 60 kg, once; the trunk then goes a second later.
TEST_F(Abort, TheTrunkIsReleasedOnceBelowSixtyKilograms) {
  OnLauncher();
  ASSERT_EQ(Press(*world_, OAPI_KEY_A), 1);
  SetFuel(61);
  world_->Step();
  EXPECT_EQ(D().trunk_release_state, 2);
  SetFuel(59.5);
  world_->Step();
  EXPECT_EQ(D().trunk_release_state, 1);
  EXPECT_EQ(M().abort_state(), ABORT_BURN);
  for (int i = 0; i < 60 && D().trunk_jettisoned == 0; ++i) world_->Step();
  EXPECT_EQ(D().trunk_jettisoned, 1);
  EXPECT_EQ(D().trunk_release_state, 0);
  world_->Step();  // the abort runs on below 60 kg: a release no longer latched is not started again
  ASSERT_EQ(M().abort_state(), ABORT_COAST);
  EXPECT_EQ(D().trunk_release_state, 0);
}

// A tank already below 40 kg gives a one-step burn: separated, engines cut, coasting in the same step.
TEST_F(Abort, ANearlyEmptyTankGoesStraightToTheCoast) {
  OnLauncher();
  SetFuel(30);
  ASSERT_EQ(Press(*world_, OAPI_KEY_A), 1);
  world_->Step();
  EXPECT_EQ(M().att_launcher(), nullptr);
  EXPECT_EQ(M().abort_state(), ABORT_COAST);  // nose into the orbital airflow: the heat shield is far from it
  EXPECT_EQ(D().trunk_release_state, 1);
  for (int i = 0; i < kq2::kAbortEngineCount; ++i) EXPECT_EQ(EngineLevel(i), 0.0) << "engine " << i;
}

// The abort ends once the heat shield (-z) is within 60 degrees of the airflow, and leaves the turn groups
// at 0; outside that the hold turns the capsule. At rest against the air the hold only damps the rotation.
TEST_F(Abort, TheCoastEndsWithTheHeatShieldWithinSixtyDegreesOfTheAirflow) {
  const struct {
    double angle;  // [deg] between -z and the airflow
    int state;
  } cases[] = {{59, ABORT_DONE}, {61, ABORT_COAST}, {120, ABORT_COAST}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    Start();
    SetFuel(30);  // below burnout, with some left for the attitude thrusters
    M().abort_state() = ABORT_COAST;
    const double a = c.angle * RAD;
    // Body axes on the global axes; the capsule moves against the air along (sin a, 0, -cos a).
    kq2test::Place(*v_, 50e3, _V(100 * std::sin(a), 0, -100 * std::cos(a)), _M(1, 0, 0, 0, 1, 0, 0, 0, 1),
                   _V(0.01, 0.02, 0));
    world_->Step();
    EXPECT_EQ(M().abort_state(), c.state);
    EXPECT_EQ(D().chutes_armed, c.state == ABORT_DONE ? 1 : 0);
    if (c.state == ABORT_DONE) {
      EXPECT_EQ(TurnLevels(), 0.0);
    } else {
      EXPECT_GT(TurnLevels(), 0.0);
      EXPECT_NEAR(M().att_ref_dir().x, -std::sin(a), 1e-6);
      EXPECT_NEAR(M().att_ref_dir().z, std::cos(a), 1e-6);
    }
  }

  Start();
  SetFuel(30);
  M().abort_state() = ABORT_COAST;
  kq2test::Place(*v_, 50e3, _V(0, 0, 0), _M(1, 0, 0, 0, 1, 0, 0, 0, 1), _V(0.01, 0, 0));
  world_->Step();
  EXPECT_EQ(M().abort_state(), ABORT_COAST);
  EXPECT_EQ(M().att_ref_dir().z, 1.0);
  EXPECT_GT(Group(THGROUP_ATT_PITCHDOWN), 0.0) << "a pitch rate about +x is damped";
}

// The steering hold owns the rotation: every navigation mode the pilot left on is switched off while it
// steers, and only then. With a full tank the burn does not steer, and the modes stay.
TEST_F(Abort, TheSteeringHoldSwitchesTheNavigationModesOff) {
  // Level horizon and hold altitude run together (a turn mode would switch level horizon off).
  const int all = (1 << (NAVMODE_HLEVEL - 1)) | (1 << (NAVMODE_HOLDALT - 1));
  OnLauncher();
  ASSERT_EQ(Press(*world_, OAPI_KEY_A), 1);
  for (int mode : {NAVMODE_HLEVEL, NAVMODE_HOLDALT}) ASSERT_TRUE(v_->ActivateNavmode(mode));
  world_->Step();
  EXPECT_EQ(v_->NavModes(), all) << "a full tank burns without the hold";
  SetFuel(500);
  world_->Step();
  EXPECT_EQ(v_->NavModes(), 0);
  EXPECT_TRUE(v_->ActivateNavmode(NAVMODE_PROGRADE));
  world_->Step();
  EXPECT_EQ(v_->NavModes(), 0) << "switched off again in every step of the hold";
}

// Burnout clears every rotation group and the aft translation, whatever set them: bank, which the hold never
// commands, included.
TEST_F(Abort, BurnoutResetsEveryAttitudeGroup) {
  OnLauncher();
  ASSERT_EQ(Press(*world_, OAPI_KEY_A), 1);
  SetFuel(45);
  world_->Step();
  ASSERT_EQ(M().abort_state(), ABORT_BURN);
  const THGROUP_TYPE groups[] = {THGROUP_ATT_PITCHUP,  THGROUP_ATT_PITCHDOWN, THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT,
                                 THGROUP_ATT_BANKLEFT, THGROUP_ATT_BANKRIGHT, THGROUP_ATT_BACK};
  for (THGROUP_TYPE g : groups) Api()->SetThrusterGroupLevel(g, 0.5);
  ASSERT_EQ(Group(THGROUP_ATT_BANKLEFT), 0.5);
  SetFuel(39);
  // Burnout and the first step of the coast, whose hold sets pitch and yaw again: the reset shows in the groups
  // the hold leaves alone.
  v_->Interface2()->clbkPreStep(world_->SimTime(), world_->Dt(), world_->Mjd());
  ASSERT_EQ(M().abort_state(), ABORT_COAST);
  EXPECT_EQ(Group(THGROUP_ATT_BANKLEFT), 0.0);
  EXPECT_EQ(Group(THGROUP_ATT_BANKRIGHT), 0.0);
  EXPECT_EQ(Group(THGROUP_ATT_BACK), 0.0);
}

}  // namespace
