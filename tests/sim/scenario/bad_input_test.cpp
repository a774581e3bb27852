// Input that would fool the simulator: scenario lines and blocks refused with their line, or taken with a log
// line that names them where the real simulator takes them; class items that would make the physics divide
// by zero, logged and left out; and a state that is no number, which is never written to a scenario.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

// Classes with a tank, with docking ports and attachment points, for the lines that need them.
void WriteClasses(const TempRoot &root) {
  // The tank and the main thrust are what the PRPLEVEL, FUEL and THLEVEL cases address.
  root.Write("Config/Vessels/tank.cfg", "PropellantResource1 = 100\nMaxMainThrust = 1000\n");
  // One docking port and one attachment point of each kind, so that DOCKINFO 0:0 and ATTACHED 0:0
  // name points that exist.
  root.Write("Config/Vessels/link.cfg",
             "BEGIN_DOCKLIST\n0 0 2  0 0 1  0 1 0\nEND_DOCKLIST\n"
             "BEGIN_ATTACHMENT\nP 0 0 -1  0 0 -1  0 1 0  Y\nC 0 0 5  0 0 1  0 1 0  X\nEND_ATTACHMENT\n");
}

// Puts the line under test fifth, after BEGIN_SHIPS, the vessel's name, STATUS and RPOS, which is
// why the expected messages begin with "5: A:". A line added ahead of it would shift them all. The
// default position is 6371010 + 400000 m, that is 400 km above the mean radius, so it raises no
// complaint of its own.
std::string OneVessel(const std::string &cls, const std::string &line) {
  return "BEGIN_SHIPS\nA:" + cls + "\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  " + line + "\nEND\nEND_SHIPS\n";
}

// A scenario and the complaint it must draw. The text is a std::string because OneVessel builds it
// at run time. The message may stop short of the full wording, as in the case of light speed
// itself.
struct Refused {
  const char *what;
  std::string text;
  const char *message;  // what follows "bad.scn:"
};

TEST(BadInput, AScenarioThatWouldFoolTheSimulatorIsRefusedWithItsLine) {
  const Refused cases[] = {
      {"a block without its end, before the vessels",
       "BEGIN_CAMERA\n  TARGET A\nBEGIN_SHIPS\nA:tank\nEND\nB:tank\nEND\nEND_SHIPS\n",
       "1: BEGIN_CAMERA has no END_CAMERA before the BEGIN_SHIPS of line 3"},
      {"a plugin block without its end", "BEGIN_Plugin\n  x 1\nBEGIN_FOCUS\n  Ship A\nEND_FOCUS\n",
       "1: BEGIN_Plugin has no END_Plugin before the BEGIN_FOCUS of line 3"},
      {"a speed beyond that of light", OneVessel("tank", "RVEL 1e308 0 0"),
       "5: A: RVEL needs a speed below that of light (299792458 m/s)"},
      {"light speed itself", OneVessel("tank", "RVEL 0 299792458 0"), "5: A: RVEL needs a speed below that of light"},
      {"a turn rate no vessel has", OneVessel("tank", "VROT 1e6 0 0"),
       "5: A: VROT needs a turn rate of at most 3600 deg/s"},
      {"a turn rate over the limit on three axes", OneVessel("tank", "VROT 2100 2100 2100"),
       "5: A: VROT needs a turn rate of at most 3600 deg/s"},
      {"a tank level far above full", OneVessel("tank", "PRPLEVEL 0:1e308"),
       "5: A: PRPLEVEL needs index:level pairs, each level from 0 to 1"},
      {"a tank level below empty", OneVessel("tank", "PRPLEVEL 0:-1"),
       "5: A: PRPLEVEL needs index:level pairs, each level from 0 to 1"},
      {"a bad level after a good one", OneVessel("tank", "PRPLEVEL 0:0.5 1:1.01"),
       "5: A: PRPLEVEL needs index:level pairs, each level from 0 to 1"},
      {"a legacy fuel level above full", OneVessel("tank", "FUEL 2"), "5: A: FUEL needs a level from 0 to 1"},
      {"a thruster level above full", OneVessel("tank", "THLEVEL 0:1.5"),
       "5: A: THLEVEL needs index:level pairs, each level from 0 to 1"},
      {"an orbit so small it would be faster than light", OneVessel("tank", "ELEMENTS 1e-3 0 0 0 0 0 51544.5"),
       "5: A: ELEMENTS gives a speed above that of light"},
      {"an orbit too large for numbers", OneVessel("tank", "ELEMENTS 1e308 0.5 0 0 0 0 51544.5"),
       "5: A: ELEMENTS needs an orbit within 1e13 m of the planet"},
      {"an orbit that leaves the bound at its apoapsis", OneVessel("tank", "ELEMENTS 6e12 0.9 0 0 0 0 51544.5"),
       "5: A: ELEMENTS needs an orbit within 1e13 m of the planet"},
      {"a position beyond the planets", OneVessel("tank", "RPOS 0 -1e308 0"),
       "5: A: RPOS needs a position within 1e13 m of the planet"},
      // A landed vessel's height, which in free flight would be its spin about x: a block without STATUS found
      // by the fuzzer spun at 200 rad/s, and its save was refused at the next load.
      {"a height in free flight", OneVessel("tank", "ALT 200"),
       "5: A: ALT needs a landed vessel (STATUS Landed); in free flight it would be a spin"},
      {"a height without a status", "BEGIN_SHIPS\nA:tank\n  ALT 200\nEND\nEND_SHIPS\n",
       "3: A: ALT needs a landed vessel (STATUS Landed)"},
      {"a child docked to its parent",
       "BEGIN_SHIPS\nA:link\n  DOCKINFO 0:0,B\n  ATTACHED 0:0,B\nEND\nB:link\nEND\nEND_SHIPS\n",
       "4: A: ATTACHED: the vessel is docked to B, and a docked vessel cannot also be carried"},
      {"a child docked to a third vessel",
       "BEGIN_SHIPS\nA:link\n  ATTACHED 0:0,B\nEND\nB:link\nEND\nC:link\n  DOCKINFO 0:0,A\nEND\nEND_SHIPS\n",
       "3: A: ATTACHED: the vessel is docked to C"},
  };
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.what);
    // A new root and world for each case, so that nothing left from one refused scenario can
    // affect the next.
    TempRoot root;
    WriteClasses(root);
    sim::World world(root.Config());
    coretest::ExpectRefused(world, c.text, c.message);
  }
}

TEST(BadInput, APositionInsideThePlanetIsTakenWithALineThatNamesIt) {
  TempRoot root;
  WriteClasses(root);
  sim::World world(root.Config());
  world.LoadScenarioText(
      "BEGIN_SHIPS\nA:tank\n  STATUS Orbiting Earth\n  RPOS 100 0 0\nEND\n"
      "B:tank\n  ELEMENTS 6000000 0 0 0 0 0 51544.5\nEND\n"
      "C:tank\n  STATUS Orbiting Earth\n  RPOS 6371010 0 0\nEND\nEND_SHIPS\n",
      "low.scn");
  // Depths from the mean radius 6371010 m: 6371010 - 100, and 6371010 - 6000000 for the circular orbit.
  EXPECT_TRUE(coretest::LogHas(world, "scenario: low.scn:4: A: RPOS lies 6370910 m inside the planet"));
  // An ELEMENTS line carries no position, so the depth has to come from the orbit it describes.
  EXPECT_TRUE(coretest::LogHas(world, "scenario: low.scn:7: B: ELEMENTS lies 371010 m inside the planet"));
  EXPECT_FALSE(coretest::LogHas(world, "C: RPOS"));  // on the surface is not inside
  // The two are not just reported: after loading they stand at the mean radius or above it.
  for (const char *name : {"A", "B"}) {
    EXPECT_GE(length(world.Find(name)->State().rpos), world.EarthBody().radius) << name << " was not moved out";
  }
}

// Strict on each axis. A component that is NaN also fails, since comparisons with NaN are false.
bool Positive(const VECTOR3 &v) { return v.x > 0 && v.y > 0 && v.z > 0; }

// One faulty class item, tried in a class file of its own.
struct BadItem {
  const char *item;     // a line of the class file
  const char *message;  // what follows "<file>:1: "
  // True when the vessel shows no trace of the item: a figure still has its default or a usable
  // value, or no tank or thruster was made.
  std::function<bool(const ::Vessel &)> left_out;
};

// What the log says of the body's figures out of the range of a vessel.
const char *const kMass = "Mass needs a number from 0.1 to 1e9 (kg)";
// The test searches the log for the whole sentence, so these texts have to follow the loader's
// wording to the letter.
const char *const kSize = "Size needs a number from 0.01 to 100000 (m)";
// The limits are squares of the radii named: 0.01 m squared is 0.0001, and 100000 m squared is
// 1e10.
const char *const kInertia =
    "Inertia needs 3 numbers from 0.0001 to 1e10 (m^2 per unit mass: a radius of gyration of 1 cm to 100 km)";
// A maximum mass of 0 is within range but an efficiency of 0 is not, so "100 0" fails on its
// second number.
const char *const kTank =
    "PropellantResource1 needs a maximum mass from 0 to 1e9 (kg) and optionally an efficiency above 0, at most 1000";
const char *const kTouchdown = "TouchdownPoints needs 9 numbers from -100000 to 100000 (m from the centre of mass)";

// Each item must cost the vessel that item and nothing more: creation succeeds, the log names file
// and line, and a simulation step still gives finite numbers.
TEST(BadInput, AClassItemThatWouldDivideByZeroIsLoggedAndLeftOut) {
  // The values left in place are the defaults of a vessel without a module.
  const BadItem cases[] = {
      {"Mass = 0", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Mass = -5", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Mass = 1e-300", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Mass = 0.09", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Mass = 1.1e9", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Size = 0", kSize, [](const ::Vessel &v) { return v.GetSize() == 10; }},
      {"Size = 0.009", kSize, [](const ::Vessel &v) { return v.GetSize() == 10; }},
      {"Size = 1e300", kSize, [](const ::Vessel &v) { return v.GetSize() == 10; }},
      {"Inertia = 0 0 0", kInertia, [](const ::Vessel &v) { return Positive(v.Physical().pmi); }},
      {"Inertia = 4 4 -1", kInertia, [](const ::Vessel &v) { return Positive(v.Physical().pmi); }},
      {"Inertia = 1e-300 1e-300 1e-300", kInertia, [](const ::Vessel &v) { return v.Physical().pmi.x == 20; }},
      {"Inertia = 4 1e11 4", kInertia, [](const ::Vessel &v) { return v.Physical().pmi.y == 20; }},
      {"CrossSections = 10 -1 10", "CrossSections needs 3 numbers from 0 to 1e10 (m^2)",
       [](const ::Vessel &v) { return v.Physical().cross_sections.y == 20; }},
      {"CrossSections = 10 10 1e300", "CrossSections needs 3 numbers from 0 to 1e10 (m^2)",
       [](const ::Vessel &v) { return v.Physical().cross_sections.z == 20; }},
      {"TouchdownPoints = 0 -2 10  -3 -2 -5  3 -1e300 -5", kTouchdown,
       [](const ::Vessel &v) { return v.Physical().touchdown.at(2).pos.y == -2; }},
      {"CW = 0.1 0.1 -0.3 0.3", "CW needs 4 non-negative numbers",
       [](const ::Vessel &v) { return v.Physical().cw_x >= 0; }},
      {"RotResistance = -1 0 0", "RotResistance needs 3 numbers from 0 to 1e6",
       [](const ::Vessel &v) { return v.Physical().rot_drag.x >= 0; }},
      {"RotResistance = 1 1e300 1", "RotResistance needs 3 numbers from 0 to 1e6",
       [](const ::Vessel &v) { return v.Physical().rot_drag.y < 1e6; }},
      {"MaxAttitudeThrust = 1e300", "MaxAttitudeThrust needs a number from 0 to 1e8 (N)",
       [](const ::Vessel &v) { return v.Thrusters().Count() == 0; }},
      // Numbers as the runner reads them, decimal only: strtod alone would take these.
      {"Mass = 0x10", kMass, [](const ::Vessel &v) { return v.GetEmptyMass() == 1000; }},
      {"Size = infinity", kSize, [](const ::Vessel &v) { return v.GetSize() == 10; }},
      {"Inertia = 4 4 0x1p2", kInertia, [](const ::Vessel &v) { return v.Physical().pmi.z == 10; }},
      {"WingAspect = 0", "WingAspect needs a positive number",
       [](const ::Vessel &v) { return v.Physical().wing_aspect > 0; }},
      {"WingEffectiveness = 0", "WingEffectiveness needs a positive number",
       [](const ::Vessel &v) { return v.Physical().wing_effectiveness > 0; }},
      {"Isp = 0", "Isp needs a positive number", [](const ::Vessel &v) { return v.Physical().default_isp > 0; }},
      {"PropellantResource1 = -100", kTank, [](const ::Vessel &v) { return v.Tanks().Count() == 0; }},
      {"PropellantResource1 = 100 0", kTank, [](const ::Vessel &v) { return v.Tanks().Count() == 0; }},
      {"PropellantResource1 = 1e300", kTank, [](const ::Vessel &v) { return v.Tanks().Count() == 0; }},
      {"PropellantResource1 = 100 1e300", kTank, [](const ::Vessel &v) { return v.Tanks().Count() == 0; }},
      {"MaxFuel = -1", "MaxFuel needs a non-negative number", [](const ::Vessel &v) { return v.Tanks().Count() == 0; }},
      {"MaxMainThrust = -1000", "MaxMainThrust needs a non-negative number",
       [](const ::Vessel &v) { return v.Thrusters().Count() == 0; }},
  };
  for (const BadItem &c : cases) {
    SCOPED_TRACE(c.item);
    TempRoot root;
    // The item is the file's one line, hence the ":1:" in the expected log entry.
    root.Write("Config/Vessels/bad.cfg", std::string(c.item) + "\n");
    sim::World world(root.Config());
    ::Vessel *v = world.Find(world.CreateVessel("B", "bad", coretest::Orbiting()));
    // The log names the class file by its path, so the expected text is built from the same root
    // and not from the bare file name.
    const std::string file = (root.path() / "Config/Vessels/bad.cfg").string();
    EXPECT_TRUE(coretest::LogHas(world, file + ":1: " + c.message + "; item ignored"));
    EXPECT_TRUE(c.left_out(*v));
    // A step later the vessel is still where numbers are.
    world.Step();
    // A length is finite only if all three components are, so one NaN or infinity on any axis is
    // caught.
    EXPECT_TRUE(std::isfinite(length(v->State().rpos)) && std::isfinite(length(v->State().rvel)));
  }
}

// The ends of the body's ranges are a vessel's own.
TEST(BadInput, TheBodysFiguresAtTheEndsOfTheirRangesAreTaken) {
  // The counterpart to the test above: the limits themselves are inclusive, so a range check
  // written with the wrong comparison fails here.
  TempRoot root;
  // Lower ends, except for the touchdown points, which use both ends of their range: -100000 and
  // 100000.
  root.Write("Config/Vessels/small.cfg",
             "Size = 0.01\nMass = 0.1\nInertia = 0.0001 0.0001 0.0001\nCrossSections = 0 0 0\n"
             "TouchdownPoints = 0 -100000 0  -1 -1 -1  1 1 100000\n");
  // Upper ends of size, mass, inertia and cross sections.
  root.Write("Config/Vessels/large.cfg",
             "Size = 100000\nMass = 1e9\nInertia = 1e10 1e10 1e10\n"
             "CrossSections = 1e10 1e10 1e10\n");
  sim::World world(root.Config());
  // This reference is still read after the second vessel is created, so the test depends on a
  // vessel keeping its address when another joins the world.
  const ::Vessel &small = *world.Find(world.CreateVessel("S", "small", coretest::Orbiting()));
  const ::Vessel &large = *world.Find(world.CreateVessel("L", "large", coretest::Orbiting()));
  // Both vessels share the world's log, so one search covers both classes. It comes after the
  // creations, when their items have been read.
  EXPECT_FALSE(coretest::LogHas(world, "item ignored"));
  // Exact comparison is right here: the number read from the file must arrive as the same double
  // as the literal, neither clamped nor rescaled.
  EXPECT_EQ(small.GetSize(), 0.01);
  EXPECT_EQ(small.GetEmptyMass(), 0.1);
  EXPECT_EQ(small.Physical().pmi.z, 0.0001);
  EXPECT_EQ(small.Physical().cross_sections.x, 0);
  EXPECT_EQ(small.Physical().touchdown.at(0).pos.y, -1e5);
  EXPECT_EQ(small.Physical().touchdown.at(2).pos.z, 1e5);
  EXPECT_EQ(large.GetSize(), 1e5);
  EXPECT_EQ(large.GetEmptyMass(), 1e9);
  EXPECT_EQ(large.Physical().pmi.x, 1e10);
  EXPECT_EQ(large.Physical().cross_sections.y, 1e10);
}

TEST(BadInput, AModuleNameTooLongForTheFileSystemIsAMissingModule) {
  TempRoot root;
  // The file system may answer such a name with an error of its own and not with a plain "not
  // found". The module search has to turn both into the same message.
  const std::string name(300, 'm');  // beyond the 255 bytes of a file name
  root.Write("Config/Vessels/long.cfg", "Module = " + name + "\n");
  sim::World world(root.Config());
  // Only sim::Error is caught. An exception of another type, such as one from std::filesystem,
  // leaves the test and fails it.
  try {
    world.CreateVessel("L", "long", coretest::Orbiting());
    // Reached only if no exception was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "created";
  } catch (const sim::Error &e) {
    // Compares the beginning alone, so the message may go on after "not found".
    EXPECT_EQ(std::string(e.what()).rfind("module " + name + " not found", 0), 0u) << e.what();
  }
}

TEST(BadInput, AStateThatIsNoNumberIsNeverSavedAndTheOldFileIsKept) {
  // A way to spoil a sound vessel, and the words by which the error must name the damage. The
  // error uses scenario keywords, so a bad omega is reported as VROT.
  struct Case {
    const char *what;
    std::function<void(::Vessel &)> spoil;
    const char *named;
  };
  // NaN and infinity both count as no number, and one bad component is enough to stop the save.
  const Case cases[] = {
      {"a position", [](::Vessel &v) { v.MutableState().rpos.y = NAN; }, "the RPOS of vessel A"},
      {"a velocity", [](::Vessel &v) { v.MutableState().rvel.x = INFINITY; }, "the RVEL of vessel A"},
      {"a turn rate", [](::Vessel &v) { v.MutableState().omega.z = NAN; }, "the VROT of vessel A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRoot root;
    WriteClasses(root);
    sim::World world(root.Config());
    // The vessel starts from a valid state, close to a circular orbit at 400 km, so the component
    // spoiled later is the one reason to refuse the save.
    world.LoadScenarioText(OneVessel("tank", "RVEL 0 0 7672.6"), "ok.scn");
    const std::filesystem::path file = root.path() / "Scenarios" / "saved.scn";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the save is tried.
    std::ofstream(file) << "the old file\n";
    // Writes straight into the state, past the checks that a scenario line would meet.
    c.spoil(*world.Find("A"));
    try {
      // The target already exists. The state has to be checked before that file is touched,
      // because opening it for writing would empty it even if the save then failed.
      world.SaveScenario(file);
      ADD_FAILURE() << "saved";
    } catch (const sim::Error &e) {
      // The whole message is compared: it must give both the file that was not written and the
      // quantity and vessel at fault.
      EXPECT_EQ(std::string(e.what()), "cannot save scenario " + file.string() + ": " + c.named + " is no number");
    }
    std::ifstream in(file);
    std::stringstream text;
    // Reads the file back whole, so a save that added to the old text would show as well as one
    // that replaced it.
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "the old file\n");
  }
}

}  // namespace
