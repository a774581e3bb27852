// The World's Earth: its rotation items from Config/Earth.cfg (the shipped file with Earth's values, a file of
// a test's own, defaults for items left out, a missing file), the planet's pose from the scenario's date
// against the worked example of the host conventions, and a landed vessel that keeps its place on the planet
// when saved and loaded again on another date.
#include <cmath>
#include <sstream>

#include "sim/files/files.h"
#include "sim/physics/frames.h"
#include "tests/sim/flight_test_support.h"

namespace {

using coretest::TempRoot;

void ExpectVecNear(const VECTOR3 &a, const VECTOR3 &b, double tol, const char *what = "") {
  flighttest::ExpectVecNear(a, b, tol, what);
}

std::string Scenario(double mjd, const std::string &ships) {
  std::ostringstream s;
  s.precision(10);
  s << "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD " << mjd << "\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
    << ships << "END_SHIPS\n";
  return s.str();
}

TEST(EarthFrame, TheShippedConfigurationHoldsEarthsValues) {
  auto f = sim::File::Read(std::filesystem::path(KQ2_ROOT_DIR) / "Config/Earth.cfg", FILE_IN);
  ASSERT_TRUE(f->found());
  struct Item {
    const char *label;
    double value;
  };
  // The rotation items the World reads, and the mass and radius the stand-in's physics has built in.
  for (const Item &i :
       {Item{"SidRotPeriod", 86164.10132}, Item{"SidRotOffset", 4.88948754}, Item{"Obliquity", 0.4090928023},
        Item{"LAN", 0}, Item{"LAN_MJD", 51544.5}, Item{"PrecessionPeriod", -9413040.4}, Item{"PrecessionObliquity", 0},
        Item{"PrecessionLAN", 0}, Item{"Mass", sim::phys::kEarthMass}, Item{"Size", sim::phys::kEarthRadius}}) {
    double d = NAN;
    EXPECT_TRUE(sim::ReadItemFloat(*f, i.label, d)) << i.label;
    EXPECT_EQ(d, i.value) << i.label;
  }
}

TEST(EarthFrame, ThePoleAndThePrimeMeridianFollowTheScenarioDate) {
  struct Row {
    double mjd;
    VECTOR3 pole, lon0;  // global unit vectors of the worked example
  };
  for (const Row &r :
       {Row{51544.5, _V(0, 0.917482063, 0.397777154), _V(0.176174260, 0.391555520, -0.903131721)},
        Row{51545.0, _V(1.33e-7, 0.917482063, 0.397777154), _V(-0.184634112, -0.390938280, 0.901708105)}}) {
    sim::World world(flighttest::BuiltRoot());
    world.LoadScenarioText(Scenario(r.mjd, ""), "date.scn");
    const MATRIX3 rp = world.Planet().Rotation(world.SimTime());
    ExpectVecNear(mul(rp, _V(0, 1, 0)), r.pole, 2e-9, "north pole");
    ExpectVecNear(mul(rp, _V(1, 0, 0)), r.lon0, 2e-9, "lon 0, lat 0");
  }
  // Half a day flown from MJD 51544.5 puts the planet where the date 51545.0 does.
  sim::WorldConfig c = flighttest::BuiltRoot();
  c.dt = 432;
  sim::World world(c);
  for (int i = 0; i < 100; ++i) world.Step();
  EXPECT_DOUBLE_EQ(world.Mjd(), 51545.0);
  ExpectVecNear(mul(world.Planet().Rotation(world.SimTime()), _V(1, 0, 0)), _V(-0.184634112, -0.390938280, 0.901708105),
                2e-9, "lon 0, lat 0 after half a day");
}

TEST(EarthFrame, ARootsOwnEarthConfigurationSetsTheRotation) {
  // A planet of the root's own: a 12-hour day about an untilted axis; the items left out take the
  // simulator's defaults (no offset, no precession), not Earth's.
  auto logged = [](const sim::World &w, const std::string &text) {
    for (const std::string &l : w.LogLines())
      if (l.find(text) != l.npos) return true;
    return false;
  };
  {
    TempRoot root;
    root.Write("Config/Earth.cfg", "SidRotPeriod = 43200\nObliquity = oops\n");
    sim::World world(root.Config());
    const sim::phys::RotationElements &e = world.Planet().Elements();
    EXPECT_EQ(e.sid_rot_period, 43200);
    EXPECT_EQ(e.obliquity, 0);
    EXPECT_EQ(e.sid_rot_offset, 0);
    EXPECT_EQ(e.precession_period, 0);
    ExpectVecNear(mul(world.Planet().Rotation(10800), _V(1, 0, 0)), _V(0, 0, 1), 1e-12, "a quarter turn");
    EXPECT_TRUE(logged(world, "Earth.cfg:2: Obliquity needs a number; left at its default"));
  }
  // Without the file: the stand-in's Earth, with a line in the log.
  TempRoot bare;
  sim::World world(bare.Config());
  EXPECT_EQ(world.Planet().Elements().obliquity, sim::phys::kEarthRotation.obliquity);
  EXPECT_TRUE(logged(world, "Earth.cfg; Earth takes the stand-in's own values"));
}

TEST(EarthFrame, ALevelVesselAtLongitudeAndLatitudeZeroHasTheWorkedExamplesPose) {
  TempRoot root;
  root.Write("Config/Vessels/legs.cfg", "Mass = 700\nTouchdownPoints = 0 -2 2  -1.7320508 -2 -1  1.7320508 -2 -1\n");
  sim::World world(root.Config());
  world.LoadScenarioText(Scenario(51544.5, "L:legs\n  STATUS Landed Earth\n  POS 0 0\n  HEADING 0\nEND\n"), "l.scn");
  const sim::FlightState &s = world.Find("L")->State();
  const MATRIX3 expect = _M(0.984359, 0.176174, 0, -0.070078, 0.391556, 0.917482, 0.161637, -0.903132, 0.397777);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.R.data[i], expect.data[i], 1e-6) << i;
  ExpectVecNear(sim::phys::MatrixToEuler(s.R) * DEG, _V(66.5607, 0, 10.1470), 1e-4, "global AROT");
  // Moving east with the ground: Rp (0, 0, w), w = 2π r / T.
  const double r = length(s.rpos);
  ExpectVecNear(s.rvel, _V(0.984358995, -0.070078096, 0.161636724) * (2 * PI * r / 86164.10132), 1e-5, "velocity");
}

TEST(EarthFrame, ALandedVesselSavedAndLoadedOnAnotherDateStaysInItsPlace) {
  TempRoot root;
  root.Write("Config/Vessels/legs.cfg", "Mass = 700\nTouchdownPoints = 0 -2 2  -1.7 -2.1 -1  1.8 -2 -1.2\n");
  const std::string ship = "L:legs\n  STATUS Landed Earth\n  POS 108.906 12.645\n  HEADING 75\nEND\n";
  VECTOR3 local0, rpos0;
  MATRIX3 rot0;
  const std::filesystem::path saved = root.path() / "Scenarios/saved.scn";
  {
    sim::World world(root.Config());
    world.LoadScenarioText(Scenario(60310.5, ship), "landed.scn");
    for (int i = 0; i < 500; ++i) world.Step();
    const ::Vessel &v = *world.Find("L");
    ASSERT_TRUE(v.Landed());
    const MATRIX3 rp = world.Planet().Rotation(world.SimTime());
    rpos0 = v.State().rpos;
    local0 = tmul(rp, rpos0);
    rot0 = mul(sim::phys::Transpose(rp), v.State().R);
    // Moving with the ground.
    ExpectVecNear(v.State().rvel, flighttest::GroundVelocity(world, rpos0), 1e-9, "ground speed");
    world.SaveScenario(saved);
  }
  // The same file with another date: the vessel stands on the same spot of the turned planet.
  std::ifstream in(saved);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), line;
  std::istringstream lines(text);
  std::string moved;
  while (std::getline(lines, line)) moved += (line.find("Date MJD") != line.npos ? "  Date MJD 51545.25" : line) + "\n";
  sim::World world(root.Config());
  world.LoadScenarioText(moved, "moved.scn");
  const ::Vessel &v = *world.Find("L");
  ASSERT_TRUE(v.Landed());
  const MATRIX3 rp = world.Planet().Rotation(0);
  // The file keeps 7 decimals of a degree (6 mm), 3 of a metre and 3 of a degree of attitude (2e-5 rad).
  ExpectVecNear(tmul(rp, v.State().rpos), local0, 0.01, "planet-local position");
  const MATRIX3 rot = mul(sim::phys::Transpose(rp), v.State().R);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(rot.data[i], rot0.data[i], 5e-5) << "planet-local attitude " << i;
  EXPECT_GT(length(v.State().rpos - rpos0), 1e6) << "the globe has turned under it";
  ExpectVecNear(v.State().rvel, flighttest::GroundVelocity(world, v.State().rpos), 1e-9, "ground speed");
}

}  // namespace
