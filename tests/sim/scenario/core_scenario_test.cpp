// Scenario files: the standard vessel lines reach the vessel's state, and a file that does not hold together
// is refused with its file and line, leaving no vessel behind.
#include <algorithm>
#include <cmath>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

// Scenario text enters a world by three routes here: a file, a string with a made-up file name,
// and a bare list of lines for one vessel. The tests then read the vessel's state, the focus and
// the date back through both the simulator's classes and the oapi functions. Malformed texts must
// be refused before any vessel is created, and the last test runs the other way, from a vessel's
// state to saved lines.
TEST(CoreScenario, StandardLinesSetTheVesselsState) {
  TempRoot root;
  // Three tanks and two thrusters, so that the level lists in the scenario can leave some of them
  // out.
  root.Write("Config/Vessels/tanker.cfg",
             "PropellantResource1 = 100\nPropellantResource2 = 200\nPropellantResource3 = 300\n"
             "MaxMainThrust = 1000\nMaxHoverThrust = 500\n");
  root.Write("Scenarios/tanker.scn",
             "BEGIN_SHIPS\n"
             "T:tanker\n"
             "  STATUS Orbiting Earth\n"
             "  RPOS 7000000.000 1000.000 -2000.000\n"
             "  RVEL 10.0000 20.0000 7500.0000\n"
             "  AROT 10.000 20.000 30.000\n"
             "  VROT 1.0000 -2.0000 3.0000\n"
             "  PRPLEVEL 0:0.500000 2:1.000000\n"
             "  THLEVEL 1:0.300000\n"
             "  POSITIONAL 1 2 3\n"
             "  CUSTOM 42\n"
             "END\n"
             "END_SHIPS\n");
  sim::World world(root.Config());
  world.LoadScenario(root.path() / "Scenarios/tanker.scn");
  ::Vessel *v = world.Find("T");
  ASSERT_NE(v, nullptr);
  const sim::FlightState &s = v->State();
  EXPECT_DOUBLE_EQ(s.rpos.y, 1000);
  EXPECT_DOUBLE_EQ(s.rvel.z, 7500);
  // VROT is in degrees per second and omega in radians per second: -2 becomes about -0.0349.
  EXPECT_NEAR(s.omega.y, -2 * PI / 180, 1e-15);

  // R = Rx(a) Ry(b) Rz(g) with the left-handed elementary rotations.
  const double a = 10 * PI / 180, b = 20 * PI / 180, g = 30 * PI / 180;
  // The three angles are different and none is zero, so a wrong order of the rotations or a wrong
  // sign changes these elements. For example, m13 is -sin 20°, about -0.342.
  EXPECT_NEAR(s.R.m11, cos(b) * cos(g), 1e-12);
  EXPECT_NEAR(s.R.m12, cos(b) * sin(g), 1e-12);
  EXPECT_NEAR(s.R.m13, -sin(b), 1e-12);
  EXPECT_NEAR(s.R.m23, sin(a) * cos(b), 1e-12);
  EXPECT_NEAR(s.R.m31, cos(a) * sin(b) * cos(g) + sin(a) * sin(g), 1e-12);
  VESSELSTATUS vs;
  oapiGetVesselInterface(v->Handle())->GetStatus(vs);
  // The status must return the angles in radians that AROT gave in degrees. With b at 20°, well
  // inside ±90°, the matrix determines all three.
  EXPECT_NEAR(vs.arot.x, a, 1e-12);
  EXPECT_NEAR(vs.arot.y, b, 1e-12);
  EXPECT_NEAR(vs.arot.z, g, 1e-12);
  EXPECT_EQ(vs.rbody, world.Earth());

  // Tanks not listed start empty; thrusters not listed start off.
  EXPECT_DOUBLE_EQ(v->Tanks().At(0)->mass, 50);
  EXPECT_DOUBLE_EQ(v->Tanks().At(1)->mass, 0);
  // Levels are fractions of the tank's capacity: 0.5 of 100 kg gave the 50 above, and 1.0 of 300
  // kg fills this one.
  EXPECT_DOUBLE_EQ(v->Tanks().At(2)->mass, 300);
  EXPECT_DOUBLE_EQ(v->Thrusters().At(0)->level_permanent, 0);
  EXPECT_DOUBLE_EQ(v->Thrusters().At(1)->level_permanent, 0.3);
  // A key that only begins like a standard one is swallowed; unknown lines are kept for inspection.
  EXPECT_EQ(v->UnappliedScenarioLines(), (std::vector<std::string>{"POSITIONAL 1 2 3", "CUSTOM 42"}));
}

// One refused scenario: a label for the trace, the whole file text, and the message, which starts
// with the line number to be named.
struct BadScenario {
  const char *what;
  const char *text;
  const char *message;  // the part after "bad.scn:"
};

TEST(CoreScenario, AMalformedFileNamesItsLineAndLeavesNothingBehind) {
  const BadScenario cases[] = {
      {"a vessel without END", "BEGIN_SHIPS\nA:probe\n  RPOS 1 2 3\nEND_SHIPS\n", "2: vessel A has no END"},
      {"no END_SHIPS", "BEGIN_SHIPS\nA:probe\nEND\n", "1: BEGIN_SHIPS has no END_SHIPS"},
      {"a vessel without a name", "BEGIN_SHIPS\n:probe\nEND\nEND_SHIPS\n", "2: a vessel without a name"},
      {"two numbers for RPOS",
       "BEGIN_SHIPS\nA:probe\nEND\nB:probe\n  STATUS Orbiting Earth\n  RPOS 1 2\nEND\n"
       "END_SHIPS\n",
       "6: B: RPOS needs 3 numbers"},
      {"a body the stand-in has not", "BEGIN_SHIPS\nA:probe\n  STATUS Orbiting Moon\nEND\nEND_SHIPS\n",
       "3: A: STATUS names Moon; the only body is Earth"},
      {"a bad level list", "BEGIN_SHIPS\nA:probe\n  PRPLEVEL 0-1\nEND\nEND_SHIPS\n",
       "3: A: PRPLEVEL needs index:level pairs"},
      {"an unknown class", "BEGIN_SHIPS\nA:probe\nEND\nB:nothing\nEND\nEND_SHIPS\n",
       "4: no class file for vessel class \"nothing\""},
      {"a date that is no number", "BEGIN_ENVIRONMENT\n  Date MJD soon\nEND_ENVIRONMENT\n",
       "2: Date needs MJD, JD or JE and a number"},
      {"an unended description", "BEGIN_DESC\nfine words\n", "1: BEGIN_DESC has no END_DESC"},
  };
  for (const BadScenario &c : cases) {
    SCOPED_TRACE(c.what);
    // A new root and world for each case keep the events of one case out of the next. The root is
    // declared first, so it is destroyed after the world that uses its path.
    TempRoot root;
    sim::World world(root.Config());
    coretest::ExpectRefused(world, c.text, c.message);
    // Some cases put a sound vessel A before the faulty B; no "created" event means that A was not
    // made before the fault was found.
    EXPECT_TRUE(std::none_of(world.Events().begin(), world.Events().end(),
                             [](const sim::Event &ev) { return ev.kind == "created"; }));
  }
}

TEST(CoreScenario, FocusAndDateComeFromTheirBlocks) {
  TempRoot root;
  sim::World world(root.Config());
  // The focus block stands before the ships, so its name can be looked up only once the ships
  // block has been read.
  world.LoadScenarioText(
      "BEGIN_ENVIRONMENT\n  Date JD 2460000.5\nEND_ENVIRONMENT\n"
      "BEGIN_FOCUS\n  Ship Nobody\nEND_FOCUS\n"
      "BEGIN_SHIPS\nQuiet:probe_plain\nEND\nP:probe\nEND\nEND_SHIPS\n",
      "focus.scn");
  // MJD is JD - 2400000.5, so 2460000.5 gives 60000.0.
  EXPECT_DOUBLE_EQ(world.Mjd(), 60000.0);
  // The named focus vessel is not there: the first vessel that can take the focus has it.
  EXPECT_TRUE(coretest::LogHas(world, "focus.scn:5: focus vessel Nobody is not in the scenario"));
  EXPECT_EQ(world.Focus(), world.Find("Quiet")->Handle());
  EXPECT_EQ(oapiGetFocusObject(), world.Focus());
  // The lower-case "p" must find vessel P: names are matched without regard to case.
  EXPECT_EQ(oapiGetObjectByName(const_cast<char *>("p")), world.Find("P")->Handle());
  EXPECT_EQ(oapiGetObjectType(oapiGetObjectByName(const_cast<char *>("Earth"))), OBJTP_PLANET);
}

TEST(CoreScenario, TheDefaultSaveWritesTheStandardLines) {
  TempRoot root;
  root.Write("Config/Vessels/tanker.cfg", "PropellantResource1 = 100\nPropellantResource2 = 200\n");
  sim::World world(root.Config());
  // A pitch of 90° is the awkward case for the save: there the matrix fixes only a combination of
  // the other two angles, and they must still come out as zeros.
  world.CreateVesselFromScenario(
      "T", "tanker",
      {"STATUS Orbiting Earth", "RPOS 7000000 0.5 0", "RVEL 0 0 7500.25", "AROT 0 90 0", "PRPLEVEL 1:0.25"});
  ::Vessel *v = world.Find("T");
  ASSERT_NE(v, nullptr);
  FILEHANDLE f = oapiOpenFile("saved.scn", FILE_OUT, SCENARIOS);
  v->WriteDefaultState(f);
  // Closing comes before reading, so that buffered output has reached the file.
  oapiCloseFile(f, FILE_OUT);
  std::ifstream in(root.path() / "Scenarios/saved.scn");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The exact text fixes the number of decimals: three for positions and angles, four for
  // velocities, six for levels. Tank 0 was not listed, is therefore empty, and gets no entry in
  // PRPLEVEL.
  EXPECT_EQ(text,
            "  STATUS Orbiting Earth\n"
            "  RPOS 7000000.000 0.500 0.000\n"
            "  RVEL 0.0000 0.0000 7500.2500\n"
            "  AROT 0.000 90.000 0.000\n"
            "  PRPLEVEL 1:0.250000\n"
            "  NAVFREQ 0 0\n");
}

}  // namespace
