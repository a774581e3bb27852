// Class set-up of a capsule: the configuration items, the graphics-client detection, the physical
// parameters, meshes and textures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

using kq2test::Inspect;
using kq2test::NewCapsule;
using kq2test::ScratchRoot;

// Absolute tolerance for vector components. Scalars below are mostly compared exactly, so a value
// that is computed rather than passed through unchanged may need a tolerance of its own.
constexpr double kTol = 1e-12;

// Compares axis by axis with non-fatal checks, so one run reports each component that is off,
// labelled with what.
void ExpectVector(const VECTOR3 &actual, const VECTOR3 &expected, double tol, const std::string &what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// --- "Crew" and the mesh indices --------------------------------------------------------------------------

struct CrewCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the suite and hold
  // nothing but letters, digits and underscores; hence "minusThree" and not "-3".
  const char *label;
  std::string line;  // the class file's "Crew" line; empty for none
  int crew;          // crew figures expected
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CrewCase. A failure then shows the label instead of the raw bytes of the struct.
void PrintTo(const CrewCase &c, std::ostream *os) { *os << c.label; }

class CrewItem : public ::testing::TestWithParam<CrewCase> {};

// Builds the mesh list expected for n crew figures and compares it entry by entry, then counts the
// animation components per mesh. The two halves must agree: a rig built on a wrong crew count
// would move the wrong meshes even if the mesh list itself were right.
TEST_P(CrewItem, SetsTheCrewFiguresAndEveryMeshIndexAfterThem) {
  const CrewCase &param = GetParam();
  ScratchRoot root;
  root.SetCrewLine(param.line);
  // The crew line has to be in the class file before the world and the capsule are made. Since
  // root is declared first, it is also destroyed after the world that uses its path.
  sim::World world(kq2test::Config(root.path()));
  ::Vessel &v = NewCapsule(world);
  const int n = param.crew;

  EXPECT_EQ(Inspect(v).crew_count(), n);
  // Seats fill in this order, so a crew of 2 takes the first two entries. The last pair is not a
  // mirror image: x is -0.879 on one side and 0.929 on the other.
  const VECTOR3 seats[4] = {
      {{-0.324, 0.23, 1.619}}, {{0.324, 0.23, 1.619}}, {{-0.879, -0.024, 1.416}}, {{0.929, -0.024, 1.416}}};
  struct Expected {
    const char *name;
    VECTOR3 offset;
    WORD visibility;
  };
  std::vector<Expected> expected;
  // The figures come first, which shifts the index of every mesh after them by n. With n = 4 the
  // capsule is mesh 4 and the HUD mesh is 10, 11 meshes in total; with n = 0 the capsule is mesh 0
  // and there are 7.
  for (int i = 0; i < n; ++i) expected.push_back({"KQ2/KQ2_Crew", seats[i], 5});
  expected.push_back({"KQ2/KQ2_Capsule", {{0, 0, 0}}, 5});
  expected.push_back({"KQ2/KQ2_Chutes", {{0, -1.05, 2.39}}, 5});
  expected.push_back({"KQ2/KQ2_Drogue", {{0, -1.061, 2.32}}, 5});
  expected.push_back({"KQ2/KQ2_Mains_Cover", {{0, -1.735, 0.557}}, 5});
  expected.push_back({"KQ2/KQ2_Drogue_Cover", {{0, -0.946, 2.771}}, 5});
  expected.push_back({"KQ2/KQ2_Trunk", {{0, 0, -2.23}}, 5});
  expected.push_back({"KQ2/KQ2_Capsule_HUD", {{0, 0, 0}}, 4});

  const auto &meshes = v.Meshes();
  // Fatal on purpose: the loop indexes expected by the size of meshes and would run past its end
  // if the capsule had added more.
  ASSERT_EQ(meshes.size(), expected.size());
  for (size_t i = 0; i < meshes.size(); ++i) {
    EXPECT_EQ(meshes[i].name, expected[i].name) << "mesh " << i;
    ExpectVector(meshes[i].offset, expected[i].offset, kTol, "offset of mesh " + std::to_string(i));
    EXPECT_EQ(meshes[i].visibility, expected[i].visibility) << "mesh " << i;
    EXPECT_TRUE(meshes[i].copy) << "mesh " << i;
  }

  // The rig was built before the meshes were added, from the crew count alone.
  const UINT capsule = n, chutes = n + 1, drogue = n + 2, trunk = n + 5;
  // Each comparison adds 0 or 1. The two covers, meshes n + 3 and n + 4, have no counter, so a
  // component landing there shows up as a shortfall in another count.
  int on_capsule = 0, on_chutes = 0, on_drogue = 0, on_trunk = 0, on_points = 0;
  const sim::AnimationSet &anims = v.Animations();
  for (size_t i = 0; i < anims.ComponentCount(); ++i) {
    const UINT mesh = anims.Component(i).mesh;
    on_capsule += mesh == capsule;
    on_chutes += mesh == chutes;
    on_drogue += mesh == drogue;
    on_trunk += mesh == trunk;
    on_points += mesh == LOCALVERTEXLIST;
  }
  EXPECT_EQ(on_capsule, 34);
  EXPECT_EQ(on_chutes, 4);
  EXPECT_EQ(on_drogue, 1);
  EXPECT_EQ(on_trunk, 1);
  EXPECT_EQ(on_points, 1);
}

// The count is clamped to 0 .. 4: 5 and 9 give 4, -3 gives 0, and a class file without the item
// gives 0 as well. "four" and "five" sit on either side of the upper limit.
INSTANTIATE_TEST_SUITE_P(Cases, CrewItem,
                         ::testing::Values(CrewCase{"two", "Crew = 2", 2}, CrewCase{"nine", "Crew = 9", 4},
                                           CrewCase{"minusThree", "Crew = -3", 0}, CrewCase{"missing", "", 0},
                                           CrewCase{"four", "Crew = 4", 4}, CrewCase{"five", "Crew = 5", 4},
                                           CrewCase{"zero", "Crew = 0", 0}),
                         [](const ::testing::TestParamInfo<CrewCase> &info) { return info.param.label; });

// --- "VCMfdSize", glow gain and the graphics client -------------------------------------------------------

struct DisplayCase {
  const char *label;
  const char *orbiter_cfg;     // content of Orbiter.cfg; nullptr: no such file
  const char *orbiter_ng_cfg;  // content of Orbiter_NG.cfg; nullptr: no such file
  // Decides which of the two files counts: Orbiter_NG.cfg with a client, Orbiter.cfg without. It
  // also decides the glow gain, whatever the size is.
  bool client;
  int vc_mfd_size;
  double glow_gain;
};

void PrintTo(const DisplayCase &c, std::ostream *os) { *os << c.label; }

class DisplayConfig : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayConfig, ReadsTheDisplaySizeOfTheClientInUse) {
  const DisplayCase &param = GetParam();
  ScratchRoot root;
  // Both files are removed first, so a nullptr case really runs without the file, whatever the
  // scratch root started with.
  root.Remove("Orbiter.cfg");
  root.Remove("Orbiter_NG.cfg");
  if (param.orbiter_cfg) root.Write("Orbiter.cfg", param.orbiter_cfg);
  if (param.orbiter_ng_cfg) root.Write("Orbiter_NG.cfg", param.orbiter_ng_cfg);
  sim::World world(kq2test::Config(root.path(), param.client));
  ::Vessel &v = NewCapsule(world);

  EXPECT_EQ(Inspect(v).vc_mfd_size(), param.vc_mfd_size);
  EXPECT_EQ(Inspect(v).glow_gain(), param.glow_gain);
}

// 256, 512 and 1024 are accepted; another number, an absent item or an absent file gives 256. The
// file not in use is never a fallback: "noFile" ignores the 512 in Orbiter_NG.cfg, and
// "clientNoNgFile" ignores the 1024 in Orbiter.cfg.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayConfig,
    ::testing::Values(DisplayCase{"size512", "VCMfdSize = 512\n", "VCMfdSize = 256\n", false, 512, 1.0},
                      DisplayCase{"size1024", "VCMfdSize = 1024\n", nullptr, false, 1024, 1.0},
                      DisplayCase{"size256", "VCMfdSize = 256\n", "VCMfdSize = 1024\n", false, 256, 1.0},
                      DisplayCase{"size2048", "VCMfdSize = 2048\n", nullptr, false, 256, 1.0},
                      DisplayCase{"size300", "VCMfdSize = 300\n", nullptr, false, 256, 1.0},
                      DisplayCase{"noItem", "; nothing here\nOther = 512\n", nullptr, false, 256, 1.0},
                      DisplayCase{"noFile", nullptr, "VCMfdSize = 512\n", false, 256, 1.0},
                      DisplayCase{"clientReadsNg", "VCMfdSize = 1024\n", "VCMfdSize = 512\n", true, 512, 3.0},
                      DisplayCase{"clientNgInvalid", "VCMfdSize = 1024\n", "VCMfdSize = 2048\n", true, 256, 3.0},
                      DisplayCase{"clientNoNgFile", "VCMfdSize = 1024\n", nullptr, true, 256, 3.0}),
    [](const ::testing::TestParamInfo<DisplayCase> &info) { return info.param.label; });

// A failed search is not remembered: the second capsule searches again and adds its own line, so
// the count goes from 1 to 2.
TEST(GraphicsClient, WithoutOneEveryCapsuleLooksAgainAndSaysSo) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  NewCapsule(world, "A");
  EXPECT_EQ(kq2test::CountLines(world, kq2test::kNotFoundLine), 1);
  NewCapsule(world, "B");
  EXPECT_EQ(kq2test::CountLines(world, kq2test::kNotFoundLine), 2);
}

TEST(GraphicsClient, PresentClientIsFoundWithoutALogLine) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR, true));
  ::Vessel &v = NewCapsule(world);
  EXPECT_EQ(kq2test::CountLines(world, kq2test::kNotFoundLine), 0);
  EXPECT_EQ(Inspect(v).glow_gain(), 3.0);
  EXPECT_EQ(Inspect(v).vc_mfd_size(), 512);  // the shipped Orbiter_NG.cfg; Orbiter.cfg says 256
}

// A client that appears later is found by the next capsule, and kept once found, even when it goes again.
TEST(GraphicsClient, FoundClientIsRememberedForTheLibrarysLife) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  ::Vessel &before = NewCapsule(world, "Before");
  world.platform().modules().Register(sim::GraphicsClient::kModuleName, sim::GraphicsClient::Exports());
  ::Vessel &found = NewCapsule(world, "Found");
  world.platform().modules().Unregister(sim::GraphicsClient::kModuleName);
  ::Vessel &after = NewCapsule(world, "After");

  // The single line comes from "Before". "After" adds none although the module is unregistered by
  // then, because it uses the client that "Found" discovered.
  EXPECT_EQ(kq2test::CountLines(world, kq2test::kNotFoundLine), 1);
  // The gain belongs to the capsule and is fixed at its set-up, so a client found later does not
  // change a capsule that already exists.
  EXPECT_EQ(Inspect(before).glow_gain(), 1.0);
  EXPECT_EQ(Inspect(found).glow_gain(), 3.0);
  EXPECT_EQ(Inspect(after).glow_gain(), 3.0);
}

// A module by a client's name that lacks the client's API is no client.
TEST(GraphicsClient, ModuleWithoutClientIdIsNotAClient) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  // Registered with an empty export list, so the name matches but there is no function to call.
  // The search must end as if no module were there: the log line appears and the gain stays 1.0.
  world.platform().modules().Register("D3D11Client.dll", {});
  ::Vessel &v = NewCapsule(world);
  EXPECT_EQ(kq2test::CountLines(world, kq2test::kNotFoundLine), 1);
  EXPECT_EQ(Inspect(v).glow_gain(), 1.0);
}

// --- Physical parameters ----------------------------------------------------------------------------------

TEST(PhysicalParameters, AreTheCapsulesOwn) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  ::Vessel &v = NewCapsule(world);
  const sim::PhysicalConfig &p = v.Physical();
  EXPECT_EQ(p.size, 4.0);
  EXPECT_EQ(p.empty_mass, 3602.0 + 1500.0) << "set-up's 3600 kg, then the mass model at post-creation";
  ExpectVector(p.pmi, _V(1.9, 1.9, 1.72), kTol, "PMI");
  ExpectVector(p.cross_sections, _V(8, 8, 8), kTol, "cross sections");
  EXPECT_EQ(p.cw_z_pos, 0.7);
  EXPECT_EQ(p.cw_z_neg, 0.8);
  EXPECT_EQ(p.cw_x, 1.0);
  EXPECT_EQ(p.cw_y, 1.0);
  ExpectVector(p.rot_drag, _V(0.05, 0.05, 0.025), kTol, "rotational drag");

  // Compared index by index, so the order is part of the check. The first three points form the
  // inner triangle at z = -0.4, with damping 2000; the other three lie further out at z = 3.0,
  // stiffer but with damping of just 100 and no mu_lng.
  const TOUCHDOWNVTX expected[6] = {
      {{{0, -1.8, -0.4}}, 60000, 2000, 3.0, 0.2},  {{{-1.5, 1.0, -0.4}}, 60000, 2000, 3.0, 0.2},
      {{{1.5, 1.0, -0.4}}, 60000, 2000, 3.0, 0.2}, {{{0, -5.0, 3.0}}, 80000, 100, 3.0, 0},
      {{{-5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0},    {{{5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0}};
  ASSERT_EQ(p.touchdown.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    ExpectVector(p.touchdown[i].pos, expected[i].pos, kTol, "touchdown point " + std::to_string(i));
    EXPECT_EQ(p.touchdown[i].stiffness, expected[i].stiffness) << i;
    EXPECT_EQ(p.touchdown[i].damping, expected[i].damping) << i;
    EXPECT_EQ(p.touchdown[i].mu, expected[i].mu) << i;
    EXPECT_EQ(p.touchdown[i].mu_lng, expected[i].mu_lng) << i;
  }

  const sim::CameraSettings &cam = v.Camera();
  ExpectVector(cam.offset, _V(0, 0, 0), kTol, "camera offset");
  // These are 0.9 * PI and 0.45 * PI written out. Doubles near 2.83 are about 4.4e-16 apart, so
  // the tolerance leaves room for two rounding steps and no more.
  EXPECT_NEAR(cam.left, 2.827433388230814, 1e-15);
  EXPECT_NEAR(cam.right, 2.827433388230814, 1e-15);
  EXPECT_NEAR(cam.up, 1.413716694115407, 1e-15);
  EXPECT_NEAR(cam.down, 1.413716694115407, 1e-15);
}

// --- Textures, transforms and the life of a capsule -------------------------------------------------------

const char *const kTextureNames[9] = {
    "KQ2/Crewed_Aurelon2_char.dds", "KQ2/Aurelon2HS_char.dds",  "KQ2/Crewed_Aurelon2_sd.dds",
    "KQ2/Aurelon2HS_sd.dds",        "KQ2/aurelon2trunk_sd.dds", "KQ2/KQ_1panel_d.dds",
    "KQ2/KQ_1panel_n.dds",          "KQ2/Aurelon2VC_d.dds",     "KQ2/Aurelon2VC_n.dds"};

TEST(CapsuleLife, LoadsNineDynamicTexturesAndReleasesEachOnceWhenDestroyed) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  ::Vessel &v = NewCapsule(world);
  // Copied into a local vector because v dangles once the capsule is deleted, while the handles
  // are still needed to look up the release counts.
  const std::vector<SURFHANDLE> handles = Inspect(v).textures();
  sim::MeshStore &store = world.platform().meshes();
  for (int i = 0; i < 9; ++i) {
    const sim::Texture *tex = store.FindTexture(handles[i]);
    ASSERT_NE(tex, nullptr) << kTextureNames[i];
    EXPECT_EQ(tex->name, kTextureNames[i]);
    EXPECT_TRUE(tex->dynamic) << kTextureNames[i];
    EXPECT_EQ(tex->release_count, 0) << kTextureNames[i];
  }

  // Every slot of the rig holds its own transform, so each of the 41 is deleted exactly once (the sanitizers
  // catch a leak, a double or a mistyped deletion).
  const std::vector<MGROUP_TRANSFORM *> transforms = Inspect(v).transforms();
  // The same total as the components counted per mesh in the crew test: 34 + 4 + 1 + 1 + 1 = 41.
  ASSERT_EQ(transforms.size(), 41u);
  for (size_t i = 0; i < transforms.size(); ++i) {
    EXPECT_NE(transforms[i], nullptr) << "slot " << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(transforms[i], transforms[j]) << "slots " << j << " and " << i;
  }

  // The request is followed by a step that carries it out. Find must return null before the
  // release counts below say anything about destruction; v must not be used from here on.
  ASSERT_TRUE(world.RequestDelete(v.Handle()));
  world.Step();
  ASSERT_EQ(world.Find("KQ2"), nullptr);
  // The store keeps its record of a released texture, so the count can still be read. 0 would be a
  // leak and 2 a double release.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(store.FindTexture(handles[i])->release_count, 1) << kTextureNames[i];
}

TEST(CapsuleLife, CapsulesShareTheFontWhichOutlivesThemAll) {
  sim::World world(kq2test::Config(KQ2_ROOT_DIR));
  ::Vessel &a = NewCapsule(world, "A");
  NewCapsule(world, "B");
  const sim::Gdi &gdi = world.platform().gdi();
  // Two capsules exist but one font was created. It belongs to the module, so deleting either
  // capsule, even the last one, must leave it alive.
  ASSERT_EQ(gdi.Fonts().size(), 1u);
  const sim::Gdi::Font *font = gdi.Fonts()[0];

  world.RequestDelete(a.Handle());
  world.Step();
  EXPECT_TRUE(font->alive());
  world.Step();  // the other capsule flies on
  ASSERT_NE(world.Find("B"), nullptr);

  world.RequestDelete(world.Find("B")->Handle());
  world.Step();
  EXPECT_TRUE(font->alive());
  // Unloading the module is what deletes the font. The count must be exactly 1, which also rules
  // out an earlier deletion by a capsule.
  world.modules().UnloadAll();
  EXPECT_EQ(font->delete_count, 1);
}

TEST(CapsuleLife, MissingMeshesAndTexturesLeaveNullHandlesAndCrashNothing) {
  ScratchRoot root;
  root.Remove("Meshes/KQ2");
  root.Remove("Textures");
  sim::World world(kq2test::Config(root.path()));
  ::Vessel &a = NewCapsule(world, "A");
  NewCapsule(world, "B");

  EXPECT_EQ(Inspect(a).mesh_capsule(), nullptr);
  for (SURFHANDLE tex : Inspect(a).textures()) EXPECT_EQ(tex, nullptr);
  // Mesh indices follow from the crew count and not from what was loaded, so with two crew figures
  // the capsule is still mesh 2 although its handle is null.
  EXPECT_EQ(Inspect(a).mi_capsule(), 2u);

  // Runs both capsules with null handles for a while before one is deleted, so that stepping is
  // covered as well as set-up and destruction.
  for (int i = 0; i < 10; ++i) world.Step();
  world.RequestDelete(a.Handle());
  world.Step();
  EXPECT_EQ(world.Find("A"), nullptr);
  // With nine null handles there is nothing to release, so destroying the capsule must not touch
  // whatever textures the store does hold.
  for (const sim::Texture *tex : world.platform().meshes().Textures()) EXPECT_EQ(tex->release_count, 0) << tex->name;
}

}  // namespace
