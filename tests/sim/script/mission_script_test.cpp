// Mission scripts as the simulator runs them: a scenario's Script line loads Script/NAME.lua, which runs one slice
// per frame after the post-steps, sees the step's start time summed step by step, sends keys that act from the
// next step, and stops on an error with one line while the flight goes on.
#include "sim/script/mission_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

const char *const kCapsuleInOrbit =
    "BEGIN_SHIPS\nKQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\n"
    "  PRPLEVEL 0:1\nEND\nEND_SHIPS\n";

class MissionScript : public ::testing::Test {
 protected:
  // A world at step `dt` flying the capsule in orbit with Script/T/s.lua holding `script`.
  sim::World &Fly(const std::string &script, double dt = 0.02, const std::string &name = "T/s") {
    std::filesystem::create_directories(root_.path() / "Script/T");
    root_.Write("Script/T/s.lua", script);
    sim::WorldConfig config = kq2test::Config(root_.path());
    config.dt = dt;
    world_.reset();  // one World at a time
    world_ = std::make_unique<sim::World>(config);
    world_->LoadScenarioText(
        "BEGIN_ENVIRONMENT\n  System Sol\n  Script " + name + "\nEND_ENVIRONMENT\n" + kCapsuleInOrbit, "mission.scn");
    return *world_;
  }

  std::vector<sim::Event> Events(const std::string &kind) const {
    std::vector<sim::Event> out;
    for (const sim::Event &e : world_->Events()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
};

TEST_F(MissionScript, WaitsForTheFirstSliceWhoseStepStartIsNotBeforeItsTime) {
  // The start times the simulator gives are running sums: ten steps of 0.05 do not reach 0.5.
  struct Case {
    double dt, until;
  };
  for (const Case c : {Case{0.05, 0.5}, Case{0.1, 1}, Case{0.02, 1}, Case{0.05, 1}}) {
    SCOPED_TRACE(c.until);
    sim::World &w = Fly("proc.wait_simtime(" + std::to_string(c.until) +
                            ")\nprint(string.format('%.17g %.17g', oapi.get_simtime(), oapi.get_simstep()))\n",
                        c.dt);
    // Expected: the first sum of steps that is not below the time; the slice of frame k follows step k.
    double t = 0;
    long frame = 1;
    for (; t < c.until; ++frame) t += c.dt;
    for (long i = 0; i < frame + 5; ++i) w.Step();
    const auto prints = Events("print");
    ASSERT_EQ(prints.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g %.17g", t, c.dt);
    EXPECT_EQ(prints[0].text, expected);
    EXPECT_NEAR(prints[0].t, frame * c.dt, 1e-9) << "printed in the frame after the step that starts at " << t;
    EXPECT_TRUE(w.Script()->Finished());
    EXPECT_FALSE(w.Script()->Failed());
  }
}

TEST_F(MissionScript, SendsKeysToTheVesselAndGetsItsAnswer) {
  sim::World &w =
      Fly("local v = vessel.get_interface('kq2-1')\n"
          "print(v:get_name(), v:get_classname(), v == vessel.get_focusinterface(), vessel.get_interface('nobody'))\n"
          "print(v:send_bufferedkey(ktable.L), v:send_bufferedkey(ktable.Q))\n"
          "print(math.floor(v:get_altitude(ALTMODE.GROUND) / 1000), v:is_landed())\n");
  w.Step();
  const auto prints = Events("print");
  ASSERT_EQ(prints.size(), 3u);
  EXPECT_EQ(prints[0].text, "KQ2-1\tKQ2/kq2_capsule\ttrue\tnil");
  EXPECT_EQ(prints[1].text, "1\t0");  // L arms the chutes; Q is no key of the capsule
  EXPECT_EQ(prints[2].text, "400\tnil");
  EXPECT_EQ(kq2test::Inspect(*w.Find("KQ2-1")).descent().chutes_armed, 1);
  const auto keys = Events("key");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].text, "L to KQ2-1");
}

TEST_F(MissionScript, StopsOnAnErrorWithOneLineAndTheFlightGoesOn) {
  struct Case {
    const char *script, *name, *line;
  };
  const Case cases[] = {
      {"local x = nil\nproc.skip()\nx.y = 1\n", "T/s", "./Script/T/s.lua:3: attempt to index local 'x' (a nil value)"},
      {"x = = 1\n", "T/s", "./Script/T/s.lua:1: unexpected symbol near '='"},
      {"", "T/none", "cannot open ./Script/T/none.lua: No such file or directory"},
      // A call without its object crashes the simulator; here it is an error of the script.
      {"local v = vessel.get_focusinterface()\nv.get_name()\n", "T/s",
       "./Script/T/s.lua:2: bad argument #1 to 'get_name' (kq2sim.vessel expected, got no value)"},
      {"oapi.simulatebufferedkey(10)\n", "T/s", "./Script/T/s.lua:1: attempt to call field 'simulatebufferedkey' (a nil value)"},
      {"while true do end\n", "T/s", "without proc.skip"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    sim::World &w = Fly(c.script, 0.02, c.name);
    for (int i = 0; i < 5; ++i) w.Step();
    const auto errors = Events("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(c.line), std::string::npos) << errors[0].text;
    EXPECT_TRUE(w.Script()->Failed());
    EXPECT_EQ(w.FrameCount(), 5);
  }
}

TEST_F(MissionScript, TheScriptLineIsSavedWithTheScenario) {
  sim::World &w = Fly("proc.wait_simtime(100)\n");
  w.Step();
  const auto saved = root_.path() / "saved.scn";
  w.SaveScenario(saved);
  std::ifstream in(saved);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("  Script T/s\nEND_ENVIRONMENT\n"), std::string::npos) << text;
}

}  // namespace
