// Attachments in flight: the launcher of the built root folder carries the capsule by the capsule's "T7"
// point, rigidly and without the capsule's mass or forces; released, the capsule leaves with its separation
// speed; deleting the capsule's point frees the pair; a landed carrier's child is landed too.
#include <cmath>
#include <string>

#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::ExpectVecNear;
using flighttest::GlobalPoint;

ATTACHMENTHANDLE PointToParent(const ::Vessel &v, const std::string &id) {
  for (sim::AttachmentPoint *a : v.Attachments().Live()) {
    if (a->toparent && a->id == id) return a;
  }
  return nullptr;
}

class FlightCarried : public ::testing::Test {
 protected:
  FlightCarried() : world_(flighttest::BuiltRoot()) {}

  // The launcher at `status`, the capsule somewhere else, then hung on the launcher's point.
  void Start(const VESSELSTATUS &status) {
    l_ = world_.CreateVessel("L", "KQ2/launcher", status);
    c_ = world_.CreateVessel("C", "KQ2/kq2_capsule",
                             flighttest::Free(flighttest::DeepSpace() + _V(500, 0, 0), _V(0, 5, 0)));
    parent_point_ = Launcher().GetAttachmentHandle(false, 0);
    child_point_ = PointToParent(C(), "T7");
    ASSERT_NE(child_point_, nullptr);
    ASSERT_TRUE(Launcher().AttachChild(c_, parent_point_, child_point_));
  }
  VESSEL &Launcher() { return *oapiGetVesselInterface(l_); }
  VESSEL &Capsule() { return *oapiGetVesselInterface(c_); }
  ::Vessel &L() { return *world_.Find(l_); }
  ::Vessel &C() { return *world_.Find(c_); }
  const sim::AttachmentPoint &ParentPoint() const { return *static_cast<const sim::AttachmentPoint *>(parent_point_); }
  const sim::AttachmentPoint &ChildPoint() const { return *static_cast<const sim::AttachmentPoint *>(child_point_); }

  // The two points meet, facing each other, their rotation references aligned.
  void ExpectPointsTogether(const char *when) {
    ExpectVecNear(GlobalPoint(C(), ChildPoint().pos), GlobalPoint(L(), ParentPoint().pos), 1e-6, when);
    ExpectVecNear(mul(C().State().R, ChildPoint().dir), -mul(L().State().R, ParentPoint().dir), 1e-12, when);
    ExpectVecNear(mul(C().State().R, ChildPoint().rot), mul(L().State().R, ParentPoint().rot), 1e-12, when);
  }

  sim::World world_;
  OBJHANDLE l_ = nullptr, c_ = nullptr;
  ATTACHMENTHANDLE parent_point_ = nullptr, child_point_ = nullptr;
};

TEST_F(FlightCarried, TheLauncherCarriesTheCapsuleAndReleasesItWithItsSeparationSpeed) {
  Start(flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0)));
  ExpectPointsTogether("attached");
  EXPECT_EQ(Launcher().GetAttachmentStatus(parent_point_), c_);
  EXPECT_EQ(Capsule().GetAttachmentStatus(child_point_), l_);

  // The launcher's 1.6 MN on its own 125 t: the capsule's mass is not the launcher's, nor are its forces.
  const double m0 = L().GetMass();
  ASSERT_DOUBLE_EQ(m0, 125000);
  const double capsule_fuel = C().GetMass();
  Launcher().SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
  Capsule().SetThrusterGroupLevel(THGROUP_ATT_FORWARD, 1.0);
  for (int i = 0; i < 100; ++i) world_.Step();  // 2 s
  Launcher().SetThrusterGroupLevel(THGROUP_MAIN, 0.0);
  Capsule().SetThrusterGroupLevel(THGROUP_ATT_FORWARD, 0.0);
  const double m1 = L().GetMass();
  EXPECT_NEAR(m0 - m1, 1.6e6 / 3000 * 2, 1e-6);  // [kg]
  // The rocket equation, within the lag of a step's mass (F ṁ dt t / 2m² = 0.055 m/s); with the capsule's
  // 6 t counted the launcher would be 1.2 m/s slower.
  EXPECT_NEAR(L().State().rvel.z, 3000 * std::log(m0 / m1), 0.1);
  ExpectPointsTogether("after the burn");
  ExpectVecNear(C().State().rvel, L().State().rvel, 1e-12, "carried at the launcher's velocity");
  EXPECT_LT(C().GetMass(), capsule_fuel);  // its thrusters burnt propellant all the same

  // Turning, the launcher turns the capsule with it; the child keeps the parent's velocity, without the
  // rotation term.
  Launcher().SetAngularVel(_V(0.02, 0.05, 0));
  for (int i = 0; i < 50; ++i) world_.Step();
  ExpectPointsTogether("turning");
  ExpectVecNear(C().State().rvel, L().State().rvel, 1e-12, "velocity while turning");
  ExpectVecNear(mul(C().State().R, C().State().omega), mul(L().State().R, L().State().omega), 1e-15, "spin");

  // Released at 2 m/s along the launcher point's direction, plus the velocity of its place on the launcher.
  const sim::FlightState ls = L().State();
  const VECTOR3 rpos = ChildPoint().rpos;  // the capsule's origin in the launcher's frame
  ASSERT_TRUE(Launcher().DetachChild(parent_point_, 2.0));
  EXPECT_EQ(Launcher().GetAttachmentStatus(parent_point_), nullptr);
  EXPECT_EQ(Capsule().GetAttachmentStatus(child_point_), nullptr);
  const VECTOR3 expected = ls.rvel + mul(ls.R, crossp(rpos, ls.omega)) + mul(ls.R, _V(0, 0, 2.0));
  ExpectVecNear(C().State().rvel, expected, 1e-12, "released");
  ExpectVecNear(L().State().rvel, ls.rvel, 0.0, "no recoil");
  // From here each flies on its own.
  const VECTOR3 dv = C().State().rvel - L().State().rvel;
  for (int i = 0; i < 50; ++i) world_.Step();
  ExpectVecNear(C().State().rvel - L().State().rvel, dv, 1e-6, "free");
}

TEST_F(FlightCarried, DeletingTheCapsulesPointFreesThePair) {
  Start(flighttest::Free(flighttest::DeepSpace(), _V(0, 0, 0), _V(0, 0, 0), _V(0, 0.01, 0)));
  for (int i = 0; i < 10; ++i) world_.Step();
  const DWORD points = Capsule().AttachmentCount(true);
  const sim::FlightState ls = L().State();
  const VECTOR3 rpos = ChildPoint().rpos;
  ASSERT_TRUE(Capsule().DelAttachment(child_point_));
  EXPECT_EQ(Launcher().GetAttachmentStatus(parent_point_), nullptr);
  EXPECT_EQ(Capsule().AttachmentCount(true), points - 1);
  ExpectVecNear(C().State().rvel, ls.rvel + mul(ls.R, crossp(rpos, ls.omega)), 1e-12, "no push");
}

TEST_F(FlightCarried, ALandedLaunchersCapsuleIsLandedToo) {
  VESSELSTATUS pad = {};
  pad.status = 1;
  pad.vdata[0] = _V(-80.6 * RAD, 28.6 * RAD, 90 * RAD);
  Start(pad);
  ASSERT_TRUE(L().Landed());
  EXPECT_TRUE(C().Landed());
  ExpectPointsTogether("on the pad");
  for (int i = 0; i < 100; ++i) world_.Step();
  ExpectPointsTogether("on the pad, the planet turning");
  VESSELSTATUS vs;
  Capsule().GetStatus(vs);
  EXPECT_EQ(vs.status, 1);
  EXPECT_TRUE(Capsule().GroundContact());
  EXPECT_NEAR(vs.vdata[0].x, -80.6 * RAD, 1e-6);  // where it stands: over the launcher
  EXPECT_NEAR(vs.vdata[0].y, 28.6 * RAD, 1e-6);
}

}  // namespace

namespace {

// A carried vessel has no surface parameters of its own: its altitude and airspeed queries answer with the root
// vessel's at the bottom of its chain (the middle vessel's parent's, for the top one), its local airspeed in the
// root's frame; released, its own again at once.
TEST(FlightCarriedSurface, ACarriedVesselAnswersItsRootsSurfaceQueriesUntilReleased) {
  coretest::TempRoot root;
  // Each carries the next 30 m up its axis (+y), the child turned a quarter about that axis.
  root.Write("Config/Vessels/base.cfg", "Mass = 9000\nBEGIN_ATTACHMENT\nC 0 15 0  0 1 0  1 0 0  UP\nEND_ATTACHMENT\n");
  root.Write(
      "Config/Vessels/middle.cfg",
      "Mass = 3000\nBEGIN_ATTACHMENT\nP 0 -15 0  0 -1 0  0 0 1  UP\nC 0 15 0  0 1 0  1 0 0  UP\nEND_ATTACHMENT\n");
  root.Write("Config/Vessels/top.cfg", "Mass = 1000\nBEGIN_ATTACHMENT\nP 0 -15 0  0 -1 0  0 0 1  UP\nEND_ATTACHMENT\n");
  sim::World world(root.Config());
  // 8 km up, climbing and moving east of the turning air, pitched and turning.
  const VECTOR3 pos = _V(0, 0, flighttest::kRadius + 8000);
  const VECTOR3 away = flighttest::DeepSpace();
  OBJHANDLE b =
      world.CreateVessel("B", "base", flighttest::Free(pos, _V(120, 40, 30), _V(0.3, 0.2, 0.1), _V(0.01, 0.02, 0)));
  OBJHANDLE m = world.CreateVessel("M", "middle", flighttest::Free(away, _V(0, 0, 0)));
  OBJHANDLE t = world.CreateVessel("T", "top", flighttest::Free(away + _V(100, 0, 0), _V(0, 0, 0)));
  VESSEL &vb = *oapiGetVesselInterface(b), &vm = *oapiGetVesselInterface(m), &vt = *oapiGetVesselInterface(t);
  ASSERT_TRUE(vb.AttachChild(m, vb.GetAttachmentHandle(false, 0), vm.GetAttachmentHandle(true, 0)));
  ASSERT_TRUE(vm.AttachChild(t, vm.GetAttachmentHandle(false, 0), vt.GetAttachmentHandle(true, 0)));
  for (int i = 0; i < 20; ++i) world.Step();

  auto own_altitude = [&](OBJHANDLE h) { return length(world.Find(h)->State().rpos) - flighttest::kRadius; };
  auto expect_answers_as = [&](VESSEL &v, VESSEL &source, OBJHANDLE self, const char *what) {
    EXPECT_EQ(v.GetAltitude(), source.GetAltitude()) << what;
    EXPECT_EQ(v.GetAltitude(ALTMODE_GROUND), source.GetAltitude(ALTMODE_GROUND)) << what;
    for (REFFRAME frame : {FRAME_GLOBAL, FRAME_LOCAL, FRAME_REFLOCAL, FRAME_HORIZON}) {
      VECTOR3 mine, theirs;
      ASSERT_TRUE(v.GetAirspeedVector(frame, mine));
      source.GetAirspeedVector(frame, theirs);
      ExpectVecNear(mine, theirs, 0, what);
    }
    if (&v == &source) {
      EXPECT_DOUBLE_EQ(v.GetAltitude(), own_altitude(self)) << what;
    }
  };
  // Carried 30 and 60 m along the root's y axis, yet both read the root's altitude and airspeed.
  EXPECT_GT(std::fabs(own_altitude(t) - own_altitude(b)), 10) << "the chain stands 60 m along the base's y axis";
  expect_answers_as(vm, vb, m, "the middle, carried");
  expect_answers_as(vt, vb, t, "the top, carried by the carried middle");
  VECTOR3 top_local, base_local;
  vt.GetAirspeedVector(FRAME_LOCAL, top_local);
  vb.GetAirspeedVector(FRAME_LOCAL, base_local);
  VECTOR3 own_local = tmul(world.Find(t)->State().R, mul(world.Find(b)->State().R, base_local));
  EXPECT_GT(length(own_local - top_local), 1.0) << "the root's vector in the root's frame, not turned into mine";

  // The middle let go: it and what it carries answer with the middle's own from then on.
  ASSERT_TRUE(vb.DetachChild(vb.GetAttachmentHandle(false, 0), 0));
  expect_answers_as(vm, vm, m, "the middle, released");
  expect_answers_as(vt, vm, t, "the top, carried by the released middle");
  world.Step();
  expect_answers_as(vm, vm, m, "the middle, a step after");
  EXPECT_GT(std::fabs(vm.GetAltitude() - vb.GetAltitude()), 5);
}

}  // namespace
