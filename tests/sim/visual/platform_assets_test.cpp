// Mesh files, mesh templates, textures and materials of the stand-in platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tests/sim/mesh_test_support.h"

namespace fs = std::filesystem;

namespace {

struct Event {
  std::string kind, text;
};

// A root folder of its own per test, with the platform made current.
class PlatformAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kq2_platform_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    platform_ = std::make_unique<sim::Platform>(root_, false, false);
    platform_->on_event = [this](std::string kind, std::string text) { events_.push_back({kind, text}); };
    sim::SetCurrentPlatform(platform_.get());
  }
  void TearDown() override {
    platform_.reset();
    fs::remove_all(root_);
  }

  void Write(const std::string &rel, const std::string &text) {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  std::vector<std::string> Logs() const {
    std::vector<std::string> out;
    for (const auto &e : events_)
      if (e.kind == "log") out.push_back(e.text);
    return out;
  }
  sim::MeshStore &store() { return platform_->meshes(); }

  fs::path root_;
  std::unique_ptr<sim::Platform> platform_;
  std::vector<Event> events_;
};

// Written by hand in the simulator's format: a group with computed normals, an
// empty group (left out), one that inherits its material and texture and flips
// its winding, one with an index past the end of each list; two materials, three
// textures (one loaded uncompressed, one "0", one missing).
const char *const kGoodMesh =
    "MSHX1\n"
    "GROUPS 4\n"
    "LABEL floor\n"
    "material 2\n"
    "TEXTURE 1\n"
    "NONORMAL\n"
    "GEOM 3 1\n"
    "0 0 0 0 0\n"
    "0 1 0 0 1\n"
    "1 0 0 1 0.5\n"
    "0 1 2\n"
    "GEOM 0 0\n"
    "ZBIAS 2\n"
    "TEXWRAP UV\n"
    "FLAG 5\n"
    "FLIP\n"
    "GEOM 4 2\n"
    "0 0 1 0 0 -1 0 0\n"
    "0 1 1 0 0 -1 0 1\n"
    "1 1 1 0 0 -1 1 1\n"
    "1 0 1\n"
    "0 1 2\n"
    "0 2 3\n"
    "MATERIAL 7\n"
    "TEXTURE 9\n"
    "GEOM 3 1\n"
    "0 0 2 0 0 1\n"
    "0 1 2 0 0 1\n"
    "1 0 2 0 0 1\n"
    "0 1 2\n"
    "\n"
    "MATERIALS 2\n"
    "hull\n"
    "glow\n"
    "MATERIAL hull\n"
    "1 1 1 1\n"
    "0.5 0.5 0.5 1\n"
    "0 0 0 1\n"
    "0 0 0 1\n"
    "MATERIAL glow\n"
    "0.1 0.2 0.3 0.4\n"
    "0.5 0.6 0.7 0.8\n"
    "0.9 1 1.5 2 22.5\n"
    "0 0.25 0 1\n"
    "TEXTURES 3\n"
    "T/present.dds D\n"
    "0\n"
    "T/missing.dds\n";

void ExpectColour(const COLOUR4 &c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(PlatformAssets, ReadsGroupsMaterialsAndTexturesOfAMeshFile) {
  Write("Meshes/T/Good.msh", kGoodMesh);
  Write("Textures/T/present.dds", meshtest::DdsBytes(8, 4));
  auto *mesh = static_cast<sim::Mesh *>(oapiLoadMesh("T/Good"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "T/Good");
  // The empty second group is left out: the file's groups 1, 3, 4 are groups 0, 1, 2.
  ASSERT_EQ(mesh->group_count, 3u);
  const auto &groups = *mesh->groups;
  ASSERT_EQ(groups.size(), 3u);

  const sim::MeshGroup &floor = groups[0];
  EXPECT_EQ(floor.label, "floor");
  EXPECT_EQ(floor.material, 2u);
  EXPECT_EQ(floor.texture, 1u);
  ASSERT_EQ(floor.vertices.size(), 3u);
  EXPECT_EQ(floor.indices, (std::vector<WORD>{0, 1, 2}));
  // (b-a)x(c-a) of the triangle (0,0,0) (0,1,0) (1,0,0) is (0,0,-1): its front faces -z.
  for (const sim::MeshVertex &v : floor.vertices) {
    EXPECT_FLOAT_EQ(v.nx, 0);
    EXPECT_FLOAT_EQ(v.ny, 0);
    EXPECT_FLOAT_EQ(v.nz, -1);
  }
  EXPECT_FLOAT_EQ(floor.vertices[2].u, 1);
  EXPECT_FLOAT_EQ(floor.vertices[2].v, 0.5f);

  const sim::MeshGroup &quad = groups[1];  // material and texture inherited, winding flipped
  EXPECT_EQ(quad.material, 2u);
  EXPECT_EQ(quad.texture, 1u);
  EXPECT_EQ(quad.zbias, 2);
  EXPECT_EQ(quad.texwrap, 3u);
  EXPECT_EQ(quad.user_flag, 5u);
  EXPECT_EQ(quad.indices, (std::vector<WORD>{0, 2, 1, 0, 3, 2}));
  EXPECT_FLOAT_EQ(quad.vertices[0].nz, -1);  // a given normal is kept
  // Vertex 4 gives neither normal nor texture coordinates: its normal follows the
  // flipped triangles (now facing +z), its u and v are 0.
  EXPECT_FLOAT_EQ(quad.vertices[3].nz, 1);
  EXPECT_FLOAT_EQ(quad.vertices[3].u, 0);

  EXPECT_EQ(groups[2].material, 0u);  // MATERIAL 7 of 2: the default
  EXPECT_EQ(groups[2].texture, 0u);   // TEXTURE 9 of 3: none
  EXPECT_FLOAT_EQ(groups[2].vertices[0].nz, 1);

  ASSERT_EQ(mesh->materials.size(), 2u);
  EXPECT_EQ(*mesh->material_names, (std::vector<std::string>{"hull", "glow"}));
  ExpectColour(mesh->materials[0].ambient, 0.5f, 0.5f, 0.5f, 1);
  EXPECT_FLOAT_EQ(mesh->materials[0].power, 0.0f);  // no power on the specular line
  ExpectColour(mesh->materials[1].diffuse, 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColour(mesh->materials[1].ambient, 0.5f, 0.6f, 0.7f, 0.8f);
  ExpectColour(mesh->materials[1].specular, 0.9f, 1.0f, 1.5f, 2.0f);
  ExpectColour(mesh->materials[1].emissive, 0.0f, 0.25f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(mesh->materials[1].power, 22.5f);

  // Texture 1 is there (flag D: loaded uncompressed, like a dynamic texture), 2 is "0", 3 is missing.
  ASSERT_EQ(mesh->textures.size(), 3u);
  auto *tex = store().FindTexture(mesh->textures[0]);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->name, "T/present.dds");
  EXPECT_TRUE(tex->dynamic);
  EXPECT_EQ(tex->image.width, 8u);
  EXPECT_EQ(tex->image.height, 4u);
  EXPECT_EQ(tex->image.format, "DXT1");
  EXPECT_EQ(mesh->textures[1], nullptr);
  EXPECT_EQ(mesh->textures[2], nullptr);
  EXPECT_EQ(oapiGetTextureHandle(mesh, 1), mesh->textures[0]);
  // One line for the group left out, one for the missing texture.
  ASSERT_EQ(Logs().size(), 2u);
  EXPECT_NE(Logs()[0].find("group 2 has no triangles"), std::string::npos) << Logs()[0];
  EXPECT_NE(Logs()[1].find("texture 3: texture file not found: Textures/T/missing.dds"), std::string::npos)
      << Logs()[1];
}

TEST_F(PlatformAssets, MissingMeshGivesNullAndOneLogLine) {
  EXPECT_EQ(oapiLoadMesh("T/Nowhere"), nullptr);
  EXPECT_EQ(oapiLoadMeshGlobal("T/Nowhere"), nullptr);
  EXPECT_EQ(oapiLoadMesh(nullptr), nullptr);
  ASSERT_EQ(Logs().size(), 3u);
  EXPECT_NE(Logs()[0].find("Meshes/T/Nowhere.msh"), std::string::npos) << Logs()[0];
  EXPECT_TRUE(store().Templates().empty());
}

// Each malformed file gives a null handle and one log line naming the file and the line.
TEST_F(PlatformAssets, MalformedMeshFilesAreRefusedWithFileAndLine) {
  const std::string head = "MSHX1\nGROUPS 1\n";
  const std::string tri = "GEOM 3 1\n0 0 0\n0 1 0\n1 0 0\n0 1 2\n";
  struct Case {
    std::string text;
    int line;
    const char *says;
  };
  const Case cases[] = {
      {"", 0, "empty"},
      {"KQ2MESH 1\nGROUPS 1\n", 1, "MSHX1"},
      {"\nMSHX1\nGROUPS 1\n", 1, "MSHX1"},
      {"MSHX1\n", 1, "ends before GROUPS"},
      {"MSHX1\nMATERIALS 0\n", 2, "GROUPS"},
      {"MSHX1\nGROUPS two\n", 2, "not a count"},
      {"MSHX1\nGROUPS -1\n", 2, "not a count"},
      {"MSHX1\nGROUPS 1 2\n", 2, "one value"},
      {"MSHX1\nGROUPS 4000000000\n", 2, "more than"},
      {head, 2, "ends before the geometry (GEOM) of group 1"},
      {head + "COLOUR 3\n" + tri, 3, "unknown line in group 1"},
      {head + "MATERIAL x\n" + tri, 3, "not a count"},
      {head + "TEXWRAP W\n" + tri, 3, "U, V or UV"},
      {head + "GEOM 3\n", 3, "a vertex count and a triangle count"},
      {head + "GEOM 70000 1\n", 3, "more than 65536"},
      {head + "GEOM 3 1\n0 0 0\n0 1\n", 5, "expected x y z"},
      {head + "GEOM 3 1\n0 0 0\n0 1 0\n1 0 0 0 0 1 0 0 9\n", 6, "more than 8 numbers"},
      {head + "NONORMAL\nGEOM 3 1\n0 0 0 0 0 1\n", 5, "more than 5 numbers"},
      {head + "GEOM 3 1\n0 0 0\n0 x 0\n", 5, "'x' is not a number"},
      {head + "GEOM 3 1\n0 0 0\n0 nan 0\n", 5, "not a number"},
      {head + "GEOM 3 1\n0 0 0\n0 1 0\n1 0 0\n0 1 3\n", 7, "past the group's 3 vertices"},
      {head + "GEOM 3 1\n0 0 0\n0 1 0\n1 0 0\n0 1\n", 7, "three vertex indices"},
      {head + "GEOM 3 1\n0 0 0\n0 1 0\n1 0 0\n", 6, "ends before triangle 1 of group 1"},
      {"MSHX1\nGROUPS 2\n" + tri, 7, "group 2"},
      {head + tri + "MATERIALS 1\nm\nMATERIAL m\n1 1 1 1\n1 1 1\n", 12, "expected r g b a"},
      {head + tri + "MATERIALS 1\nm\nMATERIAL m\n1 1 1 1\n1 1 1 1\n0 0 0 1 5 6\n", 13, "optional power"},
      {head + "MATERIALS 1\nm\nm2\n", 4, "unknown line"},
      {head + tri + "MATERIALS 1\nm\n1 1 1 1\n", 10, "expected 'MATERIAL <name>'"},
      {head + tri + "MATERIALS 1\nm\nMATERIAL m\n1 1 1 1\n", 11, "ends before"},
      {head + tri + "TEXTURES 2\na.dds\n", 9, "ends before texture 2"},
      {head + tri + "TEXTURES 1\na.dds X\n", 9, "unknown flag"},
      {head + tri + "TEXTURES 1\na b.dds D\n", 9, "a file name and an optional flag D"},
      {head + tri + "TEXTURES 0\nGROUPS 1\n", 9, "unexpected line"},
      {head + "LABEL " + std::string(250, 'x') + "\n" + tri, 3, "longer than 255"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    events_.clear();
    Write("Meshes/T/Bad.msh", c.text);
    EXPECT_EQ(oapiLoadMesh("T/Bad"), nullptr);
    ASSERT_EQ(Logs().size(), 1u);
    const std::string where = "Meshes/T/Bad.msh:" + std::to_string(c.line) + ": ";
    EXPECT_NE(Logs()[0].find(where), std::string::npos) << Logs()[0];
    EXPECT_NE(Logs()[0].find(c.says), std::string::npos) << Logs()[0];
  }
  EXPECT_TRUE(store().Templates().empty());
}

// The simulator's own leniencies: keywords in any case and on their first letters,
// CR LF line ends, a STATICMESH line, blank lines between sections.
TEST_F(PlatformAssets, MeshKeywordsAreReadAsTheSimulatorReadsThem) {
  Write("Meshes/T/Lenient.msh",
        "MSHX1 exported\r\nSTATICMESH\r\ngroups 1\r\nLabel a\r\nGEOMETRY 3 1\r\n0 0 0\r\n0 1 0\r\n1 0 0\r\n0 1 2\r\n"
        "\r\nmaterials 0\r\ntextures 0\r\n\r\n");
  auto *mesh = static_cast<sim::Mesh *>(oapiLoadMesh("T/Lenient"));
  ASSERT_NE(mesh, nullptr) << (Logs().empty() ? "" : Logs()[0]);
  ASSERT_EQ(mesh->group_count, 1u);
  EXPECT_EQ((*mesh->groups)[0].label, "a");
  EXPECT_TRUE((*mesh->groups)[0].is_static);
  EXPECT_FLOAT_EQ((*mesh->groups)[0].vertices[0].nz, -1);
  EXPECT_TRUE(Logs().empty());
}

TEST_F(PlatformAssets, LoadMeshMakesATemplateEachCallAndGlobalLoadsOnce) {
  Write("Meshes/T/Good.msh", kGoodMesh);
  MESHHANDLE a = oapiLoadMesh("T/Good");
  MESHHANDLE b = oapiLoadMesh("T/Good");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);

  static std::vector<std::pair<MESHHANDLE, bool>> calls;
  calls.clear();
  LoadMeshClbkFunc record = [](MESHHANDLE h, bool firstload) { calls.push_back({h, firstload}); };
  MESHHANDLE g1 = oapiLoadMeshGlobal("T/Good", record);
  MESHHANDLE g2 = oapiLoadMeshGlobal("T/Good");
  MESHHANDLE g3 = oapiLoadMeshGlobal("t\\good", record);  // the same file, as a Windows name
  ASSERT_NE(g1, nullptr);
  EXPECT_NE(g1, a);
  EXPECT_EQ(g2, g1);
  EXPECT_EQ(g3, g1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(g1, true));
  EXPECT_EQ(calls[1], std::make_pair(g1, false));
  EXPECT_EQ(store().Templates().size(), 3u);
}

// The vessels of a class load the same files: each is read once while it stays as it was, and read again
// (not answered from what was read before) once it changed or went.
TEST_F(PlatformAssets, MeshAndTextureFilesAreReadAgainOnlyWhenTheyChanged) {
  Write("Meshes/T/M.msh", meshtest::MeshText(1, 0, {"T/Skin.dds"}));
  Write("Textures/T/Skin.dds", meshtest::DdsBytes(4, 4));
  auto *a = static_cast<sim::Mesh *>(oapiLoadMesh("T/M"));
  auto *b = static_cast<sim::Mesh *>(oapiLoadMesh("t/m"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->groups, b->groups);          // one reading, shared
  EXPECT_NE(a->textures[0], b->textures[0]);  // a handle of its own each
  EXPECT_EQ(static_cast<sim::Texture *>(b->textures[0])->image.width, 4u);

  Write("Meshes/T/M.msh", meshtest::MeshText(2, 0, {"T/Skin.dds"}));
  Write("Textures/T/Skin.dds", meshtest::DdsBytes(8, 8));
  auto *c = static_cast<sim::Mesh *>(oapiLoadMesh("T/M"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->group_count, 2u);
  EXPECT_NE(c->groups, a->groups);
  EXPECT_EQ(static_cast<sim::Texture *>(c->textures[0])->image.width, 8u);
  EXPECT_EQ(a->group_count, 1u);  // what was read before stays as it was

  Write("Textures/T/Skin.dds", "no image");
  EXPECT_EQ(oapiLoadTexture("T/Skin.dds"), nullptr);
  fs::remove(root_ / "Meshes/T/M.msh");
  EXPECT_EQ(oapiLoadMesh("T/M"), nullptr);
  ASSERT_EQ(Logs().size(), 2u);
  EXPECT_NE(Logs()[0].find("shorter than a DDS header"), std::string::npos) << Logs()[0];
  EXPECT_NE(Logs()[1].find("mesh file not found"), std::string::npos) << Logs()[1];
}

// Stores given the same parsed files (the Worlds one after another of a dispersed set's worker) read a file once
// between them, and read it again once it changed; a store of its own reads it for itself.
TEST_F(PlatformAssets, StoresSharingTheirParsedFilesReadAFileOnceBetweenThem) {
  Write("Meshes/T/M.msh", meshtest::MeshText(1));
  const auto files = sim::NewMeshFiles();
  sim::MeshStore first(root_, nullptr, files), second(root_, nullptr, files), alone(root_, nullptr);
  auto *a = static_cast<sim::Mesh *>(first.Load("T/M"));
  auto *b = static_cast<sim::Mesh *>(second.Load("T/M"));
  auto *c = static_cast<sim::Mesh *>(alone.Load("T/M"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->groups, a->groups);
  EXPECT_NE(c->groups, a->groups);

  Write("Meshes/T/M.msh", meshtest::MeshText(2));
  auto *d = static_cast<sim::Mesh *>(second.Load("T/M"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->group_count, 2u);
  EXPECT_EQ(static_cast<sim::Mesh *>(first.Load("T/M"))->groups, d->groups);
}

TEST_F(PlatformAssets, NamesAreFoundAsOnACaseBlindFileSystemButNeverOutsideTheRoot) {
  Write("Meshes/KQ2/Capsule.msh", meshtest::MeshText(1));
  Write("Textures/KQ2/Panel_D.dds", meshtest::DdsBytes());
  Write("secret.dds", meshtest::DdsBytes());
  EXPECT_NE(oapiLoadMesh("kq2/CAPSULE"), nullptr);
  EXPECT_NE(oapiLoadMesh("KQ2\\Capsule"), nullptr);
  EXPECT_NE(oapiLoadTexture("kq2\\panel_d.dds"), nullptr);
  EXPECT_EQ(oapiLoadTexture("../secret.dds"), nullptr);
  EXPECT_EQ(oapiLoadTexture((root_ / "secret.dds").c_str()), nullptr);
  EXPECT_EQ(oapiLoadTexture("KQ2"), nullptr);  // a folder is no texture
}

TEST_F(PlatformAssets, TextureLoadAndReleaseAreKeptPerHandle) {
  Write("Textures/KQ2/a.dds", meshtest::DdsBytes());
  SURFHANDLE a = oapiLoadTexture("KQ2/a.dds", true);
  SURFHANDLE b = oapiLoadTexture("KQ2/a.dds");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(oapiLoadTexture("KQ2/none.dds", true), nullptr);

  oapiReleaseTexture(a);
  oapiReleaseTexture(a);
  oapiReleaseTexture(nullptr);  // harmless, as for a texture that was never found
  const auto *ta = store().FindTexture(a);
  const auto *tb = store().FindTexture(b);
  ASSERT_TRUE(ta && tb);
  EXPECT_TRUE(ta->dynamic);
  EXPECT_FALSE(tb->dynamic);
  EXPECT_EQ(ta->release_count, 2);
  EXPECT_EQ(tb->release_count, 0);
  EXPECT_EQ(store().Textures().size(), 2u);

  events_.clear();
  int not_a_texture = 0;
  oapiReleaseTexture(&not_a_texture);
  EXPECT_EQ(Logs().size(), 1u);
}

// A DDS header's 32-bit field at `at` set to `value`.
std::string WithField(std::string dds, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) dds[at + i] = static_cast<char>(value >> (8 * i));
  return dds;
}

TEST_F(PlatformAssets, TextureFilesAreCheckedAsDdsImages) {
  const std::string dxt1 = meshtest::DdsBytes(8, 8);  // 4 blocks of 8 bytes
  const std::string rgba =
      WithField(WithField(WithField(dxt1, 80, 0x41), 88, 32), 84, 0) + std::string(8 * 8 * 4 - 32, 0);
  const std::string dxt5 = WithField(dxt1, 84, 0x35545844) + std::string(32, 0);  // "DXT5": 16 bytes a block
  // Three levels (8x8, 4x4, 2x2): 4 + 1 + 1 blocks.
  const std::string mipmapped = WithField(WithField(dxt1, 8, 0x21007), 28, 3) + std::string(16, 0);
  struct Case {
    std::string bytes;
    const char *says;  // empty: a good image
    const char *format = "";
  };
  const Case cases[] = {
      {dxt1, "", "DXT1"},
      {rgba, "", "RGBA32"},
      {dxt5, "", "DXT5"},
      {mipmapped, "", "DXT1"},
      {"stand-in texture\n", "shorter than a DDS header"},
      {"", "shorter than a DDS header"},
      {"XDS " + dxt1.substr(4), "not a DDS file"},
      {WithField(dxt1, 4, 120), "wrong size"},
      {WithField(dxt1, 76, 0), "wrong size"},
      {WithField(dxt1, 16, 0), "without a size"},
      {WithField(dxt1, 12, 20000), "larger than 16384"},
      {WithField(dxt1, 84, 0x32545844), "'DXT2' is not one of"},
      {WithField(WithField(dxt1, 80, 0x40), 88, 8), "of 8 bits"},
      {WithField(dxt1, 80, 0x20000), "neither DXT nor RGB"},
      {dxt1.substr(0, dxt1.size() - 1), "cut short: 8x8 DXT1 needs 160 bytes, the file has 159"},
      {WithField(WithField(dxt1, 8, 0x21007), 28, 3), "cut short"},
  };
  Write("Meshes/T/Textured.msh", meshtest::MeshText(1, 0, {"T/t.dds"}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says);
    Write("Textures/T/t.dds", c.bytes);
    events_.clear();
    SURFHANDLE loaded = oapiLoadTexture("T/t.dds");
    auto *mesh = static_cast<sim::Mesh *>(oapiLoadMesh("T/Textured"));
    ASSERT_NE(mesh, nullptr);  // a bad texture leaves the mesh without it, not without the mesh
    SURFHANDLE in_mesh = mesh->textures.at(0);
    if (!*c.says) {
      ASSERT_NE(loaded, nullptr);
      ASSERT_NE(in_mesh, nullptr);
      EXPECT_EQ(store().FindTexture(loaded)->image.format, c.format);
      EXPECT_EQ(store().FindTexture(loaded)->image.width, 8u);
      EXPECT_TRUE(Logs().empty());
      continue;
    }
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(in_mesh, nullptr);
    ASSERT_EQ(Logs().size(), 2u);  // one for each load
    EXPECT_NE(Logs()[0].find("oapiLoadTexture: Textures/T/t.dds: "), std::string::npos) << Logs()[0];
    EXPECT_NE(Logs()[0].find(c.says), std::string::npos) << Logs()[0];
    EXPECT_NE(Logs()[1].find("Meshes/T/Textured.msh: texture 1: Textures/T/t.dds: "), std::string::npos) << Logs()[1];
  }
  // A registered particle texture is checked in the same way.
  Write("Textures/Puff.dds", "not an image");
  events_.clear();
  EXPECT_EQ(oapiRegisterParticleTexture(const_cast<char *>("Puff")), nullptr);
  ASSERT_EQ(Logs().size(), 1u);
  EXPECT_NE(Logs()[0].find("Textures/Puff.dds: shorter than a DDS header"), std::string::npos) << Logs()[0];
}

TEST_F(PlatformAssets, ExhaustAndParticleTexturesAreRegisteredOncePerName) {
  Write("Textures/exhaust2.dds", meshtest::DdsBytes());
  Write("Textures/Contrail1.dds", meshtest::DdsBytes());
  SURFHANDLE e1 = oapiRegisterExhaustTexture(const_cast<char *>("exhaust2"));
  SURFHANDLE e2 = oapiRegisterExhaustTexture(const_cast<char *>("exhaust2"));
  SURFHANDLE p = oapiRegisterParticleTexture(const_cast<char *>("Contrail1"));
  SURFHANDLE missing = oapiRegisterParticleTexture(const_cast<char *>("KQ2/none"));
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e2, e1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(missing, nullptr);
  const auto &regs = store().Registrations();
  ASSERT_EQ(regs.size(), 4u);
  EXPECT_EQ(regs[0].name, "exhaust2");
  EXPECT_EQ(regs[0].kind, sim::Texture::Origin::kExhaust);
  EXPECT_EQ(regs[2].kind, sim::Texture::Origin::kParticle);
  EXPECT_EQ(regs[3].handle, nullptr);
  EXPECT_EQ(store().FindTexture(p)->file, "Textures/Contrail1.dds");
}

// Texture and material access on a template (MESHHANDLE) and on a vessel's copy (DEVMESHHANDLE).
class PlatformMeshAccess : public PlatformAssets {
 protected:
  void SetUp() override {
    PlatformAssets::SetUp();
    Write("Meshes/T/Good.msh", kGoodMesh);
    Write("Textures/T/present.dds", meshtest::DdsBytes());
    Write("Textures/T/other.dds", meshtest::DdsBytes());
    tmpl_ = oapiLoadMesh("T/Good");
    ASSERT_NE(tmpl_, nullptr);
    copy_ = store().Instance(tmpl_);
    ASSERT_NE(copy_, nullptr);
    dev_ = reinterpret_cast<DEVMESHHANDLE>(copy_.get());
    tex_ = oapiLoadTexture("T/other.dds");
    ASSERT_NE(tex_, nullptr);
  }
  MESHHANDLE tmpl_ = nullptr;
  std::unique_ptr<sim::Mesh> copy_;
  DEVMESHHANDLE dev_ = nullptr;
  SURFHANDLE tex_ = nullptr;
};

TEST_F(PlatformMeshAccess, TextureIndicesAreOneBasedAndBounded) {
  struct Case {
    DWORD idx;
    bool ok;
  };
  const Case cases[] = {{0, false}, {1, true}, {3, true}, {4, false}, {0xFFFFFFFFu, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idx);
    EXPECT_EQ(oapiSetTexture(tmpl_, c.idx, tex_), c.ok);
    EXPECT_EQ(oapiGetTextureHandle(tmpl_, c.idx), c.ok ? tex_ : nullptr);
    EXPECT_EQ(oapiSetTexture(dev_, c.idx, tex_), c.ok);
    if (c.ok) {
      EXPECT_EQ(copy_->textures[c.idx - 1], tex_);
    }
  }
  EXPECT_TRUE(oapiSetTexture(dev_, 1, nullptr));  // clearing a slot is allowed
  EXPECT_EQ(copy_->textures[0], nullptr);
  EXPECT_EQ(oapiGetTextureHandle(tmpl_, 1), tex_);  // the copy is the vessel's own

  int not_a_surface = 0;
  EXPECT_FALSE(oapiSetTexture(tmpl_, 1, &not_a_surface));
  EXPECT_FALSE(oapiSetTexture(static_cast<MESHHANDLE>(nullptr), 1, tex_));
  EXPECT_FALSE(oapiSetTexture(static_cast<DEVMESHHANDLE>(nullptr), 1, tex_));
  EXPECT_EQ(oapiGetTextureHandle(nullptr, 1), nullptr);
}

TEST_F(PlatformMeshAccess, MaterialsReadAndWrittenWithTheSdkResultCodes) {
  MATERIAL red = {{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0, 0, 1}, 5};
  struct Case {
    DWORD idx;
    int code;  // 0 ok, 4 index out of range
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 4}, {0xFFFFFFFFu, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idx);
    MATERIAL *on_template = oapiMeshMaterial(tmpl_, c.idx);
    EXPECT_EQ(on_template != nullptr, c.code == 0);
    EXPECT_EQ(oapiSetMaterial(dev_, c.idx, &red), c.code);
    MATERIAL back = {};
    EXPECT_EQ(oapiMeshMaterial(dev_, c.idx, &back), c.code);
    if (c.code == 0) {
      ExpectColour(back.emissive, 0.5f, 0, 0, 1);
      EXPECT_FLOAT_EQ(on_template->emissive.r, 0);  // the template keeps its own
    }
  }
  // A template's material is edited in place through the pointer.
  oapiMeshMaterial(tmpl_, 1)->power = 64;
  EXPECT_FLOAT_EQ(static_cast<sim::Mesh *>(tmpl_)->materials[1].power, 64.0f);

  EXPECT_EQ(oapiSetMaterial(nullptr, 0, &red), 3);
  EXPECT_EQ(oapiSetMaterial(dev_, 0, nullptr), 4);
  EXPECT_EQ(oapiMeshMaterial(dev_, 0, nullptr), 4);
  EXPECT_EQ(oapiMeshMaterial(nullptr, 0), nullptr);
  // A template is no device mesh.
  EXPECT_EQ(oapiSetMaterial(reinterpret_cast<DEVMESHHANDLE>(tmpl_), 0, &red), 3);
}

TEST_F(PlatformMeshAccess, DeviceMeshHandleIsRefusedOnceItsMeshIsGone) {
  EXPECT_EQ(store().DeviceMeshCount(), 1u);
  auto second = store().Instance(tmpl_);
  EXPECT_EQ(store().DeviceMeshCount(), 2u);
  copy_.reset();
  EXPECT_EQ(store().DeviceMeshCount(), 1u);
  MATERIAL m = {};
  events_.clear();
  EXPECT_EQ(oapiSetMaterial(dev_, 0, &m), 3);
  EXPECT_FALSE(oapiSetTexture(dev_, 1, tex_));
  EXPECT_EQ(Logs().size(), 2u);
  EXPECT_EQ(oapiSetMaterial(reinterpret_cast<DEVMESHHANDLE>(second.get()), 0, &m), 0);
  EXPECT_EQ(store().Instance(nullptr), nullptr);
}

}  // namespace
