// Vessel classes: where their files are found, and the generic items that override what a module set.
#include <cmath>

#include "tests/sim/core_test_support.h"
#include "tests/sim/mesh_test_support.h"

namespace {

using coretest::TempRoot;

// Each test writes small config files into a temporary root, builds a sim::World on that root's
// Config directory, creates a vessel through CreateVessel and reads its state back through Find.
// Together they pin down the layers a value passes through: a built-in default, then what the
// module sets, then the base class file, then the vessel's own class file, the later layer
// winning. Bad items are dropped one at a time with a log line, while a loop of base classes makes
// the creation itself throw.
TEST(CoreClass, ClassFilesAreLookedForUnderVesselsThenConfig) {
  TempRoot root;
  root.Write("Config/Vessels/both.cfg", "Size = 1\n");
  root.Write("Config/both.cfg", "Size = 2\n");
  root.Write("Config/only_config.cfg", "Size = 3\n");
  root.Write("Config/Vessels/Fleet/deep.cfg", "Size = 4\n");
  sim::World world(root.Config());
  // Each file has its own size, so the size read back tells which file was opened: 1 for "both"
  // means Config/Vessels won over the 2 in Config.
  const struct {
    const char *cls;
    double size;
  } cases[] = {{"both", 1}, {"only_config", 3}, {"Fleet/deep", 4}, {"Fleet\\deep", 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cls);
    OBJHANDLE h = world.CreateVessel(std::string("V-") + c.cls, c.cls, coretest::Orbiting());
    // The class name stays as the caller spelled it, so "Fleet\deep" keeps its backslash although
    // it finds the same file as "Fleet/deep".
    EXPECT_EQ(world.Find(h)->ClassName(), c.cls);
    EXPECT_DOUBLE_EQ(world.Find(h)->GetSize(), c.size);
  }
}

// Size is set by both the module and the file, the empty mass by the module alone, so an override
// that wiped what the file does not mention would show up in the mass.
TEST(CoreClass, ClassFileItemsOverrideTheModule) {
  TempRoot root;
  // The probe module sets size 5 m and empty mass 100 kg in clbkSetClassCaps.
  root.Write("Config/Vessels/probe_sized.cfg",
             "Module = core_probe_module\nSize = 7\nCrossSections = 1 2 3\nInertia = 4 5 6\n");
  sim::World world(root.Config());
  ::Vessel *v = world.Find(world.CreateVessel("P", "probe_sized", coretest::Orbiting()));
  EXPECT_DOUBLE_EQ(v->GetSize(), 7);         // the class file
  EXPECT_DOUBLE_EQ(v->GetEmptyMass(), 100);  // the module; the class file says nothing
  EXPECT_DOUBLE_EQ(v->GetMass(), 150);       // with its 50 kg tank
  // The numbers within each triple differ, so a mixed-up component order would be seen: the second
  // of 1 2 3 is y, the third of 4 5 6 is z.
  EXPECT_DOUBLE_EQ(v->Physical().cross_sections.y, 2);
  EXPECT_DOUBLE_EQ(v->Physical().pmi.z, 6);
}

TEST(CoreClass, AClassWithoutModuleIsConfiguredFromItsFileAlone) {
  TempRoot root;
  // The text mixes single items, two BEGIN/END lists, a comment line and a comment behind a
  // docking port, which must not disturb the nine numbers before it.
  root.Write("Config/Vessels/station.cfg",
             "; a station\n"
             "MeshName = Station\n"
             "Size = 12\n"
             "Mass = 20000\n"
             "CW = 0.2 0.4 0.6 0.8\n"
             "RotResistance = 0.3 0.3 0.3\n"
             "TouchdownPoints = 0 -2 1  -1 -2 -1  1 -2 -1\n"
             "EnableFocus = FALSE\n"
             "PropellantResource1 = 1000\n"
             "PropellantResource2 = 500 0.5\n"
             "Isp = 3000\n"
             "MaxMainThrust = 2e4\n"
             "BEGIN_DOCKLIST\n"
             "0 0 6  0 0 1  0 1 0\n"
             "0 0 -6  0 0 -1  0 1 0 ; aft\n"
             "END_DOCKLIST\n"
             "BEGIN_ATTACHMENT\n"
             "C 0 0 20  0 0 1  0 -1 0  T7\n"
             "P 0 1 0  0 1 0  0 0 1  BASE\n"
             "END_ATTACHMENT\n");
  // The three groups written here are the ones counted at the end of the test. MeshName gives the
  // name without folder or extension.
  root.Write("Meshes/Station.msh", meshtest::MeshText(3));
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("S", "station", coretest::Orbiting());
  ::Vessel *v = world.Find(h);
  EXPECT_EQ(v->Interface2(), nullptr);  // a plain VESSEL: no callbacks
  EXPECT_EQ(oapiGetVesselInterface(h)->Version(), 0);
  const sim::PhysicalConfig &p = v->Physical();
  EXPECT_DOUBLE_EQ(p.size, 12);
  EXPECT_DOUBLE_EQ(p.empty_mass, 20000);
  // The four CW numbers go to +z, -z, x and y in that order.
  EXPECT_DOUBLE_EQ(p.cw_z_pos, 0.2);
  EXPECT_DOUBLE_EQ(p.cw_z_neg, 0.4);
  EXPECT_DOUBLE_EQ(p.cw_x, 0.6);
  EXPECT_DOUBLE_EQ(p.cw_y, 0.8);
  EXPECT_FALSE(p.focusable);
  // Three points with the class file's fixed stiffness and damping, whatever the mass (20 t here).
  ASSERT_EQ(p.touchdown.size(), 3u);
  // The nine numbers are taken three at a time, so index 1 is the point -1 -2 -1.
  EXPECT_DOUBLE_EQ(p.touchdown[1].pos.x, -1);
  EXPECT_DOUBLE_EQ(p.touchdown[0].stiffness, 1e6);
  EXPECT_DOUBLE_EQ(p.touchdown[0].damping, 1e5);
  // No PMI given: (2 size, 2 size, size).
  EXPECT_DOUBLE_EQ(p.pmi.x, 24);
  EXPECT_DOUBLE_EQ(p.pmi.z, 12);

  // PropellantResource items count from 1 and tanks from 0, so At(1) is PropellantResource2, whose
  // optional second number is the efficiency.
  ASSERT_EQ(v->Tanks().Count(), 2u);
  EXPECT_DOUBLE_EQ(v->Tanks().At(1)->max_mass, 500);
  EXPECT_DOUBLE_EQ(v->Tanks().At(1)->efficiency, 0.5);
  // Without given levels the tanks start full: 20000 + 1000 + 500 = 21500 kg.
  EXPECT_DOUBLE_EQ(v->GetMass(), 21500);
  // MaxMainThrust alone yields a main group of one thruster, which takes the class-wide Isp and
  // draws on the first tank.
  const sim::ThrusterGroup *main = v->GroupOfType(THGROUP_MAIN);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->members.size(), 1u);
  EXPECT_DOUBLE_EQ(main->members[0]->max_thrust, 2e4);
  EXPECT_DOUBLE_EQ(main->members[0]->isp, 3000);
  EXPECT_EQ(main->members[0]->tank, v->Tanks().At(0));

  ASSERT_EQ(v->DockCount(), 2u);
  EXPECT_DOUBLE_EQ(v->Docks().At(1)->pos.z, -6);
  ASSERT_EQ(v->AttachmentCount(false), 1u);
  ASSERT_EQ(v->AttachmentCount(true), 1u);
  // The C line is found with false and the P line is counted with true. Its third triple, 0 -1 0,
  // becomes rot.
  const auto *t7 = static_cast<sim::AttachmentPoint *>(v->GetAttachmentHandle(false, 0));
  EXPECT_EQ(t7->id, "T7");
  EXPECT_DOUBLE_EQ(t7->rot.y, -1);
  ASSERT_EQ(v->Meshes().size(), 1u);
  EXPECT_EQ(v->Meshes()[0].name, "Station");
  ASSERT_NE(v->Meshes()[0].copy, nullptr);
  EXPECT_EQ(v->MeshGroupCount(0), 3u);
}

TEST(CoreClass, ABadItemIsReportedWithItsLineAndLeftOut) {
  TempRoot root;
  root.Write("Config/Vessels/bad.cfg",
             "Size = big\n"
             "Mass = 900\n"
             "CW = 1 2 3\n"
             "BEGIN_DOCKLIST\n"
             "0 0 6  0 0 1\n"
             "0 0 7  0 0 1  0 1 0\n"
             "END_DOCKLIST\n");
  sim::World world(root.Config());
  ::Vessel *v = world.Find(world.CreateVessel("B", "bad", coretest::Orbiting()));
  const std::string file = (root.path() / "Config/Vessels/bad.cfg").string();
  EXPECT_TRUE(coretest::LogHas(world, file + ":1: Size needs a number from 0.01 to 100000 (m)"));
  EXPECT_TRUE(coretest::LogHas(world, file + ":3: CW needs 4 non-negative numbers"));
  EXPECT_TRUE(coretest::LogHas(world, file + ":5: a docking port needs"));
  EXPECT_DOUBLE_EQ(v->GetSize(), 10);  // the default
  EXPECT_DOUBLE_EQ(v->GetEmptyMass(), 900);
  // A short list is dropped whole: had its first three numbers been used, this would be 1 and not
  // the default 0.1.
  EXPECT_DOUBLE_EQ(v->Physical().cw_z_pos, 0.1);
  // The refused port leaves no gap, so the good one that follows it gets index 0.
  ASSERT_EQ(v->DockCount(), 1u);
  EXPECT_DOUBLE_EQ(v->Docks().At(0)->pos.z, 7);
}

TEST(CoreClass, BaseClassItemsComeFirstAndLoopsAreRefused) {
  TempRoot root;
  root.Write("Config/Vessels/base.cfg", "Module = core_probe_module\nSize = 8\nMass = 300\n");
  root.Write("Config/Vessels/derived.cfg", "BaseClass = base\nMass = 400\n");
  root.Write("Config/Vessels/loop_a.cfg", "BaseClass = loop_b\n");
  root.Write("Config/Vessels/loop_b.cfg", "BaseClass = loop_a\n");
  sim::World world(root.Config());
  ::Vessel *v = world.Find(world.CreateVessel("D", "derived", coretest::Orbiting()));
  ASSERT_NE(v->Module(), nullptr);
  EXPECT_EQ(v->Module()->name, "core_probe_module");
  // The base file's 8 also beats the 5 that its module sets, so inherited items count as class
  // file items.
  EXPECT_DOUBLE_EQ(v->GetSize(), 8);
  EXPECT_DOUBLE_EQ(v->GetEmptyMass(), 400);
  // The looping files exist before the world is built, yet only creating a vessel of such a class
  // throws; it must not follow the loop for ever.
  EXPECT_THROW(world.CreateVessel("L", "loop_a", coretest::Orbiting()), sim::Error);
}

}  // namespace
