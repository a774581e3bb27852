// Saving: the default lines of clbkSaveState with their precision and layout, a whole scenario file written by
// the World, a scenario saved and read again, and identical runs saving identical text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

const double kRad = PI / 180;

std::string ReadText(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines the default clbkSaveState writes for the vessel.
std::string DefaultLines(sim::World &world, ::Vessel &v) {
  FILEHANDLE f = oapiOpenFile("lines.scn", FILE_OUT, SCENARIOS);
  v.WriteDefaultState(f);
  oapiCloseFile(f, FILE_OUT);
  return ReadText(world.Root() / "Scenarios/lines.scn");
}

std::string Line(const char *format, double a, double b, double c) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

TEST(ScenarioSave, ALandedVesselWritesItsPlaceHeadingAltitudeAndAttitude) {
  TempRoot root;
  // Three points spread evenly round the origin: the vessel rests level on them.
  root.Write("Config/Vessels/legs.cfg", "Mass = 700\nTouchdownPoints = 0 -2 2  -1.7320508 -2 -1  1.7320508 -2 -1\n");
  sim::World world(root.Config());
  world.CreateVesselFromScenario("L", "legs", {"STATUS Landed Earth", "POS -80.6 28.5", "HEADING 60"});
  std::istringstream text(DefaultLines(world, *world.Find("L")));
  std::vector<std::string> lines;
  for (std::string l; std::getline(text, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "  NAVFREQ 0 0");  // a focusable vessel's two NAV radios
  EXPECT_EQ(lines[0], "  STATUS Landed Earth");
  EXPECT_EQ(lines[1], "  POS -80.6000000 28.5000000");
  EXPECT_EQ(lines[2], "  HEADING 60.00");
  double alt;
  char rest;
  EXPECT_EQ(std::sscanf(lines[3].c_str(), "  ALT %lf%c", &alt, &rest), 1) << lines[3];
  EXPECT_EQ(lines[3].substr(lines[3].find('.')).size(), 4u) << lines[3];  // three decimals

  // The attitude against the planet-local frame: columns right, up, nose of a vessel standing level.
  const double l = -80.6 * kRad, p = 28.5 * kRad, h = 60 * kRad;
  const VECTOR3 up = _V(cos(p) * cos(l), sin(p), cos(p) * sin(l)), east = _V(-sin(l), 0, cos(l));
  const VECTOR3 north = crossp(east, up);
  const VECTOR3 nose = north * cos(h) + east * sin(h), right = east * cos(h) - north * sin(h);
  // Euler angles of R = [right up nose]: a = atan2(R23, R33), b = -asin(R13), g = atan2(R12, R11).
  const double a = atan2(nose.y, nose.z), b = -asin(nose.x), g = atan2(up.x, right.x);
  EXPECT_EQ(lines[4], Line("  AROT %.3f %.3f %.3f", a / kRad, b / kRad, g / kRad));
}

struct FreeCase {
  const char *what;
  std::vector<std::string> lines;  // of the vessel's block
  std::vector<std::string> saved;  // what the default save writes after STATUS, RPOS, RVEL, AROT
};

TEST(ScenarioSave, FreeFlightLinesTheirThresholdAndTheStickyPrecision) {
  const std::vector<std::string> base = {"STATUS Orbiting Earth", "RPOS 7000000 0 0", "RVEL 0 0 7546.05"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = base;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Every focusable vessel has two NAV radios, on channel 0 unless the scenario tunes them.
  const FreeCase cases[] = {
      // |w|^2 = 8.1e-9 rad^2/s^2, under the 1e-8 below which no VROT is written.
      {"a spin under the threshold", with({"VROT 0 0 0.0051566"}), {"  NAVFREQ 0 0"}},
      {"a spin over it", with({"VROT 0 0 0.0063025"}), {"  VROT 0.0000 0.0000 0.0063", "  NAVFREQ 0 0"}},
      // Values written without a precision of their own get the decimals set last: PRPLEVEL's six, else
      // AROT's three or VROT's four.
      {"thruster levels after the tanks",
       with({"PRPLEVEL 0:0.5", "THLEVEL 0:0.123456 2:1"}),
       {"  PRPLEVEL 0:0.500000", "  THLEVEL 0:0.123456 2:1.000000", "  NAVFREQ 0 0"}},
      {"thruster levels after the attitude", with({"THLEVEL 0:0.123456"}), {"  THLEVEL 0:0.123", "  NAVFREQ 0 0"}},
      {"thruster levels after the spin",
       with({"VROT 1 -2 3", "THLEVEL 0:0.123456"}),
       {"  VROT 1.0000 -2.0000 3.0000", "  THLEVEL 0:0.1235", "  NAVFREQ 0 0"}},
      {"modes and radio lines",
       with({"RCSMODE 2", "AFCMODE 7", "FLIGHTDATA", "XPDR 466", "NAVFREQ 402 94", "IDS 0:12 5"}),
       {"  RCSMODE 2", "  AFCMODE 7", "  IDS 0:12 5", "  NAVFREQ 402 94", "  XPDR 466", "  FLIGHTDATA"}},
      {"the default modes are not written", with({"RCSMODE 1", "AFCMODE 0"}), {"  NAVFREQ 0 0"}},
      // A channel per radio, in order: too few leave the rest, too many are left over.
      {"one channel tunes the first radio", with({"NAVFREQ 7"}), {"  NAVFREQ 7 0"}},
      {"more channels than radios", with({"NAVFREQ 7 8 9"}), {"  NAVFREQ 7 8"}},
      // Without focus there are no radios: no line, unless the scenario had one, which is kept as it was.
      {"a vessel without focus", with({"FOCUS"}), {}},
      {"a vessel without focus keeps its line", with({"FOCUS", "NAVFREQ 3 4 5"}), {"  NAVFREQ 3 4 5"}},
  };
  for (const FreeCase &c : cases) {
    SCOPED_TRACE(c.what);
    TempRoot root;
    const std::string engines =
        "PropellantResource1 = 100\nMaxMainThrust = 1000\nMaxRetroThrust = 500\nMaxHoverThrust = 800\n";
    root.Write("Config/Vessels/engines.cfg", engines);
    root.Write("Config/Vessels/unfocused.cfg", engines + "EnableFocus = FALSE\n");
    sim::World world(root.Config());
    // "FOCUS" stands for the class without focus; it is no line of the block.
    std::vector<std::string> lines = c.lines;
    const auto focus = std::find(lines.begin(), lines.end(), "FOCUS");
    const bool unfocused = focus != lines.end();
    if (unfocused) lines.erase(focus);
    world.CreateVesselFromScenario("E", unfocused ? "unfocused" : "engines", lines);
    std::string expected =
        "  STATUS Orbiting Earth\n  RPOS 7000000.000 0.000 0.000\n  RVEL 0.0000 0.0000 7546.0500\n"
        "  AROT 0.000 0.000 0.000\n";
    for (const std::string &l : c.saved) expected += l + "\n";
    EXPECT_EQ(DefaultLines(world, *world.Find("E")), expected);
  }
}

TEST(ScenarioSave, AVesselWithATransponderWritesItsChannel) {
  struct Case {
    const char *cfg, *line;  // class file items, an extra line of the block
    const char *saved;       // the radio lines written
  };
  for (const Case &c : {Case{"EnableXPDR = TRUE\n", nullptr, "  NAVFREQ 0 0\n  XPDR 0\n"},
                        Case{"EnableXPDR = TRUE\nXPDR = 466\n", nullptr, "  NAVFREQ 0 0\n  XPDR 466\n"},
                        Case{"EnableXPDR = TRUE\nXPDR = 466\n", "XPDR 12", "  NAVFREQ 0 0\n  XPDR 12\n"},
                        Case{"EnableXPDR = FALSE\nXPDR = 466\n", nullptr, "  NAVFREQ 0 0\n"}}) {
    SCOPED_TRACE(c.cfg);
    TempRoot root;
    root.Write("Config/Vessels/xpdr.cfg", c.cfg);
    sim::World world(root.Config());
    std::vector<std::string> lines = {"STATUS Orbiting Earth", "RPOS 7000000 0 0", "RVEL 0 0 7546.05"};
    if (c.line) lines.push_back(c.line);
    world.CreateVesselFromScenario("X", "xpdr", lines);
    EXPECT_EQ(DefaultLines(world, *world.Find("X")),
              std::string("  STATUS Orbiting Earth\n  RPOS 7000000.000 0.000 0.000\n  RVEL 0.0000 0.0000 7546.0500\n"
                          "  AROT 0.000 0.000 0.000\n") +
                  c.saved);
  }
}

TEST(ScenarioSave, TheWorldWritesAWholeScenario) {
  TempRoot root;
  {
    sim::World world(root.Config());
    world.LoadScenarioText(
        "BEGIN_DESC\nFirst line; with a semicolon   \n  indented second line\nEND_DESC\n"
        "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\n"
        "BEGIN_FOCUS\n  Ship B\nEND_FOCUS\n"
        "BEGIN_CAMERA\n  TARGET B\nEND_CAMERA\n"
        "BEGIN_SHIPS\n"
        "A:probe_plain\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546.05\nEND\n"
        "B:probe\n  STATUS Orbiting Earth\n  RPOS 0 0 7000000\n  RVEL -7546.05 0 0\n  AROT 0 -90 0\n"
        "  PRPLEVEL 0:0.5\nEND\n"
        "END_SHIPS\n",
        "whole.scn");
    world.SaveScenario(root.path() / "Scenarios/saved.scn");
  }
  EXPECT_EQ(ReadText(root.path() / "Scenarios/saved.scn"),
            "BEGIN_DESC\nFirst line; with a semicolon\n  indented second line\nEND_DESC\n\n"
            "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5000000000\nEND_ENVIRONMENT\n\n"
            "BEGIN_FOCUS\n  Ship B\nEND_FOCUS\n\n"
            "BEGIN_SHIPS\n"
            "A:probe_plain\n  STATUS Orbiting Earth\n  RPOS 7000000.000 0.000 0.000\n  RVEL 0.0000 0.0000 7546.0500\n"
            "  AROT 0.000 0.000 0.000\n  NAVFREQ 0 0\nEND\n"
            "B:probe\n  STATUS Orbiting Earth\n  RPOS 0.000 0.000 7000000.000\n  RVEL -7546.0500 0.0000 0.0000\n"
            "  AROT 0.000 -90.000 0.000\n  PRPLEVEL 0:0.500000\n  NAVFREQ 0 0\nEND\n"
            "END_SHIPS\n");
  EXPECT_FALSE(std::filesystem::exists(root.path() / "Scenarios/saved.scn.part"));
}

TEST(ScenarioSave, AFileThatCannotBeWrittenIsAnErrorAndLeavesNoPart) {
  TempRoot root;
  sim::World world(root.Config());
  const auto target = root.path() / "no such folder" / "x.scn";
  EXPECT_THROW(world.SaveScenario(target), sim::Error);
  EXPECT_FALSE(std::filesystem::exists(target));
  // A folder where the file should go: the folder stays as it is.
  std::filesystem::create_directories(root.path() / "Scenarios/taken.scn/inside");
  EXPECT_THROW(world.SaveScenario(root.path() / "Scenarios/taken.scn"), sim::Error);
  EXPECT_TRUE(std::filesystem::exists(root.path() / "Scenarios/taken.scn/inside"));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "Scenarios/taken.scn.part"));
}

// A capsule on its launcher and a second capsule docked to the target, with some spin and a tank part full,
// and a launcher standing on the ground.
const char *const kRoundTrip =
    "BEGIN_DESC\nRound trip\nEND_DESC\n"
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60310.5\nEND_ENVIRONMENT\n"
    "BEGIN_FOCUS\n  Ship C1\nEND_FOCUS\n"
    "BEGIN_SHIPS\n"
    "L:KQ2/launcher\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.6\n  AROT 10 20 30\n"
    "  VROT 0.2 0 0\n  PRPLEVEL 0:0.8\nEND\n"
    "C1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 50\n  PRPLEVEL 0:1\n  ATTACHED 0:0,L\nEND\n"
    "T:KQ2/docking_target\n  STATUS Orbiting Earth\n  RPOS 6771010 100 -2000\n  RVEL 0 1 7672.6\n"
    "  AROT -20 35 100\nEND\n"
    "C2:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 100 -2010\n  PRPLEVEL 0:0.3\n  DOCKINFO 0:0,T\nEND\n"
    "G:KQ2/launcher\n  STATUS Landed Earth\n  POS -80.6 28.5\n  HEADING 75\nEND\n"
    "END_SHIPS\n";

struct Snapshot {
  std::string name, cls;
  sim::FlightState s;
  std::vector<double> tanks;  // levels, mass over capacity
  std::string parent;         // the vessel it is attached to
  std::vector<std::string> mates;
};

std::vector<Snapshot> Take(const sim::World &w) {
  std::vector<Snapshot> out;
  for (OBJHANDLE h : w.Vessels()) {
    const ::Vessel &v = *w.Find(h);
    Snapshot s{v.Name(), v.ClassName(), v.State(), {}, {}, {}};
    for (const sim::Tank *t : v.Tanks().Live()) s.tanks.push_back(t->mass / t->max_mass);
    if (const sim::AttachmentPoint *up = v.ParentAttachment()) s.parent = up->other->Name();
    for (const sim::DockPort *d : v.Docks().Live()) s.mates.push_back(d->mate ? d->mate->Name() : "");
    out.push_back(s);
  }
  return out;
}

sim::WorldConfig BuiltRootConfig(const std::filesystem::path &log) {
  sim::WorldConfig c;
  c.root = KQ2_ROOT_DIR;
  c.log_file = log;
  return c;
}

TEST(ScenarioSave, AScenarioSavedAndReadAgainGivesTheSameVesselsAndStates) {
  TempRoot scratch;
  const auto first = scratch.path() / "first.scn", log = scratch.path() / "round.log";
  std::vector<Snapshot> before;
  double mjd = 0;
  {
    sim::World world(BuiltRootConfig(log));
    world.LoadScenarioText(kRoundTrip, "round.scn");
    for (int i = 0; i < 100; ++i) world.Step();
    world.SaveScenario(first);
    before = Take(world);
    mjd = world.Mjd();
  }
  sim::World world(BuiltRootConfig(log));
  world.LoadScenario(first);
  const std::vector<Snapshot> after = Take(world);
  EXPECT_EQ(world.Description(), std::vector<std::string>{"Round trip"});
  EXPECT_EQ(world.Find(world.Focus())->Name(), "C1");
  EXPECT_NEAR(world.Mjd(), mjd, 1e-10);  // ten decimals of a day
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(before.back().s.status, 1) << before.back().name << " stands on the ground";
  for (size_t i = 0; i < before.size(); ++i) {
    const Snapshot &b = before[i], &a = after[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.cls, b.cls);
    EXPECT_EQ(a.s.status, b.s.status);
    EXPECT_EQ(a.parent, b.parent);
    EXPECT_EQ(a.mates, b.mates);
    // Written with 3 decimals of a metre, 4 of a m/s, 3 of a degree and 4 of a degree per second. A vessel
    // put onto its mate or parent also carries the mate's rounding, and its attitude's over a lever arm of
    // at most 30 m (5e-4 deg is 2.6e-4 m there): 1e-3 m, 1e-4 m/s and 2e-5 per matrix element cover both.
    if (b.s.status == 1) {
      // Landed: the place on the turning planet, from POS (7 decimals of a degree, 6 mm), ALT (3 decimals)
      // and the attitude against the planet (AROT, 3 decimals).
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.s.land_pos.data[k], b.s.land_pos.data[k], 1e-2);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.s.land_rot.data[k], b.s.land_rot.data[k], 2e-5);
      // The planet is found turned as it was left (its rotation follows the date, not the time since the
      // load), so the vessel is also where it was in space.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.s.rpos.data[k], b.s.rpos.data[k], 1e-2);
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.s.rpos.data[k], b.s.rpos.data[k], 1e-3);
        EXPECT_NEAR(a.s.rvel.data[k], b.s.rvel.data[k], 1e-4);
        EXPECT_NEAR(a.s.omega.data[k], b.s.omega.data[k], 1e-6);  // 5e-5 deg/s is 8.7e-7 rad/s
      }
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.s.R.data[k], b.s.R.data[k], 2e-5);
    }
    ASSERT_EQ(a.tanks.size(), b.tanks.size());
    for (size_t k = 0; k < a.tanks.size(); ++k) EXPECT_NEAR(a.tanks[k], b.tanks[k], 5e-7);  // six decimals
  }
}

TEST(ScenarioSave, IdenticalRunsSaveIdenticalText) {
  TempRoot scratch;
  std::string texts[2];
  for (std::string &text : texts) {
    sim::World world(BuiltRootConfig(scratch.path() / "run.log"));
    world.LoadScenarioText(kRoundTrip, "round.scn");
    for (int i = 0; i < 200; ++i) world.Step();
    world.SaveScenario(scratch.path() / "run.scn");
    text = ReadText(scratch.path() / "run.scn");
  }
  EXPECT_FALSE(texts[0].empty());
  EXPECT_EQ(texts[0], texts[1]);
}

}  // namespace
