// Aerodynamics: airfoil lift and side force, the area rule, moments, drag elements,
// damping, the legacy drag model and a body falling to its terminal velocity.
#include "sim/physics/aero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/physics/flight.h"

namespace sim::phys {
namespace {

// Thin-airfoil lift, a constant moment and drag.
void LinearCoeff(double aoa, double, double, double *cl, double *cm, double *cd) {
  *cl = 2 * PI * aoa;
  *cm = -0.1;
  *cd = 0.05;
}

struct ExCapture {
  VESSEL *owner = nullptr;
  double aoa = 0, mach = 0, re = 0;
};
void CapturingCoeff(VESSEL *v, double aoa, double m, double re, void *ctx, double *cl, double *cm, double *cd) {
  auto *c = static_cast<ExCapture *>(ctx);
  c->owner = v;
  c->aoa = aoa;
  c->mach = m;
  c->re = re;
  *cl = 1.0;
  *cm = 0;
  *cd = 0;
}

AeroInput Air(const VECTOR3 &v) {
  AeroInput in;
  in.v = v;
  in.density = 1.2;
  in.speed_of_sound = 340;
  in.mass = 1000;
  in.pmi = _V(2, 2, 2);
  in.dt = 0.02;
  return in;
}

Airfoil Wing(AIRFOIL_ORIENTATION align, double S) {
  Airfoil af;
  af.align = align;
  af.cf = LinearCoeff;
  af.c = 1.5;
  af.S = S;
  af.A = 5;
  return af;
}

AeroConfig NoDamping() {
  AeroConfig cfg;
  cfg.rot_drag = _V(0, 0, 0);
  return cfg;
}

TEST(PhysAirfoil, VerticalLiftIsUpAtPositiveAndDownAtNegativeAngleOfAttack) {
  for (double aoa : {0.1, -0.1}) {
    SCOPED_TRACE(aoa);
    // The air comes from below the nose for a positive angle: v_y = -V sin α.
    const double speed = 100;
    const VECTOR3 v = _V(0, -speed * std::sin(aoa), speed * std::cos(aoa));
    const AeroResult r = AeroLoads(NoDamping(), {Wing(LIFT_VERTICAL, 10)}, {}, Air(v));
    const double q = 0.5 * 1.2 * speed * speed;
    // Lift perpendicular to the airflow, in the y-z plane, with the sign of α.
    const VECTOR3 lift_dir = _V(0, std::cos(aoa), std::sin(aoa));
    const VECTOR3 drag_dir = v * (-1 / speed);
    EXPECT_NEAR(dotp(r.loads.force, lift_dir), 2 * PI * aoa * q * 10, 1e-9 * q);
    EXPECT_NEAR(dotp(r.loads.force, drag_dir), 0.05 * q * 10, 1e-9 * q);
    EXPECT_EQ(r.loads.force.x, 0.0);
    EXPECT_GT(r.loads.force.y * aoa, 0.0);
    // At the centre of mass only the coefficient moment remains: Cm q S c about x.
    EXPECT_NEAR(r.loads.torque.x, -0.1 * q * 10 * 1.5, 1e-9 * q);
    EXPECT_NEAR(r.lift, 2 * PI * aoa * q * 10, 1e-9 * q);
  }
}

TEST(PhysAirfoil, HorizontalSideForceFollowsTheSideslip) {
  for (double beta : {0.2, -0.2}) {
    SCOPED_TRACE(beta);
    const double speed = 80;
    const VECTOR3 v = _V(-speed * std::sin(beta), 0, speed * std::cos(beta));  // β = atan2(-v_x, v_z)
    const AeroResult r = AeroLoads(NoDamping(), {Wing(LIFT_HORIZONTAL, 4)}, {}, Air(v));
    const double q = 0.5 * 1.2 * speed * speed;
    const VECTOR3 side = _V(std::cos(beta), 0, std::sin(beta));  // unit(v_z, 0, -v_x)
    EXPECT_NEAR(dotp(r.loads.force, side), 2 * PI * beta * q * 4, 1e-9 * q);
    EXPECT_GT(r.loads.force.x * beta, 0.0);
    EXPECT_NEAR(r.loads.torque.y, -0.1 * q * 4 * 1.5, 1e-9 * q);
    EXPECT_EQ(r.loads.torque.x, 0.0);
  }
}

TEST(PhysAirfoil, ZeroAreaTakesTheCrossSectionsAndNoMoment) {
  AeroConfig cfg = NoDamping();
  cfg.cs = _V(3, 5, 7);
  const VECTOR3 v = _V(6, -8, 0.0) + _V(0, 0, 10);  // |v| = sqrt(200)
  const VECTOR3 d = v * (-1 / length(v));
  const double q = 0.5 * 1.2 * length2(v);
  const AeroResult vert = AeroLoads(cfg, {Wing(LIFT_VERTICAL, 0)}, {}, Air(v));
  const double s_v = std::fabs(d.z) * 7 + std::fabs(d.y) * 5;
  EXPECT_NEAR(dotp(vert.loads.force, d), 0.05 * q * s_v, 1e-9 * q);
  EXPECT_EQ(vert.loads.torque.x, 0.0);
  const AeroResult hor = AeroLoads(cfg, {Wing(LIFT_HORIZONTAL, 0)}, {}, Air(v));
  const double s_h = std::fabs(d.z) * 7 + std::fabs(d.x) * 7;  // cs.z twice
  EXPECT_NEAR(dotp(hor.loads.force, d), 0.05 * q * s_h, 1e-9 * q);
}

TEST(PhysAirfoil, ForceAwayFromTheCentreGivesItsMoment) {
  Airfoil af = Wing(LIFT_VERTICAL, 10);
  af.ref = _V(0, 0, -2);  // behind the centre of mass
  const VECTOR3 v = _V(0, -10, 100);
  const AeroResult r = AeroLoads(NoDamping(), {af}, {}, Air(v));
  const AeroResult at_cg = AeroLoads(NoDamping(), {Wing(LIFT_VERTICAL, 10)}, {}, Air(v));
  // Lift behind the centre of mass pitches the nose down (-x): cross(F, r).
  const VECTOR3 extra = crossp(r.loads.force, af.ref);
  EXPECT_NEAR(r.loads.torque.x - at_cg.loads.torque.x, extra.x, 1e-6);
  EXPECT_LT(extra.x, 0.0);
}

TEST(PhysAirfoil, ExCallbackGetsOwnerContextMachAndReynolds) {
  ExCapture cap;
  Airfoil af;
  af.cf_ex = CapturingCoeff;
  af.owner = reinterpret_cast<VESSEL *>(0x1234);
  af.context = &cap;
  af.c = 2.0;
  af.S = 1.0;
  const VECTOR3 v = _V(0, -30, 170);
  AeroLoads(NoDamping(), {af}, {}, Air(v));
  EXPECT_EQ(cap.owner, af.owner);
  EXPECT_NEAR(cap.aoa, std::atan2(30, 170), 1e-15);
  EXPECT_NEAR(cap.mach, length(v) / 340, 1e-15);
  EXPECT_NEAR(cap.re, 1.2 * length(v) * 2.0 / 1.7894e-5, 1e-6);
}

TEST(PhysAirfoil, SkippedEntirelyWhenTheAirflowHasNoAxialPart) {
  double level = 1.0;
  const AeroResult r =
      AeroLoads(AeroConfig{}, {Wing(LIFT_VERTICAL, 10)}, {{&level, 5, _V(0, 0, 0)}}, Air(_V(0, -50, 0)));
  EXPECT_EQ(length(r.loads.force), 0.0);
  EXPECT_EQ(length(r.loads.torque), 0.0);
}

TEST(PhysDragElement, ActsOnlyWithAirfoilsAndSkipsZeroLevels) {
  double level = 0.5, off = 0.0;
  const std::vector<DragElement> elements = {{&level, 4.0, _V(0, 0, 10)}, {&off, 100.0, _V(0, 0, 0)}};
  const VECTOR3 v = _V(0, 0, -50);  // falling tail first
  Airfoil none = Wing(LIFT_VERTICAL, 1);
  none.cf = [](double, double, double, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 0; };
  const AeroResult with = AeroLoads(NoDamping(), {none}, elements, Air(v));
  const double q = 0.5 * 1.2 * 2500;
  EXPECT_NEAR(with.loads.force.z, 0.5 * 4.0 * q, 1e-9 * q);
  // At +10 m on z the drag (+z) gives no moment: it lies along the arm.
  EXPECT_NEAR(length(with.loads.torque), 0.0, 1e-9);
  // A sideways flow on an element ahead of the centre turns the vessel.
  const AeroResult side = AeroLoads(NoDamping(), {none}, elements, Air(_V(5, 0, -50)));
  EXPECT_NE(side.loads.torque.y, 0.0);
  // Without airfoils the legacy model runs and the elements do nothing.
  AeroConfig cfg = NoDamping();
  const AeroResult legacy = AeroLoads(cfg, {}, elements, Air(v));
  EXPECT_NEAR(legacy.loads.force.z, q * 0.5 * cfg.cw_z_pos * cfg.cs.z, 1e-9 * q);
}

TEST(PhysDamping, WithAirfoilsIsCappedAtStoppingTheRotationInOneStep) {
  AeroConfig cfg;
  cfg.cs = _V(8, 8, 8);
  cfg.rot_drag = _V(0.05, 1e6, 0.025);
  Airfoil none = Wing(LIFT_VERTICAL, 1);
  none.cf = [](double, double, double, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 0; };
  AeroInput in = Air(_V(0, 0, 100));
  in.omega = _V(0.1, 0.2, -0.3);
  const AeroResult r = AeroLoads(cfg, {none}, {}, in);
  const double qd = 0.5 * 1.2 * 130 * 130;  // ½ρ(|v| + 30)^2
  EXPECT_NEAR(r.loads.torque.x, -qd * 8 * 0.05 * 0.1, 1e-9);
  EXPECT_NEAR(r.loads.torque.y, -(2 * 1000 / 0.02) * 0.2, 1e-9);  // capped: I m / Δt
  EXPECT_NEAR(r.loads.torque.z, qd * 8 * 0.025 * 0.3, 1e-9);
}

struct LegacyCase {
  VECTOR3 v;
};
class PhysLegacyDrag : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(PhysLegacyDrag, UsesHalfTheCrossSectionDragAndOnlyCwzPlus) {
  AeroConfig cfg;
  cfg.cs = _V(2, 3, 4);
  cfg.cw_x = 0.9;
  cfg.cw_y = 0.7;
  cfg.cw_z_pos = 0.5;
  cfg.cw_z_neg = 99;  // never used
  cfg.rot_drag = _V(0, 0, 0);
  const VECTOR3 v = GetParam().v;
  const AeroResult r = AeroLoads(cfg, {}, {}, Air(v));
  const double speed = length(v);
  const VECTOR3 u = v / speed;
  const double q = 0.5 * 1.2 * speed * speed;
  const double drag = q * 0.5 * (0.9 * 2 * std::fabs(u.x) + 0.7 * 3 * std::fabs(u.y) + 0.5 * 4 * std::fabs(u.z));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.loads.force.data[i], -u.data[i] * drag, 1e-9 * q);
  EXPECT_EQ(length(r.loads.torque), 0.0);
  EXPECT_NEAR(r.drag, drag, 1e-9 * q);
}

INSTANTIATE_TEST_SUITE_P(Directions, PhysLegacyDrag,
                         ::testing::Values(LegacyCase{_V(0, 0, 50)}, LegacyCase{_V(0, 0, -50)},
                                           LegacyCase{_V(30, 0, 0)}, LegacyCase{_V(0, -20, 0)},
                                           LegacyCase{_V(10, -20, 30)}));

TEST(PhysLegacyModel, NothingBelowTheSpeedThresholdOrWithoutAir) {
  EXPECT_EQ(length(AeroLoads(AeroConfig{}, {}, {}, Air(_V(1e-9, 0, 0))).loads.force), 0.0);
  AeroInput vacuum = Air(_V(0, 0, 100));
  vacuum.density = 0;
  EXPECT_EQ(length(AeroLoads(AeroConfig{}, {}, {}, vacuum).loads.force), 0.0);
}

TEST(PhysLegacyModel, DampingIsDensitySizeMassTimesRotDrag) {
  AeroConfig cfg;
  cfg.size = 4;
  cfg.rot_drag = _V(0.05, 0.05, 0.025);
  AeroInput in = Air(_V(0, 0, 10));
  in.omega = _V(0.1, -0.2, 0.3);
  const AeroResult r = AeroLoads(cfg, {}, {}, in);
  const double k = 1.2 * 4 * 1000;
  EXPECT_NEAR(r.loads.torque.x, -k * 0.05 * 0.1, 1e-9);
  EXPECT_NEAR(r.loads.torque.y, k * 0.05 * 0.2, 1e-9);
  EXPECT_NEAR(r.loads.torque.z, -k * 0.025 * 0.3, 1e-9);
}

TEST(PhysDrag, InducedAndWaveDrag) {
  EXPECT_NEAR(InducedDrag(0.5, 6, 0.8), 0.25 / (PI * 4.8), 1e-15);
  EXPECT_EQ(WaveDrag(0.5, 0.75, 1.0, 1.1, 0.04), 0.0);
  EXPECT_NEAR(WaveDrag(0.875, 0.75, 1.0, 1.1, 0.04), 0.02, 1e-15);
  EXPECT_EQ(WaveDrag(1.05, 0.75, 1.0, 1.1, 0.04), 0.04);
  EXPECT_NEAR(WaveDrag(2.0, 0.75, 1.0, 1.1, 0.04), 0.04 * std::sqrt(0.21 / 3.0), 1e-15);
  // A fall-off that begins at or below Mach 1 keeps the peak instead of a root of a negative number or 0/0.
  EXPECT_EQ(WaveDrag(1.0, 0.5, 0.8, 1.0, 0.04), 0.04);
  EXPECT_EQ(WaveDrag(1.5, 0.5, 0.8, 0.9, 0.04), 0.04);
  EXPECT_EQ(WaveDrag(0.95, 0.5, 0.8, 0.9, 0.04), 0.04);
}

// A control surface at deflection `level`: lift -level q area dCl along the lift (side) direction of its axis,
// the other way for the negative axes, and |level| q area of drag, at its point.
TEST(PhysControlSurface, LiftAlongItsAxisAndDragAtItsPoint) {
  const VECTOR3 v = _V(0, -10, 100);  // sinking a little: the lift direction is up and a little back
  const AeroInput in = Air(v);
  const double q = 0.5 * 1.2 * length2(v);
  const VECTOR3 d = unit(v) * -1.0, l = unit(_V(0, v.z, -v.y)), side = unit(_V(v.z, 0, -v.x));
  struct Case {
    int axis;
    double level;
    VECTOR3 lift_dir;  // of a positive deflection
  } cases[] = {
      {AIRCTRL_AXIS_XPOS, 1.0, l * -1.0}, {AIRCTRL_AXIS_XPOS, -0.5, l * -1.0}, {AIRCTRL_AXIS_XNEG, 1.0, l},
      {AIRCTRL_AXIS_YPOS, 0.7, side * -1.0}, {AIRCTRL_AXIS_YNEG, 0.7, side},
  };
  const AeroResult plain = AeroLoads(NoDamping(), {Wing(LIFT_VERTICAL, 10)}, {}, in);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.axis * 10 + c.level);
    ControlSurface cs;
    cs.axis = c.axis;
    cs.ref = _V(1, 0.5, -4);
    cs.area = 1.5;
    cs.dCl = 0.6;
    cs.level = c.level;
    const AeroResult r = AeroLoads(NoDamping(), {Wing(LIFT_VERTICAL, 10)}, {}, in, {cs});
    const VECTOR3 f = c.lift_dir * (c.level * q * cs.area * cs.dCl) + d * (std::fabs(c.level) * q * cs.area);
    const VECTOR3 df = r.loads.force - plain.loads.force, dm = r.loads.torque - plain.loads.torque;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(df.data[i], f.data[i], 1e-6 * q);
      EXPECT_NEAR(dm.data[i], crossp(f, cs.ref).data[i], 1e-5 * q);
    }
    // The reported drag is the airfoils' and drag elements' only, as the simulator reports it.
    EXPECT_NEAR(r.drag, plain.drag, 1e-9 * q);
  }
  // Without airfoils (the legacy model) the surfaces do nothing, as drag elements do nothing.
  ControlSurface cs;
  cs.area = 1.5;
  cs.dCl = 0.6;
  cs.level = 1;
  const AeroResult legacy = AeroLoads(NoDamping(), {}, {}, in, {cs});
  const AeroResult none = AeroLoads(NoDamping(), {}, {}, in);
  EXPECT_EQ(legacy.loads.force.z, none.loads.force.z);
  EXPECT_EQ(legacy.loads.torque.x, none.loads.torque.x);
}

TEST(PhysFlight, DragOnlyBodyFallsAtItsTerminalVelocity) {
  // 100 kg, CW 1 on 10 m^2, dropped from rest 2 km above the north pole (where the
  // air is at rest in the global frame) of a planet turning about +y. Legacy drag:
  // m g = q · ½ CW cs, so v_t = sqrt(4 m g / (ρ CW cs)).
  FlightModel model;
  model.planet = PlanetRotation(RotationElements{kEarthRotationPeriod}, 51544.5);
  model.empty_mass = 100;
  model.aero.cs = _V(10, 10, 10);
  model.aero.cw_x = model.aero.cw_y = model.aero.cw_z_pos = 1.0;
  model.aero.rot_drag = _V(0, 0, 0);
  RigidState s;
  s.pos = _V(0, kEarthRadius + 2000, 0);
  const double dt = 0.02;
  for (int i = 0; i < 1500; ++i) s = FlightStep(model, s, i * dt, dt);  // 30 s
  const double r = length(s.pos);
  const double z = r - kEarthRadius;
  // Troposphere density from the 1976 constants, independently of the model.
  const double h = z * 6369e3 / (6369e3 + z);
  const double T = 288.15 - 0.0065 * h;
  const double rho = 101325 * std::pow(T / 288.15, 9.80665 * 28.9644 / (8314.32 * 0.0065)) / (287.05287 * T);
  const double g = kEarthGM / (r * r);
  const double vt = std::sqrt(4 * 100 * g / (rho * 10));
  EXPECT_NEAR(length(s.vel), vt, 3e-3 * vt);
  EXPECT_LT(s.vel.y, 0.0);
  EXPECT_GT(z, 1000.0);  // still well above the ground
}

}  // namespace
}  // namespace sim::phys
