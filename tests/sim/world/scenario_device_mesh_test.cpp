// A vessel's device meshes are made from the mesh templates whenever its visual is created: a module edits
// the templates at post-creation (textures, materials), and a loaded scenario brings visuals up only later.
#include "sim/visual/mesh.h"
#include "tests/sim/core_test_support.h"
#include "tests/sim/mesh_test_support.h"

namespace {

using coretest::TempRoot;

const sim::Mesh &DeviceMesh(::Vessel &v) {
  DEVMESHHANDLE h = v.GetDevMesh(v.VisualHandle(), 0);
  if (!h) throw std::runtime_error("no device mesh");
  return *reinterpret_cast<const sim::Mesh *>(h);
}

TEST(ScenarioDeviceMeshes, AreMadeFromTheTemplatesWithEachVisual) {
  TempRoot root;
  root.Write("Meshes/box.msh", meshtest::MeshText(2, 1, {"0"}));
  root.Write("Textures/a.dds", meshtest::DdsBytes());
  root.Write("Textures/b.dds", meshtest::DdsBytes());
  root.Write("Config/Vessels/box.cfg", "MeshName = box\n");
  sim::World world(root.Config());
  ::Vessel &v = *world.Find(world.CreateVessel("V", "box", coretest::Orbiting()));
  MESHHANDLE tmpl = v.Meshes().at(0).source;
  ASSERT_NE(tmpl, nullptr);

  // Edits to the template after the vessel took its mesh, before there is a visual.
  SURFHANDLE a = oapiLoadTexture("a.dds"), b = oapiLoadTexture("b.dds");
  ASSERT_TRUE(oapiSetTexture(tmpl, 1, a));
  oapiMeshMaterial(tmpl, 0)->diffuse.r = 0.25f;
  ASSERT_TRUE(world.CreateVisual(v.Handle()));
  EXPECT_EQ(DeviceMesh(v).textures.at(0), a);
  EXPECT_EQ(DeviceMesh(v).materials.at(0).diffuse.r, 0.25f);

  // An edit of the device mesh lasts as long as its visual.
  ASSERT_TRUE(oapiSetTexture(v.GetDevMesh(v.VisualHandle(), 0), 1, b));
  EXPECT_EQ(DeviceMesh(v).textures.at(0), b);
  EXPECT_EQ(oapiGetTextureHandle(tmpl, 1), a);
  ASSERT_TRUE(world.DestroyVisual(v.Handle()));
  ASSERT_TRUE(world.CreateVisual(v.Handle()));
  EXPECT_EQ(DeviceMesh(v).textures.at(0), a);
  EXPECT_EQ(DeviceMesh(v).group_count, 2u);
}

}  // namespace
