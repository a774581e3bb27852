// Obsolete SDK functions write the simulator's warning block to the log on their first call, once per
// function; their current forms are silent.
#include <algorithm>

#include "tests/sim/core_test_support.h"

namespace {

TEST(ObsoleteApi, TheFirstCallOfAnObsoleteFunctionLogsTheWarningBlockOnce) {
  coretest::TempRoot root;
  sim::World world(root.Config());
  VESSEL &a = *oapiGetVesselInterface(world.CreateVessel("A", "probe_plain", coretest::Orbiting()));
  VESSEL &b = *oapiGetVesselInterface(world.CreateVessel("B", "probe_plain", coretest::Orbiting()));
  static const double fixed = 1;
  static double level = 1;
  const size_t before = world.LogLines().size();
  a.CreateVariableDragElement(&fixed, 1, _V(0, 0, 0));  // the current form
  EXPECT_EQ(world.LogLines().size(), before);

  a.CreateVariableDragElement(&level, 1, _V(0, 0, 0));  // a non-const level picks the obsolete form
  const std::vector<std::string> &log = world.LogLines();
  ASSERT_EQ(log.size(), before + 6);
  const std::string rule(60, '-');
  EXPECT_EQ(log[before], rule);
  EXPECT_EQ(log[before + 1], ">>> WARNING: Obsolete API function used: CreateVariableDragElement");
  EXPECT_EQ(log[before + 5], rule);
  // It still does its work, and later calls, from any vessel, log nothing more.
  b.CreateVariableDragElement(&level, 2, _V(0, 0, 0));
  a.CreateVariableDragElement(&level, 3, _V(0, 0, 0));
  EXPECT_EQ(world.LogLines().size(), before + 6);
  EXPECT_EQ(world.Find("A")->DragElements().Live().size(), 3u);
  EXPECT_EQ(world.Find("B")->DragElements().Live().size(), 1u);
}

}  // namespace
