// Lights and the capsule's look: the beacons and the nose strobe, the day and night cabin, the hull glow, the
// soot and charring stages and their restore after loading, and the device meshes of a visual.
#include <gtest/gtest.h>

#include <map>

#include "sim/visual/mesh.h"
#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

enum Tex { kChar, kHsChar, kSoot, kHsSoot, kTrunkSoot, kPanelD, kPanelN, kVcD, kVcN };

sim::Mesh &Dev(DEVMESHHANDLE h) { return *reinterpret_cast<sim::Mesh *>(h); }
sim::Mesh &Template(MESHHANDLE h) { return *static_cast<sim::Mesh *>(h); }

class LightsCabin : public DescentFixture {
 protected:
  kq2_capsule_inspector::Crew C() const { return Inspect(*v_).crew(); }
  SURFHANDLE T(Tex t) const { return Inspect(*v_).textures()[t]; }
  UINT Mi(int k) const { return Inspect(*v_).mi_capsule() + static_cast<UINT>(k); }
  sim::Mesh &MeshTemplate(UINT mi) const { return Template(v_->Meshes().at(mi).source); }
  void NewVisual() {
    world_->DestroyVisual(v_->Handle());
    ASSERT_TRUE(world_->CreateVisual(v_->Handle()));
  }
};

TEST_F(LightsCabin, TheNoseStrobeIsDarkWhileTheNoseHatchIsNotClosed) {
  const auto &b = v_->Beacons();
  EXPECT_DOUBLE_EQ(b[2]->period, 1.5);
  EXPECT_DOUBLE_EQ(b[2]->duration, 0.03);
  EXPECT_DOUBLE_EQ(b[0]->period, 0);
  EXPECT_DOUBLE_EQ(b[1]->period, 0);

  Inspect(*v_).set_hatches(MECH_OPEN, MECH_CLOSED);
  Press(*world_, OAPI_KEY_1);
  EXPECT_TRUE(b[0]->active && b[1]->active && b[2]->active) << "the key lights all three";
  world_->Step();
  EXPECT_TRUE(b[0]->active && b[1]->active);
  EXPECT_FALSE(b[2]->active);
  // Half-way, so that the hatch's own step in the frame does not end its run.
  for (int state : {MECH_CLOSING, MECH_OPENING, MECH_OPEN}) {
    Inspect(*v_).set_hatches(state, MECH_CLOSED);
    Inspect(*v_).nose_hatch_pos() = 0.5;
    world_->Step();
    EXPECT_FALSE(b[2]->active) << state;
  }
  Inspect(*v_).set_hatches(MECH_CLOSED, MECH_OPEN);
  world_->Step();
  EXPECT_TRUE(b[2]->active);
  Press(*world_, OAPI_KEY_1);
  world_->Step();
  EXPECT_FALSE(b[0]->active || b[1]->active || b[2]->active);
}

// Material 23 of the hull glows red and orange and loses its diffuse colour; a graphics client triples it.
TEST_F(LightsCabin, TheGlowMaterialFollowsTheGlowLevelAndGain) {
  for (bool client : {false, true}) {
    v_ = nullptr;
    world_.reset();
    world_ = std::make_unique<sim::World>(kq2test::Config(KQ2_ROOT_DIR, client));
    v_ = &kq2test::NewCapsule(*world_);
    const double gain = client ? 3.0 : 1.0;
    ASSERT_EQ(Inspect(*v_).glow_gain(), gain);
    Inspect(*v_).set_glow(0.5, 0.5);
    NewVisual();  // the visual gets the glow at once
    const MATERIAL expected_emissive = {
        {}, {}, {}, {static_cast<float>(0.5 * gain), static_cast<float>(0.125 * gain), 0, 1}, 0};
    const float diffuse = client ? 0.5f : 0.1f;
    for (const MATERIAL *m : {&MeshTemplate(Mi(0)).materials.at(23), &Dev(C().devmesh_capsule).materials.at(23)}) {
      EXPECT_FLOAT_EQ(m->emissive.r, expected_emissive.emissive.r) << gain;
      EXPECT_FLOAT_EQ(m->emissive.g, expected_emissive.emissive.g) << gain;
      EXPECT_FLOAT_EQ(m->emissive.b, 0) << gain;
      EXPECT_FLOAT_EQ(m->diffuse.r, diffuse) << gain;
      EXPECT_FLOAT_EQ(m->diffuse.g, diffuse) << gain;
      EXPECT_FLOAT_EQ(m->diffuse.b, diffuse) << gain;
      EXPECT_FLOAT_EQ(m->diffuse.a, 1) << "only the colour changes";
      EXPECT_FLOAT_EQ(m->emissive.a, 1);
    }
  }
}

// The glow moves 0.02 per second towards the reentry level and stops there, and is left alone when neither
// can glow.
TEST_F(LightsCabin, TheGlowMovesAtTwoHundredthsPerSecond) {
  Start(10.0);
  struct Case {
    double reentry, glow_before, glow_after;
  };
  for (const Case &c : {Case{1.0, 0, 0.2}, Case{0, 0.3, 0.1}, Case{0.6, 0.55, 0.6} /* not past the level */,
                        Case{0, 0.1, 0}, Case{1, 0.9, 1}}) {
    Inspect(*v_).set_glow(c.reentry, c.glow_before);
    world_->Step();
    EXPECT_NEAR(C().glow_level, c.glow_after, 1e-12) << c.reentry << " " << c.glow_before;
  }
  // Below half reentry and without glow nothing is touched.
  MATERIAL &m = MeshTemplate(Mi(0)).materials.at(23);
  m.diffuse.r = 0.75f;
  Inspect(*v_).set_glow(0.5, 0);
  world_->Step();
  EXPECT_EQ(C().glow_level, 0);
  EXPECT_FLOAT_EQ(m.diffuse.r, 0.75f);
}

// Soot after the abort engines fire, in two steps; charring by a reentry replaces it, in two steps.
TEST_F(LightsCabin, SootAndCharringGoOntoTheVisualStepByStep) {
  NewVisual();
  sim::Mesh &capsule = Dev(C().devmesh_capsule);
  sim::Mesh &trunk = Dev(C().devmesh_trunk);
  sim::Mesh &mains_cover = Dev(C().devmesh_mains_cover);
  sim::Mesh &drogue_cover = Dev(C().devmesh_drogue_cover);
  const std::vector<SURFHANDLE> clean = capsule.textures;
  const SURFHANDLE cover_clean = mains_cover.textures.at(0);

  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, 0);
  Api()->SetThrusterGroupLevel(THGROUP_HOVER, 0.25);
  world_->Step();
  Api()->SetThrusterGroupLevel(THGROUP_HOVER, 0);
  EXPECT_EQ(C().hull_tex_stage, -2);
  EXPECT_EQ(capsule.textures.at(7), T(kSoot));
  EXPECT_EQ(trunk.textures.at(0), T(kTrunkSoot));
  EXPECT_EQ(capsule.textures.at(3), clean.at(3)) << "the heat shield comes in the next step";
  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, -1);
  EXPECT_EQ(capsule.textures.at(3), T(kHsSoot));
  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, -1);

  Inspect(*v_).set_glow(0.6, 0);
  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, 1);
  EXPECT_EQ(capsule.textures.at(0), T(kChar));
  EXPECT_EQ(capsule.textures.at(7), T(kChar));
  EXPECT_EQ(mains_cover.textures.at(0), cover_clean);
  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, 2);
  EXPECT_EQ(capsule.textures.at(3), T(kHsChar));
  EXPECT_EQ(mains_cover.textures.at(0), T(kChar));
  EXPECT_EQ(drogue_cover.textures.at(0), T(kChar));
  Api()->SetThrusterGroupLevel(THGROUP_HOVER, 1);
  world_->Step();
  EXPECT_EQ(C().hull_tex_stage, 2) << "charring is final";

  // A new visual is made from the templates, which the flight did not change; the old handles are gone.
  world_->DestroyVisual(v_->Handle());
  EXPECT_EQ(C().devmesh_capsule, nullptr);
  EXPECT_EQ(C().devmesh_trunk, nullptr);
  EXPECT_EQ(C().devmesh_crew[0], nullptr);
  Inspect(*v_).set_glow(0.6, 0.5);
  world_->Step();  // the device-mesh steps skip the missing visual
  ASSERT_TRUE(world_->CreateVisual(v_->Handle()));
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(7), clean.at(7));
}

// Through entry the reentry aerodynamics drive the hull: charred in the first two steps, glowing from then on.
TEST_F(LightsCabin, EntryCharsTheHullAndMakesItGlow) {
  JettisonTrunk();
  NewVisual();
  const double dt = world_->Dt();
  StepAt(65e3, 1, _V(-7000, 0, 0));
  ASSERT_GT(D().reentry_level, 0.5);
  EXPECT_EQ(C().hull_tex_stage, 1) << "charred in the step the reentry level rose";
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(0), T(kChar));
  StepAt(65e3, 49, _V(-7000, 0, 0));
  EXPECT_EQ(C().hull_tex_stage, 2);
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(3), T(kHsChar));
  EXPECT_NEAR(C().glow_level, 50 * dt * 0.02, 1e-12);
  EXPECT_FLOAT_EQ(Dev(C().devmesh_capsule).materials.at(23).emissive.r, static_cast<float>(C().glow_level));
  EXPECT_FLOAT_EQ(Dev(C().devmesh_capsule).materials.at(23).diffuse.g, static_cast<float>(0.6 - C().glow_level));
}

// A loaded stage goes onto the templates at post-creation, so the first visual shows it.
TEST_F(LightsCabin, LoadedStagesAreRestoredOnTheTemplates) {
  struct Case {
    int stage, trunk_jettisoned;
    std::map<std::string, Tex> changed;  // "mesh:texture" -> texture
  };
  const Case cases[] = {
      {0, 0, {}},
      {-3, 0, {}},
      {1, 0, {{"capsule:1", kChar}, {"capsule:8", kChar}}},
      {2,
       0,
       {{"capsule:1", kChar}, {"capsule:8", kChar}, {"capsule:4", kHsChar}, {"mains:1", kChar}, {"drogue:1", kChar}}},
      {-2, 0, {{"capsule:8", kSoot}, {"trunk:1", kTrunkSoot}}},
      {-2, 1, {{"capsule:8", kSoot}}},
      {-1, 0, {{"capsule:8", kSoot}, {"trunk:1", kTrunkSoot}, {"capsule:4", kHsSoot}}},
  };
  for (const Case &c : cases) {
    Start();
    const std::map<std::string, UINT> meshes = {
        {"capsule", Mi(0)}, {"mains", Mi(3)}, {"drogue", Mi(4)}, {"trunk", Mi(5)}};
    std::map<std::string, SURFHANDLE> before;
    for (const auto &[name, mi] : meshes) {
      for (int t = 1; t <= static_cast<int>(MeshTemplate(mi).textures.size()); ++t)
        before[name + ":" + std::to_string(t)] = MeshTemplate(mi).textures[t - 1];
    }
    Inspect(*v_).set_hull_tex_stage(c.stage);
    Inspect(*v_).set_loaded_descent(DROGUE_STOWED, MAIN_PACKED, 0, c.trunk_jettisoned, 0);
    v_->Interface2()->clbkPostCreation();
    for (const auto &[name, mi] : meshes) {
      for (int t = 1; t <= static_cast<int>(MeshTemplate(mi).textures.size()); ++t) {
        const std::string slot = name + ":" + std::to_string(t);
        const auto it = c.changed.find(slot);
        EXPECT_EQ(MeshTemplate(mi).textures[t - 1], it == c.changed.end() ? before[slot] : T(it->second))
            << "stage " << c.stage << " " << slot;
      }
    }
    if (c.stage == 2) {
      NewVisual();
      EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(3), T(kHsChar)) << "from the first frame";
    }
  }
}

// MATERIAL: diffuse, ambient, specular, emissive, power.
const MATERIAL kNight[4] = {
    {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 128},
    {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 5},
    {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.106f, 0.116f, 0.146f, 1}, 22.9053f},
    {{0, 0, 0, 0.5f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 1}, 128},
};
const MATERIAL kDay[4] = {
    {{0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, 128},
    {{0.32f, 0.35f, 0.4f, 1}, {0, 0, 0, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.32f, 0.35f, 0.4f, 1}, 5},
    {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0.435f, 0.435f, 0.435f, 1}, 5},
    {{0, 0, 0, 0.42f}, {0, 0, 0, 0.773684f}, {0, 0, 0, 0.773684f}, {0.25f, 0.25f, 0.25f, 1}, 128},
};
const DWORD kCabinMaterials[4] = {0, 14, 17, 21};

void ExpectColour(const COLOUR4 &a, const COLOUR4 &b, const std::string &what) {
  EXPECT_FLOAT_EQ(a.r, b.r) << what;
  EXPECT_FLOAT_EQ(a.g, b.g) << what;
  EXPECT_FLOAT_EQ(a.b, b.b) << what;
  EXPECT_FLOAT_EQ(a.a, b.a) << what;
}

void ExpectLook(const sim::Mesh &m, const MATERIAL (&look)[4], const std::string &what) {
  for (int k = 0; k < 4; ++k) {
    const MATERIAL &got = m.materials.at(kCabinMaterials[k]);
    const std::string w = what + " material " + std::to_string(kCabinMaterials[k]);
    ExpectColour(got.diffuse, look[k].diffuse, w + " diffuse");
    ExpectColour(got.ambient, look[k].ambient, w + " ambient");
    ExpectColour(got.specular, look[k].specular, w + " specular");
    ExpectColour(got.emissive, look[k].emissive, w + " emissive");
    EXPECT_FLOAT_EQ(got.power, look[k].power) << w;
  }
}

// Ctrl+8 without a visual changes the templates; the next visual shows the new look, and a switch with a
// visual changes its device meshes too.
TEST_F(LightsCabin, TheCabinLookGoesOntoTemplatesAndTheVisual) {
  const MATERIAL crew_file = MeshTemplate(0).materials.at(0);
  ASSERT_EQ(Press(*world_, OAPI_KEY_8, {OAPI_KEY_LCONTROL}), 1);
  ExpectLook(MeshTemplate(Mi(0)), kNight, "night template");
  ExpectColour(MeshTemplate(0).materials.at(0).emissive, {0.118f, 0.128f, 0.162f, crew_file.emissive.a}, "crew 0");
  ExpectColour(MeshTemplate(0).materials.at(0).diffuse, crew_file.diffuse, "crew 0 keeps its diffuse colour");
  ExpectColour(MeshTemplate(0).materials.at(1).emissive, {0, 0, 0, 1}, "crew 1");

  NewVisual();
  ExpectLook(Dev(C().devmesh_capsule), kNight, "night visual");
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(5), T(kPanelN));
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(4), T(kVcN));
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(C().devmesh_crew[i], nullptr) << i;
    EXPECT_FLOAT_EQ(Dev(C().devmesh_crew[i]).materials.at(0).emissive.r, 0.118f) << i;
  }
  EXPECT_EQ(C().devmesh_crew[2], nullptr) << "two crew figures";

  ASSERT_EQ(Press(*world_, OAPI_KEY_8, {OAPI_KEY_RCONTROL}), 1);
  ExpectLook(Dev(C().devmesh_capsule), kDay, "day visual");
  ExpectLook(MeshTemplate(Mi(0)), kDay, "day template");
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(5), T(kPanelD));
  EXPECT_EQ(Dev(C().devmesh_capsule).textures.at(4), T(kVcD));
  for (int i = 0; i < 2; ++i) {
    ExpectColour(Dev(C().devmesh_crew[i]).materials.at(0).emissive, {0.8f, 0.8f, 0.8f, crew_file.emissive.a}, "crew");
    EXPECT_FLOAT_EQ(Dev(C().devmesh_crew[i]).materials.at(1).emissive.g, 0.1f) << i;
  }
}

// A visual takes the device meshes of the capsule's meshes, and under the chutes the vessel's size is 32 m.
TEST_F(LightsCabin, AVisualTakesItsDeviceMeshesAndTheChuteSize) {
  NewVisual();
  const VISHANDLE vis = v_->VisualHandle();
  EXPECT_EQ(C().devmesh_capsule, Api()->GetDevMesh(vis, Mi(0)));
  EXPECT_EQ(C().devmesh_mains_cover, Api()->GetDevMesh(vis, Mi(3)));
  EXPECT_EQ(C().devmesh_drogue_cover, Api()->GetDevMesh(vis, Mi(4)));
  EXPECT_EQ(C().devmesh_trunk, Api()->GetDevMesh(vis, Mi(5)));
  EXPECT_EQ(C().devmesh_crew[1], Api()->GetDevMesh(vis, 1));
  EXPECT_NE(C().devmesh_capsule, nullptr);
  EXPECT_EQ(Api()->GetSize(), 4.0);

  struct Case {
    int drogue_state, landed;
    double size;  // [m]
  };
  for (const Case &c : {Case{DROGUE_DEPLOYED, 0, 32}, Case{DROGUE_RELEASED, 0, 32}, Case{DROGUE_RELEASED, 1, 4},
                        Case{DROGUE_STOWED, 0, 4}}) {
    Api()->SetSize(4.0);
    Inspect(*v_).set_loaded_descent(c.drogue_state, MAIN_PACKED, c.landed, 1, 0);
    NewVisual();
    EXPECT_EQ(Api()->GetSize(), c.size) << c.drogue_state << " " << c.landed;
    EXPECT_EQ(C().devmesh_trunk, nullptr) << "no trunk device mesh once the trunk has gone";
  }
}

// Without the capsule mesh, or with a crew mesh that is no mesh, the look and the cockpit skip their templates.
TEST_F(LightsCabin, MissingOrMalformedMeshesAreSkipped) {
  kq2test::ScratchRoot root;
  root.Remove("Meshes/KQ2/KQ2_Capsule.msh");
  root.Write("Meshes/KQ2/KQ2_Crew.msh", "not a mesh\n");
  Start(10.0, root.path());
  ASSERT_EQ(Inspect(*v_).mesh_capsule(), nullptr);
  Inspect(*v_).set_glow(0.8, 0.5);
  Inspect(*v_).set_hull_tex_stage(2);
  v_->Interface2()->clbkPostCreation();
  EXPECT_EQ(Press(*world_, OAPI_KEY_8, {OAPI_KEY_LCONTROL}), 1);
  ASSERT_TRUE(world_->CreateVisual(v_->Handle()));
  world_->Step();
  EXPECT_NEAR(C().glow_level, 0.7, 1e-12) << "the glow level moves on without its material";
  world_->SetCockpitMode(COCKPIT_VIRTUAL);
  ASSERT_TRUE(world_->LoadVirtualCockpit(0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(world_->cockpit().areas[i].surface, nullptr);
  oapiSendMFDKey(0, OAPI_KEY_ESCAPE);
  world_->Step();  // the labels have no surface to go on
  EXPECT_EQ(C().cabin_night, 1);
}

}  // namespace
