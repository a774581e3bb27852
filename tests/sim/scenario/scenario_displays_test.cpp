// A scenario's display blocks as the simulator reads them: BEGIN_MFD Left, Right, 3 ... 12 with the mode of their
// TYPE line; and every shipped scenario opens all seven of the capsule's displays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sim/scenario/scenario.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

TEST(ScenarioDisplays, AreReadByNameAndTypeAsTheSimulatorReadsThem) {
  const std::string text =
      "BEGIN_MFD Left\n  TYPE Orbit\n  REF Earth\nEND_MFD\n"
      "BEGIN_MFD Right\n  TYPE surface\nEND_MFD\n"
      "BEGIN_MFD 3\n  ; a comment\n  TYPE COM/NAV\nEND_MFD\n"
      "BEGIN_MFD 7\n  TYPE Launch\nEND_MFD\n"
      "BEGIN_MFD 12\n  TYPE Docking\nEND_MFD\n"
      "BEGIN_MFD 13\n  TYPE Map\nEND_MFD\n"       // beyond the last display
      "BEGIN_MFD Up\n  TYPE Map\nEND_MFD\n"       // no such display
      "BEGIN_MFD 4\n  TYPE User\nEND_MFD\n"       // a mode of an add-on: none here
      "BEGIN_MFD 5\nEND_MFD\n"                    // no TYPE: nothing opens
      "BEGIN_MFD 6\n  TYPE Transfer\n  TYPE Map\nEND_MFD\n"  // the first TYPE counts
      "BEGIN_SHIPS\nEND_SHIPS\n";
  const sim::Scenario sc = sim::ParseScenario(*sim::File::FromText(text, "t.scn"));
  const std::vector<std::pair<int, int>> expected = {
      {0, MFD_ORBIT}, {1, MFD_SURFACE}, {2, MFD_COMMS}, {6, MFD_LANDING}, {11, MFD_DOCKING}, {5, MFD_TRANSFER}};
  EXPECT_EQ(sc.displays, expected);
}

// Each shipped scenario's displays are on in the virtual cockpit, in modes of their own.
TEST(ScenarioDisplays, EveryShippedScenarioOpensTheCapsulesSevenDisplays) {
  int scenarios = 0;
  for (const auto &f : std::filesystem::recursive_directory_iterator(std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2")) {
    if (f.path().extension() != ".scn") continue;
    ++scenarios;
    SCOPED_TRACE(f.path().filename().string());
    sim::World world(kq2test::Config(KQ2_ROOT_DIR));
    world.LoadScenario(f.path());
    ASSERT_TRUE(world.EnterCockpit(COCKPIT_VIRTUAL));
    for (int i = 0; i < 7; ++i) EXPECT_NE(oapiGetMFDMode(i), MFD_NONE) << "display " << i;
    EXPECT_NE(oapiGetMFDMode(0), oapiGetMFDMode(1));
  }
  EXPECT_EQ(scenarios, 7);
}

}  // namespace
