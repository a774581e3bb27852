// Docking ports and attachment points: the links, their answers, and the poses they put vessels in. The
// expected poses are checked against the conditions a link must meet (ports on one point, facing each
// other, rotation references aligned), not against the formulas that produce them.
#include <algorithm>
#include <cmath>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::ProbeCalls;
using coretest::TempRoot;

VECTOR3 GlobalPoint(const ::Vessel &v, const VECTOR3 &local) { return mul(v.State().R, local) + v.State().rpos; }
VECTOR3 GlobalDir(const ::Vessel &v, const VECTOR3 &local) { return mul(v.State().R, local); }

void ExpectNear(const VECTOR3 &a, const VECTOR3 &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

VESSELSTATUS At(const VECTOR3 &pos, const VECTOR3 &arot_deg, const VECTOR3 &vel) {
  VESSELSTATUS vs = coretest::Orbiting();
  vs.rpos = pos;
  vs.arot = arot_deg * RAD;
  vs.rvel = vel;
  return vs;
}

TEST(CoreLinks, DockingPutsThePortsTogetherAndUndockingPartsThem) {
  TempRoot root;
  root.Write("Config/Vessels/probe_dock.cfg",
             "Module = core_probe_module\nBEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\n0 0 -2  0 0 -1  0 1 0\nEND_DOCKLIST\n");
  root.Write("Config/Vessels/port.cfg",
             "Mass = 2000\nBEGIN_DOCKLIST\n0.5 0 -3  0 0 -1  1 0 0\n0 0 3  0 0 1  0 1 0\nEND_DOCKLIST\n");
  sim::World world(root.Config());
  OBJHANDLE a = world.CreateVessel("A", "probe_dock", At(_V(7e6, 0, 0), _V(10, 20, 30), _V(0, 0, 7500)));
  OBJHANDLE b = world.CreateVessel("B", "port", At(_V(7e6, 100, 50), _V(-40, 5, 70), _V(0, 0, 7500)));
  ::Vessel &va = *world.Find(a), &vb = *world.Find(b);
  VESSEL *ia = oapiGetVesselInterface(a);

  ASSERT_EQ(ia->Dock(b, 0, 0, 1), 0);
  const sim::DockPort &pa = *va.Docks().At(0), &pb = *vb.Docks().At(0);
  ExpectNear(GlobalPoint(va, pa.pos), GlobalPoint(vb, pb.pos), 1e-6);
  ExpectNear(GlobalDir(va, pa.dir), -GlobalDir(vb, pb.dir), 1e-12);
  ExpectNear(GlobalDir(va, pa.rot), GlobalDir(vb, pb.rot), 1e-12);
  ExpectNear(vb.State().rvel, va.State().rvel, 1e-12);  // the two move as one
  EXPECT_DOUBLE_EQ(va.State().rpos.x, 7e6);             // ... and I stay where I am
  EXPECT_EQ(ia->GetDockStatus(ia->GetDockHandle(0)), b);
  EXPECT_EQ(vb.GetDockStatus(vb.GetDockHandle(0)), a);
  EXPECT_EQ(ProbeCalls(world).back(), "A clbkDockEvent 0 mate");

  EXPECT_EQ(ia->Dock(b, 0, 0, 1), 1);  // my port is taken
  EXPECT_EQ(ia->Dock(b, 1, 0, 1), 2);  // so is theirs
  root.Write("Config/Vessels/two_ports.cfg",
             "BEGIN_DOCKLIST\n0 0 1  0 0 1  0 1 0\n0 0 -1  0 0 -1  0 1 0\nEND_DOCKLIST\n");
  OBJHANDLE c = world.CreateVessel("C", "two_ports", At(_V(7e6, 0, 500), _V(0, 0, 0), _V(0, 0, 7500)));
  ASSERT_EQ(vb.Dock(c, 0, 0, 1), 1);
  ASSERT_EQ(oapiGetVesselInterface(c)->Dock(a, 0, 1, 0), 0);  // C joins A's structure at A's aft port
  EXPECT_EQ(ia->Dock(c, 1, 1, 1), 1);
  EXPECT_EQ(oapiGetVesselInterface(c)->Dock(b, 1, 0, 1), 2);
  EXPECT_EQ(oapiGetVesselInterface(c)->Dock(b, 1, 1, 1), 3);  // B is already in C's structure, through A
  EXPECT_TRUE(oapiGetVesselInterface(c)->Undock(0));
  // What remains of the structure gets its share of that push in its next step (docs/docking.md).
  world.Step();

  // Undocking A from B: 0.2 m/s apart along A's port direction, momentum kept.
  const VECTOR3 v0 = va.State().rvel;
  const double ma = va.GetMass(), mb = vb.GetMass();
  ASSERT_TRUE(ia->Undock(ALLDOCKS));
  EXPECT_EQ(ia->GetDockStatus(ia->GetDockHandle(0)), nullptr);
  const VECTOR3 sep = GlobalDir(va, unit(pa.dir));
  ExpectNear(vb.State().rvel - va.State().rvel, sep * 0.2, 1e-9);
  ExpectNear(va.State().rvel * ma + vb.State().rvel * mb, v0 * (ma + mb), 1e-6);
  EXPECT_FALSE(ia->Undock(0));
  const auto &events = world.Events();
  const long undocks =
      std::count_if(events.begin(), events.end(), [](const sim::Event &e) { return e.kind == "undock"; });
  EXPECT_EQ(undocks, 2);
  // Each link on the timeline names both ends, vessel and port.
  std::vector<std::string> links;
  for (const sim::Event &e : events) {
    if (e.kind == "dock" || e.kind == "undock") links.push_back(e.kind + " " + e.text);
  }
  EXPECT_EQ(links,
            (std::vector<std::string>{"dock A:0 - B:0", "dock C:0 - A:1", "undock C:0 - A:1", "undock A:0 - B:0"}));
  EXPECT_EQ(ProbeCalls(world).back(), "A clbkDockEvent 0 none");
}

TEST(CoreLinks, AttachmentsCarryTheChildAndLetItGo) {
  TempRoot root;
  root.Write(
      "Config/Vessels/carrier.cfg",
      "Mass = 5000\nBEGIN_ATTACHMENT\nC 0 0 20  0 0 1  0 -1 0  T7\nC 1 0 0  1 0 0  0 1 0  SIDE\nEND_ATTACHMENT\n");
  root.Write("Config/Vessels/cargo.cfg",
             "Mass = 500\nBEGIN_ATTACHMENT\nP 0.5 0 -2  0 0 -1  0 1 0  BASE\nEND_ATTACHMENT\n");
  sim::World world(root.Config());
  OBJHANDLE p = world.CreateVessel("P", "carrier", At(_V(7e6, 0, 0), _V(5, -10, 15), _V(0, 0, 7500)));
  OBJHANDLE c = world.CreateVessel("C", "cargo", At(_V(7e6, 300, 0), _V(0, 0, 0), _V(0, 0, 0)));
  OBJHANDLE other = world.CreateVessel("O", "cargo", At(_V(7e6, 600, 0), _V(0, 0, 0), _V(0, 0, 0)));
  VESSEL *ip = oapiGetVesselInterface(p), *ic = oapiGetVesselInterface(c);
  ::Vessel &vp = *world.Find(p), &vc = *world.Find(c);
  ATTACHMENTHANDLE t7 = ip->GetAttachmentHandle(false, 0), base = ic->GetAttachmentHandle(true, 0);
  EXPECT_EQ(ip->AttachmentCount(false), 2u);
  EXPECT_EQ(ip->AttachmentCount(true), 0u);
  EXPECT_EQ(ip->GetAttachmentHandle(false, 2), nullptr);

  ASSERT_TRUE(ip->AttachChild(c, t7, base));
  auto check_pose = [&] {
    const auto &pp = *static_cast<sim::AttachmentPoint *>(t7), &cp = *static_cast<sim::AttachmentPoint *>(base);
    ExpectNear(GlobalPoint(vc, cp.pos), GlobalPoint(vp, pp.pos), 1e-6);
    ExpectNear(GlobalDir(vc, cp.dir), -GlobalDir(vp, pp.dir), 1e-12);
    ExpectNear(GlobalDir(vc, cp.rot), GlobalDir(vp, pp.rot), 1e-12);
  };
  check_pose();
  EXPECT_EQ(ip->GetAttachmentStatus(t7), c);
  EXPECT_EQ(ic->GetAttachmentStatus(base), p);
  EXPECT_FALSE(ip->AttachChild(other, t7, oapiGetVesselInterface(other)->GetAttachmentHandle(true, 0)));
  EXPECT_FALSE(ic->AttachChild(p, base, base));  // not a child point
  EXPECT_DOUBLE_EQ(vp.GetMass(), 5000);          // a child's mass is not the parent's

  // The child follows its parent at the end of every step.
  vp.MutableState().rpos = _V(7.1e6, 10, 20);
  vp.MutableState().R = _M(0, 1, 0, -1, 0, 0, 0, 0, 1);
  world.Step();
  check_pose();

  ASSERT_TRUE(ip->DetachChild(t7, 2.0));
  ExpectNear(vc.State().rvel, vp.State().rvel + GlobalDir(vp, _V(0, 0, 1)) * 2.0, 1e-9);
  EXPECT_EQ(ip->GetAttachmentStatus(t7), nullptr);
  EXPECT_FALSE(ip->DetachChild(t7));

  // Deleting a point in use lets the child go first.
  ASSERT_TRUE(ip->AttachChild(c, t7, base));
  EXPECT_TRUE(ic->DelAttachment(base));
  EXPECT_EQ(ip->GetAttachmentStatus(t7), nullptr);
  EXPECT_EQ(ic->AttachmentCount(true), 0u);
  EXPECT_FALSE(ic->DelAttachment(base));
  std::vector<std::string> kinds;
  for (const sim::Event &e : world.Events()) {
    if (e.kind == "attach" || e.kind == "detach") kinds.push_back(e.kind + " " + e.text);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"attach C to P (T7)", "detach C from P (T7)", "attach C to P (T7)",
                                             "detach C from P (T7)"}));
}

TEST(CoreLinks, ADeletedVesselLetsGoOfItsMatesFirst) {
  TempRoot root;
  root.Write("Config/Vessels/probe_dock.cfg",
             "Module = core_probe_module\nBEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\nEND_DOCKLIST\n");
  sim::World world(root.Config());
  OBJHANDLE a = world.CreateVessel("A", "probe_dock", coretest::Orbiting());
  OBJHANDLE b = world.CreateVessel("B", "probe_dock", coretest::Orbiting());
  ASSERT_EQ(oapiGetVesselInterface(a)->Dock(b, 0, 0, 1), 0);
  ASSERT_TRUE(oapiDeleteVessel(b));
  EXPECT_EQ(world.Find(a)->GetDockStatus(world.Find(a)->GetDockHandle(0)), b);  // until the end of the frame
  world.Step();
  EXPECT_EQ(world.Find(a)->GetDockStatus(world.Find(a)->GetDockHandle(0)), nullptr);
  const auto calls = ProbeCalls(world);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "A clbkDockEvent 0 none"), calls.end());
  EXPECT_EQ(calls.back(), "B destroyed");
}

}  // namespace
