// Aerodynamics as the World applies it: a drag-only body falls at its terminal velocity, with the density,
// Mach number and airspeed the queries report; an airfoil's callback gets the vessel, its context and the
// angle of attack, and its lift pushes up at a positive angle and down at a negative one; a variable drag
// element acts through its live level.
#include <cmath>
#include <string>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::kGM;
using flighttest::kRadius;

// The US Standard Atmosphere 1976 troposphere (below 11 km): geopotential altitude, T = 288.15 - 6.5 K/km,
// p = p0 (T/T0)^(g0 M0 / R* L), ρ = p M0 / (R* T).
struct Air {
  double density, temperature;
};
Air Troposphere(double z) {
  const double h = z * 6356766.0 / (6356766.0 + z);  // [m'] geopotential
  const double t = 288.15 - 0.0065 * h;              // [K]
  const double p = 101325.0 * std::pow(t / 288.15, 9.80665 * 28.9644 / (8314.32 * 0.0065));
  return {p * 28.9644 / (8314.32 * t), t};
}

double GravityAt(double z) { return kGM / ((kRadius + z) * (kRadius + z)); }

// Above the north pole the air stands still (the planet turns about the local vertical) and "up" is the global
// +y axis, which is the vessel's +y when it is not turned.
VECTOR3 OverPole(double z) { return _V(0, kRadius + z, 0); }

TEST(FlightAero, ADragOnlyBodyFallsAtItsTerminalVelocity) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  // Drag only across the vessel's y axis: Drag = ½ρv² · ½ CW_y cs_y (the legacy model's extra half).
  root.Write("Config/Vessels/drop.cfg", "Mass = 50\nCrossSections = 20 20 20\nCW = 0 0 0 1\n");
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("D", "drop", flighttest::Free(OverPole(5000), _V(0, -11, 0)));
  const ::Vessel &d = *world.Find(h);
  for (int i = 0; i < 1000; ++i) world.Step();  // 20 s, some 17 time constants of v_t / 2g

  const double z = d.GetAltitude();
  const Air air = Troposphere(z);
  // m g = ¼ ρ v² CW_y cs_y. The fall through thickening air keeps the body a little above the speed of the
  // air it is in: about 3e-4 of it (τ dv_t/dt with τ = v_t / 2g), below the 1e-3 allowed.
  const double vt = std::sqrt(4 * 50 * GravityAt(z) / (air.density * 1 * 20));
  EXPECT_GT(z, 4700);
  EXPECT_NEAR(-d.State().rvel.y, vt, 1e-3 * vt);
  EXPECT_NEAR(d.GetAtmDensity(), air.density, 1e-5 * air.density);
  const double speed = length(d.State().rvel);
  EXPECT_NEAR(d.GetMachNumber(), speed / std::sqrt(1.4 * 286.91 * air.temperature), 1e-5);
  VECTOR3 v;
  ASSERT_TRUE(d.GetAirspeedVector(FRAME_LOCAL, v));
  flighttest::ExpectVecNear(v, d.State().rvel, 1e-9, "airspeed over the pole is the velocity");
}

struct Received {
  VESSEL *vessel = nullptr;
  void *context = nullptr;
  double aoa = 0, mach = 0, reynolds = 0;
  int calls = 0;
};

// A thin wing: Cl = 2π α, no moment, no drag of its own.
void ThinWing(VESSEL *v, double aoa, double M, double Re, void *context, double *cl, double *cm, double *cd) {
  Received &r = *static_cast<Received *>(context);
  r.vessel = v;
  r.context = context;
  r.aoa = aoa;
  r.mach = M;
  r.reynolds = Re;
  ++r.calls;
  *cl = 2 * PI * aoa;
  *cm = 0;
  *cd = 0;
}

// The aerodynamic force of one step on a vessel that is not turned, in its own frame: the velocity change
// less gravity's, times m / dt (the loads are held over the step).
VECTOR3 ForceOfOneStep(sim::World &world, const ::Vessel &v) {
  const VECTOR3 v0 = v.State().rvel, p0 = v.State().rpos;
  world.Step();
  const VECTOR3 p_mid = (p0 + v.State().rpos) * 0.5;
  const VECTOR3 g = p_mid * (-kGM / std::pow(length(p_mid), 3));
  return tmul(v.State().R, v.State().rvel - v0 - g * world.Dt()) * (v.GetMass() / world.Dt());
}

TEST(FlightAero, AnAirfoilLiftsAlongItsLiftDirectionWithTheSignOfTheAngleOfAttack) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/glider.cfg", "Mass = 1000\nRotResistance = 0 0 0\n");
  sim::World world(root.Config());
  const double speed = 100, z = 1000, area = 10, chord = 2;  // [m/s], [m], [m^2], [m]
  const Air air = Troposphere(z);
  const double q = 0.5 * air.density * speed * speed;  // [Pa]
  for (double aoa : {5 * RAD, -5 * RAD}) {
    // Moving along the vessel's +z and sinking (α > 0) or rising (α < 0) against its nose.
    OBJHANDLE h = world.CreateVessel(aoa > 0 ? "Up" : "Down", "glider",
                                     flighttest::Free(OverPole(z), _V(0, -std::sin(aoa), std::cos(aoa)) * speed));
    const ::Vessel &v = *world.Find(h);
    Received got;
    oapiGetVesselInterface(h)->CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 0), ThinWing, &got, chord, area, 5);
    const VECTOR3 f = ForceOfOneStep(world, v);
    EXPECT_EQ(got.vessel, oapiGetVesselInterface(h));
    EXPECT_EQ(got.context, &got);
    EXPECT_NEAR(got.aoa, aoa, 1e-12);
    EXPECT_NEAR(got.mach, speed / std::sqrt(1.4 * 286.91 * air.temperature), 1e-5);
    EXPECT_NEAR(got.reynolds, air.density * speed * chord / 1.7894e-5, 1e-5 * got.reynolds);
    // Lift = Cl q S across the airflow, up in the vessel frame for α > 0 and down for α < 0.
    const VECTOR3 along = _V(0, -std::sin(aoa), std::cos(aoa));
    const double lift = 2 * PI * aoa * q * area;  // [N]
    EXPECT_NEAR(dotp(f, along), 0, 1e-4 * std::fabs(lift));
    EXPECT_NEAR(dotp(f, _V(0, std::cos(aoa), std::sin(aoa))), lift, 1e-4 * std::fabs(lift));
    EXPECT_EQ(f.y > 0, aoa > 0);
    EXPECT_NEAR(f.x, 0, 1e-6);
    oapiDeleteVessel(h);
    world.Step();
  }
}

// An airfoil that gives nothing, for a vessel that needs one.
void NoForce(VESSEL *, double, double, double, void *, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 0; }

TEST(FlightAero, AVariableDragElementActsThroughItsLiveLevel) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/glider.cfg", "Mass = 1000\nRotResistance = 0 0 0\n");
  sim::World world(root.Config());
  const double speed = 100, z = 1000;
  OBJHANDLE h = world.CreateVessel("G", "glider", flighttest::Free(OverPole(z), _V(0, 0, speed)));
  const ::Vessel &v = *world.Find(h);
  VESSEL &api = *oapiGetVesselInterface(h);
  // The element is active only on a vessel with an airfoil.
  api.CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 0), NoForce, nullptr, 1, 1, 1);
  double level = 0;
  api.CreateVariableDragElement(&level, 2.0, _V(0, 0, -3));
  EXPECT_LT(length(ForceOfOneStep(world, v)), 1e-3);  // [N] against some 2800 N below
  // F = level · factor · q against the airflow (the velocity at the step's start; the air over the pole
  // stands still).
  level = 0.5;
  const VECTOR3 flow = v.State().rvel;
  const double drag = 0.5 * 2.0 * 0.5 * Troposphere(v.GetAltitude()).density * length2(flow);  // [N]
  flighttest::ExpectVecNear(ForceOfOneStep(world, v), flow * (-drag / length(flow)), 1e-4 * drag, "drag");
}

// Coefficients that are not numbers (a module's division by zero) must not poison the vessel's state.
void NotANumber(VESSEL *, double, double, double, void *, double *cl, double *cm, double *cd) {
  *cl = *cm = *cd = std::nan("");
}

TEST(FlightAero, CoefficientsThatAreNotNumbersAreLeftOutAndReportedOnce) {
  coretest::TempRoot root;
  flighttest::EarthAboutY(root);
  root.Write("Config/Vessels/glider.cfg", "Mass = 1000\n");
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("G", "glider", flighttest::Free(OverPole(1000), _V(0, -1, 100)));
  oapiGetVesselInterface(h)->CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 0), NotANumber, nullptr, 1, 1, 1);
  for (int i = 0; i < 10; ++i) world.Step();
  const sim::FlightState &s = world.Find(h)->State();
  EXPECT_TRUE(std::isfinite(length(s.rpos)) && std::isfinite(length(s.rvel)) && std::isfinite(length(s.omega)));
  int reports = 0;
  for (const std::string &line : world.LogLines()) reports += line.find("not numbers") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

}  // namespace
