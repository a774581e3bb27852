// The shipped pad abort flown until the capsule and every part it let go lie landed, then saved: each landed
// vessel's HEADING is the one the simulator keeps. The launcher, loaded landed with its HEADING and an AROT,
// keeps the HEADING of its scenario whatever its attitude shows; the parts, put down by the landed test, keep
// the heading their attitude showed then, which for a part standing on its base within 1e-4 of vertical is
// its belly's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sim/vessel/surface.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

constexpr double kMaxFlight = 900;  // [s]

// The horizon frame's east and north and the vessel's axes in it, written out here from the simulator's
// conventions: planet-local (x, y, z) = r (cos φ cos λ, sin φ, cos φ sin λ), horizon rows east, up, north.
struct Horizontal {
  double east, north;
};
Horizontal InHorizon(const sim::World &w, const ::Vessel &v, const VECTOR3 &axis) {
  const MATRIX3 rp = sim::PlanetRotationAt(w.SimTime());
  const VECTOR3 p = tmul(rp, v.State().rpos);
  const double lng = std::atan2(p.z, p.x), lat = std::asin(p.y / length(p));
  const VECTOR3 a = tmul(rp, mul(v.State().R, axis));  // planet-local
  return {-std::sin(lng) * a.x + std::cos(lng) * a.z,
          -std::sin(lat) * std::cos(lng) * a.x + std::cos(lat) * a.y - std::sin(lat) * std::sin(lng) * a.z};
}
double HeadingDeg(Horizontal h) {
  const double d = std::atan2(h.east, h.north) * DEG;
  return d < 0 ? d + 360 : d;
}

// HEADING of each vessel of a saved scenario.
std::map<std::string, double> SavedHeadings(const std::filesystem::path &file) {
  std::ifstream in(file);
  std::map<std::string, double> out;
  std::string line, vessel;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ' && line.find(':') != std::string::npos) vessel = line.substr(0, line.find(':'));
    if (line.rfind("  HEADING ", 0) == 0) out[vessel] = std::stod(line.substr(10));
  }
  return out;
}

TEST(LandedHeading, TheLauncherKeepsItsScenariosAndEveryPartTheHeadingItWasLandedWith) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  world.LoadScenario(std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/PadAbort.scn");
  for (int i = 0; i < 50; ++i) world.Step();
  ASSERT_EQ(world.SendKey(OAPI_KEY_A), 1);
  const char *const parts[] = {"KQ2-1", "KQ2-1_Trunk", "KQ2-1_Drogue", "KQ2-1_MainChute"};
  auto all_down = [&] {
    for (const char *name : parts) {
      const ::Vessel *v = world.Find(name);
      if (!v || !v->Landed()) return false;
    }
    return true;
  };
  while (world.SimTime() < kMaxFlight && !all_down()) world.Step();
  ASSERT_TRUE(all_down()) << "not all landed within " << kMaxFlight << " s";

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kq2_landed_heading_" + std::to_string(::getpid()) + ".scn");
  world.SaveScenario(file);
  const std::map<std::string, double> saved = SavedHeadings(file);
  std::filesystem::remove(file);

  // The launcher stands on its tail: its nose shows a heading of some 329 degrees from a wobble of 1e-5,
  // its belly 90; the simulator writes neither but the scenario's 90.
  ASSERT_TRUE(saved.count("Launcher"));
  EXPECT_EQ(saved.at("Launcher"), 90.0);

  int upright = 0;
  for (const char *name : parts) {
    const ::Vessel &v = *world.Find(name);
    const Horizontal nose = InHorizon(world, v, _V(0, 0, 1));
    const bool vertical = !(std::fabs(nose.east) > 1e-4 || std::fabs(nose.north) > 1e-4);
    upright += vertical;
    const double expected = HeadingDeg(vertical ? InHorizon(world, v, _V(0, -1, 0)) : nose);
    std::printf("%-16s nose (%.2e east, %.2e north): HEADING %.2f, expected %.2f\n", name, nose.east, nose.north,
                saved.count(name) ? saved.at(name) : NAN, expected);
    ASSERT_TRUE(saved.count(name)) << name;
    EXPECT_NEAR(saved.at(name), expected, 0.006) << name;  // two decimals
    VESSELSTATUS vs;
    v.GetStatus(vs);
    EXPECT_NEAR(vs.vdata[0].z * DEG, expected, 1e-6) << name << ": the status gives the same heading";
  }
  EXPECT_GE(upright, 2) << "the parts stand on their bases: the belly's heading is what is tested";
}

}  // namespace
