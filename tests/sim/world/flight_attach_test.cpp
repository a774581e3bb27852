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
