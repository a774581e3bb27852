// Capsule aerodynamics: the two coefficient functions the simulator calls, the hull drag and body lift that
// follow altitude, the reentry level, and the airfoils a loaded state rebuilds at post-creation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/reentry_aero.h"
#include "sim/physics/atmosphere.h"
#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Place;

constexpr double kTol = 1e-12;

// The host's induced drag, cl^2 / (pi A e), with the chutes' aspect ratio 0.16 and efficiency 0.2.
double InducedDrag(double cl) { return cl * cl / (PI * 0.16 * 0.2); }

const sim::Airfoil &Record(const ::Vessel &v, AIRFOILHANDLE h) {
  const sim::Airfoil *a = v.Airfoils().Find(h);
  if (!a) throw std::runtime_error("no such airfoil");
  return *a;
}

void ExpectVector(const VECTOR3 &a, const VECTOR3 &b, double tol, const std::string &what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Aerodynamics : public DescentFixture {};

// --- Coefficient functions --------------------------------------------------------------------------------

// The functions are read from the airfoils the capsule hands the simulator: the body lift once the trunk has
// gone, the chute drag once the drogue has been cut.
TEST_F(Aerodynamics, CoefficientFunctionsFollowTheirTablesAtEveryListedAngle) {
  JettisonTrunk();
  ReleaseDrogue();
  const kq2_capsule_inspector::Descent d = D();
  const AirfoilCoeffFunc body_v = Record(*v_, d.af_body_v).cf, body_h = Record(*v_, d.af_body_h).cf;
  const AirfoilCoeffFunc chute_v = Record(*v_, d.af_mains_v).cf, chute_h = Record(*v_, d.af_mains_h).cf;
  ASSERT_TRUE(body_v && body_h && chute_v && chute_h);

  struct Case {
    double deg;
    double lift_table;   // the body-lift table value, interpolated by hand
    double chute_table;  // the chute table value
  };
  const Case cases[] = {
      {-180, 0, 0},       {-157.5, -0.1, 0.1},
      {-135, -0.2, 0.2},  {-90, 0, 0},
      {-45, -0.2, 0.2},   {-22.5, -0.1, 0.1},
      {0, 0, 0},          {11.25, 0.05, -0.05},
      {22.5, 0.1, -0.1},  {45, 0.2, -0.2},
      {90, 0, 0},         {135, 0.2, -0.2},
      {157.5, 0.1, -0.1}, {170, 0.1 * 10 / 22.5, -0.1 * 10 / 22.5},
      {180, 0, 0},
  };
  for (const Case &c : cases) {
    const double aoa = c.deg * PI / 180;
    for (AirfoilCoeffFunc f : {body_v, body_h}) {
      double cl = -1, cm = -1, cd = -1;
      f(aoa, 25.0, 1e7, &cl, &cm, &cd);
      EXPECT_NEAR(cl, 18 * c.lift_table, 1e-9) << "body lift at " << c.deg;
      EXPECT_EQ(cm, 0.0) << c.deg;
      EXPECT_EQ(cd, 0.00001) << c.deg;
    }
    for (AirfoilCoeffFunc f : {chute_v, chute_h}) {
      double cl = -1, cm = -1, cd = -1;
      f(aoa, 0.3, 1e8, &cl, &cm, &cd);
      EXPECT_EQ(cl, 0.0) << c.deg;
      EXPECT_EQ(cm, 0.0) << c.deg;
      EXPECT_NEAR(cd, 2.5 + InducedDrag(c.chute_table), 1e-9) << "chute drag at " << c.deg;
    }
  }
  double cl, cm, cd;
  body_v(45 * PI / 180, 0, 0, &cl, &cm, &cd);
  EXPECT_NEAR(cl, 3.6, 1e-12);
  body_v(170 * PI / 180, 0, 0, &cl, &cm, &cd);
  EXPECT_NEAR(cl, 0.8, 1e-12);
}

// --- Hull drag and body lift by altitude -------------------------------------------------------------------

TEST_F(Aerodynamics, HullDragAndBodyLiftAreaFollowAltitudeOnceTheTrunkHasGone) {
  struct Case {
    double altitude;  // [m]
    double body_drag;
  };
  // (h - 50 km) * 0.35 / 150 km + 0.65, held to [0.65, 1].
  const Case cases[] = {{0, 0.65}, {50e3, 0.65}, {125e3, 0.825}, {200e3, 1.0}, {250e3, 1.0}};

  StepAt(125e3);
  EXPECT_EQ(D().body_drag, 1.0) << "the trunk is still on";
  JettisonTrunk();
  for (const Case &c : cases) {
    StepAt(c.altitude);
    const kq2_capsule_inspector::Descent d = D();
    EXPECT_NEAR(d.body_drag, c.body_drag, kTol) << c.altitude;
    for (AIRFOILHANDLE h : {d.af_body_v, d.af_body_h}) {
      const sim::Airfoil &a = Record(*v_, h);
      EXPECT_NEAR(a.S, 3.0 / c.body_drag, 1e-9) << c.altitude;
      EXPECT_EQ(a.c, 1.4);
      EXPECT_EQ(a.A, 1.0);
      ExpectVector(a.ref, _V(0, 0, 0), 0, "body-lift reference point");
    }
    EXPECT_EQ(Record(*v_, d.af_body_v).align, LIFT_VERTICAL);
    EXPECT_EQ(Record(*v_, d.af_body_h).align, LIFT_HORIZONTAL);
  }
  // The listed areas: 4.615 m^2 low down, 3.636 at 125 km, 3.0 at the top.
  EXPECT_NEAR(3.0 / 0.65, 4.615, 1e-3);
  EXPECT_NEAR(3.0 / 0.825, 3.636, 1e-3);
}

// The two hull elements follow body_drag and the drogue element drogue_drag, live, through their pointers.
TEST_F(Aerodynamics, DragElementsReadTheirLevelsLive) {
  JettisonTrunk();
  StepAt(50e3);
  const auto elements = v_->DragElements().Live();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(*elements[0]->level, 0.65);
  EXPECT_EQ(*elements[1]->level, 0.65);
  EXPECT_EQ(*elements[2]->level, 0.0);
}

// --- Reentry level ----------------------------------------------------------------------------------------

TEST(ReentryLevel, FollowsMachNumberAndDensity) {
  struct Case {
    double mach, density;  // [kg/m^3]
    double level;          // (M - 10) / 4 times (rho 1e5 - 3) / 10, each held to [0, 1]
  };
  const Case cases[] = {
      {12, 8e-5, 0.25}, {9, 1.0, 0},          {10, 1e-3, 0}, {14, 1.3e-4, 1.0}, {20, 1e-2, 1.0},
      {12, 3e-5, 0},    {13, 5.5e-5, 0.1875}, {25, 0, 0},    {11, 2e-3, 0.25},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(kq2::ReentryLevel(c.mach, c.density), c.level, kTol) << c.mach << " " << c.density;
}

// Placed in the real flow, the capsule takes Mach number and density from the simulator. From 76 km up the
// density is not asked for: there the air would still give a faint glow, but the capsule shows none.
TEST_F(Aerodynamics, ReentryLevelUsesTheFlowAndIgnoresTheAirAbove76Km) {
  const double a75 = sim::phys::Atmosphere(75e3).speed_of_sound;
  Place(*v_, 75e3, _V(0, 0, -20 * a75));
  if (Api()->GetAtmDensity() == 0) GTEST_SKIP() << "the World has no atmosphere yet";

  // With the trunk on, nothing of it runs, however hot the flow.
  StepAt(60e3, 1, _V(0, 0, -6000));
  EXPECT_EQ(D().reentry_level, 0.0);

  JettisonTrunk(60e3);
  struct Case {
    double altitude;  // [m]
    bool glows;
  };
  for (const Case &c : {Case{75.5e3, true}, Case{76e3, false}, Case{76.5e3, false}}) {
    const double a = sim::phys::Atmosphere(c.altitude).speed_of_sound;
    Place(*v_, c.altitude, _V(0, 0, -20 * a));
    const double mach = Api()->GetMachNumber(), density = Api()->GetAtmDensity();
    ASSERT_GT(density * 1e5, 3.0) << "the air at " << c.altitude << " m would glow";
    StepAt(c.altitude, 1, _V(0, 0, -20 * a));
    const double expected = c.glows ? std::fmin(1.0, (mach - 10) / 4) * std::fmin(1.0, (density * 1e5 - 3) / 10) : 0;
    EXPECT_NEAR(D().reentry_level, expected, 1e-9) << c.altitude;
  }
}

// --- Airfoils of a loaded state ---------------------------------------------------------------------------

// The scenario lines come with a later part of the capsule; here the test puts the loaded values in place and
// runs post-creation again, as the simulator does after loading.
TEST_F(Aerodynamics, PostCreationRebuildsTheAirfoilsALoadedStateImplies) {
  struct Case {
    const char *what;
    int drogue_state, main_state, landed, trunk_jettisoned;
    bool body, mains;
    VECTOR3 cross_sections, rot_drag, pmi;
  };
  // main_area_factor is 0.001 from set-up: 150k + 50 and 300k + 50.
  const double k = 0.001;
  const Case cases[] = {
      {"packed", DROGUE_STOWED, MAIN_PACKED, 0, 0, false, false, _V(8, 8, 8), _V(0.05, 0.05, 0.025),
       _V(1.9, 1.9, 1.72)},
      {"trunk gone", DROGUE_STOWED, MAIN_PACKED, 0, 1, true, false, _V(8, 8, 8), _V(0.05, 0.05, 0.025),
       _V(1.9, 1.9, 1.72)},
      {"drogue out", DROGUE_DEPLOYED, MAIN_PACKED, 0, 1, true, false, _V(20, 20, 20), _V(1, 1, 1), _V(1.9, 1.9, 1.72)},
      {"mains inflating", DROGUE_RELEASED, MAIN_INFLATING, 0, 1, true, true,
       _V(150 * k + 50, 150 * k + 50, 300 * k + 50), _V(3, 3, 3), _V(16, 16, 16)},
      {"mains out", DROGUE_RELEASED, MAIN_INFLATED, 0, 1, true, true, _V(150 * k + 50, 150 * k + 50, 300 * k + 50),
       _V(3, 3, 3), _V(16, 16, 16)},
      {"saved after touchdown", DROGUE_RELEASED, MAIN_INFLATED, 1, 1, true, false, _V(8, 8, 8), _V(3, 3, 3),
       _V(16, 16, 16)},
      {"inflating and landed", DROGUE_RELEASED, MAIN_INFLATING, 1, 0, false, false, _V(8, 8, 8), _V(3, 3, 3),
       _V(16, 16, 16)},
  };
  for (const Case &c : cases) {
    Start();
    Inspect(*v_).set_loaded_descent(c.drogue_state, c.main_state, c.landed, c.trunk_jettisoned, 0);
    v_->Interface2()->clbkPostCreation();
    const kq2_capsule_inspector::Descent d = D();
    EXPECT_EQ(v_->Airfoils().Count(), (c.body ? 2u : 0u) + (c.mains ? 2u : 0u)) << c.what;
    EXPECT_EQ(d.af_body_v != nullptr, c.body) << c.what;
    EXPECT_EQ(d.af_mains_v != nullptr, c.mains) << c.what;
    EXPECT_EQ(d.af_mains_h != nullptr, c.mains) << c.what;
    if (c.mains) {
      for (AIRFOILHANDLE h : {d.af_mains_v, d.af_mains_h}) {
        const sim::Airfoil &a = Record(*v_, h);
        ExpectVector(a.ref, _V(0, -1, 82), 0, c.what);
        EXPECT_EQ(a.c, 180.0) << c.what;
        EXPECT_EQ(a.S, 360.0) << c.what;
        EXPECT_EQ(a.A, 1.0) << c.what;
      }
    }
    ExpectVector(v_->Physical().cross_sections, c.cross_sections, 1e-12, c.what);
    ExpectVector(v_->Physical().rot_drag, c.rot_drag, 0, c.what);
    ExpectVector(v_->Physical().pmi, c.pmi, 0, c.what);
  }
}

}  // namespace
