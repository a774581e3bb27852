// The standard vessel lines as ParseScenarioLineEx reads them into a VESSELSTATUS2 (and the side lists
// behind it), keys taken as prefixes, and the orbit an ELEMENTS line gives.
#include <cmath>
#include <cstring>
#include <functional>

#include "sim/physics/earth.h"
#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;
using Lists = sim::World::StatusLists;

const double kRad = PI / 180;

struct LineCase {
  const char *line;
  std::function<void(const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &)> check;
};

// A plain vessel to hand the lines to, outside any scenario load.
class ScenarioLines : public ::testing::Test {
 protected:
  ScenarioLines() : world_(root_.Config()) {
    vessel_ = world_.Find(world_.CreateVessel("P", "probe_plain", coretest::Orbiting()));
  }
  // The line parsed into a fresh status; the status is kept in `vs_` for the lists' sake.
  void Parse(const char *line) {
    vs_ = {};
    vs_.version = 2;
    std::string text = line;
    vessel_->ParseScenarioLineEx(text.data(), &vs_);
  }

  TempRoot root_;
  sim::World world_;
  ::Vessel *vessel_ = nullptr;
  VESSELSTATUS2 vs_ = {};
};

TEST_F(ScenarioLines, EachStandardLineFillsItsPartOfTheStatus) {
  const LineCase cases[] = {
      {"STATUS Orbiting Earth",
       [&](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_EQ(vs.status, 0);
         EXPECT_EQ(vs.rbody, world_.Earth());
       }},
      {"STATUS Landed Earth",
       [&](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_EQ(vs.status, 1);
         EXPECT_EQ(vs.arot.x, 10);  // "no landed attitude given"
       }},
      {"POS -80.5 28.25",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_NEAR(vs.surf_lng, -80.5 * kRad, 1e-15);
         EXPECT_NEAR(vs.surf_lat, 28.25 * kRad, 1e-15);
       }},
      {"HEADING 135", [](const VESSELSTATUS2 &vs, const Lists &,
                         const sim::ScenarioExtras &) { EXPECT_NEAR(vs.surf_hdg, 0.75 * PI, 1e-15); }},
      {"PRPLEVEL 0:0.5 2:1",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_TRUE(vs.flag & 0x02);
         ASSERT_EQ(vs.nfuel, 2u);
         EXPECT_EQ(vs.fuel[0].idx, 0u);
         EXPECT_EQ(vs.fuel[0].level, 0.5);
         EXPECT_EQ(vs.fuel[1].idx, 2u);
         EXPECT_EQ(vs.fuel[1].level, 1.0);
       }},
      {"FUEL 0.25",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         ASSERT_EQ(vs.nfuel, 1u);
         EXPECT_EQ(vs.fuel[0].idx, 0u);
         EXPECT_EQ(vs.fuel[0].level, 0.25);
       }},
      {"THLEVEL 3:0.75",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_TRUE(vs.flag & 0x08);
         ASSERT_EQ(vs.nthruster, 1u);
         EXPECT_EQ(vs.thruster[0].idx, 3u);
         EXPECT_EQ(vs.thruster[0].level, 0.75);
       }},
      {"ENGINE_MAIN -0.4",
       [](const VESSELSTATUS2 &, const Lists &l, const sim::ScenarioExtras &) {
         EXPECT_TRUE(l.has_eng_main);
         EXPECT_EQ(l.eng_main, -0.4);
       }},
      {"ENGINE_HOVR 0.6",
       [](const VESSELSTATUS2 &, const Lists &l, const sim::ScenarioExtras &) {
         EXPECT_TRUE(l.has_eng_hovr);
         EXPECT_EQ(l.eng_hovr, 0.6);
       }},
      {"DOCKINFO 0:1,Mate 2:0,Other",
       [](const VESSELSTATUS2 &vs, const Lists &l, const sim::ScenarioExtras &) {
         EXPECT_TRUE(vs.flag & 0x10);
         ASSERT_EQ(vs.ndockinfo, 2u);
         EXPECT_EQ(vs.dockinfo[1].idx, 2u);
         EXPECT_EQ(vs.dockinfo[1].ridx, 0u);
         EXPECT_EQ(l.dock_mates, (std::vector<std::string>{"Mate", "Other"}));
       }},
      {"RPOS 7000000.5 -2 3",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_EQ(vs.rpos.x, 7000000.5);
         EXPECT_EQ(vs.rpos.y, -2);
         EXPECT_EQ(vs.rpos.z, 3);
       }},
      {"RVEL 1 7500.25 -3",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) { EXPECT_EQ(vs.rvel.y, 7500.25); }},
      {"AROT 90 -45 180",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_NEAR(vs.arot.x, PI / 2, 1e-15);
         EXPECT_NEAR(vs.arot.y, -PI / 4, 1e-15);
         EXPECT_NEAR(vs.arot.z, PI, 1e-15);
       }},
      {"VROT 1 -2 3",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) {
         EXPECT_NEAR(vs.vrot.y, -2 * kRad, 1e-15);
         EXPECT_NEAR(vs.vrot.z, 3 * kRad, 1e-15);
       }},
      {"ALT 12.5",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) { EXPECT_EQ(vs.vrot.x, 12.5); }},
      {"IDS 0:12 5.0",
       [](const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &x) { EXPECT_EQ(x.ids, "0:12 5.0"); }},
      {"NAVFREQ 402   94",
       [](const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &x) {
         EXPECT_EQ(x.nav_steps, (std::vector<DWORD>{402, 94}));
       }},
      {"XPDR 466",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &x) {
         EXPECT_EQ(vs.xpdr, 466u);
         EXPECT_EQ(x.xpdr, "466");
       }},
      {"RCSMODE 2",
       [](const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &x) { EXPECT_EQ(x.rcs_mode, 2); }},
      {"AFCMODE 7",
       [](const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &x) { EXPECT_EQ(x.afc_mode, 7); }},
      {"ATTACHED 0:1,Launcher",
       [](const VESSELSTATUS2 &, const Lists &l, const sim::ScenarioExtras &) {
         ASSERT_TRUE(l.attached.has_value());
         EXPECT_EQ(l.attached->child_point, 0u);
         EXPECT_EQ(l.attached->parent_point, 1u);
         EXPECT_EQ(l.attached->parent, "Launcher");
       }},
      {"FLIGHTDATA",
       [](const VESSELSTATUS2 &, const Lists &, const sim::ScenarioExtras &x) { EXPECT_TRUE(x.flight_data); }},
      // Keys are matched without regard to case.
      {"rpos 7000000 5 6",
       [](const VESSELSTATUS2 &vs, const Lists &, const sim::ScenarioExtras &) { EXPECT_EQ(vs.rpos.z, 6); }},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.line);
    const size_t logged = world_.LogLines().size();
    Parse(c.line);
    c.check(vs_, world_.ListsOf(&vs_), vessel_->ScenarioExtras());
    EXPECT_TRUE(vessel_->UnappliedScenarioLines().empty());
    EXPECT_EQ(world_.LogLines().size(), logged) << world_.LogLines().back();
    world_.ForgetLists(&vs_);
  }
}

TEST_F(ScenarioLines, AWordThatOnlyBeginsLikeAKeyIsSwallowedWithoutEffect) {
  // The real simulator hands such a line to the key it begins with, whose values then do not parse; a
  // module's own "POSITIONAL" line is lost to it either way.
  for (const char *line : {"POSITIONAL 1 2", "ALTITUDE 5", "STATUSQUO", "FUELRESET 1", "RPOSX 1 2 3", "AROTATION 1 2 3",
                           "IDSTRING abc", "CUSTOM 42"}) {
    SCOPED_TRACE(line);
    Parse(line);
    VESSELSTATUS2 untouched = {};
    untouched.version = 2;
    EXPECT_EQ(std::memcmp(&vs_, &untouched, sizeof vs_), 0);
    EXPECT_EQ(vessel_->UnappliedScenarioLines().back(), line);
  }
  EXPECT_FALSE(coretest::LogHas(world_, "needs"));
  const size_t kept = vessel_->UnappliedScenarioLines().size();
  Parse("   ");
  EXPECT_EQ(vessel_->UnappliedScenarioLines().size(), kept);  // a blank line is no line at all
}

// The state of a closed orbit, worked out from the geometry of its plane: the periapsis direction is the
// node line turned by the argument of periapsis about the orbit normal; the speed comes from the vis-viva
// equation and points along normal x position at the apsides. Right-handed ecliptic, then y and z swapped.
TEST(ScenarioElements, GiveThePositionAndVelocityOnTheOrbit) {
  TempRoot root;
  sim::World world(root.Config());
  const double a = 7.2e6, e = 0.1, inc = 30 * kRad, node = 40 * kRad, peri = 100 * kRad;  // [m], [rad]
  const double mu = sim::phys::kEarthGM;
  const double period = 2 * PI * std::sqrt(a * a * a / mu) / 86400;  // [days]
  const VECTOR3 N = _V(cos(node), sin(node), 0);
  const VECTOR3 h = _V(sin(node) * sin(inc), -cos(node) * sin(inc), cos(inc));
  const double w = peri - node;
  const VECTOR3 p = N * cos(w) + crossp(h, N) * sin(w);  // towards the periapsis
  struct Case {
    const char *what;
    double epoch;   // [days] before the simulation's date, 51544.5
    double radius;  // [m]
    double sign;    // position along +p (periapsis) or -p (apoapsis)
  };
  int n = 0;
  for (const Case &c : {Case{"at the periapsis", 51544.5, a * (1 - e), 1},
                        Case{"half a period on: at the apoapsis", 51544.5 - period / 2, a * (1 + e), -1}}) {
    SCOPED_TRACE(c.what);
    char line[256];
    std::snprintf(line, sizeof line, "ELEMENTS %.17g %.17g 30 40 100 100 %.17g", a, e, c.epoch);
    VESSELSTATUS2 vs = {};
    vs.version = 2;
    ::Vessel *v = world.Find(world.CreateVessel("E" + std::to_string(++n), "probe_plain", coretest::Orbiting()));
    v->ParseScenarioLineEx(line, &vs);
    const VECTOR3 r_rh = p * (c.sign * c.radius);
    const double speed = std::sqrt(mu * (2 / c.radius - 1 / a));
    const VECTOR3 v_rh = unit(crossp(h, r_rh)) * speed;
    EXPECT_EQ(vs.status, 0);
    // A date near MJD 5e4 is known to 7e-12 days (0.6 us), in which the vessel moves 5 mm and its velocity
    // turns by 5e-6 m/s; Kepler's equation itself is solved to 1e-15 rad.
    EXPECT_NEAR(vs.rpos.x, r_rh.x, 1e-2);
    EXPECT_NEAR(vs.rpos.y, r_rh.z, 1e-2);
    EXPECT_NEAR(vs.rpos.z, r_rh.y, 1e-2);
    EXPECT_NEAR(vs.rvel.x, v_rh.x, 1e-5);
    EXPECT_NEAR(vs.rvel.y, v_rh.z, 1e-5);
    EXPECT_NEAR(vs.rvel.z, v_rh.y, 1e-5);
  }
}

}  // namespace
