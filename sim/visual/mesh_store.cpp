// The meshes and textures of the root folder as the simulator keeps them: templates read once, the copies a
// vessel's visual draws, textures by name.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "sim/files/files.h"
#include "sim/visual/mesh.h"

namespace fs = std::filesystem;

namespace sim {

namespace detail {
// Takes the destroyed instance out of the store's live set, so that its handle is no longer
// recognised. The reference to the set is weak: if the set is gone, or Instance never tagged this
// mesh, lock gives null and nothing is done.
DeviceMeshTag::~DeviceMeshTag() {
  if (auto registry = registry_.lock()) registry->erase(self_);
}
}  // namespace detail

struct MeshFiles {
  std::unordered_map<std::string, MeshStore::ParsedFile> parsed;  // by the file's path
};

std::shared_ptr<MeshFiles> NewMeshFiles() { return std::make_shared<MeshFiles>(); }

// Stores given the same `files` share their parsed meshes; without one, the store makes its own.
MeshStore::MeshStore(fs::path root, Report report, std::shared_ptr<MeshFiles> files)
    : root_(std::move(root)), report_(std::move(report)), files_(files ? std::move(files) : NewMeshFiles()) {}

void MeshStore::Log(const std::string &text) const {
  if (report_) report_("log", text);
}

// The caches compare this value to see whether a file was replaced or rewritten. The time is in
// nanoseconds, so 2 s and 5 ns give 2000000005. Anything but a regular file gives nothing.
std::optional<MeshStore::FileIdentity> MeshStore::Identify(const fs::path &file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return MeshStore::FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                                 static_cast<unsigned long long>(st.st_size),
                                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

std::optional<MeshStore::Located> MeshStore::Locate(const std::string &folder, const std::string &name) {
  std::string key = folder;
  // The zero byte keeps the two parts apart: without it, folder "ab" with name "c" and folder "a"
  // with name "bc" would share a key.
  key += '\0';
  key += name;
  if (auto it = located_.find(key); it != located_.end()) {
    // A remembered path still costs a stat, which shows that the file is there and gives its
    // present identity. If it is gone, the entry is dropped and the search runs again. Failed
    // searches are not remembered, so a file added later is found.
    if (auto id = Identify(it->second)) return Located{it->second, *id};
    located_.erase(it);
  }
  std::optional<fs::path> file = FindFile(root_, folder, name);
  if (!file) return std::nullopt;
  std::optional<FileIdentity> id = Identify(*file);
  if (!id) return std::nullopt;
  located_[key] = *file;
  return Located{*file, *id};
}

Texture *MeshStore::OpenTexture(const std::string &caller, std::string name, const std::string &file_name,
                                Texture::Origin origin, bool dynamic) {
  const std::string shown = "Textures/" + Slashes(file_name);
  std::optional<Located> file = Locate("Textures", file_name);
  if (!file) {
    Log(caller + ": texture file not found: " + shown);
    return nullptr;
  }
  // Every call makes its own handle; the header is read again only when the file changed.
  DdsHeader &header = dds_[file->path.string()];
  // A new entry has neither image nor reason and is therefore read. A header that failed keeps its
  // reason in `why` and is not read again until the file changes, though the fault is logged on
  // every call.
  if (header.identity != file->identity || (!header.image && header.why.empty())) {
    header = {file->identity, std::nullopt, {}};
    header.image = ReadDdsHeader(file->path, header.why);
  }
  if (!header.image) {
    Log(caller + ": " + shown + ": " + header.why);
    return nullptr;
  }
  auto tex = std::make_unique<Texture>();
  tex->name = std::move(name);
  tex->file = file->path.lexically_relative(root_).generic_string();
  tex->origin = origin;
  tex->dynamic = dynamic;
  tex->image = *header.image;
  Texture *raw = tex.get();
  textures_.push_back(std::move(tex));
  texture_set_.insert(raw);
  return raw;
}

std::unique_ptr<Mesh> MeshStore::ReadMesh(const char *caller, const char *name) {
  if (!name || !*name) {
    Log(std::string(caller) + ": no mesh name given");
    return nullptr;
  }
  const std::string shown = "Meshes/" + Slashes(name) + ".msh";
  std::optional<Located> file = Locate("Meshes", std::string(name) + ".msh");
  if (!file) {
    Log(std::string(caller) + ": mesh file not found: " + shown);
    return nullptr;
  }
  // A file is read and parsed once while it stays as it was (the same file, size and time of change): a module
  // that loads its own templates for every vessel reads each file once, and its meshes share the geometry
  // (templates never change theirs). A malformed file is read again every time, as its author may be mending it.
  auto &parsed_files = files_->parsed;
  // This refers into the map, so `known` must not be used after the erase below.
  ParsedFile &known = parsed_files[file->path.string()];
  if (known.identity != file->identity || !known.result.mesh) {
    std::ifstream in(file->path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An empty file does not end up here: copying nothing sets the fail state of `text`, not of
    // `in`, and ParseMesh then reports the empty file.
    if (!in) {
      parsed_files.erase(file->path.string());
      Log(std::string(caller) + ": " + shown + ": cannot be read");
      return nullptr;
    }
    known = {file->identity, ParseMesh(text.str())};
  }
  // The cached result is read in place: only its mesh is copied, into the new template.
  const MeshParseResult &parsed = known.result;
  if (!parsed.mesh) {
    Log(std::string(caller) + ": " + shown + ":" + std::to_string(parsed.error_line) + ": " + parsed.error);
    return nullptr;
  }
  for (const std::string &note : parsed.notes) Log(std::string(caller) + ": " + shown + ": " + note);
  auto mesh = std::make_unique<Mesh>(*parsed.mesh);
  mesh->name = name;
  for (size_t i = 0; i < parsed.texture_files.size(); ++i) {
    const MeshParseResult::TextureFile &tex = parsed.texture_files[i];
    if (tex.name.empty()) continue;
    // Slot i belongs to texture i + 1 of the file; ParseMesh made as many slots as there are
    // entries. A texture that cannot be opened is logged and stays null, and the mesh still loads.
    mesh->textures[i] = OpenTexture(std::string(caller) + ": " + shown + ": texture " + std::to_string(i + 1), tex.name,
                                    tex.name, Texture::Origin::kMesh, tex.uncompressed);
  }
  return mesh;
}

// Every successful call adds a template of its own, even for a name loaded before; LoadGlobal
// hands back the first one instead.
MESHHANDLE MeshStore::Load(const char *name) {
  auto mesh = ReadMesh("oapiLoadMesh", name);
  if (!mesh) return nullptr;
  Mesh *raw = mesh.get();
  templates_.push_back(std::move(mesh));
  template_set_.insert(raw);
  return raw;
}

MESHHANDLE MeshStore::LoadGlobal(const char *name, LoadMeshClbkFunc callback) {
  const std::string key = name ? Lower(Slashes(name)) : std::string();
  if (auto it = global_.find(key); name && it != global_.end()) {
    if (callback) callback(it->second, false);
    return it->second;
  }
  auto mesh = ReadMesh("oapiLoadMeshGlobal", name);
  if (!mesh) return nullptr;
  Mesh *raw = mesh.get();
  templates_.push_back(std::move(mesh));
  template_set_.insert(raw);
  // Stored before the callback runs, so the callback can already use the handle, or load the same
  // name and get this mesh.
  global_[key] = raw;
  if (callback) callback(raw, true);
  return raw;
}

std::unique_ptr<Mesh> MeshStore::Instance(MESHHANDLE template_mesh) {
  const Mesh *source = FindMesh(template_mesh);
  if (!source) return nullptr;
  auto copy = std::make_unique<Mesh>(*source);
  // The copy gets its own tag, whose destructor takes it out of live_ again. The caller owns the
  // copy; its source may be a template or another live instance.
  copy->device.registry_ = live_;
  copy->device.self_ = copy.get();
  live_->insert(copy.get());
  return copy;
}

SURFHANDLE MeshStore::LoadTexture(const char *name, bool dynamic) {
  if (!name || !*name) {
    Log("oapiLoadTexture: no texture name given");
    return nullptr;
  }
  return OpenTexture("oapiLoadTexture", name, name, Texture::Origin::kLoaded, dynamic);
}

void MeshStore::ReleaseTexture(SURFHANDLE tex) {
  if (!tex) return;
  Texture *t = FindTexture(tex);
  if (!t) {
    Log("oapiReleaseTexture: not a texture handle; ignored");
    return;
  }
  // The release is just counted: the object stays in textures_, so the handle remains valid for
  // whoever else uses it.
  ++t->release_count;
}

SURFHANDLE MeshStore::RegisterTexture(const char *name, Texture::Origin kind) {
  const char *caller = kind == Texture::Origin::kExhaust ? "oapiRegisterExhaustTexture" : "oapiRegisterParticleTexture";
  if (!name || !*name) {
    Log(std::string(caller) + ": no texture name given");
    registrations_.push_back({"", kind, nullptr});
    return nullptr;
  }
  // The kind is part of the key, so one name registered for exhaust and for particles gives two
  // textures. A failed load is not stored under the key and is tried again next time, but every
  // call leaves a record in registrations_.
  const std::string key = std::to_string(static_cast<int>(kind)) + ":" + Lower(Slashes(name));
  Texture *tex = nullptr;
  if (auto it = registered_.find(key); it != registered_.end()) {
    tex = it->second;
  } else if ((tex = OpenTexture(caller, name, std::string(name) + ".dds", kind, false))) {
    registered_[key] = tex;
  }
  registrations_.push_back({name, kind, tex});
  return tex;
}

SURFHANDLE MeshStore::CreateSurface(UINT width, UINT height) {
  auto tex = std::make_unique<Texture>();
  tex->origin = Texture::Origin::kSurface;
  tex->dynamic = true;
  tex->image = {width, height, 1, "RGBA32"};
  Texture *raw = tex.get();
  textures_.push_back(std::move(tex));
  texture_set_.insert(raw);
  return raw;
}

Mesh *MeshStore::FindMesh(MESHHANDLE h) const {
  auto *m = static_cast<Mesh *>(h);
  if (!m) return nullptr;
  // The pointer is looked up by its value and not followed, so an unknown handle gives null.
  if (template_set_.count(m) || live_->count(m)) return m;
  return nullptr;
}

Mesh *MeshStore::FindDeviceMesh(DEVMESHHANDLE h) const {
  auto *m = reinterpret_cast<Mesh *>(h);
  // Templates are refused here: only the meshes made by Instance are in live_.
  if (!m || !live_->count(m)) return nullptr;
  return m;
}

Texture *MeshStore::FindTexture(SURFHANDLE h) const {
  if (!h || !texture_set_.count(h)) return nullptr;
  return static_cast<Texture *>(h);
}

// In the order of loading, those of Load and LoadGlobal together; the store keeps ownership of
// them.
std::vector<const Mesh *> MeshStore::Templates() const {
  std::vector<const Mesh *> out;
  for (const auto &m : templates_) out.push_back(m.get());
  return out;
}

std::vector<const Texture *> MeshStore::Textures() const {
  std::vector<const Texture *> out;
  for (const auto &t : textures_) out.push_back(t.get());
  return out;
}

}  // namespace sim
