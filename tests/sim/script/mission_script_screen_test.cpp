// What a mission script shows the pilot and does to docked vessels: screen annotations, told as timeline events
// with their text, and a vessel's undock, as the simulator's Lua gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/capsule/capsule_test_support.h"

namespace {

// The capsule docked to the target at their first ports, in orbit.
const char *const kDockedPair =
    "BEGIN_SHIPS\nKQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\n"
    "  PRPLEVEL 0:1\n  DOCKINFO 0:0,Target\nEND\nTarget:KQ2/docking_target\n  STATUS Orbiting Earth\n"
    "  RPOS 6771010 0 10\n  RVEL 0 0 7672.593\n  AROT 0 180 0\n  DOCKINFO 0:0,KQ2-1\nEND\nEND_SHIPS\n";

class ScriptScreen : public ::testing::Test {
 protected:
  sim::World &Fly(const std::string &script) {
    std::filesystem::create_directories(root_.path() / "Script/T");
    root_.Write("Script/T/s.lua", script);
    world_ = std::make_unique<sim::World>(kq2test::Config(root_.path()));
    world_->LoadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\n  Script T/s\nEND_ENVIRONMENT\n" + std::string(kDockedPair),
                             "mission.scn");
    return *world_;
  }
  std::vector<std::string> Texts(const std::string &kind) const {
    std::vector<std::string> out;
    for (const sim::Event &e : world_->Events()) {
      if (e.kind == kind) out.push_back(e.text);
    }
    return out;
  }
  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
};

TEST_F(ScriptScreen, AnnotationsTellTheirTexts) {
  sim::World &w = Fly(
      "local a = oapi.create_annotation()\n"
      "local b = oapi.create_annotation()\n"
      "a:set_pos(0.1, 0.1, 0.9, 0.3)\n"
      "a:set_size(1.5)\n"
      "a:set_colour({r = 1, g = 0.5, b = 0})\n"
      "a:set_pos('left')\n"          // wrong arguments do nothing, as in the simulator
      "a:set_colour({r = 1})\n"
      "a:set_text('first')\n"
      "b:set_text('other')\n"
      "proc.skip()\n"
      "a:set_text('')\n"             // hides it: nothing to tell
      "a:set_text('second')\n"
      "oapi.del_annotation(a)\n"
      "oapi.del_annotation('not one')\n"
      "print(pcall(function() a:set_text('gone') end))\n"
      "print(pcall(function() b.set_text('no object') end))\n");
  w.Step();
  w.Step();
  EXPECT_EQ(Texts("annotation"), (std::vector<std::string>{"first", "other", "second"}));
  const std::vector<std::string> prints = Texts("print");
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_NE(prints[0].find("false"), std::string::npos) << "a deleted annotation is an error: " << prints[0];
  EXPECT_NE(prints[1].find("false"), std::string::npos) << "a method without its object is an error: " << prints[1];
  EXPECT_FALSE(w.Script()->Failed());
}

TEST_F(ScriptScreen, UndockPartsThePairWithTheHostsPush) {
  sim::World &w = Fly(
      "local v = vessel.get_interface('KQ2-1')\n"
      "print(select('#', v:undock(3)), select('#', v:undock('x')))\n"  // no such port, not a port: nothing
      "proc.wait_simtime(0.1)\n"
      "v:undock(0)\n");
  ::Vessel &capsule = *w.Find("KQ2-1"), &target = *w.Find("Target");
  w.Step();
  EXPECT_TRUE(capsule.Docked());
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"0\t0"});
  for (int i = 0; i < 10; ++i) w.Step();
  EXPECT_FALSE(capsule.Docked());
  EXPECT_FALSE(target.Docked());
  EXPECT_EQ(Texts("undock"), std::vector<std::string>{"KQ2-1:0 - Target:0"});
  EXPECT_NEAR(length(target.State().rvel - capsule.State().rvel), 0.2, 1e-3) << "parted at the host's 0.2 m/s";
}

}  // namespace
