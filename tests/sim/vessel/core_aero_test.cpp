// Aerodynamic records through the SDK: airfoils and their edits, variable drag elements, and the docking
// port parameters a vessel sets on itself.
#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

// Each test builds a World over a temporary root, creates a plain probe vessel, changes it through
// the VESSEL interface and reads the result back, mostly from the World's own record through Find.
// Setters are thus judged by what was stored, or by how the next step flies. The lift callbacks
// serve mainly as identities for pointer comparison; in the flight test LiftEx also supplies
// constant coefficients of 3.
void LiftA(double, double, double, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 1; }
void LiftB(double, double, double, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 2; }
void LiftEx(VESSEL *, double, double, double, void *, double *cl, double *cm, double *cd) { *cl = *cm = *cd = 3; }

TEST(CoreAero, EditAirfoilChangesWhatItsFlagsName) {
  struct Case {
    // One bit per argument of EditAirfoil: 0x0A is 0x02 | 0x08, so the callback becomes LiftB and
    // S goes from 10 to 20, while ref, c and A keep their values.
    DWORD flag;
    bool ref, cf, c, S, A;
  } cases[] = {
      {0x00, false, false, false, false, false}, {0x01, true, false, false, false, false},
      {0x02, false, true, false, false, false},  {0x04, false, false, true, false, false},
      {0x08, false, false, false, true, false},  {0x10, false, false, false, false, true},
      {0x1F, true, true, true, true, true},      {0x0A, false, true, false, true, false},
  };
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("A", "probe_plain", coretest::Orbiting());
  VESSEL *v = oapiGetVesselInterface(h);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    int context = 0;
    AIRFOILHANDLE af = v->CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 1), LiftEx, &context, 2, 10, 3);
    // Every argument differs from the one given at creation, so a field written without its flag
    // shows up as well as one left out.
    v->EditAirfoil(af, c.flag, _V(0, 0, -1), LiftB, 4, 20, 6);
    const sim::Airfoil *a = world.Find(h)->Airfoils().Find(af);
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->ref.z, c.ref ? -1 : 1);
    // An airfoil holds one callback of either form: setting the plain one must clear cf_ex, and
    // without the flag cf stays null.
    EXPECT_EQ(a->cf, c.cf ? &LiftB : nullptr);
    EXPECT_EQ(a->cf_ex, c.cf ? nullptr : &LiftEx);
    EXPECT_DOUBLE_EQ(a->c, c.c ? 4 : 2);
    EXPECT_DOUBLE_EQ(a->S, c.S ? 20 : 10);
    EXPECT_DOUBLE_EQ(a->A, c.A ? 6 : 3);
    // Each pass removes its own airfoil, which the count of 1 after the loop relies on.
    EXPECT_TRUE(v->DelAirfoil(af));
    EXPECT_FALSE(v->DelAirfoil(af));
  }
  v->CreateAirfoil(LIFT_HORIZONTAL, _V(0, 0, 0), LiftA, 1, 2, 3);  // the form without a handle
  ASSERT_EQ(world.Find(h)->Airfoils().Count(), 1u);
  EXPECT_EQ(world.Find(h)->Airfoils().At(0)->align, LIFT_HORIZONTAL);
}

// The World binds a vessel's aerodynamics once and refreshes it only when the vessel's configuration changed: each
// setter must make the next step fly with its value. The same two steps without the edit are the reference.
TEST(CoreAero, AnEditBetweenStepsActsInTheNextStep) {
  struct Case {
    const char *what;
    bool airfoil;  // the vessel has one (or flies on its cross sections and CW)
    // The handle is null in the cases without an airfoil, so only the EditAirfoil case may use it.
    void (*edit)(VESSEL *, AIRFOILHANDLE);
  } cases[] = {
      {"SetCrossSections", true, [](VESSEL *v, AIRFOILHANDLE) { v->SetCrossSections(_V(40, 40, 40)); }},
      {"SetCW", false, [](VESSEL *v, AIRFOILHANDLE) { v->SetCW(0.5, 0.6, 0.7, 0.8); }},
      {"SetRotDrag", true, [](VESSEL *v, AIRFOILHANDLE) { v->SetRotDrag(_V(1, 1, 1)); }},
      {"SetSize", false, [](VESSEL *v, AIRFOILHANDLE) { v->SetSize(30); }},
      {"EditAirfoil", true, [](VESSEL *v, AIRFOILHANDLE af) { v->EditAirfoil(af, 0x08, _V(0, 0, 0), nullptr, 0, 40, 0); }},
  };
  // Every call starts a fresh World from the same state, and a null case gives the reference run.
  // The state is returned by value because the World ends with the call.
  auto fly = [](bool airfoil, const Case *c) {
    TempRoot root;
    sim::World world(root.Config());
    VESSELSTATUS vs = {};
    vs.rpos = _V(6371e3 + 30e3, 0, 0);
    vs.rvel = _V(300, 0, 2000);
    vs.vrot = _V(0.1, 0.2, 0.3);
    OBJHANDLE h = world.CreateVessel("A", "probe_plain", vs);
    VESSEL *v = oapiGetVesselInterface(h);
    AIRFOILHANDLE af = airfoil ? v->CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 1), LiftEx, nullptr, 2, 10, 3) : nullptr;
    // This step comes before the edit so that the old values are already bound; otherwise a setter
    // that triggers no refresh would still pass.
    world.Step();
    if (c) c->edit(v, af);
    world.Step();
    return world.Find(h)->State();
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const sim::FlightState plain = fly(c.airfoil, nullptr), edited = fly(c.airfoil, &c);
    // The comparison is exact on purpose: one differing component is enough.
    EXPECT_TRUE(edited.rvel.x != plain.rvel.x || edited.rvel.z != plain.rvel.z || edited.omega.x != plain.omega.x);
  }
}

TEST(CoreAero, DragElementsReadTheirLevelLive) {
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("A", "probe_plain", coretest::Orbiting());
  VESSEL *v = oapiGetVesselInterface(h);
  double chute = 0;
  const double hull = 1.0;
  v->CreateVariableDragElement(&chute, 360, _V(0, 0, 20));
  v->CreateVariableDragElement(&hull, 4, _V(0, 0, 0));
  // Changed after creation, so reading 0.75 below proves that the element kept the pointer and not
  // the initial 0. The variable must therefore outlive its use by the vessel.
  chute = 0.75;
  const auto &drag = world.Find(h)->DragElements();
  ASSERT_EQ(drag.Count(), 2u);
  EXPECT_DOUBLE_EQ(*drag.At(0)->level, 0.75);
  EXPECT_DOUBLE_EQ(drag.At(0)->factor, 360);
  EXPECT_DOUBLE_EQ(drag.At(0)->ref.z, 20);
  EXPECT_EQ(drag.At(1)->level, &hull);
}

TEST(CoreAero, DockParametersWithoutAHandleSetPortZero) {
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("A", "probe_plain", coretest::Orbiting());
  VESSEL *v = oapiGetVesselInterface(h);
  EXPECT_EQ(v->DockCount(), 0u);
  EXPECT_EQ(v->GetDockHandle(0), nullptr);
  v->SetDockParams(_V(0, 0, 3.228), _V(0, 0, 1), _V(0, 1, 0));  // makes port 0
  ASSERT_EQ(v->DockCount(), 1u);
  DOCKHANDLE d = v->GetDockHandle(0);
  v->SetDockParams(_V(0, 0, 3.5), _V(0, 0, 1), _V(1, 0, 0));  // moves it
  EXPECT_EQ(v->DockCount(), 1u);
  // The handle taken before the previous move still names port 0, whose z has gone from 3.228 to
  // 3.5 and now becomes 3.6.
  v->SetDockParams(d, _V(0, 0, 3.6), _V(0, 0, 1), _V(1, 0, 0));
  const sim::DockPort *port = world.Find(h)->Docks().At(0);
  EXPECT_DOUBLE_EQ(port->pos.z, 3.6);
  EXPECT_DOUBLE_EQ(port->rot.x, 1);
  EXPECT_EQ(v->GetDockStatus(d), nullptr);
  DOCKHANDLE second = v->CreateDock(_V(0, 0, -1), _V(0, 0, -1), _V(0, 1, 0));
  EXPECT_EQ(v->DockCount(), 2u);
  EXPECT_EQ(v->GetDockHandle(1), second);
}

}  // namespace
