// Room visual/: meshes and textures, the HUD's surface, the cockpit's records; it uses files/ alone.
//
// Mesh templates and textures of the stand-in simulator.
//
// Meshes come from <root>/Meshes/<name>.msh in the simulator's own mesh file
// format (MSHX1: groups with vertices and triangles, materials, textures);
// textures are DDS images under <root>/Textures/, of which the header is read and
// checked. A missing or malformed file gives a null handle and one log line, so
// that the vessel has to cope with it.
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

#include "sim/files/files.h"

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

// One vertex as the mesh file gives it (normals computed where it gives none).
struct MeshVertex {
  float x, y, z;     // position [m] in the mesh frame
  float nx, ny, nz;  // unit normal
  float u, v;        // texture coordinates
};

// One group of a mesh file: its triangles and the material and texture they are drawn with.
struct MeshGroup {
  std::string label;       // LABEL, for people and tools only
  UINT material = 0;       // 1-based into Mesh::materials; 0 the default material
  UINT texture = 0;        // 1-based into Mesh::textures; 0 none
  int zbias = 0;           // ZBIAS
  DWORD user_flag = 0;     // FLAG
  DWORD texwrap = 0;       // TEXWRAP: 1 U, 2 V
  bool is_static = false;  // STATIC (or STATICMESH): never animated
  std::vector<MeshVertex> vertices;
  std::vector<WORD> indices;  // three per triangle, 0-based into vertices
};

// A mesh template or a vessel's own copy of one. The geometry never changes once
// read, so a template and its copies share it; materials and textures are each
// copy's own, as oapiSetMaterial and oapiSetTexture change them per visual.
struct Mesh {
  std::string name;      // as passed to oapiLoadMesh, e.g. "KQ2/KQ2_Capsule"
  UINT group_count = 0;  // groups->size()
  std::shared_ptr<const std::vector<MeshGroup>> groups = std::make_shared<const std::vector<MeshGroup>>();
  std::vector<MATERIAL> materials;  // index 0..n-1 (a group's MATERIAL k is materials[k-1])
  // As the file names them; shared by a template and its copies, as they never change.
  std::shared_ptr<const std::vector<std::string>> material_names = std::make_shared<const std::vector<std::string>>();
  std::vector<SURFHANDLE> textures;  // texture index 1..n is textures[idx-1]
  detail::DeviceMeshTag device;      // set only on copies made by MeshStore::Instance
};

// What a DDS file's header says about its image.
struct DdsImage {
  UINT width = 0, height = 0;  // [pixels]
  UINT mipmaps = 1;            // levels in the file, the full-size one included
  std::string format;          // "DXT1", "DXT3", "DXT5", or e.g. "RGBA32", "RGB24", "RGB16"
};

// The header of a DDS file, checked against the file's size: magic "DDS ", the
// 124-byte header with its 32-byte pixel format, a size, and a pixel format the
// simulator's graphics can use (DXT1/3/5 or uncompressed RGB with or without
// alpha). Nothing, with the reason in `error`, for anything else.
std::optional<DdsImage> ReadDdsHeader(const std::filesystem::path &file, std::string &error);

// A SURFHANDLE of the stand-in is a Texture*. Textures are never freed before the
// store goes, so a released or stale handle is still recognised.
struct Texture {
  // kSurface: one the core made for itself, of no file (a virtual-cockpit area's drawing surface).
  enum class Origin { kLoaded, kMesh, kExhaust, kParticle, kSurface };
  std::string name;  // as asked for, e.g. "KQ2/KQ_1panel_d.dds" or "exhaust2"
  std::string file;  // the file found, relative to the root folder
  Origin origin = Origin::kLoaded;
  bool dynamic = false;   // second argument of oapiLoadTexture; flag D of a mesh's texture
  int release_count = 0;  // oapiReleaseTexture calls on this handle
  DdsImage image;
};

// One oapiRegisterExhaustTexture / oapiRegisterParticleTexture call.
struct TextureRegistration {
  std::string name;
  Texture::Origin kind;  // kExhaust or kParticle
  SURFHANDLE handle;     // null when Textures/<name>.dds is missing or no DDS image
};

// Result of parsing a mesh file: the mesh, or "line: message".
struct MeshParseResult {
  std::optional<Mesh> mesh;
  int error_line = 0;
  std::string error;
  // Texture file of texture i + 1 at [i]; empty for the name "0" (no texture).
  struct TextureFile {
    std::string name;           // relative to Textures/
    bool uncompressed = false;  // flag D
  };
  std::vector<TextureFile> texture_files;
  // Things the simulator accepts but a mesh author wants to hear of (a group
  // without triangles that is left out).
  std::vector<std::string> notes;
};

// Parses the text of a mesh file in the simulator's format (docs/meshes.md):
//   MSHX1
//   GROUPS <n>
//   per group: LABEL, MATERIAL k, TEXTURE k, ZBIAS, TEXWRAP, FLAG, FLIP, STATIC,
//     DYNAMIC, NONORMAL lines, then GEOM <nv> <nt>, nv vertex and nt triangle lines
//   MATERIALS <m>, m names, m blocks of MATERIAL name and four colour lines
//   TEXTURES <t>, t lines of a file name and an optional flag D
// Anything the simulator would misread (a line over 255 characters, a number
// that is not one, a triangle index past its group's vertices, a file that ends
// early) makes the whole file malformed.
MeshParseResult ParseMesh(const std::string &text);

// The mesh files stores have read and parsed, by path. Stores given the same (the flights that one worker
// process of a dispersed set flies, a World after another) read and parse each file once between them; a file
// is read again when it changed.
struct MeshFiles;
std::shared_ptr<MeshFiles> NewMeshFiles();

class MeshStore {
 public:
  using Report = std::function<void(const std::string &kind, const std::string &text)>;

  // Counts above this are refused as malformed rather than allocated.
  static constexpr unsigned long kMaxCount = 100000;

  // `files`: the parsed files to share with other stores; null: the store's own.
  MeshStore(std::filesystem::path root, Report report, std::shared_ptr<MeshFiles> files = nullptr);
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
  // A blank uncompressed surface of the core's own, `width` x `height` pixels.
  SURFHANDLE CreateSurface(UINT width, UINT height);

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
  friend struct MeshFiles;
  // What a stat of a file tells apart: a file read before is read again only when one of these changed.
  struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtime_ns = 0;
    bool operator==(const FileIdentity &) const = default;
  };
  struct Located {
    std::filesystem::path path;
    FileIdentity identity;
  };
  // Folder/name under the root, as FindFile finds it. The answer for a name is kept while its file is still there,
  // so that the vessels of a class, each loading the same meshes and textures, search the folders once.
  std::optional<Located> Locate(const std::string &folder, const std::string &name);
  static std::optional<FileIdentity> Identify(const std::filesystem::path &file);  // nothing for no regular file
  std::unique_ptr<Mesh> ReadMesh(const char *caller, const char *name);
  // A new handle on Textures/<file_name>; null with one log line (prefixed with
  // `caller`) when the file is missing or no DDS image.
  Texture *OpenTexture(const std::string &caller, std::string name, const std::string &file_name,
                       Texture::Origin origin, bool dynamic);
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
  struct ParsedFile {
    FileIdentity identity;  // of the file as it was read
    MeshParseResult result;
  };
  std::shared_ptr<MeshFiles> files_;  // the parsed files, by path
  struct DdsHeader {
    FileIdentity identity;
    std::optional<DdsImage> image;
    std::string why;  // when there is no image
  };
  std::unordered_map<std::string, DdsHeader> dds_;         // by the file's path
  std::unordered_map<std::string, std::filesystem::path> located_;  // by folder and name as asked for
  std::shared_ptr<std::unordered_set<const Mesh *>> live_ = std::make_shared<std::unordered_set<const Mesh *>>();
};

}  // namespace sim
