// The planet's surface bases as the World reads them: from the planet file's BEGIN_SURFBASE list (folders and
// single bases) or, without one, from every base file of Config/<planet>/Base; a base's name, place and pads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/world/world.h"
#include "tests/sim/core_test_support.h"

namespace {

const char *const kPadsBase =
    "BASE-V2.0\n"
    "Name = Two Pads\n"
    "Location = 10 -20\n"
    "BEGIN_OBJECTLIST\n"
    "BLOCK\n  POS 1 2 3\n  SCALE 1 1 1\nEND\n"
    "LPAD2\n  POS 100 0 -50\nEND\n"
    "MESH\n  FILE Something\n  LPAD\n  POS -30 0 40\nEND\n"
    "MESH\n  FILE Other\n  POS 5 5 5\nEND\n"
    "SPACEELEVATOR\n  POS 0 0 0\nEND\n"  // not an object the simulator knows: the list ends here
    "LPAD1\n  POS 9 9 9\nEND\n"
    "END_OBJECTLIST\n";

const sim::SurfaceBase *Named(sim::World &w, const std::string &name) {
  for (const sim::SurfaceBase &b : w.Bases())
    if (b.name == name) return &b;
  return nullptr;
}

TEST(SurfaceBases, EveryBaseFileOfThePlanetsBaseFolderWithoutAList) {
  coretest::TempRoot root;
  root.Write("Config/Earth.cfg", "SidRotPeriod = 86164.10132\n");
  root.Write("Config/Earth/Base/pads.cfg", kPadsBase);
  root.Write("Config/Earth/Base/notes.cfg", "; a file that is no base\nName = Not A Base\n");
  root.Write("Config/Earth/Base/nameless.cfg", "\n  BASE-V2.0\nLocation = 1 2\n");
  sim::World world(root.Config());
  ASSERT_EQ(world.Bases().size(), 2u);
  const sim::SurfaceBase *b = Named(world, "Two Pads");
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->lng, 10 * RAD);
  EXPECT_DOUBLE_EQ(b->lat, -20 * RAD);
  // The LPAD2 and the mesh marked LPAD, in their order; nothing after the unknown object.
  ASSERT_EQ(b->pads.size(), 2u);
  EXPECT_EQ(b->pads[0].x, 100);
  EXPECT_EQ(b->pads[0].z, -50);
  EXPECT_EQ(b->pads[1].x, -30);
  EXPECT_EQ(b->occupant.size(), 2u);
  EXPECT_TRUE(coretest::LogHas(world, "base object SPACEELEVATOR is not one the simulator knows"));
  // A base file without a Name is named after its file.
  ASSERT_NE(Named(world, "nameless"), nullptr);
  EXPECT_DOUBLE_EQ(Named(world, "nameless")->lat, 2 * RAD);
}

TEST(SurfaceBases, ThePlanetsListNamesFoldersAndSingleBases) {
  coretest::TempRoot root;
  root.Write("Config/Earth.cfg",
             "SidRotPeriod = 86164.10132\n"
             "BEGIN_SURFBASE\n"
             "DIR Sites\\Pads\n"
             "Lone Spot: 30 40\n"
             "Two Pads: 0 0\n"  // a second base of that name: not added
             "Broken line 5 6\n"
             "DIR Sites\\Later PERIOD 60000 70000\n"
             "END_SURFBASE\n");
  root.Write("Config/Sites/Pads/pads.cfg", kPadsBase);
  root.Write("Config/Earth/Base/ignored.cfg", "BASE-V2.0\nName = Ignored\n");  // the list says where to look
  sim::World world(root.Config());
  ASSERT_EQ(world.Bases().size(), 2u);
  EXPECT_EQ(world.Bases()[0].name, "Two Pads");
  EXPECT_DOUBLE_EQ(world.Bases()[0].lng, 10 * RAD);
  const sim::SurfaceBase *lone = Named(world, "Lone Spot");
  ASSERT_NE(lone, nullptr);
  EXPECT_DOUBLE_EQ(lone->lng, 30 * RAD);
  EXPECT_DOUBLE_EQ(lone->lat, 40 * RAD);
  EXPECT_TRUE(lone->pads.empty());
  EXPECT_TRUE(coretest::LogHas(world, "a base needs \"name: longitude latitude\""));
  EXPECT_TRUE(coretest::LogHas(world, "a base folder limited to a period or context is not read"));
}

// The pads' places: x metres south and z metres east of the base, on the mean radius.
TEST(SurfaceBases, APadLiesSouthAndEastOfItsBaseByItsPosition) {
  sim::SurfaceBase b;
  b.lng = -82.4 * RAD;
  b.lat = 23 * RAD;
  b.pads = {_V(60, 0, 120)};
  const double r = 6371010;
  const sim::phys::Geo p = sim::PadPosition(b, 0, r);
  EXPECT_NEAR((b.lat - p.lat) * r, 60, 1e-9);
  EXPECT_NEAR((p.lng - b.lng) * r * std::cos(b.lat), 120, 1e-9);
  const sim::phys::Geo none = sim::PadPosition(b, 1, r);
  EXPECT_EQ(none.lng, b.lng);
  EXPECT_EQ(none.lat, b.lat);
}

}  // namespace
