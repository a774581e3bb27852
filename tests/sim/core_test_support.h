// Shared by the simulator core's tests: a root folder of the test's own in a fresh temporary directory, with
// the probe vessel module of tests/fixtures in its Modules folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace coretest {

class TempRoot {
 public:
  TempRoot() {
    std::string templ = (std::filesystem::temp_directory_path() / "kq2_core_XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    for (const char *sub : {"Config/Vessels", "Modules", "Meshes", "Textures", "Scenarios"}) {
      std::filesystem::create_directories(dir_ / sub);
    }
    for (const char *module : {"core_probe_module.so", "core_no_entry_module.so"}) {
      std::filesystem::create_symlink(std::filesystem::path(KQ2_FIXTURE_DIR) / module, dir_ / "Modules" / module);
    }
    Write("Config/Vessels/probe.cfg", "Module = core_probe_module\n");
    Write("Config/Vessels/probe_plain.cfg", "Size = 3\nMass = 700\n");
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempRoot(const TempRoot &) = delete;
  TempRoot &operator=(const TempRoot &) = delete;

  const std::filesystem::path &path() const { return dir_; }
  void Write(const std::string &rel, const std::string &text) const {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }
  sim::WorldConfig Config() const {
    sim::WorldConfig c;
    c.root = dir_;
    return c;
  }

 private:
  std::filesystem::path dir_;
};

// The probe module's log lines, without their "probe: " prefix.
inline std::vector<std::string> ProbeCalls(const sim::World &w) {
  std::vector<std::string> out;
  for (const std::string &line : w.LogLines()) {
    if (line.rfind("probe: ", 0) == 0) out.push_back(line.substr(7));
  }
  return out;
}

// A freeflight status 400 km up, at rest.
inline VESSELSTATUS Orbiting() {
  VESSELSTATUS vs = {};
  vs.rpos = _V(6771010, 0, 0);
  vs.rvel = _V(0, 0, 7672.593);
  return vs;
}

inline bool LogHas(const sim::World &w, const std::string &part) {
  for (const std::string &line : w.LogLines()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Loading `text` fails with an error that begins "bad.scn:" + `message`, and leaves no vessel behind.
inline void ExpectRefused(sim::World &world, const std::string &text, const std::string &message) {
  try {
    world.LoadScenarioText(text, "bad.scn");
    ADD_FAILURE() << "no error";
  } catch (const sim::Error &e) {
    EXPECT_EQ(std::string(e.what()).rfind("bad.scn:" + message, 0), 0u) << e.what();
  }
  EXPECT_TRUE(world.Vessels().empty());
}

}  // namespace coretest
