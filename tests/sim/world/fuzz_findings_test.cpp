// What the fuzzer found, once mended, in the ordinary suite: every input of fuzz/corpus/<target>/finding-*
// replayed under its target's rule. A scenario is refused with its line, or flies five steps and saves a file
// that loads again; a class file makes a vessel that flies a step with a state of numbers and saves a file that
// loads again, or is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/files/error.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Findings(const std::string &target) {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(fs::path(KQ2_SOURCE_DIR) / "fuzz/corpus" / target)) {
    if (e.path().filename().string().rfind("finding-", 0) == 0) out.push_back(e.path());
  }
  return out;
}

std::string Read(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Finite(const VECTOR3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The saved file of `world`, which is closed first (one World at a time), loads again in a new World.
void ExpectSaveLoadsAgain(std::unique_ptr<sim::World> &world, const fs::path &root) {
  const fs::path saved = root / "Scenarios/finding_saved.scn";
  try {
    world->SaveScenario(saved);
  } catch (const sim::Error &) {
    return;  // a state that is no number, or out of what loads, is not written: the sound answer
  }
  world.reset();
  sim::World again(kq2test::Config(root));
  EXPECT_NO_THROW(again.LoadScenario(saved)) << Read(saved);
}

TEST(FuzzFindings, EveryScenarioFindingIsRefusedOrSavesWhatLoadsAgain) {
  const auto findings = Findings("fuzz_scenario_flight");
  ASSERT_GE(findings.size(), 4u);
  kq2test::ScratchRoot root;
  for (const fs::path &f : findings) {
    SCOPED_TRACE(f.filename().string());
    auto world = std::make_unique<sim::World>(kq2test::Config(root.path()));
    try {
      world->LoadScenarioText(Read(f), f.filename().string());
    } catch (const sim::Error &) {
      continue;
    }
    for (int i = 0; i < 5; ++i) world->Step();
    for (OBJHANDLE h : world->Vessels()) {
      EXPECT_TRUE(Finite(world->Find(h)->State().omega)) << world->Find(h)->Name();
    }
    EXPECT_EQ(kq2test::CountLines(*world, "NaN"), 0);
    ExpectSaveLoadsAgain(world, root.path());
  }
}

TEST(FuzzFindings, EveryClassFindingIsRefusedOrFliesAndSavesWhatLoadsAgain) {
  const auto findings = Findings("fuzz_class_reader");
  ASSERT_GE(findings.size(), 2u);
  kq2test::ScratchRoot root;
  for (const fs::path &f : findings) {
    SCOPED_TRACE(f.filename().string());
    root.Write("Config/Vessels/fuzz.cfg", Read(f));
    auto world = std::make_unique<sim::World>(kq2test::Config(root.path()));
    VESSELSTATUS vs = {};
    vs.rpos = _V(6771010, 0, 0);
    vs.rvel = _V(0, 0, 7672.593);
    try {
      world->CreateVessel("F", "fuzz", vs);
    } catch (const sim::Error &) {
      continue;
    }
    world->Step();
    const ::Vessel &v = *world->Find("F");
    EXPECT_TRUE(Finite(v.State().rpos) && Finite(v.State().rvel) && Finite(v.State().omega));
    ExpectSaveLoadsAgain(world, root.path());
  }
}

}  // namespace
