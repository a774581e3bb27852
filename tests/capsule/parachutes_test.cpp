// The parachute system: arming, the drogue by altitude, its release into the mains, their inflation and
// pendulum, touchdown with the splash spray, and the canopies that fly on as vessels of their own. The
// altitude is pinned at each step; step lengths that are powers of two keep the timings exact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/capsule/descent_support.h"

namespace {

using kq2test::Column;
using kq2test::DescentFixture;
using kq2test::EulerRotation;
using kq2test::Inspect;
using kq2test::Place;
using kq2test::Press;

void ExpectVector(const VECTOR3 &a, const VECTOR3 &b, double tol, const std::string &what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Parachutes : public DescentFixture {
 protected:
  WORD Visibility(UINT mesh) const { return v_->Meshes().at(mesh).visibility; }
  double Anim(UINT anim) const { return v_->Animations().State(anim); }
  UINT mi_capsule() const { return Inspect(*v_).mi_capsule(); }
  // Two metres below the mean radius every touchdown point is in contact, whatever the attitude.
  void StepOnGround(int n = 1) { StepAt(-2.0, n); }
  // The pre-step alone, so that a canopy made in it is read as it was made, before any integration.
  void PreStepOnly() { v_->Interface2()->clbkPreStep(world_->SimTime(), world_->Dt(), world_->Mjd()); }
};

// --- Arming and the drogue --------------------------------------------------------------------------------

TEST_F(Parachutes, DrogueComesOutBelow13700mOnlyWhenArmed) {
  struct Case {
    bool armed;
    double altitude;  // [m] above ground
    int state;        // after one step
  };
  const Case cases[] = {
      {false, 13000, DROGUE_STOWED}, {false, 500, DROGUE_STOWED},       {true, 20000, DROGUE_STOWED},
      {true, 13700, DROGUE_STOWED},  {true, 13699.9, DROGUE_INFLATING}, {true, 2000, DROGUE_INFLATING},
  };
  for (const Case &c : cases) {
    Start();
    if (c.armed) {
      EXPECT_EQ(Press(*world_, OAPI_KEY_L), 1);
    }
    EXPECT_EQ(D().chutes_armed, c.armed ? 1 : 0);
    StepAt(c.altitude);
    EXPECT_EQ(D().drogue_state, c.state) << c.altitude;
    const UINT cover = mi_capsule() + 4;
    if (c.state == DROGUE_INFLATING) {
      EXPECT_EQ(Visibility(cover), MESHVIS_NEVER) << c.altitude;
      EXPECT_EQ(v_->GetSize(), 32.0);
    } else {
      EXPECT_NE(Visibility(cover), MESHVIS_NEVER) << c.altitude;
      EXPECT_EQ(v_->GetSize(), 4.0);
      EXPECT_EQ(Anim(Inspect(*v_).anim_drogue_inflate()), 1.0);
    }
  }
}

TEST_F(Parachutes, ArmedHighUpTheDrogueWaitsForTheAltitude) {
  Press(*world_, OAPI_KEY_L);
  StepAt(20000, 50);
  EXPECT_EQ(D().drogue_state, DROGUE_STOWED);
  StepAt(13650);
  EXPECT_EQ(D().drogue_state, DROGUE_INFLATING);
}

// Safing or arming again once the drogue has left its stowage changes nothing in the sequence.
TEST_F(Parachutes, ArmingSwitchOnlyCountsWhileTheDrogueIsStowed) {
  Press(*world_, OAPI_KEY_L);
  StepAt(10000);
  ASSERT_EQ(D().drogue_state, DROGUE_INFLATING);
  Press(*world_, OAPI_KEY_L);
  EXPECT_EQ(D().chutes_armed, 0);
  StepAt(10000, 60);
  EXPECT_EQ(D().drogue_state, DROGUE_DEPLOYED);
  StepAt(2900);
  EXPECT_EQ(D().drogue_state, DROGUE_RELEASED);
}

// 1 per second above 2,500 m, 0.25 below; the cross sections use the drag level of the step before.
TEST_F(Parachutes, DrogueInflatesInOneSecondAboveAndFourBelow2500m) {
  struct Case {
    double altitude;
    int steps_to_deploy;  // at 0.25 s: the position reaches exactly 0 one step before it counts
    double per_step;
  };
  for (const Case &c : {Case{5000, 5, 0.25}, Case{2600, 5, 0.25}, Case{2400, 17, 0.0625}}) {
    Start(0.25);
    Press(*world_, OAPI_KEY_L);
    double drag_before = 0;
    for (int step = 1; step <= c.steps_to_deploy; ++step) {
      StepAt(c.altitude);
      const kq2_capsule_inspector::Descent d = D();
      const double c_expected = 16 * drag_before + 4;
      ExpectVector(v_->Physical().cross_sections, _V(c_expected, c_expected, c_expected), 1e-12,
                   "step " + std::to_string(step));
      const double pos = std::fmax(0.0, 1 - step * c.per_step);
      EXPECT_DOUBLE_EQ(d.drogue_pos, pos) << step;
      EXPECT_DOUBLE_EQ(d.drogue_drag, 1 - pos) << step;
      EXPECT_DOUBLE_EQ(Anim(Inspect(*v_).anim_drogue_inflate()), pos) << step;
      EXPECT_EQ(d.drogue_state, step < c.steps_to_deploy ? DROGUE_INFLATING : DROGUE_DEPLOYED) << step;
      drag_before = d.drogue_drag;
    }
    ExpectVector(v_->Physical().rot_drag, _V(1, 1, 1), 0, "deployed");
  }
}

// --- Drogue release and the mains -------------------------------------------------------------------------

TEST_F(Parachutes, DrogueIsCutBelow3000mAndPullsOutTheMains) {
  Press(*world_, OAPI_KEY_L);
  StepAt(5000, 60);
  ASSERT_EQ(D().drogue_state, DROGUE_DEPLOYED);
  StepAt(3000, 5);
  EXPECT_EQ(D().drogue_state, DROGUE_DEPLOYED) << "not below 3,000 m yet";
  EXPECT_EQ(Part("_Drogue"), nullptr);

  StepAt(2999.9);
  const kq2_capsule_inspector::Descent d = D();
  EXPECT_EQ(d.drogue_state, DROGUE_RELEASED);
  EXPECT_EQ(d.main_state, MAIN_INFLATING);
  ::Vessel *drogue = Part("_Drogue");
  ASSERT_NE(drogue, nullptr);
  EXPECT_EQ(drogue->ClassName(), "KQ2/kq2_drogue");
  EXPECT_TRUE(v_->Meshes().at(mi_capsule() + 2).deleted) << "drogue mesh";
  EXPECT_EQ(Visibility(mi_capsule() + 3), MESHVIS_NEVER) << "mains cover";
  EXPECT_EQ(Anim(Inspect(*v_).anim_mains_reveal()), 0.0);
  ASSERT_NE(d.af_mains_v, nullptr);
  ASSERT_NE(d.af_mains_h, nullptr);
  // The drogue's drag stays on until the mains are fully out.
  EXPECT_EQ(d.drogue_drag, 1.0);
}

// 0.25 per second above 2,500 m and 0.125 below; the airfoils use the opening and inflation of the step before.
TEST_F(Parachutes, MainsInflateInFourSecondsAboveAndEightBelow2500m) {
  struct Case {
    double altitude;
    int steps;  // from the release step on, at 0.25 s
    double per_step;
  };
  for (const Case &c : {Case{2900, 17, 0.0625}, Case{2000, 33, 0.03125}}) {
    Start(0.25);
    Press(*world_, OAPI_KEY_L);
    StepAt(5000, 5);
    ASSERT_EQ(D().drogue_state, DROGUE_DEPLOYED);
    double open_before = 0, factor_before = 0.001;
    for (int step = 1; step <= c.steps; ++step) {
      StepAt(c.altitude);
      const kq2_capsule_inspector::Descent d = D();
      const std::string what = std::to_string(c.altitude) + " m, step " + std::to_string(step);
      const double pos = std::fmax(0.0, 1 - step * c.per_step);
      EXPECT_DOUBLE_EQ(d.main_pos, pos) << what;
      EXPECT_DOUBLE_EQ(d.main_open, 1 - pos) << what;
      EXPECT_NEAR(d.main_area_factor, 0.001 + 0.05 * 0.25 * step, 1e-12) << what;
      EXPECT_EQ(d.main_state, step < c.steps ? MAIN_INFLATING : MAIN_INFLATED) << what;
      if (step < c.steps) {
        for (AIRFOILHANDLE h : {d.af_mains_v, d.af_mains_h}) {
          const sim::Airfoil *a = v_->Airfoils().Find(h);
          ASSERT_NE(a, nullptr) << what;
          ExpectVector(a->ref, _V(0, 1, 80 * open_before + 2), 1e-9, what);
          EXPECT_NEAR(a->c, factor_before * 180, 1e-9) << what;
          EXPECT_NEAR(a->S, factor_before * 360, 1e-9) << what;
          EXPECT_EQ(a->A, 1.0) << what;
        }
        ExpectVector(v_->Physical().cross_sections,
                     _V(192 * factor_before + 8, 192 * factor_before + 8, 342 * factor_before + 8), 1e-9, what);
        ExpectVector(v_->Physical().rot_drag, _V(3, 3, 3), 0, what);
        ExpectVector(v_->Physical().pmi, _V(16, 16, 16), 0, what);
        EXPECT_EQ(d.drogue_drag, 1.0) << what;
      }
      open_before = d.main_open;
      factor_before = d.main_area_factor;
    }
    const kq2_capsule_inspector::Descent d = D();
    EXPECT_EQ(d.drogue_pos, 1.0);
    EXPECT_EQ(d.drogue_drag, 0.0);
    ExpectVector(v_->Physical().rot_drag, _V(1, 1, 1), 0, "inflated");
  }
}

// 15 degrees per second up to 30; the chutes' point of action then hangs 5 m from the pivot down the riser.
TEST_F(Parachutes, InflatedMainsTiltTheRiserTo30DegreesAndSwing) {
  Start(0.25);
  ReleaseDrogue();
  InflateMains();
  EXPECT_NEAR(D().mains_tilt, 15 * RAD * 0.25, 1e-12) << "the first inflated step tilts already";
  StepAt(2900, 7);
  EXPECT_NEAR(D().mains_tilt, 30 * RAD, 1e-12);
  StepAt(2900, 40);
  const kq2_capsule_inspector::Descent d = D();
  EXPECT_DOUBLE_EQ(d.mains_tilt, 30 * RAD);
  EXPECT_NEAR(d.mains_tilt, 0.5236, 1e-4);
  EXPECT_NEAR(d.mains_swing_x, 11.0 / 12.0, 1e-12);
  EXPECT_NEAR(d.mains_swing_y, 0.5, 1e-12);
  EXPECT_NEAR(Anim(Inspect(*v_).anim_mains_swing_x()), 11.0 / 12.0, 1e-12);
  const double k = d.main_area_factor;
  EXPECT_GT(k, 0.6);
  for (AIRFOILHANDLE h : {d.af_mains_v, d.af_mains_h}) {
    const sim::Airfoil *a = v_->Airfoils().Find(h);
    ASSERT_NE(a, nullptr);
    ExpectVector(a->ref, _V(0, -1.5 - 5 * 0.5, 2 + 5 * std::sqrt(3.0) / 2), 1e-12, "hanging");
    EXPECT_NEAR(a->c, k * 180, 1e-9);
    EXPECT_NEAR(a->S, k * 360, 1e-9);
    EXPECT_NEAR(a->A, k, 1e-12);
  }
  ExpectVector(v_->Physical().cross_sections, _V(192 * k + 8, 192 * k + 8, 342 * k + 8), 1e-9, "hanging");
  StepAt(2900, 40);
  EXPECT_EQ(D().main_area_factor, 1.0);
}

// --- Touchdown --------------------------------------------------------------------------------------------

TEST_F(Parachutes, TouchdownCutsTheMainsAndRunsTheSprayForFourTenthsOfASecond) {
  Start(0.125);
  ReleaseDrogue();
  InflateMains();
  const PSTREAM_HANDLE spray = D().ps_splash;
  ASSERT_NE(v_->Streams().Find(spray), nullptr);

  StepOnGround();
  kq2_capsule_inspector::Descent d = D();
  EXPECT_EQ(d.landed, 1);
  EXPECT_EQ(d.splash_level, 1.0);
  EXPECT_EQ(d.splash_time, 0.125);
  EXPECT_EQ(d.af_mains_v, nullptr);
  EXPECT_EQ(d.af_mains_h, nullptr);
  EXPECT_EQ(v_->Airfoils().Count(), 0u);
  ExpectVector(v_->Physical().cross_sections, _V(8, 8, 8), 0, "landed");
  EXPECT_EQ(v_->GetSize(), 4.0);
  EXPECT_EQ(Visibility(mi_capsule() + 1), MESHVIS_NEVER) << "main-chute mesh";
  ::Vessel *mains = Part("_MainChute");
  ASSERT_NE(mains, nullptr);
  EXPECT_EQ(mains->ClassName(), "KQ2/kq2_chutes");

  StepOnGround(2);  // 0.375 s of contact
  EXPECT_EQ(D().splash_level, 1.0);
  EXPECT_NE(v_->Streams().Find(spray), nullptr);
  StepOnGround();  // 0.5 s: over
  d = D();
  EXPECT_EQ(d.splash_level, 0.0);
  EXPECT_EQ(d.splash_time, 1.0);
  EXPECT_EQ(d.ps_splash, nullptr);
  EXPECT_EQ(v_->Streams().Find(spray), nullptr);

  StepOnGround(10);
  d = D();
  EXPECT_EQ(d.splash_time, 1.0);
  EXPECT_EQ(d.splash_level, 0.0);
  EXPECT_EQ(d.main_state, MAIN_INFLATED);
  EXPECT_EQ(world_->Vessels().size(), 3u) << "capsule, drogue, mains: the mains go once";
}

// Only inflated mains are cut at contact: an inflating drogue or inflating mains touch down with nothing
// special, and mains still on the ground when they come fully out are cut at once.
TEST_F(Parachutes, GroundContactBeforeTheMainsAreOutWaits) {
  Start(0.25);
  Press(*world_, OAPI_KEY_L);
  StepOnGround(2);
  EXPECT_EQ(D().drogue_state, DROGUE_INFLATING);
  EXPECT_EQ(D().landed, 0);

  Start(0.25);
  ReleaseDrogue();
  StepOnGround(10);
  EXPECT_EQ(D().main_state, MAIN_INFLATING);
  EXPECT_EQ(D().landed, 0);
  EXPECT_EQ(Part("_MainChute"), nullptr);
  StepOnGround(40);
  EXPECT_EQ(D().main_state, MAIN_INFLATED);
  EXPECT_EQ(D().landed, 1);
  EXPECT_NE(Part("_MainChute"), nullptr);
}

TEST_F(Parachutes, SafeChutesNeverComeOutAndNothingCountsAsLanded) {
  for (double altitude : {20000.0, 13000.0, 2900.0, 1000.0}) StepAt(altitude, 10);
  StepOnGround(10);
  const kq2_capsule_inspector::Descent d = D();
  EXPECT_EQ(d.drogue_state, DROGUE_STOWED);
  EXPECT_EQ(d.main_state, MAIN_PACKED);
  EXPECT_EQ(d.landed, 0);
  EXPECT_EQ(Anim(Inspect(*v_).anim_mains_reveal()), 1.0);
  EXPECT_EQ(Anim(Inspect(*v_).anim_main_inflate()), 1.0);
  EXPECT_EQ(world_->Vessels().size(), 1u);
}

// --- The canopies as vessels ------------------------------------------------------------------------------

// The canopy attitude is written as Euler angles; read back through the simulator's convention the drogue
// must have the capsule's own attitude, and the mains the capsule's turned so that their z axis runs up the
// riser line.
TEST_F(Parachutes, CanopiesStartFromTheCapsulesStateInTheSimulatorsConvention) {
  Press(*world_, OAPI_KEY_L);
  StepAt(5000, 60);
  ASSERT_EQ(D().drogue_state, DROGUE_DEPLOYED);

  const MATRIX3 R = EulerRotation(0.3, -0.7, 2.5);
  const VECTOR3 omega = _V(0.01, 0.02, -0.03), air = _V(30, -60, 10);
  Place(*v_, 2900, air, R, omega);
  const sim::FlightState before = v_->State();
  PreStepOnly();
  ::Vessel *drogue = Part("_Drogue");
  ASSERT_NE(drogue, nullptr);
  const sim::FlightState &ds = drogue->State();
  EXPECT_EQ(ds.status, 0);
  ExpectVector(ds.rpos, mul(R, _V(0, -1.061, 2.32)) + before.rpos, 1e-6, "drogue position");
  ExpectVector(ds.rvel, before.rvel + mul(R, _V(0, 0, 50)), 1e-9, "drogue velocity");
  for (int i = 0; i < 3; ++i) ExpectVector(Column(ds.R, i), Column(R, i), 1e-12, "drogue axis " + std::to_string(i));
  ExpectVector(ds.omega, _V(0.01, -0.02, 0.03), 1e-15, "drogue spin");

  InflateMains();
  // Nearly upright, so that the base touches the ground while the release point stays well above it.
  const MATRIX3 R2 = mul(kq2test::NoseUp(), EulerRotation(0.15, -0.1, 1.3));
  const VECTOR3 air2 = _V(5, -7, 2);
  Place(*v_, 0.0, air2, R2, omega);
  const sim::FlightState before2 = v_->State();
  PreStepOnly();
  ::Vessel *mains = Part("_MainChute");
  ASSERT_NE(mains, nullptr);
  const sim::FlightState &ms = mains->State();
  ExpectVector(ms.rpos, mul(R2, _V(0, -1.05, 2.39)) + before2.rpos, 1e-6, "mains position");
  ExpectVector(ms.rvel, before2.rvel - air2, 1e-9, "mains at rest in the air");
  ExpectVector(Column(ms.R, 2), mul(R2, unit(_V(0, -0.5, 0.866))), 1e-12, "mains z along the riser");
  ExpectVector(Column(ms.R, 0), Column(R2, 0), 1e-12, "mains x kept");
  // 30 degrees about the capsule's x axis: the riser direction leans back from +z toward -y.
  EXPECT_NEAR(dotp(Column(ms.R, 2), Column(R2, 2)), std::cos(30 * RAD), 1e-4);
  ExpectVector(ms.omega, _V(0.01, -0.02, 0.03), 1e-15, "mains spin");
}

// Names are built in a 256-character buffer: a long capsule name is shortened and every suffix kept.
TEST_F(Parachutes, ALongCapsuleNameIsShortenedAndOverflowsNothing) {
  const std::string name(300, 'K');
  Start(0.25, KQ2_ROOT_DIR, name);
  JettisonTrunk(5000);
  ReleaseDrogue();
  InflateMains();
  StepOnGround();
  for (const std::string suffix : {"_Trunk", "_Drogue", "_MainChute"}) {
    const std::string expected = name.substr(0, 255 - suffix.size()) + suffix;
    ::Vessel *part = world_->Find(expected);
    ASSERT_NE(part, nullptr) << suffix;
    EXPECT_EQ(part->Name().size(), 255u);
  }
}

}  // namespace
