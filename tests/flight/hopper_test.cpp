// The hopper (tests/fixtures/hopper_module.cpp), a vessel module of our own built as a stock vessel is, flown in
// the stand-in: its start-up, its control surfaces, its place on its legs for the scenario's propellant, the
// step it lifts off in, a hop, landing and rest, and a surface base. The expected figures are worked out here
// from the simulator's rules and the hopper's numbers.
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/vessel/surface.h"
#include "tests/sim/flight_test_support.h"

namespace {

using flighttest::kGM;
using flighttest::kRadius;

// The hopper's numbers (tests/fixtures/hopper_module.cpp).
constexpr double kEmpty = 800, kFuel = 400;         // [kg]
constexpr double kIsp = 3e4;                        // [m/s]
constexpr double kHover = 2.4e4;                    // [N]
constexpr double kLegDrop = 1.2, kLegSpring = 3e4;  // [m] below the origin, [N/m] each of three

const double kG = kGM / (kRadius * kRadius);  // [m/s^2] at the mean radius

// The three legs' centroid lies under the centre of mass and their springs are alike: each carries a third of
// the weight, and the hopper stands level with its origin this high above the ground.
double RestHeight(double mass) { return kLegDrop - mass * kG / (3 * kLegSpring); }

struct HopperRoot {
  coretest::TempRoot root;
  explicit HopperRoot(const std::string &orbiter_cfg = "") {
    flighttest::EarthAboutY(root);
    std::filesystem::create_symlink(std::filesystem::path(KQ2_FIXTURE_DIR) / "hopper_module.so",
                                    root.path() / "Modules" / "hopper_module.so");
    root.Write("Config/Vessels/Hopper.cfg", "Module = hopper_module\n");
    root.Write("Config/Earth/Base/Habana.cfg", kHabana);
    if (!orbiter_cfg.empty()) root.Write("Orbiter.cfg", orbiter_cfg);
  }
  sim::WorldConfig Config(double dt) const {
    sim::WorldConfig c = root.Config();
    c.dt = dt;
    return c;
  }
  static constexpr const char *kHabana =
      "BASE-V2.0\nName = Habana\nLocation = -82.40 +23.00\nBEGIN_OBJECTLIST\n"
      "LPAD1\n POS 60 0 0\nEND\nLPAD1\n POS 60 0 120\nEND\nLPAD1\n POS -60 0 60\nEND\nLPAD1\n POS -60 0 180\nEND\n"
      "END_OBJECTLIST\n";
};

std::string LandedScenario(const std::string &lines) {
  return "BEGIN_ENVIRONMENT\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\nH:Hopper\n  STATUS Landed Earth\n" +
         lines + "END\nEND_SHIPS\n";
}

// The vessel's block of a saved scenario.
std::string SavedBlock(sim::World &world, const std::filesystem::path &file) {
  world.SaveScenario(file);
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const size_t at = text.find("H:Hopper");
  return at == std::string::npos ? "" : text.substr(at, text.find("END\n", at) - at);
}

double Fuel(const ::Vessel &v) { return v.Tanks().At(0)->mass; }

TEST(Hopper, LoadsWithTheBuildDateItsOwnSdkBlockGives) {
  HopperRoot r;
  sim::World world(r.Config(0.02));
  world.LoadScenarioText(LandedScenario("  POS 0 0\n"));
  // ORBITER_MODULE gives the module its ModuleDate: the compiler's date, "Mmm dd yyyy".
  bool found = false;
  for (const std::string &line : world.LogLines()) {
    if (line.find("hopper_module") == std::string::npos) continue;
    const size_t at = line.find("[Build ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string date = line.substr(at + 7, 11);
    EXPECT_TRUE(std::isupper(date[0]) && std::islower(date[1]) && std::islower(date[2]) && date[3] == ' ' &&
                std::isdigit(date[5]) && date[6] == ' ' && std::isdigit(date[7]) && std::isdigit(date[10]))
        << line;
    found = true;
  }
  EXPECT_TRUE(found);
}

// Placed at rest on its legs for the mass the scenario gives it, whatever was in its tank before the status.
TEST(Hopper, StandsOnItsLegsPressedInByTheMassItsPropellantLevelGives) {
  for (double level : {0.0, 0.0005, 0.5, 1.0}) {
    SCOPED_TRACE(level);
    HopperRoot r;
    sim::World world(r.Config(0.1));
    world.LoadScenarioText(
        LandedScenario("  POS 10 20\n" + (level > 0 ? "  PRPLEVEL 0:" + std::to_string(level) + "\n" : std::string())));
    ::Vessel &v = *world.Find("H");
    ASSERT_TRUE(v.Landed());
    EXPECT_NEAR(Fuel(v), level * kFuel, 1e-9);
    EXPECT_NEAR(v.GetAltitude(), RestHeight(kEmpty + level * kFuel), 1e-6);
    // Level: the legs' plane is the ground's.
    const VECTOR3 up = unit(v.State().rpos);
    EXPECT_NEAR(dotp(mul(v.State().R, _V(0, 1, 0)), up), 1.0, 1e-12);
  }
}

// Thrust that comes in a step keeps the vessel on its place through that step, burning; it flies from the next.
TEST(Hopper, LiftsOffAtTheEndOfTheStepItsThrustCameIn) {
  HopperRoot r;
  const double dt = 0.1;
  sim::World world(r.Config(dt));
  world.LoadScenarioText(LandedScenario("  POS 10 20\n  PRPLEVEL 0:0.5\n"));
  ::Vessel &v = *world.Find("H");
  const double rest = v.GetAltitude();
  const VECTOR3 land_pos = v.State().land_pos;

  oapiGetVesselInterface(v.Handle())->SetThrusterGroupLevel(THGROUP_HOVER, 1);
  world.Step();
  EXPECT_FALSE(v.Landed());
  EXPECT_NEAR(v.GetAltitude(), rest, 1e-6);
  const VECTOR3 planet_pos = tmul(sim::PlanetPoseAt(world.SimTime()).rp, v.State().rpos);
  EXPECT_NEAR(length(planet_pos - land_pos), 0, 1e-6);
  EXPECT_NEAR(Fuel(v), 0.5 * kFuel - kHover / kIsp * dt, 1e-9);
  VECTOR3 w;
  oapiGetVesselInterface(v.Handle())->GetAngularVel(w);
  EXPECT_EQ(length(w), 0);

  // Then the hover engine lifts it: (F - m g)/m up, the springs' push besides.
  world.Step();
  const double m = kEmpty + 0.5 * kFuel - kHover / kIsp * dt;
  EXPECT_GT(v.GetAltitude() - rest, 0.5 * (kHover / m - kG) * dt * dt);
}

// The height of a vertical hop: a burn of constant thrust and flow from rest (the legs' springs add the energy
// they held, m g d / 2), then a coast. v(t) = ve ln(m0/m) - g t, h(t) = ve (t - (m/q) ln(m0/m)) - g t^2/2.
double HopApogee(double m0, double thrust, double ve, double burn) {
  const double q = thrust / ve, m = m0 - q * burn;
  const double v = ve * std::log(m0 / m) - kG * burn;
  const double h = ve * (burn - m / q * std::log(m0 / m)) - 0.5 * kG * burn * burn;
  const double springs = 0.5 * (kLegDrop - RestHeight(m0));  // [m] the springs' energy m g d / 2 over m g
  return h + springs + v * v / (2 * kG);
}

TEST(Hopper, HopsAsHighAsItsEngineAndPropellantTakeItThenLandsAndRests) {
  HopperRoot r;
  const double dt = 0.1, burn = 2.0;  // [s]
  sim::World world(r.Config(dt));
  world.LoadScenarioText(LandedScenario("  POS 10 20\n  PRPLEVEL 0:0.5\n"));
  ::Vessel &v = *world.Find("H");
  VESSEL *iv = oapiGetVesselInterface(v.Handle());
  const double rest = v.GetAltitude();
  iv->SetThrusterGroupLevel(THGROUP_HOVER, 1);
  double apogee = 0;
  bool touched = false;
  double landed_at = -1;
  while (world.SimTime() < 90 && landed_at < 0) {
    if (world.SimTime() >= burn - 1e-9) iv->SetThrusterGroupLevel(THGROUP_HOVER, 0);
    world.Step();
    apogee = std::max(apogee, v.GetAltitude() - rest);
    touched = touched || (world.SimTime() > burn && v.GroundContact());
    if (touched && v.Landed()) landed_at = world.SimTime();
  }
  // The first step's burn is spent on the ground: the flight's burn starts a step later, that much lighter.
  const double m0 = kEmpty + 0.5 * kFuel - kHover / kIsp * dt;
  EXPECT_NEAR(apogee, HopApogee(m0, kHover, kIsp, burn - dt), 0.01 * apogee);
  ASSERT_GT(landed_at, 0) << "never came to rest";
  // At rest again on its legs, for the mass it has now, and level.
  EXPECT_NEAR(v.GetAltitude(), RestHeight(v.GetMass()), 5e-3);
  EXPECT_NEAR(dotp(mul(v.State().R, _V(0, 1, 0)), unit(v.State().rpos)), 1.0, 1e-5);
}

// Flying level at 3 km over the north pole, nose along global +z at 150 m/s through air at rest: the vessel frame
// is the global one.
OBJHANDLE Flying(sim::World &world) {
  return world.CreateVessel("H", "Hopper", flighttest::Free(_V(0, kRadius + 3000, 0), _V(0, 0, 150)));
}

// The surfaces move towards their level at 1/delay a second (the elevator's delay is 0.5 s, the others' 1 s),
// or at once when set directly, and drive their animations from 0 (level -1) to 1 (level +1). The simulator keeps
// one such mode for all the surfaces of a vessel: the last call sets it.
TEST(Hopper, ControlSurfacesMoveTowardsTheirLevelsAndDriveTheirAnimations) {
  HopperRoot r;
  const double dt = 0.1;
  sim::World world(r.Config(dt));
  ::Vessel &v = *world.Find(Flying(world));
  VESSEL *iv = oapiGetVesselInterface(v.Handle());
  iv->SetControlSurfaceLevel(AIRCTRL_ELEVATOR, 0.2);
  iv->SetControlSurfaceLevel(AIRCTRL_RUDDER, 5, true);  // direct, and beyond full
  world.Step();
  EXPECT_EQ(iv->GetControlSurfaceLevel(AIRCTRL_RUDDER), 1.0);
  EXPECT_NEAR(iv->GetControlSurfaceLevel(AIRCTRL_ELEVATOR), 0.2, 1e-15);

  iv->SetControlSurfaceLevel(AIRCTRL_ELEVATOR, 1);
  iv->SetControlSurfaceLevel(AIRCTRL_AILERON, -1);
  iv->SetControlSurfaceLevel(AIRCTRL_RUDDER, 0);
  for (int n = 1; n <= 12; ++n) {
    world.Step();
    SCOPED_TRACE(n);
    const double elevator = std::min(1.0, 0.2 + n * dt / 0.5), aileron = -std::min(1.0, n * dt / 1.0);
    EXPECT_NEAR(iv->GetControlSurfaceLevel(AIRCTRL_ELEVATOR), elevator, 1e-12);
    EXPECT_NEAR(iv->GetControlSurfaceLevel(AIRCTRL_AILERON), aileron, 1e-12);
    EXPECT_NEAR(iv->GetControlSurfaceLevel(AIRCTRL_RUDDER), std::max(0.0, 1 - n * dt), 1e-12);
    EXPECT_NEAR(v.Animations().State(0), (elevator + 1) / 2, 1e-12);
    EXPECT_NEAR(v.Animations().State(1), (aileron + 1) / 2, 1e-12);
  }
  EXPECT_EQ(iv->GetControlSurfaceLevel(AIRCTRL_FLAP), 0.0);
}

// The turn each surface gives in one step, against the same flight without it: a positive elevator pitches up
// (its lift pushes the tail down), positive ailerons bank right (the right one's lift down, the left one's up),
// a positive rudder yaws right (its side force pushes the tail left).
TEST(Hopper, EachControlSurfaceTurnsTheVesselTheWayTheSimulatorsDoes) {
  auto turn_after_a_step = [](AIRCTRL_TYPE type, double level, bool remove_rudder) {
    HopperRoot r;
    sim::World world(r.Config(0.1));
    ::Vessel &v = *world.Find(Flying(world));
    VESSEL *iv = oapiGetVesselInterface(v.Handle());
    if (remove_rudder) {
      EXPECT_TRUE(iv->DelControlSurface(v.ControlSurfaces().At(3)));
    }
    iv->SetControlSurfaceLevel(type, level, true);
    world.Step();  // the surface is there at the end of this step
    world.Step();  // and turns the vessel in this one
    VECTOR3 w;
    iv->GetAngularVel(w);
    return w;
  };
  const VECTOR3 none = turn_after_a_step(AIRCTRL_FLAP, 0, false);
  struct Case {
    AIRCTRL_TYPE type;
    int axis;     // of the angular velocity
    double sign;  // of its change
  } cases[] = {{AIRCTRL_ELEVATOR, 0, 1}, {AIRCTRL_AILERON, 2, 1}, {AIRCTRL_RUDDER, 1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const VECTOR3 w = turn_after_a_step(c.type, 1, false);
    EXPECT_GT(c.sign * (w.data[c.axis] - none.data[c.axis]), 1e-4);
    const VECTOR3 back = turn_after_a_step(c.type, -1, false);
    EXPECT_LT(c.sign * (back.data[c.axis] - none.data[c.axis]), -1e-4);
  }
  // A deleted surface acts no more; the others stay.
  const VECTOR3 no_rudder = turn_after_a_step(AIRCTRL_RUDDER, 1, true);
  EXPECT_NEAR(no_rudder.y, none.y, 1e-12);
  const VECTOR3 elevator = turn_after_a_step(AIRCTRL_ELEVATOR, 1, true);
  EXPECT_GT(elevator.x - none.x, 1e-4);
}

TEST(Hopper, BadControlSurfaceCallsAreRefusedWithALogLine) {
  HopperRoot r;
  sim::World world(r.Config(0.1));
  ::Vessel &v = *world.Find(Flying(world));
  VESSEL *iv = oapiGetVesselInterface(v.Handle());
  EXPECT_FALSE(iv->DelControlSurface(nullptr));
  EXPECT_FALSE(iv->DelControlSurface(&v));
  EXPECT_EQ(iv->CreateControlSurface2(static_cast<AIRCTRL_TYPE>(6), 1, 1, _V(0, 0, 0)), nullptr);
  iv->SetControlSurfaceLevel(static_cast<AIRCTRL_TYPE>(7), 1);  // 6 and 7 are the enum's values past its names
  iv->SetControlSurfaceLevel(AIRCTRL_ELEVATOR, std::nan(""), true);
  world.Step();
  EXPECT_EQ(iv->GetControlSurfaceLevel(AIRCTRL_ELEVATOR), 0.0);
  EXPECT_EQ(iv->GetControlSurfaceLevel(static_cast<AIRCTRL_TYPE>(7)), 0.0);
  EXPECT_TRUE(coretest::LogHas(world, "CreateControlSurface: refused control type 6"));
  EXPECT_TRUE(coretest::LogHas(world, "SetControlSurfaceLevel: no control type 7"));
  EXPECT_TRUE(coretest::LogHas(world, "SetControlSurfaceLevel: refused a level that is not a number"));
  // Cleared, no surface turns the vessel.
  iv->ClearControlSurfaceDefinitions();
  EXPECT_EQ(v.ControlSurfaces().Count(), 0u);
}

// Habana's pads lie x m south and z m east of the base.
void ExpectOnHabanaPad(const ::Vessel &v, double x, double z) {
  const double lat0 = 23.0 * RAD, lng0 = -82.40 * RAD;
  EXPECT_NEAR(v.State().lng, lng0 + z / (kRadius * std::cos(lat0)), 1e-12);
  EXPECT_NEAR(v.State().lat, lat0 - x / kRadius, 1e-12);
}

TEST(Hopper, StandsOnTheBasePadItsScenarioNamesAndIsRefuelledThere) {
  HopperRoot r;
  sim::World world(r.Config(0.1));
  world.LoadScenarioText(LandedScenario("  BASE Habana:2\n  PRPLEVEL 0:0.1\n"));
  ::Vessel &v = *world.Find("H");
  ExpectOnHabanaPad(v, 60, 120);
  // Placed for the propellant it had, then refuelled by the pad.
  EXPECT_NEAR(v.GetAltitude(), RestHeight(kEmpty + 0.1 * kFuel), 1e-6);
  EXPECT_DOUBLE_EQ(Fuel(v), kFuel);
  const std::string saved = SavedBlock(world, r.root.path() / "a.scn");
  EXPECT_NE(saved.find("STATUS Landed Earth\n  BASE Habana:2\n  POS -82.3988276 22.9994604\n"), std::string::npos)
      << saved;

  // Off the pad: no BASE; back on it after a hop (straight up and down, it comes back within metres): the pad
  // is its again, and so is a full tank.
  VESSEL *iv = oapiGetVesselInterface(v.Handle());
  iv->SetThrusterGroupLevel(THGROUP_HOVER, 1);
  world.Step();
  world.Step();
  iv->SetThrusterGroupLevel(THGROUP_HOVER, 0);
  EXPECT_EQ(SavedBlock(world, r.root.path() / "b.scn").find("BASE"), std::string::npos);
  const double before_landing = Fuel(v);
  while (world.SimTime() < 60 && !v.Landed()) world.Step();
  ASSERT_TRUE(v.Landed());
  EXPECT_LT(before_landing, kFuel);
  EXPECT_DOUBLE_EQ(Fuel(v), kFuel);
  EXPECT_NE(SavedBlock(world, r.root.path() / "c.scn").find("BASE Habana:2"), std::string::npos);
}

TEST(Hopper, RefuelOnPadOffLeavesTheTankAsItIs) {
  HopperRoot r("RefuelOnPad = FALSE\n");
  sim::World world(r.Config(0.1));
  world.LoadScenarioText(LandedScenario("  BASE Habana:1\n  PRPLEVEL 0:0.1\n"));
  ::Vessel &v = *world.Find("H");
  ExpectOnHabanaPad(v, 60, 0);
  EXPECT_NEAR(Fuel(v), 0.1 * kFuel, 1e-9);
  EXPECT_NE(SavedBlock(world, r.root.path() / "a.scn").find("BASE Habana:1"), std::string::npos);
}

// A BASE without a pad holds the pad the vessel's POS puts it on (within 30 m), or none; a POS after a pad's
// BASE line moves the vessel off it.
TEST(Hopper, ABaseWithoutAPadHoldsThePadThePositionIsOn) {
  struct Case {
    const char *lines;
    const char *saved_base;  // nullptr: none
  } cases[] = {
      {"  BASE Habana\n  POS -82.3999023 22.9994604\n", "BASE Habana:1"},  // 10 m east of pad 1
      {"  BASE Habana\n  POS -82.3994147 22.9994604\n", nullptr},          // 60 m east of it
      {"  BASE Habana\n  POS -82.3996 23.0005396\n", "BASE Habana:3"},     // within 20 m of pad 3
      {"  BASE Habana\n  POS -82.3 23.0\n", nullptr},                      // 10 km away
      {"  BASE Habana:4\n  POS -82.3 23.0\n", "BASE Habana:4"},            // held, though not on it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    HopperRoot r;
    sim::World world(r.Config(0.1));
    world.LoadScenarioText(LandedScenario(c.lines));
    const std::string saved = SavedBlock(world, r.root.path() / "a.scn");
    if (c.saved_base) {
      EXPECT_NE(saved.find(c.saved_base), std::string::npos) << saved;
    } else {
      EXPECT_EQ(saved.find("BASE"), std::string::npos) << saved;
    }
  }
}

TEST(Hopper, ABaseOrPadThatIsNotThereIsAScenarioError) {
  for (const char *line :
       {"  BASE Nowhere:1\n", "  BASE Habana:5\n", "  BASE Habana:0\n", "  BASE Habana:x\n", "  BASE habana:1\n"}) {
    SCOPED_TRACE(line);
    HopperRoot r;
    sim::World world(r.Config(0.1));
    EXPECT_THROW(world.LoadScenarioText(LandedScenario(line)), sim::Error);
    EXPECT_EQ(world.Find("H"), nullptr);
  }
}

}  // namespace
