// The meshes and textures we ship, read through the stand-in's own readers, and what the capsule addresses in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tests/capsule/capsule_test_support.h"

namespace fs = std::filesystem;

namespace {

struct Event {
  std::string kind, text;
};

struct ShippedMesh {
  const char *name;
  UINT groups, materials, textures;
};

// What the capsule and the vessel classes use of each mesh: every group the rig or
// the cockpit addresses, every material and texture the cabin look, the glow and
// the hull stages change.
const ShippedMesh kShipped[] = {
    {"KQ2/KQ2_Capsule", 128, 24, 10},   {"KQ2/KQ2_Crew", 4, 2, 1},         {"KQ2/KQ2_Chutes", 2, 2, 1},
    {"KQ2/KQ2_Main_Canopies", 2, 2, 1}, {"KQ2/KQ2_Drogue", 2, 2, 1},       {"KQ2/KQ2_Drogue_Canopy", 2, 2, 1},
    {"KQ2/KQ2_Mains_Cover", 1, 1, 1},   {"KQ2/KQ2_Drogue_Cover", 1, 1, 1}, {"KQ2/KQ2_Trunk", 2, 2, 1},
    {"KQ2/KQ2_Trunk_sd", 2, 2, 1},      {"KQ2/KQ2_Capsule_HUD", 1, 1, 0},  {"KQ2/Launcher", 2, 1, 1},
    {"KQ2/Docking_Target", 2, 1, 1},
};

TEST(ShippedAssets, EveryMeshLoadsWithAllItsTexturesThroughTheMeshReader) {
  std::vector<Event> events;
  sim::Platform platform(KQ2_ROOT_DIR, false, false);
  platform.on_event = [&](std::string kind, std::string text) { events.push_back({kind, text}); };
  sim::SetCurrentPlatform(&platform);
  std::set<std::string> in_table;
  for (const ShippedMesh &m : kShipped) {
    SCOPED_TRACE(m.name);
    in_table.insert(std::string(m.name) + ".msh");
    auto *mesh = static_cast<sim::Mesh *>(oapiLoadMesh(m.name));
    ASSERT_NE(mesh, nullptr) << (events.empty() ? "" : events.back().text);
    EXPECT_EQ(mesh->group_count, m.groups);
    EXPECT_EQ(mesh->materials.size(), m.materials);
    ASSERT_EQ(mesh->textures.size(), m.textures);
    for (UINT t = 1; t <= m.textures; ++t) EXPECT_NE(oapiGetTextureHandle(mesh, t), nullptr) << "texture " << t;
    for (const sim::MeshGroup &g : *mesh->groups) {
      EXPECT_LE(g.material, m.materials) << g.label;
      EXPECT_LE(g.texture, m.textures) << g.label;
    }
  }
  for (const Event &e : events) ADD_FAILURE() << e.kind << ": " << e.text;
  // Every mesh file we ship is in the table.
  const fs::path meshes = fs::path(KQ2_SOURCE_DIR) / "assets/Meshes";
  for (const auto &f : fs::recursive_directory_iterator(meshes)) {
    if (f.is_regular_file()) {
      EXPECT_TRUE(in_table.count(fs::relative(f.path(), meshes).string())) << f.path();
    }
  }
}

// Every texture is a DDS image the simulator reads as it is: the add-on's at least 512 pixels on a side with the
// whole mipmap chain, block-compressed, but for the surfaces the capsule draws on (flag D in a mesh's texture
// list), which a client must be able to lock as pixels and so are uncompressed, and which have their top level
// alone: the capsule draws into that level only, and a renderer sampling a lower one would show no labels. They
// hold the labels' area (x 22 .. 164, y 0 .. 472).
TEST(ShippedAssets, EveryTextureIsADdsImageTheSimulatorReadsAsItIs) {
  std::set<std::string> drawn_on;
  const fs::path meshes = fs::path(KQ2_SOURCE_DIR) / "assets/Meshes";
  for (const auto &f : fs::recursive_directory_iterator(meshes)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path());
    std::string line;
    bool in_list = false;
    while (std::getline(in, line)) {
      if (line.rfind("TEXTURES", 0) == 0)
        in_list = true;
      else if (in_list && line.size() > 2 && line.compare(line.size() - 2, 2, " D") == 0)
        drawn_on.insert(line.substr(0, line.size() - 2));
    }
  }
  EXPECT_EQ(drawn_on, (std::set<std::string>{"KQ2/KQ2_MFD_labels_a.dds", "KQ2/KQ2_MFD_labels_b.dds",
                                             "KQ2/KQ2_MFD_labels_c.dds"}));
  int count = 0;
  const fs::path textures = fs::path(KQ2_SOURCE_DIR) / "assets/Textures";
  for (const auto &f : fs::recursive_directory_iterator(textures)) {
    if (!f.is_regular_file()) continue;
    ++count;
    const std::string name = fs::relative(f.path(), textures).generic_string();
    SCOPED_TRACE(name);
    std::string why;
    const auto image = sim::ReadDdsHeader(f.path(), why);
    ASSERT_TRUE(image) << why;
    if (name.rfind("KQ2/", 0) != 0) {  // the simulator's own, for the stand-in
      EXPECT_EQ(image->format, "RGBA32");
      continue;
    }
    if (drawn_on.count(name)) {
      EXPECT_EQ(image->format, "RGBA32");
      EXPECT_EQ(image->mipmaps, 1u);
      EXPECT_GE(image->width, 164u);
      EXPECT_GE(image->height, 472u);
    } else {
      EXPECT_GE(std::min(image->width, image->height), 512u);
      UINT levels = 1;
      for (UINT edge = std::max(image->width, image->height); edge > 1; edge /= 2) ++levels;
      EXPECT_EQ(image->mipmaps, levels);
      EXPECT_TRUE(image->format == "DXT1" || image->format == "DXT5") << image->format;
    }
  }
  EXPECT_EQ(count, 26);
}

// A capsule with four crew: every mesh it has, at the index the rig and the cockpit use.
class ShippedCapsule : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.SetCrewLine("Crew = 4");
    world_ = std::make_unique<sim::World>(kq2test::Config(root_.path()));
    v_ = &kq2test::NewCapsule(*world_);
    ASSERT_EQ(v_->Meshes().size(), 11u);
  }
  const sim::Mesh &MeshAt(UINT idx) const { return *v_->Meshes().at(idx).copy; }

  static constexpr UINT kCapsule = 4, kChutes = 5, kMainsCover = 7, kDrogueCover = 8, kTrunk = 9, kHud = 10;
  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
};

double DistanceToLine(const VECTOR3 &p, const VECTOR3 &ref, const VECTOR3 &axis) {
  return length(crossp(p - ref, axis));
}

TEST_F(ShippedCapsule, EveryAnimatedGroupIsThereAndHangsOnItsHinge) {
  const sim::AnimationSet &anims = v_->Animations();
  ASSERT_EQ(anims.ComponentCount(), 41u);
  for (size_t i = 0; i < anims.ComponentCount(); ++i) {
    const sim::AnimationSet::ComponentInfo c = anims.Component(i);
    SCOPED_TRACE("component " + std::to_string(i + 1));
    if (c.mesh == LOCALVERTEXLIST || c.whole_mesh) continue;
    const UINT count = v_->MeshGroupCount(c.mesh);
    ASSERT_GT(count, 0u) << "mesh " << c.mesh;
    for (UINT k = 0; k < c.ngrp; ++k) {
      const UINT group = c.grp[k];
      ASSERT_LT(group, count) << "mesh " << c.mesh;
      // A hinged part lies at its hinge line: within 0.25 m of it (a part built
      // elsewhere, or groups numbered one off, would swing about empty space).
      if (c.type != MGROUP_TRANSFORM::ROTATE || c.mesh == kChutes) continue;
      const auto *rot = static_cast<const MGROUP_ROTATE *>(c.trans);
      double nearest = 1e9;
      for (const sim::MeshVertex &p : (*MeshAt(c.mesh).groups)[group].vertices)
        nearest = std::min(nearest, DistanceToLine(_V(p.x, p.y, p.z), rot->ref, rot->axis));
      EXPECT_LT(nearest, 0.25) << "mesh " << c.mesh << " group " << group << " "
                               << (*MeshAt(c.mesh).groups)[group].label;
    }
  }
}

// Opened, the nose cone swings clear of the docking ring; closed, it covers it.
TEST_F(ShippedCapsule, TheNoseConeCoversTheRingAndOpensClearOfIt) {
  const UINT anim_nose_cone = v_->Animations().Component(15).anim;  // component 16 opens the cone
  const sim::Mesh &capsule = MeshAt(kCapsule);
  auto shell = [&](auto &&visit) {
    for (UINT group : {7u, 8u}) {
      const sim::Affine moved = v_->Animations().GroupTransform(kCapsule, group);
      for (const sim::MeshVertex &p : (*capsule.groups)[group].vertices) visit(moved.Apply(_V(p.x, p.y, p.z)));
    }
  };
  double front = -1e9;
  shell([&](const VECTOR3 &p) { front = std::max(front, p.z); });
  EXPECT_GT(front, 3.228);  // ahead of the docking port
  ASSERT_TRUE(v_->Interface()->SetAnimation(anim_nose_cone, 1.0));
  // Nothing of the shell is left in the ring's way: within 0.7 m of the axis, from the ring to 0.5 m ahead.
  int in_the_way = 0;
  shell([&](const VECTOR3 &p) { in_the_way += std::hypot(p.x, p.y) < 0.7 && p.z > 3.1 && p.z < 3.73; });
  EXPECT_EQ(in_the_way, 0);
}

// Materials and textures that the cabin look, the hull glow and the hull stages change, and the groups
// the cockpit draws on: each one there, and drawn by some group.
TEST_F(ShippedCapsule, EveryAddressedMaterialAndTextureIsThereAndUsed) {
  struct Row {
    UINT mesh;
    std::vector<UINT> materials;  // 0-based, as oapiMeshMaterial takes them
    std::vector<UINT> textures;   // 1-based, as oapiSetTexture takes them
  };
  const Row rows[] = {
      {kCapsule, {0, 14, 17, 21, 23}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {0, {0, 1}, {1}},  // each crew figure
      {3, {0, 1}, {1}},
      {kMainsCover, {}, {1}},
      {kDrogueCover, {}, {1}},
      {kTrunk, {}, {1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE("mesh " + std::to_string(r.mesh));
    const sim::Mesh &mesh = MeshAt(r.mesh);
    for (UINT m : r.materials) {
      ASSERT_LT(m, mesh.materials.size()) << "material " << m;
      EXPECT_TRUE(std::any_of(mesh.groups->begin(), mesh.groups->end(),
                              [&](const sim::MeshGroup &g) { return g.material == m + 1; }))
          << "no group drawn with material " << m;
    }
    for (UINT t : r.textures) {
      ASSERT_LE(t, mesh.textures.size()) << "texture " << t;
      EXPECT_NE(mesh.textures[t - 1], nullptr) << "texture " << t;
      EXPECT_TRUE(std::any_of(mesh.groups->begin(), mesh.groups->end(),
                              [&](const sim::MeshGroup &g) { return g.texture == t; }))
          << "no group drawn with texture " << t;
    }
  }
  EXPECT_EQ(MeshAt(kHud).group_count, 1u);  // the HUD plate, group 0
}

// The displays' screens and the button covers lie under the click areas that work them, so a click on
// what the crew sees reaches the display or cover it belongs to.
TEST_F(ShippedCapsule, ScreensAndCoversLieUnderTheirClickAreas) {
  struct Part {
    UINT group;
    double x0, x1, y0, y1;  // the click area [m]
  };
  const double cell = 1.102 / 8;  // the cover strip's eight cells
  auto cover_cell = [&](UINT group, int c) {
    return Part{group, -0.551 + c * cell, -0.551 + (c + 1) * cell, 0.4, 0.5};
  };
  const Part parts[] = {
      {64, -0.373, -0.187, 0.594, 0.706},
      {66, 0.186, 0.372, 0.594, 0.706},
      {65, -0.093, 0.093, 0.594, 0.706},
      {60, -0.499, -0.4, 0.575, 0.631},
      {61, -0.499, -0.4, 0.667, 0.723},
      {62, 0.4, 0.499, 0.667, 0.723},
      {63, 0.4, 0.499, 0.575, 0.631},
      cover_cell(54, 0),
      cover_cell(52, 1),
      cover_cell(56, 2),  // covers 1 to 3
      cover_cell(46, 5),
      cover_cell(50, 6),
      cover_cell(48, 7),  // covers 4 to 6
  };
  const sim::Mesh &capsule = MeshAt(kCapsule);
  for (const Part &p : parts) {
    const sim::MeshGroup &g = (*capsule.groups)[p.group];
    SCOPED_TRACE(g.label);
    for (const sim::MeshVertex &v : g.vertices) {
      EXPECT_TRUE(v.x >= p.x0 && v.x <= p.x1 && v.y >= p.y0 && v.y <= p.y1) << v.x << " " << v.y;
    }
  }
  // The displays are drawn on their screens with texture coordinates across the whole of them.
  for (UINT group = 60; group <= 66; ++group) {
    float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    for (const sim::MeshVertex &v : (*capsule.groups)[group].vertices) {
      u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
    }
    EXPECT_EQ(std::make_tuple(u0, u1, v0, v1), std::make_tuple(0.f, 1.f, 0.f, 1.f)) << "group " << group;
  }
}

}  // namespace

namespace {

// Whether a ray can meet a group at all: its bounding box in the ray's way.
bool RayMeetsBox(const sim::MeshGroup &g, const VECTOR3 &from, const VECTOR3 &dir) {
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (const sim::MeshVertex &v : g.vertices) {
    const double p[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  double t0 = 0, t1 = 1e30;
  for (int k = 0; k < 3; ++k) {
    const double o = from.data[k], d = dir.data[k];
    if (std::abs(d) < 1e-15) {
      if (o < lo[k] - 1e-9 || o > hi[k] + 1e-9) return false;
      continue;
    }
    double a = (lo[k] - 1e-9 - o) / d, b = (hi[k] + 1e-9 - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a), t1 = std::min(t1, b);
  }
  return t0 <= t1;
}

// What a ray from outside meets first: +1 a front face, -1 a back face (culled by the client, so the part
// shows a hole there), 0 nothing. A triangle's front is where (b - a) x (c - a) points.
int FirstFace(const sim::Mesh &mesh, const VECTOR3 &from, const VECTOR3 &dir, std::string *label = nullptr) {
  double nearest = 1e30;
  int face = 0;
  for (const sim::MeshGroup &g : *mesh.groups) {
    if (!RayMeetsBox(g, from, dir)) continue;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
      const sim::MeshVertex &a = g.vertices[g.indices[i]], &b = g.vertices[g.indices[i + 1]],
                            &c = g.vertices[g.indices[i + 2]];
      const VECTOR3 pa = _V(a.x, a.y, a.z), e1 = _V(b.x, b.y, b.z) - pa, e2 = _V(c.x, c.y, c.z) - pa;
      const VECTOR3 p = crossp(dir, e2);
      const double det = dotp(e1, p);
      if (std::abs(det) < 1e-12) continue;
      const VECTOR3 s = from - pa;
      const double u = dotp(s, p) / det;
      if (u < 0 || u > 1) continue;
      const VECTOR3 q = crossp(s, e1);
      const double v = dotp(dir, q) / det;
      if (v < 0 || u + v > 1) continue;
      const double t = dotp(e2, q) / det;
      if (t <= 0 || t >= nearest) continue;
      nearest = t;
      face = dotp(crossp(e1, e2), dir) < 0 ? 1 : -1;
      if (label) *label = g.label;
    }
  }
  return face;
}

// Rays from 26 directions (the faces, edges and corners of a cube) in a grid across the mesh: the faces seen
// first, counted by side.
struct Sides {
  int front = 0, back = 0;
  std::set<std::string> seen_from_behind;  // the groups whose backs are seen
};
Sides LookFromEverySide(const sim::Mesh &mesh, int rays) {
  VECTOR3 lo = _V(1e30, 1e30, 1e30), hi = -lo;
  for (const sim::MeshGroup &g : *mesh.groups)
    for (const sim::MeshVertex &v : g.vertices) {
      lo = _V(std::min(lo.x, double(v.x)), std::min(lo.y, double(v.y)), std::min(lo.z, double(v.z)));
      hi = _V(std::max(hi.x, double(v.x)), std::max(hi.y, double(v.y)), std::max(hi.z, double(v.z)));
    }
  const VECTOR3 centre = (lo + hi) * 0.5;
  const double radius = length(hi - lo) * 0.5 + 0.1;
  Sides seen;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        if (!dx && !dy && !dz) continue;
        const VECTOR3 dir = unit(_V(dx, dy, dz) + _V(0.013, 0.007, 0.011));  // off the mesh's own symmetry
        const VECTOR3 side = unit(crossp(dir, std::abs(dir.z) < 0.9 ? _V(0, 0, 1) : _V(1, 0, 0)));
        const VECTOR3 up = crossp(side, dir);
        for (int i = 0; i < rays; ++i)
          for (int j = 0; j < rays; ++j) {
            const double a = radius * (2.0 * (i + 0.5) / rays - 1), b = radius * (2.0 * (j + 0.5) / rays - 1);
            std::string label;
            const int face = FirstFace(mesh, centre - dir * (2 * radius) + side * a + up * b, dir, &label);
            seen.front += face > 0;
            seen.back += face < 0;
            if (face < 0) seen.seen_from_behind.insert(label);
          }
      }
  return seen;
}

// Wherever a mesh is seen from, it shows its outside or, through an opening, its inside: never the back of
// a face, which the client does not draw. So every closed surface faces out, and every open one has both
// its faces.
TEST(ShippedAssets, PartsShowAFrontFaceFromEverySide) {
  std::vector<Event> events;
  sim::Platform platform(KQ2_ROOT_DIR, false, false);
  sim::SetCurrentPlatform(&platform);
  for (const ShippedMesh &m : kShipped) {
    if (std::string(m.name) == "KQ2/KQ2_Capsule_HUD") continue;  // a plate seen from the cockpit alone
    SCOPED_TRACE(m.name);
    const auto *mesh = static_cast<const sim::Mesh *>(oapiLoadMesh(m.name));
    ASSERT_NE(mesh, nullptr);
    const int rays = std::string(m.name) == "KQ2/KQ2_Capsule" ? 16 : 24;
    const Sides seen = LookFromEverySide(*mesh, rays);
    EXPECT_GT(seen.front, 26 * rays * rays / 50);
    std::string behind;
    for (const std::string &l : seen.seen_from_behind) behind += " \"" + l + "\"";
    EXPECT_EQ(seen.back, 0) << "seen from behind:" << behind;
  }
}

// Every face is lit from its front: its vertices' normals lean the way it faces, so that no closed surface is
// shaded as if lit from inside.
TEST(ShippedAssets, NormalsLeanTheWayTheirFacesFace) {
  sim::Platform platform(KQ2_ROOT_DIR, false, false);
  sim::SetCurrentPlatform(&platform);
  for (const ShippedMesh &m : kShipped) {
    SCOPED_TRACE(m.name);
    const auto *mesh = static_cast<const sim::Mesh *>(oapiLoadMesh(m.name));
    ASSERT_NE(mesh, nullptr);
    for (const sim::MeshGroup &g : *mesh->groups) {
      int against = 0, faces = 0;
      for (size_t i = 0; i + 2 < g.indices.size(); i += 3, ++faces) {
        const sim::MeshVertex &a = g.vertices[g.indices[i]], &b = g.vertices[g.indices[i + 1]],
                              &c = g.vertices[g.indices[i + 2]];
        const VECTOR3 pa = _V(a.x, a.y, a.z);
        const VECTOR3 face = crossp(_V(b.x, b.y, b.z) - pa, _V(c.x, c.y, c.z) - pa);
        const VECTOR3 n = _V(a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz);
        against += dotp(face, n) <= 0;
      }
      EXPECT_EQ(against, 0) << g.label << ": " << against << " of " << faces << " faces";
    }
  }
}

}  // namespace
