// The runner's engine flying the shipped scenarios: what it prints, what it writes, and that it is
// deterministic to the byte.
#include "runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "options.h"
#include "sim/physics/frames.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as written, which the byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RunnerFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("kq2_runner_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  runner::Options Orbit(double seconds) const {
    runner::Options o;
    o.root = KQ2_ROOT_DIR;
    o.scenario = "Scenarios/KQ2/Orbit.scn";
    o.maxsimtime = seconds;
    return o;
  }

  fs::path dir_;
};

TEST_F(RunnerFlight, EveryShippedScenarioFliesTheSameToTheByteTwice) {
  for (const auto &entry : fs::recursive_directory_iterator(fs::path(KQ2_ROOT_DIR) / "Scenarios/KQ2")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".scn") continue;  // not the folders' descriptions
    SCOPED_TRACE(entry.path().filename().string());
    std::string saved[2], telemetry[2], printed[2];
    for (int run = 0; run < 2; ++run) {
      runner::Options o = Orbit(30);
      o.scenario = entry.path();
      o.until = runner::Until::kTime;
      o.save = dir_ / ("run" + std::to_string(run) + ".scn");
      o.telemetry = dir_ / ("run" + std::to_string(run) + ".csv");
      o.telemetry_interval = 0;
      std::ostringstream out;
      runner::Fly(o, out);
      saved[run] = ReadFile(o.save);
      telemetry[run] = ReadFile(o.telemetry);
      printed[run] = out.str();
      printed[run].erase(printed[run].find(o.save.string()), o.save.string().size());
    }
    EXPECT_NE(saved[0].find("KQ2-1:KQ2/kq2_capsule"), std::string::npos);
    EXPECT_EQ(saved[0], saved[1]);
    // A header and one row per step, the start included.
    EXPECT_EQ(std::count(telemetry[0].begin(), telemetry[0].end(), '\n'), 2 + 30 / 0.02);
    EXPECT_EQ(telemetry[0], telemetry[1]);
    EXPECT_EQ(printed[0], printed[1]);
  }
}

TEST_F(RunnerFlight, PrintsEventsAndSaysWhenTheUntilConditionIsNotMet) {
  runner::Options o = Orbit(2);
  o.until = runner::Until::kLanded;
  o.inputs.push_back({1.0, "250"});
  std::ostringstream out;
  // An unmet condition is a return value, 2, and not an exception. The input at 1.0 falls inside
  // the 2 s flight, so its message has to appear too.
  EXPECT_EQ(runner::Fly(o, out), 2);
  const std::string text = out.str();
  EXPECT_NE(text.find("  KQ2-1 (KQ2/kq2_capsule) at 400 000 m, in focus"), std::string::npos) << text;
  EXPECT_NE(text.find("no input box is open for \"250\""), std::string::npos) << text;
  EXPECT_NE(text.find("has not landed"), std::string::npos) << text;
}

// The pilot's commands: the retrograde turn puts the nose against the orbital velocity and keeps it there as
// the orbit turns (the main engines' thrust pushes the nose end forward, so retrograde at full throttle speeds
// the capsule up); the throttle takes 1600 N worth of propellant while the cone is open.
TEST_F(RunnerFlight, ThrottleAndAttitudeActOnTheFocusVessel) {
  runner::Options o = Orbit(100);
  o.keys.push_back(runner::ParseTimedKey("0:B"));
  o.commands = {runner::ParseAttitude("0:retrograde"), runner::ParseThrottle("20:1"), runner::ParseThrottle("60:0")};
  o.save = dir_ / "after.scn";
  std::ostringstream out;
  EXPECT_EQ(runner::Fly(o, out), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("turned retrograde, turning with the orbit"), std::string::npos) << text;
  EXPECT_NE(text.find("main engines at 100 %"), std::string::npos) << text;
  EXPECT_NE(text.find("main engines at 0 %"), std::string::npos) << text;
  // 40 s at 1600 N and 3137 m/s: 20.4 kg of the 1300.
  const std::string saved = ReadFile(o.save);
  EXPECT_NE(saved.find("PRPLEVEL 0:0.984"), std::string::npos) << saved;
  auto vec = [&](const char *key) {
    VECTOR3 v{};
    std::istringstream(saved.substr(saved.find(key) + std::strlen(key))) >> v.x >> v.y >> v.z;
    return v;
  };
  const VECTOR3 arot = vec("AROT ") * (PI / 180), vel = vec("RVEL ");
  const VECTOR3 nose = mul(sim::phys::EulerToMatrix(arot), _V(0, 0, 1));
  EXPECT_NEAR(dotp(nose, vel) / length(vel), -1.0, 1e-4) << "still retrograde 100 s on";
}

// What the runner tells of the engines is what the vessel holds after its step: the capsule keeps its main
// engines at zero until the nose cone is open, so a throttle set while the cone opens is told as held at 0 %,
// and a throttle key held then ramps nothing; once open, the key ramps it by 0.2 a second.
TEST_F(RunnerFlight, TheEnginesAreToldAsTheVesselHoldsThem) {
  runner::Options o = Orbit(18);
  for (const char *k : {"1:B", "2:Ctrl+Numpad+:1", "12:Ctrl+Numpad+:2.5", "15:Numpad*"}) {
    o.keys.push_back(runner::ParseTimedKey(k));
  }
  o.commands = {runner::ParseThrottle("5:1")};
  std::ostringstream out;
  EXPECT_EQ(runner::Fly(o, out), 0);
  const std::string text = out.str();
  for (const char *line : {"T+    5.0 s  main engines at 100 % (the vessel holds them at 0 %)",
                           "T+    3.0 s  key Ctrl+Numpad+ let go, main engines at 0 %",
                           "T+   14.5 s  key Ctrl+Numpad+ let go, main engines at 50 %",
                           "T+   15.0 s  key Numpad* let go, main engines at 0 %"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

// The mission's own step or time with the other from the command line: refused before anything flies.
TEST_F(RunnerFlight, AFlightOfStepsItCannotCountIsRefused) {
  struct Case {
    std::optional<double> maxsimtime, fixedstep;
  };
  // Only one of the pair comes from the options and the other from the mission's block, so the
  // step count can be checked only in Fly, once both are known.
  for (const Case &c : {Case{1e308, std::nullopt}, Case{std::nullopt, 1e-300}}) {
    runner::Options o;
    o.root = KQ2_ROOT_DIR;
    o.scenario = "Descent";
    o.maxsimtime = c.maxsimtime;
    o.fixedstep = c.fixedstep;
    std::ostringstream out;
    try {
      runner::Fly(o, out);
      ADD_FAILURE() << "flown";
    } catch (const runner::UsageError &e) {
      EXPECT_NE(std::string(e.what()).find("a flight has at most 1000000000 steps"), std::string::npos) << e.what();
    }
    // The refusal has to come before the first line of output.
    EXPECT_EQ(out.str(), "") << "nothing flown";
  }
}

// A scenario's script comes from whoever wrote the scenario: it writes no file unless the pilot trusts it.
TEST_F(RunnerFlight, AMissionScriptRunsInTheSandboxUnlessTrusted) {
  kq2test::ScratchRoot root;
  const fs::path written = dir_ / "written";
  std::filesystem::create_directories(root.path() / "Script/T");
  root.Write("Script/T/escape.lua",
             "local f = io.open('" + written.string() + "', 'w') f:write('x') f:close() print('wrote')\n");
  root.Write("Scenarios/escape.scn",
             "BEGIN_ENVIRONMENT\n  System Sol\n  Script T/escape\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
             "KQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\nEND\n"
             "END_SHIPS\n");
  runner::Options o = Orbit(1);
  o.root = root.path();
  o.scenario = "Scenarios/escape.scn";
  std::ostringstream sandboxed;
  EXPECT_EQ(runner::Fly(o, sandboxed), 2);
  EXPECT_NE(sandboxed.str().find("attempt to index global 'io' (a nil value)"), std::string::npos) << sandboxed.str();
  EXPECT_NE(sandboxed.str().find("The mission script stopped on an error."), std::string::npos);
  EXPECT_FALSE(fs::exists(written));
  o.trust_script = true;
  std::ostringstream trusted;
  EXPECT_EQ(runner::Fly(o, trusted), 0) << trusted.str();
  EXPECT_EQ(ReadFile(written), "x");
}

TEST_F(RunnerFlight, AnUnknownFocusVesselIsAnError) {
  runner::Options o = Orbit(1);
  o.focus = "Nobody";
  std::ostringstream out;
  EXPECT_THROW(runner::Fly(o, out), runner::UsageError);
}

}  // namespace
