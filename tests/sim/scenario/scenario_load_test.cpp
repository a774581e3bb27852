// Loading scenarios: landed and orbiting states, tanks and thrusters the file does not list, docked pairs
// and attachments made at load, and files that do not hold together refused with their line, leaving
// nothing behind.
#include <algorithm>
#include <cmath>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

// Radians per degree. Scenario lines carry angles in degrees, while cos, sin and the values read
// back from State() and GetStatus work in radians.
const double kRad = PI / 180;

// A World on the built root folder, with its log kept out of it.
class ScenarioOnBuiltRoot : public ::testing::Test {
 protected:
  // Config() runs while world_ is being initialised, before any member of the fixture exists, so
  // it is static and touches none of them.
  ScenarioOnBuiltRoot() : world_(Config()) {}
  static sim::WorldConfig Config() {
    sim::WorldConfig c;
    c.root = KQ2_ROOT_DIR;
    c.log_file = std::filesystem::temp_directory_path() / "kq2_scenario_load_test.log";
    return c;
  }
  ::Vessel &Get(const char *name) {
    ::Vessel *v = world_.Find(name);
    // A reference cannot be null and ASSERT_* needs a void function, so a missing name throws.
    // GoogleTest reports the exception as a failure of the running test instead of letting a null
    // pointer be used.
    if (!v) throw std::runtime_error(std::string("no vessel ") + name);
    return *v;
  }

  // GoogleTest builds a new fixture for each test, so vessels and events do not carry over from
  // one TEST_F to the next. Cases looped inside one test do share this World.
  sim::World world_;
};

// Turns a point of the vessel's own frame by R and shifts it by rpos, so points of two vessels can
// be compared directly.
VECTOR3 Global(const ::Vessel &v, const VECTOR3 &local) { return v.State().rpos + mul(v.State().R, local); }
// Directions are turned but not shifted, and brought to length 1, so a comparison does not depend
// on how long the stored vector is.
VECTOR3 GlobalDir(const ::Vessel &v, const VECTOR3 &local) { return unit(mul(v.State().R, local)); }

// The tolerance holds for each axis, not for the distance: with 1e-6, two points may lie up to
// about 1.7e-6 apart and still pass.
void ExpectNear(const VECTOR3 &a, const VECTOR3 &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Lists the kinds in the order they were recorded, leaving out "log" and "focus", so that a test
// can compare the whole sequence of what happened to the vessels.
std::vector<std::string> EventKinds(const sim::World &w) {
  std::vector<std::string> out;
  for (const sim::Event &e : w.Events()) {
    if (e.kind != "log" && e.kind != "focus") out.push_back(e.kind);
  }
  return out;
}

// Three touchdown points spread evenly round the origin carry equal loads: the vessel rests level on them.
constexpr const char *kEvenLegs = "Mass = 700\nTouchdownPoints = 0 -2 2  -1.7320508 -2 -1  1.7320508 -2 -1\n";

TEST(ScenarioLoad, ALandedVesselStandsLevelAtItsPlaceAndHeading) {
  // Declared before world, so it is destroyed after it. The class file has to be written before
  // the vessel that names it is created.
  TempRoot root;
  root.Write("Config/Vessels/legs.cfg", kEvenLegs);
  sim::World world(root.Config());
  const double lng = -80.6, lat = 28.5, hdg = 60;  // [deg]
  world.CreateVesselFromScenario("L", "legs", {"STATUS Landed Earth", "POS -80.6 28.5", "HEADING 60"});
  const ::Vessel &v = *world.Find("L");
  EXPECT_EQ(v.State().status, 1);
  // The planet-local directions, turned into the global frame with the planet.
  const MATRIX3 rp = world.Planet().Rotation(0);
  const double l = lng * kRad, p = lat * kRad, h = hdg * kRad;
  // The y axis is the planet's axis, and longitude grows from x towards z. At longitude 0 and
  // latitude 0, up is (1, 0, 0), east is (0, 0, 1) and their cross product gives north as (0, 1,
  // 0).
  const VECTOR3 up = mul(rp, _V(cos(p) * cos(l), sin(p), cos(p) * sin(l)));
  const VECTOR3 east = mul(rp, _V(-sin(l), 0, cos(l)));
  const VECTOR3 north = crossp(east, up);  // left-handed: east x up points north
  // Near 1 a cosine changes slowly: 1e-12 here still allows an angle of about 1.4e-6 rad between
  // the position and the expected vertical.
  EXPECT_NEAR(dotp(unit(v.State().rpos), up), 1, 1e-12);
  ExpectNear(GlobalDir(v, _V(0, 1, 0)), up, 1e-9);
  // Heading counts from north towards east. At 60° the nose, the local z axis, is 0.5 north +
  // 0.866 east.
  ExpectNear(GlobalDir(v, _V(0, 0, 1)), north * cos(h) + east * sin(h), 1e-9);
  VESSELSTATUS vs;
  // The same place read back through the API: vdata[0] holds longitude, latitude and heading, in
  // that order and in radians.
  oapiGetVesselInterface(v.Interface()->GetHandle())->GetStatus(vs);
  EXPECT_EQ(vs.status, 1);
  EXPECT_NEAR(vs.vdata[0].x, l, 1e-12);
  EXPECT_NEAR(vs.vdata[0].y, p, 1e-12);
  EXPECT_NEAR(vs.vdata[0].z, h, 1e-12);
}

TEST(ScenarioLoad, ALandedAttitudeIsTakenOnlyFromAnArotLine) {
  TempRoot root;
  root.Write("Config/Vessels/legs.cfg", kEvenLegs);
  sim::World world(root.Config());
  // AROT after "STATUS Landed" gives the attitude against the planet-local frame; the same line before it is
  // overruled by STATUS, which marks the attitude as unset.
  world.CreateVesselFromScenario("A", "probe_plain", {"STATUS Landed Earth", "POS 0 0", "HEADING 0", "AROT 0 0 90"});
  world.CreateVesselFromScenario("B", "legs", {"AROT 0 0 90", "STATUS Landed Earth", "POS 0 0", "HEADING 0"});
  // Rz(90°) has the columns (0, -1, 0), (1, 0, 0), (0, 0, 1), against the planet-local frame.
  const MATRIX3 rp = world.Planet().Rotation(0);
  ExpectNear(GlobalDir(*world.Find("A"), _V(1, 0, 0)), mul(rp, _V(0, -1, 0)), 1e-9);
  ExpectNear(GlobalDir(*world.Find("B"), _V(0, 1, 0)), mul(rp, _V(1, 0, 0)), 1e-9);  // upright on the equator at 0°
}

TEST_F(ScenarioOnBuiltRoot, TanksTheFileDoesNotListStartEmptyAndThrustersOff) {
  world_.CreateVesselFromScenario("Full", "KQ2/kq2_capsule",
                                  {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.6", "PRPLEVEL 0:0.75"});
  // With no PRPLEVEL line at all even tank 0 has to be empty, unlike in the vessel above, where
  // only the tanks after it are left out.
  world_.CreateVesselFromScenario("Dry", "KQ2/kq2_capsule", {"STATUS Orbiting Earth", "RPOS 0 6771010 0"});
  const ::Vessel &full = Get("Full"), &dry = Get("Dry");
  // An ASSERT, since the next line dereferences tank 0 and must not run without one.
  ASSERT_GE(full.Tanks().Count(), 1u);
  // PRPLEVEL gives a fraction of the capacity, not a mass, so 0.75 is compared with three quarters
  // of max_mass.
  EXPECT_DOUBLE_EQ(full.Tanks().At(0)->mass, 0.75 * full.Tanks().At(0)->max_mass);
  for (size_t i = 1; i < full.Tanks().Count(); ++i) EXPECT_EQ(full.Tanks().At(i)->mass, 0) << "tank " << i;
  for (const sim::Tank *t : dry.Tanks().Live()) EXPECT_EQ(t->mass, 0);
  for (const ::Vessel *v : {&full, &dry}) {
    for (const sim::Thruster *t : v->Thrusters().Live()) EXPECT_EQ(t->level_permanent, 0);
  }
}

TEST(ScenarioLoad, EngineLinesSetTheMainRetroAndHoverGroups) {
  TempRoot root;
  root.Write("Config/Vessels/engines.cfg",
             "PropellantResource1 = 100\nMaxMainThrust = 1000\nMaxRetroThrust = 500\nMaxHoverThrust = 800\n");
  sim::World world(root.Config());
  world.CreateVesselFromScenario("Up", "engines", {"PRPLEVEL 0:1", "ENGINE_MAIN 0.5", "ENGINE_HOVR 0.25"});
  // The sign picks the group: a negative ENGINE_MAIN leaves the main group at 0 and sets the retro
  // group to the positive amount, here 0.75.
  world.CreateVesselFromScenario("Back", "engines", {"PRPLEVEL 0:1", "ENGINE_MAIN -0.75"});
  EXPECT_DOUBLE_EQ(world.Find("Up")->GetThrusterGroupLevel(THGROUP_MAIN), 0.5);
  EXPECT_DOUBLE_EQ(world.Find("Up")->GetThrusterGroupLevel(THGROUP_HOVER), 0.25);
  EXPECT_DOUBLE_EQ(world.Find("Back")->GetThrusterGroupLevel(THGROUP_MAIN), 0);
  EXPECT_DOUBLE_EQ(world.Find("Back")->GetThrusterGroupLevel(THGROUP_RETRO), 0.75);
}

// The scenario of a capsule docked to the target, in either order; the vessel that comes first keeps the pose
// and motion the file gives it.
std::string DockedScenario(bool target_first, const std::string &target_spin) {
  // The two blocks name each other in DOCKINFO, and their poses do not fit together: the origins
  // differ by (10, -5, 3) m and the attitudes differ too. One vessel therefore has to be moved,
  // which shows whose pose is kept.
  const std::string target =
      "T:KQ2/docking_target\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.6\n"
      "  AROT 10 20 30\n" +
      target_spin + "  DOCKINFO 0:0,C\nEND\n";
  const std::string capsule =
      "C:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771000 5 -3\n  RVEL 1 2 7670\n  AROT -5 0 80\n"
      "  PRPLEVEL 0:1\n  DOCKINFO 0:0,T\nEND\n";
  return "BEGIN_SHIPS\n" + (target_first ? target + capsule : capsule + target) + "END_SHIPS\n";
}

TEST_F(ScenarioOnBuiltRoot, DockinfoDocksThePairAndTheFirstKeepsItsPoseAndMotion) {
  struct Case {
    const char *what;
    bool target_first;
    const char *spin;  // the target's VROT line
  };
  for (const Case &k : {Case{"target first", true, ""}, Case{"capsule first", false, ""},
                        Case{"a spinning target first", true, "  VROT 0.5 -1 2\n"}}) {
    SCOPED_TRACE(k.what);
    sim::World &w = world_;
    // The cases share one World and reuse the names T and C, so the vessels of the case before are
    // removed first. RequestDelete only asks for it; the step that follows lets it happen before
    // the next load.
    for (OBJHANDLE h : w.Vessels()) w.RequestDelete(h);
    w.Step();
    // Taken after the clearing step, so that events of the deletion and of earlier cases stay out
    // of the list compared at the end.
    const size_t events_before = w.Events().size();
    w.LoadScenarioText(DockedScenario(k.target_first, k.spin), "docked.scn");
    ::Vessel &t = Get("T"), &c = Get("C");
    const ::Vessel &first = k.target_first ? t : c, &second = k.target_first ? c : t;

    // The first is where and how the file puts it.
    const VECTOR3 rpos = k.target_first ? _V(6771010, 0, 0) : _V(6771000, 5, -3);
    const VECTOR3 rvel = k.target_first ? _V(0, 0, 7672.6) : _V(1, 2, 7670);
    // VROT is in degrees per second about the vessel's own axes, State().omega in radians per
    // second: 0.5 becomes about 0.0087.
    const VECTOR3 omega = *k.spin ? _V(0.5, -1, 2) * kRad : _V(0, 0, 0);
    ExpectNear(first.State().rpos, rpos, 1e-9);
    ExpectNear(first.State().rvel, rvel, 1e-9);
    ExpectNear(first.State().omega, omega, 1e-12);
    // The second's port meets the first's: same point, opposite directions, same rotation reference.
    const sim::DockPort &pt = *t.Docks().At(0), &pc = *c.Docks().At(0);
    ExpectNear(Global(t, pt.pos), Global(c, pc.pos), 1e-6);
    ExpectNear(GlobalDir(t, pt.dir), -GlobalDir(c, pc.dir), 1e-9);
    ExpectNear(GlobalDir(t, pt.rot), GlobalDir(c, pc.rot), 1e-9);
    // No mixing of momenta: the second moves rigidly with the first, v = V + R cross(r, w) for its origin r
    // in the first's frame, and turns with the first's spin, seen in its own frame.
    const MATRIX3 &R = first.State().R;
    // tmul multiplies by the transpose of R, which undoes the rotation and brings the global
    // offset into the first vessel's frame, where omega is given too.
    const VECTOR3 r = tmul(R, second.State().rpos - first.State().rpos);
    // The order cross(r, w) goes with the left-handed frame. For r = (0, 0, 10) m, a spin of 0.5
    // deg/s about x adds about 0.087 m/s along y, before R turns it into the global frame. Without
    // spin the term vanishes and both velocities are equal.
    ExpectNear(second.State().rvel, rvel + mul(R, crossp(r, omega)), 1e-9);
    // R takes the spin out of the first vessel's frame into the global one, and the transpose of
    // the second's R takes it into the second's frame.
    ExpectNear(second.State().omega, tmul(second.State().R, mul(R, omega)), 1e-12);
    // The link is checked from both ends, as each port keeps its own mate.
    EXPECT_EQ(t.GetDockStatus(t.GetDockHandle(0)), c.Handle());
    EXPECT_EQ(c.GetDockStatus(c.GetDockHandle(0)), t.Handle());

    // One dock for the pair, though both name it; the vessels are announced first.
    std::vector<std::string> kinds;
    for (size_t i = events_before; i < w.Events().size(); ++i) {
      if (w.Events()[i].kind != "log" && w.Events()[i].kind != "focus") kinds.push_back(w.Events()[i].kind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"created", "created", "dock"}));
  }
}

TEST(ScenarioLoad, DockEventsComeBeforePostCreation) {
  TempRoot root;
  root.Write("Config/Vessels/dprobe.cfg",
             "Module = core_probe_module\nBEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\nEND_DOCKLIST\n");
  sim::World world(root.Config());
  // Only A has a DOCKINFO line: one side naming the pair is enough, and B still gets its own dock
  // event.
  world.LoadScenarioText(
      "BEGIN_SHIPS\nA:dprobe\n  RPOS 7000000 0 0\n  DOCKINFO 0:0,B\nEND\nB:dprobe\n  RPOS 0 7000000 0\nEND\n"
      "END_SHIPS\n");
  std::vector<std::string> calls;
  // The probe records other callbacks as well. Keeping just these two kinds leaves their relative
  // order, which is what is tested: both dock events come before the first clbkPostCreation.
  for (const std::string &c : coretest::ProbeCalls(world)) {
    if (c.find("clbkDockEvent") != std::string::npos || c.find("clbkPostCreation") != std::string::npos) {
      calls.push_back(c);
    }
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"A clbkDockEvent 0 mate", "B clbkDockEvent 0 mate", "A clbkPostCreation",
                                             "B clbkPostCreation"}));
}

TEST_F(ScenarioOnBuiltRoot, AttachedPutsTheChildOnItsParentsPoint) {
  // The child stands before its parent in the text, so the attachment cannot depend on the parent
  // being read first. C is put far from L and has no RVEL line, so its final place and velocity
  // must come from L.
  world_.LoadScenarioText(
      "BEGIN_SHIPS\n"
      "C:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 0 0 7000000\n  ATTACHED 0:0,L\nEND\n"
      "L:KQ2/launcher\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.6\n  AROT 0 45 0\nEND\n"
      "END_SHIPS\n",
      "attached.scn");
  ::Vessel &c = Get("C"), &l = Get("L");
  // The flag chooses the list of points: true for those that lead to a parent, false for those
  // that hold a child. Index 0 is counted within that list.
  ATTACHMENTHANDLE child_point = c.GetAttachmentHandle(true, 0), parent_point = l.GetAttachmentHandle(false, 0);
  EXPECT_EQ(c.GetAttachmentStatus(child_point), l.Handle());
  EXPECT_EQ(l.GetAttachmentStatus(parent_point), c.Handle());
  // The handle is opaque to callers of the API. Here it is cast back to the point behind it to
  // reach pos, dir and rot.
  const auto *pc = static_cast<const sim::AttachmentPoint *>(child_point);
  const auto *pp = static_cast<const sim::AttachmentPoint *>(parent_point);
  EXPECT_EQ(pc->id, "T7");
  ExpectNear(Global(c, pc->pos), Global(l, pp->pos), 1e-6);
  ExpectNear(GlobalDir(c, pc->dir), -GlobalDir(l, pp->dir), 1e-9);
  ExpectNear(GlobalDir(c, pc->rot), GlobalDir(l, pp->rot), 1e-9);
  // L has no VROT line, so there is no lever-arm term as in the spinning dock case and the
  // velocities must simply agree.
  ExpectNear(c.State().rvel, l.State().rvel, 1e-9);
  EXPECT_EQ(EventKinds(world_), (std::vector<std::string>{"created", "created", "attach"}));
}

struct BadFile {
  const char *what;
  const char *text;
  const char *message;  // what follows "bad.scn:"
};

TEST(ScenarioLoad, AFileThatDoesNotHoldTogetherNamesItsLineAndLeavesNothingBehind) {
  const BadFile cases[] = {
      {"another system", "BEGIN_ENVIRONMENT\n  System Alpha\nEND_ENVIRONMENT\n",
       "2: System Alpha: the only system is Sol"},
      {"an MFD block never ended", "BEGIN_MFD Left\n  TYPE Orbit\n", "1: BEGIN_MFD Left has no END_MFD"},
      {"a dock line without a vessel", "BEGIN_SHIPS\nA:dock1\n  DOCKINFO 0:0\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO needs port:port,vessel"},
      {"a mode out of range", "BEGIN_SHIPS\nA:dock1\n  RCSMODE 3\nEND\nEND_SHIPS\n",
       "3: A: RCSMODE needs a whole number from 0 to 2"},
      {"an open orbit", "BEGIN_SHIPS\nA:dock1\n  ELEMENTS 7e6 1.5 0 0 0 0 51544.5\nEND\nEND_SHIPS\n",
       "3: A: ELEMENTS needs a closed orbit"},
      {"a mate not in the file", "BEGIN_SHIPS\nA:dock1\n  DOCKINFO 0:0,Z\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO names Z, which is not a vessel of this scenario"},
      {"a port the vessel has not", "BEGIN_SHIPS\nA:dock1\n  DOCKINFO 1:0,B\nEND\nB:dock1\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO names port 1 of A, which has 1 port"},
      {"a port the mate has not", "BEGIN_SHIPS\nA:dock1\n  DOCKINFO 0:4,B\nEND\nB:dock1\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO names port 4 of B, which has 1 port"},
      {"docked to itself", "BEGIN_SHIPS\nA:dock2\n  DOCKINFO 0:1,A\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO docks the vessel to itself"},
      {"one port, two mates",
       "BEGIN_SHIPS\nA:dock1\n  DOCKINFO 0:0,B\nEND\nB:dock1\nEND\nC:dock1\n  DOCKINFO 0:0,B\nEND\nEND_SHIPS\n",
       "8: C: DOCKINFO docks port 0 of B to a second vessel"},
      {"mates that disagree",
       "BEGIN_SHIPS\nA:dock2\n  DOCKINFO 0:0,B\nEND\nB:dock2\n  DOCKINFO 0:1,A\nEND\nEND_SHIPS\n",
       "6: B: DOCKINFO docks port 0 of B to a second vessel"},
      {"a ring", "BEGIN_SHIPS\nA:dock2\n  DOCKINFO 0:0,B 1:1,B\nEND\nB:dock2\nEND\nEND_SHIPS\n",
       "3: A: DOCKINFO docks A and B, which are docked already"},
      {"a parent not in the file", "BEGIN_SHIPS\nA:child\n  ATTACHED 0:0,Z\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED names Z, which is not a vessel of this scenario"},
      {"an attachment without a parent", "BEGIN_SHIPS\nA:child\n  ATTACHED 0:0\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED needs point:point,parent"},
      {"a child point the child has not", "BEGIN_SHIPS\nA:child\n  ATTACHED 1:0,P\nEND\nP:parent\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED names point 1 of A, which has 1 point to a parent"},
      {"a parent point the parent has not", "BEGIN_SHIPS\nA:child\n  ATTACHED 0:2,P\nEND\nP:parent\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED names point 2 of P, which has 1 point for a child"},
      {"attached to itself", "BEGIN_SHIPS\nA:both\n  ATTACHED 0:0,A\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED attaches the vessel to itself"},
      {"two children on one point",
       "BEGIN_SHIPS\nP:parent\nEND\nA:child\n  ATTACHED 0:0,P\nEND\nB:child\n  ATTACHED 0:0,P\nEND\nEND_SHIPS\n",
       "8: B: ATTACHED: point 0 of P holds another child already"},
      {"each the other's parent",
       "BEGIN_SHIPS\nA:both\n  ATTACHED 0:0,B\nEND\nB:both\n  ATTACHED 0:0,A\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED: the vessel would carry its own parent"},
  };
  for (const BadFile &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own folder and World, so nothing left by one refused file can affect the
    // next.
    TempRoot root;
    root.Write("Config/Vessels/dock1.cfg", "BEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\nEND_DOCKLIST\n");
    // A second port facing the other way lets the self-docking and ring cases name ports that
    // exist, so they fail for the reason under test and not for a missing port.
    root.Write("Config/Vessels/dock2.cfg",
               "BEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\n0 0 -2  0 0 -1  0 1 0\nEND_DOCKLIST\n");
    // The leading letter tells the kind of point: C holds a child, P leads to a parent.
    root.Write("Config/Vessels/parent.cfg", "BEGIN_ATTACHMENT\nC 0 0 5  0 0 1  0 1 0  X\nEND_ATTACHMENT\n");
    root.Write("Config/Vessels/child.cfg", "BEGIN_ATTACHMENT\nP 0 0 -1  0 0 -1  0 1 0  Y\nEND_ATTACHMENT\n");
    // One point of each kind lets a vessel be child and parent at once, which the cases of
    // self-attachment and of mutual parents need.
    root.Write("Config/Vessels/both.cfg",
               "BEGIN_ATTACHMENT\nP 0 0 -1  0 0 -1  0 1 0  Y\nC 0 0 5  0 0 1  0 1 0  X\nEND_ATTACHMENT\n");
    sim::World world(root.Config());
    coretest::ExpectRefused(world, c.text, c.message);
    // A vessel created before the fault was found would have left a "created" event here, so the
    // refusal must come before any vessel is announced.
    EXPECT_TRUE(EventKinds(world).empty());
  }
}

}  // namespace
