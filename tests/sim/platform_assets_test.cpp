// Mesh files, mesh templates, textures and materials of the stand-in platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/platform.h"

namespace fs = std::filesystem;

namespace {

// Tests mesh, texture and material calls against small files that the tests write into a temporary
// root. PlatformAssets sets up the root and the platform; a test writes files, loads them through
// the oapi functions and inspects the results through store() and the log events.
// PlatformMeshAccess adds a loaded template and an instance made from it, to show that a change to
// one does not reach the other. Mesh handles here are plain pointers to sim::Mesh objects, which
// is why several tests pass null, foreign or outdated ones and expect a refusal.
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
  // The platform is destroyed while events_ still exists and before its files are removed.
  void TearDown() override {
    platform_.reset();
    fs::remove_all(root_);
  }

  // The temporary stream closes at the end of its statement, so the file is complete before the
  // next call reads it. An existing file is overwritten, and an empty text still creates the file.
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

// Materials count from 0 but textures from 1. A MATERIAL line holds its index and 17 numbers: four
// each for diffuse, ambient, specular and emissive, then the power. Materials 0 and 2 and texture
// 2 are left out on purpose of the checks on defaults, and the comments and blank line must be
// skipped.
const char *const kGoodMesh =
    "# a test mesh\n"
    "KQ2MESH 1\n"
    "\n"
    "GROUPS 7   # trailing comment\n"
    "MATERIALS 3\n"
    "MATERIAL 1 0.1 0.2 0.3 0.4  0.5 0.6 0.7 0.8  0.9 1 1.5 2  0 0.25 0 1  22.5\n"
    "TEXTURES 3\n"
    "TEXTURE 1 T/present.dds\n"
    "TEXTURE 3 T/missing.dds\n";

void ExpectColour(const COLOUR4 &c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(PlatformAssets, LoadsGroupsMaterialsAndTextureSlots) {
  Write("Meshes/T/Good.msh", kGoodMesh);
  // An empty file is enough, because loading a texture here depends on the file being there and
  // not on its content.
  Write("Textures/T/present.dds", "");
  auto *mesh = static_cast<sim::Mesh *>(oapiLoadMesh("T/Good"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "T/Good");
  EXPECT_EQ(mesh->group_count, 7u);
  ASSERT_EQ(mesh->materials.size(), 3u);
  // Material 1 as written, 0 and 2 with the defaults: white diffuse and ambient, black specular and emissive.
  ExpectColour(mesh->materials[1].diffuse, 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColour(mesh->materials[1].ambient, 0.5f, 0.6f, 0.7f, 0.8f);
  ExpectColour(mesh->materials[1].specular, 0.9f, 1.0f, 1.5f, 2.0f);
  ExpectColour(mesh->materials[1].emissive, 0.0f, 0.25f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(mesh->materials[1].power, 22.5f);
  for (int i : {0, 2}) {
    ExpectColour(mesh->materials[i].diffuse, 1, 1, 1, 1);
    ExpectColour(mesh->materials[i].ambient, 1, 1, 1, 1);
    ExpectColour(mesh->materials[i].specular, 0, 0, 0, 1);
    ExpectColour(mesh->materials[i].emissive, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(mesh->materials[i].power, 0.0f);
  }
  // Slot 1 has a file, slot 2 none, slot 3 a file that is not there.
  ASSERT_EQ(mesh->textures.size(), 3u);
  // The vector counts from 0, so textures[0] holds slot 1; the handle leads to a record in the
  // store.
  auto *tex = store().FindTexture(mesh->textures[0]);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->name, "T/present.dds");
  EXPECT_EQ(mesh->textures[1], nullptr);
  EXPECT_EQ(mesh->textures[2], nullptr);
  EXPECT_EQ(oapiGetTextureHandle(mesh, 1), mesh->textures[0]);
  // A slot that the file never names is no error; a named file that is missing gives a log line,
  // but the mesh still loads.
  ASSERT_EQ(Logs().size(), 1u);
  EXPECT_NE(Logs()[0].find("Textures/T/missing.dds"), std::string::npos) << Logs()[0];
}

TEST_F(PlatformAssets, MissingMeshGivesNullAndOneLogLine) {
  EXPECT_EQ(oapiLoadMesh("T/Nowhere"), nullptr);
  EXPECT_EQ(oapiLoadMeshGlobal("T/Nowhere"), nullptr);
  EXPECT_EQ(oapiLoadMesh(nullptr), nullptr);
  // Each failed call logs for itself, the null name included, and the failed global load is no
  // exception.
  ASSERT_EQ(Logs().size(), 3u);
  EXPECT_NE(Logs()[0].find("Meshes/T/Nowhere.msh"), std::string::npos) << Logs()[0];
  EXPECT_TRUE(store().Templates().empty());
}

// Each malformed file gives a null handle and one log line naming the file and the line.
TEST_F(PlatformAssets, MalformedMeshFilesAreRefusedWithFileAndLine) {
  struct Case {
    const char *text;
    int line;
    const char *says;
  };
  const Case cases[] = {
      {"", 0, "empty"},
      {"# only a comment\n", 1, "empty"},
      {"GROUPS 2\n", 1, "KQ2MESH 1"},
      {"KQ2MESH 2\n", 1, "version"},
      {"KQ2MESH 1\nGROUPS two\n", 2, "not a count"},
      {"KQ2MESH 1\nGROUPS -1\n", 2, "not a count"},
      {"KQ2MESH 1\nGROUPS 1 2\n", 2, "one count"},
      {"KQ2MESH 1\nGROUPS 1\nGROUPS 1\n", 3, "twice"},
      {"KQ2MESH 1\nMATERIALS 4000000000\n", 2, "more than"},
      {"KQ2MESH 1\nMATERIAL 0 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n", 2, "before MATERIALS"},
      {"KQ2MESH 1\nMATERIALS 1\nMATERIAL 1 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n", 3, "index"},
      {"KQ2MESH 1\nMATERIALS 1\nMATERIAL 0 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1\n", 3, "17 numbers"},
      {"KQ2MESH 1\nMATERIALS 1\nMATERIAL 0 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0 9\n", 3, "17 numbers"},
      {"KQ2MESH 1\nMATERIALS 1\nMATERIAL 0 1 1 x 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n", 3, "not a number"},
      {"KQ2MESH 1\nMATERIALS 1\nMATERIAL 0 1 1 nan 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n", 3, "not a number"},
      {"KQ2MESH 1\nMATERIALS 2\nMATERIAL 0 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n"
       "MATERIAL 0 1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0\n",
       4, "twice"},
      {"KQ2MESH 1\nTEXTURE 1 a.dds\n", 2, "before TEXTURES"},
      {"KQ2MESH 1\nTEXTURES 2\nTEXTURE 0 a.dds\n", 3, "index"},
      {"KQ2MESH 1\nTEXTURES 2\nTEXTURE 3 a.dds\n", 3, "index"},
      {"KQ2MESH 1\nTEXTURES 2\nTEXTURE 1\n", 3, "file name"},
      {"KQ2MESH 1\nTEXTURES 2\nTEXTURE 1 a.dds\nTEXTURE 1 b.dds\n", 4, "twice"},
      {"KQ2MESH 1\n\nVERTICES 3\n", 3, "unknown keyword"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Without this the log would add up over the cases and the count of one would fail from the
    // second case on.
    events_.clear();
    Write("Meshes/T/Bad.msh", c.text);
    EXPECT_EQ(oapiLoadMesh("T/Bad"), nullptr);
    ASSERT_EQ(Logs().size(), 1u);
    const std::string where = "Meshes/T/Bad.msh:" + std::to_string(c.line) + ": ";
    EXPECT_NE(Logs()[0].find(where), std::string::npos) << Logs()[0];
    EXPECT_NE(Logs()[0].find(c.says), std::string::npos) << Logs()[0];
  }
  // No refused file may leave a half-read template in the store.
  EXPECT_TRUE(store().Templates().empty());
}

TEST_F(PlatformAssets, TextureFileNameMayHoldBlanks) {
  // Parsed straight from text, without a file. Blanks around the name and the trailing comment go;
  // those inside the name stay.
  sim::MeshParseResult r = sim::ParseMesh("KQ2MESH 1\nTEXTURES 1\nTEXTURE 1   My Folder/a b.dds   # note\n");
  ASSERT_TRUE(r.mesh) << r.error;
  ASSERT_EQ(r.texture_files.size(), 1u);
  EXPECT_EQ(r.texture_files[0], "My Folder/a b.dds");
}

TEST_F(PlatformAssets, LoadMeshMakesATemplateEachCallAndGlobalLoadsOnce) {
  Write("Meshes/T/Good.msh", kGoodMesh);
  MESHHANDLE a = oapiLoadMesh("T/Good");
  MESHHANDLE b = oapiLoadMesh("T/Good");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);

  // The callback type is a plain function pointer, so the lambda cannot capture anything; a static
  // vector is reachable without a capture. Being static it also survives a repeated run, hence the
  // clear.
  static std::vector<std::pair<MESHHANDLE, bool>> calls;
  calls.clear();
  LoadMeshClbkFunc record = [](MESHHANDLE h, bool firstload) { calls.push_back({h, firstload}); };
  MESHHANDLE g1 = oapiLoadMeshGlobal("T/Good", record);
  MESHHANDLE g2 = oapiLoadMeshGlobal("T/Good");
  MESHHANDLE g3 = oapiLoadMeshGlobal("t\\good", record);  // the same file, as a Windows name
  ASSERT_NE(g1, nullptr);
  // A global load does not reuse a template that oapiLoadMesh made from the same file.
  EXPECT_NE(g1, a);
  EXPECT_EQ(g2, g1);
  EXPECT_EQ(g3, g1);
  // Three global loads but two calls, since the second load passed no callback. The flag is true
  // just for the load that read the file.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(g1, true));
  EXPECT_EQ(calls[1], std::make_pair(g1, false));
  // The two from oapiLoadMesh and the one shared by the global loads.
  EXPECT_EQ(store().Templates().size(), 3u);
}

TEST_F(PlatformAssets, NamesAreFoundAsOnACaseBlindFileSystemButNeverOutsideTheRoot) {
  Write("Meshes/KQ2/Capsule.msh", "KQ2MESH 1\nGROUPS 1\n");
  Write("Textures/KQ2/Panel_D.dds", "");
  // This file exists, but beside the Textures folder, so the refusals below come from the path and
  // not from a missing file.
  Write("secret.dds", "");
  EXPECT_NE(oapiLoadMesh("kq2/CAPSULE"), nullptr);
  EXPECT_NE(oapiLoadMesh("KQ2\\Capsule"), nullptr);
  EXPECT_NE(oapiLoadTexture("kq2\\panel_d.dds"), nullptr);
  EXPECT_EQ(oapiLoadTexture("../secret.dds"), nullptr);
  // Joining an absolute path with std::filesystem discards the folder in front of it, so such a
  // name needs a check of its own.
  EXPECT_EQ(oapiLoadTexture((root_ / "secret.dds").c_str()), nullptr);
  EXPECT_EQ(oapiLoadTexture("KQ2"), nullptr);  // a folder is no texture
}

TEST_F(PlatformAssets, TextureLoadAndReleaseAreKeptPerHandle) {
  Write("Textures/KQ2/a.dds", "");
  SURFHANDLE a = oapiLoadTexture("KQ2/a.dds", true);
  SURFHANDLE b = oapiLoadTexture("KQ2/a.dds");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Unlike registered textures, the same file loaded twice gives two handles, each with its own
  // dynamic flag and release count.
  EXPECT_NE(a, b);
  EXPECT_EQ(oapiLoadTexture("KQ2/none.dds", true), nullptr);

  oapiReleaseTexture(a);
  oapiReleaseTexture(a);
  oapiReleaseTexture(nullptr);  // harmless, as for a texture that was never found
  // A released texture keeps its record, so releases can be counted: two for a, none for b.
  const auto *ta = store().FindTexture(a);
  const auto *tb = store().FindTexture(b);
  ASSERT_TRUE(ta && tb);
  EXPECT_TRUE(ta->dynamic);
  EXPECT_FALSE(tb->dynamic);
  EXPECT_EQ(ta->release_count, 2);
  EXPECT_EQ(tb->release_count, 0);
  // The load that failed added no record.
  EXPECT_EQ(store().Textures().size(), 2u);

  // Drops the earlier messages, so that the count below covers the foreign handle alone.
  events_.clear();
  int not_a_texture = 0;
  oapiReleaseTexture(&not_a_texture);
  EXPECT_EQ(Logs().size(), 1u);
}

TEST_F(PlatformAssets, ExhaustAndParticleTexturesAreRegisteredOncePerName) {
  Write("Textures/exhaust2.dds", "");
  Write("Textures/Contrail1.dds", "");
  SURFHANDLE e1 = oapiRegisterExhaustTexture(const_cast<char *>("exhaust2"));
  SURFHANDLE e2 = oapiRegisterExhaustTexture(const_cast<char *>("exhaust2"));
  SURFHANDLE p = oapiRegisterParticleTexture(const_cast<char *>("Contrail1"));
  SURFHANDLE missing = oapiRegisterParticleTexture(const_cast<char *>("KQ2/none"));
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e2, e1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(missing, nullptr);
  const auto &regs = store().Registrations();
  // Each call is recorded, the repeated one and the failed one too, although the two exhaust calls
  // share a handle.
  ASSERT_EQ(regs.size(), 4u);
  EXPECT_EQ(regs[0].name, "exhaust2");
  EXPECT_EQ(regs[0].kind, sim::Texture::Origin::kExhaust);
  EXPECT_EQ(regs[2].kind, sim::Texture::Origin::kParticle);
  EXPECT_EQ(regs[3].handle, nullptr);
  // Registration takes a name without an extension; the file is looked up under Textures with .dds
  // added.
  EXPECT_EQ(store().FindTexture(p)->file, root_ / "Textures/Contrail1.dds");
}

// Texture and material access on a template (MESHHANDLE) and on a vessel's copy (DEVMESHHANDLE).
class PlatformMeshAccess : public PlatformAssets {
 protected:
  // The base SetUp must run first, since Write needs root_ and loading needs a current platform.
  // Loading kGoodMesh logs its missing texture, so tests that count log lines clear events_ first.
  void SetUp() override {
    PlatformAssets::SetUp();
    Write("Meshes/T/Good.msh", kGoodMesh);
    Write("Textures/T/present.dds", "");
    Write("Textures/T/other.dds", "");
    tmpl_ = oapiLoadMesh("T/Good");
    ASSERT_NE(tmpl_, nullptr);
    copy_ = store().Instance(tmpl_);
    ASSERT_NE(copy_, nullptr);
    dev_ = reinterpret_cast<DEVMESHHANDLE>(copy_.get());
    tex_ = oapiLoadTexture("T/other.dds");
    ASSERT_NE(tex_, nullptr);
  }
  MESHHANDLE tmpl_ = nullptr;
  // Unless a test resets it, this copy is destroyed after TearDown has removed the platform, so a
  // mesh must be able to outlive its store. dev_ points to the same object without owning it.
  std::unique_ptr<sim::Mesh> copy_;
  DEVMESHHANDLE dev_ = nullptr;
  SURFHANDLE tex_ = nullptr;
};

TEST_F(PlatformMeshAccess, TextureIndicesAreOneBasedAndBounded) {
  struct Case {
    DWORD idx;
    bool ok;
  };
  // The mesh has three slots, so 1 to 3 are valid. Index 0 is the case where subtracting 1 would
  // wrap an unsigned value round to 0xFFFFFFFF.
  const Case cases[] = {{0, false}, {1, true}, {3, true}, {4, false}, {0xFFFFFFFFu, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idx);
    EXPECT_EQ(oapiSetTexture(tmpl_, c.idx, tex_), c.ok);
    EXPECT_EQ(oapiGetTextureHandle(tmpl_, c.idx), c.ok ? tex_ : nullptr);
    // The type of the handle selects the overload: MESHHANDLE changes the template, DEVMESHHANDLE
    // the vessel's copy.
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
  // A bare nullptr would fit both overloads, so the cast names the one to test.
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
  const Case cases[] = {{0, 0}, {2, 0}, {3, 4}, {0xFFFFFFFFu, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idx);
    // For a template the call returns a pointer into the mesh, null when the index is out of
    // range. The device overload below copies into the caller's struct and returns a code instead.
    MATERIAL *on_template = oapiMeshMaterial(tmpl_, c.idx);
    EXPECT_EQ(on_template != nullptr, c.code == 0);
    EXPECT_EQ(oapiSetMaterial(dev_, c.idx, &red), c.code);
    MATERIAL back = {};
    EXPECT_EQ(oapiMeshMaterial(dev_, c.idx, &back), c.code);
    if (c.code == 0) {
      ExpectColour(back.emissive, 0.5f, 0, 0, 1);
      ExpectColour(on_template->emissive, 0, 0, 0, 1);  // the template keeps its own
    }
  }
  // A template's material is edited in place through the pointer.
  oapiMeshMaterial(tmpl_, 1)->power = 64;
  EXPECT_FLOAT_EQ(static_cast<sim::Mesh *>(tmpl_)->materials[1].power, 64.0f);

  // A handle that is no device mesh gives 3, while a null material gives 4, the same code as a bad
  // index.
  EXPECT_EQ(oapiSetMaterial(nullptr, 0, &red), 3);
  EXPECT_EQ(oapiSetMaterial(dev_, 0, nullptr), 4);
  EXPECT_EQ(oapiMeshMaterial(dev_, 0, nullptr), 4);
  EXPECT_EQ(oapiMeshMaterial(nullptr, 0), nullptr);
  // A template is no device mesh.
  EXPECT_EQ(oapiSetMaterial(reinterpret_cast<DEVMESHHANDLE>(tmpl_), 0, &red), 3);
}

TEST_F(PlatformMeshAccess, DeviceMeshHandleIsRefusedOnceItsMeshIsGone) {
  EXPECT_EQ(store().DeviceMeshCount(), 1u);
  // Made before copy_ is destroyed, so the second mesh cannot be placed at the address dev_ still
  // holds.
  auto second = store().Instance(tmpl_);
  EXPECT_EQ(store().DeviceMeshCount(), 2u);
  // Destroying the mesh takes it off the store's count; no separate call is needed.
  copy_.reset();
  EXPECT_EQ(store().DeviceMeshCount(), 1u);
  MATERIAL m = {};
  events_.clear();
  // dev_ now points to freed memory, so the store may compare it with the meshes it knows but must
  // not read through it.
  EXPECT_EQ(oapiSetMaterial(dev_, 0, &m), 3);
  EXPECT_FALSE(oapiSetTexture(dev_, 1, tex_));
  EXPECT_EQ(Logs().size(), 2u);
  // The mesh that is still alive goes on working after its sibling is gone.
  EXPECT_EQ(oapiSetMaterial(reinterpret_cast<DEVMESHHANDLE>(second.get()), 0, &m), 0);
  EXPECT_EQ(store().Instance(nullptr), nullptr);
}

}  // namespace
