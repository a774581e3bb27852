// Mesh templates and textures of the stand-in simulator.
//
// Meshes come from <root>/Meshes/<name>.msh in our own small text format (groups,
// materials and texture slots only); textures are any file under <root>/Textures/
// and their content is never read. A missing or unreadable file gives a null
// handle, as the real simulator does, so that the vessel has to cope with it.
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sim {

struct Mesh;
class MeshStore;

namespace detail {
// Marks a Mesh as a live device mesh: registered by MeshStore::Instance, removed
// again when that Mesh is destroyed, so that a DEVMESHHANDLE of a mesh that is
// gone is recognised instead of being written through. Copies are never live.
class DeviceMeshTag {
 public:
  DeviceMeshTag() = default;
  DeviceMeshTag(const DeviceMeshTag &) {}
  DeviceMeshTag &operator=(const DeviceMeshTag &) { return *this; }
  ~DeviceMeshTag();

 private:
  friend class sim::MeshStore;
  std::weak_ptr<std::unordered_set<const Mesh *>> registry_;
  const Mesh *self_ = nullptr;
};
}  // namespace detail

// A mesh template or a vessel's own copy of one.
struct Mesh {
  std::string name;  // as passed to oapiLoadMesh, e.g. "KQ2/KQ2_Capsule"
  UINT group_count = 0;
  std::vector<MATERIAL> materials;   // index 0..n-1
  std::vector<SURFHANDLE> textures;  // texture index 1..n is textures[idx-1]
  detail::DeviceMeshTag device;      // set only on copies made by MeshStore::Instance
};

// A SURFHANDLE of the stand-in is a Texture*. Textures are never freed before the
// store goes, so a released or stale handle is still recognised.
struct Texture {
  enum class Origin { kLoaded, kMesh, kExhaust, kParticle };
  std::string name;  // as asked for, e.g. "KQ2/KQ_1panel_d.dds" or "exhaust2"
  std::filesystem::path file;
  Origin origin = Origin::kLoaded;
  bool dynamic = false;   // second argument of oapiLoadTexture
  int release_count = 0;  // oapiReleaseTexture calls on this handle
};

// One oapiRegisterExhaustTexture / oapiRegisterParticleTexture call.
struct TextureRegistration {
  std::string name;
  Texture::Origin kind;  // kExhaust or kParticle
  SURFHANDLE handle;     // null when Textures/<name>.dds is missing
};

// Result of parsing a mesh file: the mesh, or "line: message".
struct MeshParseResult {
  std::optional<Mesh> mesh;
  int error_line = 0;
  std::string error;
  // Texture file of slot i + 1 at [i]; empty where the file gives none.
  std::vector<std::string> texture_files;
};

// Parses the text of a stand-in mesh file:
//   KQ2MESH 1
//   GROUPS <n>
//   MATERIALS <m>
//   MATERIAL <i> <dr dg db da> <ar ag ab aa> <sr sg sb sa> <er eg eb ea> <power>
//   TEXTURES <t>
//   TEXTURE <i> <file relative to Textures/>     (i is 1-based)
// '#' starts a comment, blank lines are ignored. The counts are optional (0) but
// come before the lines they bound; each MATERIAL / TEXTURE index is given at most once.
MeshParseResult ParseMesh(const std::string &text);

// <root>/<folder>/<name>, '\' read as '/', found without regard to case when the
// exact name is not there (the real simulator runs on a case-blind file system).
// Absolute names and ".." are refused: nothing outside the root folder is read.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path &root, const std::string &folder,
                                              const std::string &name);

class MeshStore {
 public:
  using Report = std::function<void(const std::string &kind, const std::string &text)>;

  // Counts above this are refused as malformed rather than allocated.
  static constexpr unsigned long kMaxCount = 100000;

  MeshStore(std::filesystem::path root, Report report);
  MeshStore(const MeshStore &) = delete;
  MeshStore &operator=(const MeshStore &) = delete;

  // oapiLoadMesh: a new template every call, owned by the store; null if missing or malformed.
  MESHHANDLE Load(const char *name);
  // oapiLoadMeshGlobal: one template per name for the store's life. The callback
  // is called with firstload true when the file was read now, false when cached;
  // it is not called when the mesh cannot be loaded.
  MESHHANDLE LoadGlobal(const char *name, LoadMeshClbkFunc callback = nullptr);
  // The copy a vessel gets when it adds a mesh; live as a DEVMESHHANDLE until destroyed.
  // Null for a null or unknown handle.
  std::unique_ptr<Mesh> Instance(MESHHANDLE template_mesh);

  SURFHANDLE LoadTexture(const char *name, bool dynamic);
  void ReleaseTexture(SURFHANDLE tex);
  SURFHANDLE RegisterTexture(const char *name, Texture::Origin kind);

  // Handle checks. A MESHHANDLE may be a template or a vessel's copy; a
  // DEVMESHHANDLE must be a live copy.
  Mesh *FindMesh(MESHHANDLE h) const;
  Mesh *FindDeviceMesh(DEVMESHHANDLE h) const;
  Texture *FindTexture(SURFHANDLE h) const;

  // Inspection.
  std::vector<const Mesh *> Templates() const;    // in load order
  std::vector<const Texture *> Textures() const;  // every texture handle made, in order
  const std::vector<TextureRegistration> &Registrations() const { return registrations_; }
  size_t DeviceMeshCount() const { return live_->size(); }
  const std::filesystem::path &Root() const { return root_; }

 private:
  std::optional<std::filesystem::path> Locate(const std::string &folder, const std::string &name) const {
    return FindFile(root_, folder, name);
  }
  std::unique_ptr<Mesh> ReadMesh(const char *caller, const char *name);
  Texture *NewTexture(std::string name, std::filesystem::path file, Texture::Origin origin, bool dynamic);
  void Log(const std::string &text) const;

  std::filesystem::path root_;
  Report report_;
  std::vector<std::unique_ptr<Mesh>> templates_;
  std::unordered_set<const Mesh *> template_set_;
  std::unordered_map<std::string, Mesh *> global_;
  std::vector<std::unique_ptr<Texture>> textures_;
  std::unordered_set<const void *> texture_set_;
  std::unordered_map<std::string, Texture *> registered_;  // key: kind + name
  std::vector<TextureRegistration> registrations_;
  std::shared_ptr<std::unordered_set<const Mesh *>> live_ = std::make_shared<std::unordered_set<const Mesh *>>();
};

}  // namespace sim
