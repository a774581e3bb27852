/*
 * Turns mesh text files and texture file names into handles, and backs the SDK's mesh, texture and
 * material functions with them. A load goes from FindFile, which resolves a name under the root
 * folder, through ReadMesh and ParseMesh to a template that the store owns; Instance then makes
 * the separate copies. Handles are plain object addresses, so the Find functions look an address
 * up in the store's sets before anything is read through it. The SDK functions at the end take the
 * store from the current platform, check their handles that way and report unknown ones to the
 * log.
 */
#include "sim/mesh.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "sim/platform.h"

namespace fs = std::filesystem;

namespace sim {

namespace detail {
// A template or a plain copy has an empty registry_, so the lock fails and nothing is erased. The
// weak pointer also lets a device mesh outlive the store: the set is then gone and there is
// nothing to update.
DeviceMeshTag::~DeviceMeshTag() {
  if (auto registry = registry_.lock()) registry->erase(self_);
}
}  // namespace detail

namespace {

// Stays in any slot the file counts but gives no MATERIAL line: white diffuse and ambient, opaque
// black specular and emissive, power 0.
const MATERIAL kDefaultMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};

std::vector<std::string> Tokens(const std::string &line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// The whole token has to be digits: "12x" stops early, "-1" does not match, and a value too large
// for the type sets ec. `out` may already hold 12 after "12x", so use it only when the result is
// true.
bool ParseCount(const std::string &s, unsigned long &out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// from_chars also reads "inf" and "nan", which is why the finite check is needed.
bool ParseFloat(const std::string &s, float &out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so each byte goes in as unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The rest of `line` after its first `skip` whitespace-separated tokens, without
// surrounding blanks: a texture file name may contain spaces.
std::string RestAfter(const std::string &line, int skip) {
  // "TEXTURE 2  my panel.dds " with skip 2 gives "my panel.dds": each round passes blanks and then
  // one token, and the blanks at both ends are trimmed after that. Too few tokens give an empty
  // string.
  size_t pos = 0;
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (int i = 0; i < skip; ++i) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    while (pos < line.size() && !blank(line[pos])) ++pos;
  }
  while (pos < line.size() && blank(line[pos])) ++pos;
  size_t end = line.size();
  while (end > pos && blank(line[end - 1])) --end;
  return line.substr(pos, end - pos);
}

}  // namespace

// One pass over the lines, stopping at the first error. The mesh is built in a local and moved
// into the result only at the end, so a failed parse never hands out a half-filled one.
MeshParseResult ParseMesh(const std::string &text) {
  MeshParseResult result;
  Mesh mesh;
  bool header = false, have_groups = false, have_materials = false, have_textures = false;
  std::vector<bool> material_given, texture_given;
  int line_no = 0;
  auto fail = [&](std::string message) {
    result.mesh.reset();
    result.error_line = line_no;
    result.error = std::move(message);
    result.texture_files.clear();
    return result;
  };
  // Returns an empty string on success and the message otherwise. `seen` is set only after all
  // checks pass, and the limit is tested before the caller sizes any vector with n.
  auto count_of = [&](const std::vector<std::string> &tok, bool &seen, unsigned long &n) -> std::string {
    if (seen) return tok[0] + " given twice";
    if (tok.size() != 2) return tok[0] + " takes one count";
    if (!ParseCount(tok[1], n)) return tok[0] + ": '" + tok[1] + "' is not a count";
    if (n > MeshStore::kMaxCount)
      return tok[0] + " " + tok[1] + " is more than " + std::to_string(MeshStore::kMaxCount);
    seen = true;
    return {};
  };

  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++line_no;
    // Without a '#', find gives npos and the whole line is kept. The cut comes before any keyword
    // is looked at, so a texture file name cannot contain '#'. A carriage return at the end counts
    // as a blank, so files with CRLF line ends parse as well.
    std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> tok = Tokens(line);
    if (tok.empty()) continue;
    const std::string &kw = tok[0];
    if (!header) {
      if (kw != "KQ2MESH" || tok.size() != 2) return fail("expected 'KQ2MESH 1' as the first line");
      if (tok[1] != "1") return fail("unsupported mesh format version '" + tok[1] + "'");
      header = true;
      continue;
    }
    unsigned long n = 0;
    if (kw == "GROUPS") {
      if (auto e = count_of(tok, have_groups, n); !e.empty()) return fail(e);
      mesh.group_count = static_cast<UINT>(n);
    } else if (kw == "MATERIALS") {
      if (auto e = count_of(tok, have_materials, n); !e.empty()) return fail(e);
      // Sized here, so that the MATERIAL lines that follow can be checked against a fixed range.
      mesh.materials.assign(n, kDefaultMaterial);
      material_given.assign(n, false);
    } else if (kw == "TEXTURES") {
      if (auto e = count_of(tok, have_textures, n); !e.empty()) return fail(e);
      mesh.textures.assign(n, nullptr);
      result.texture_files.assign(n, {});
      texture_given.assign(n, false);
    } else if (kw == "MATERIAL") {
      // Without a count every index would be refused as out of range anyway; this test gives the
      // message that names the real cause.
      if (!have_materials) return fail("MATERIAL before MATERIALS");
      // 19 tokens are the keyword, the index, four colours of four numbers and the power.
      if (tok.size() != 19)
        return fail("MATERIAL takes an index and 17 numbers, found " + std::to_string(tok.size() - 1));
      if (!ParseCount(tok[1], n) || n >= mesh.materials.size())
        return fail("material index '" + tok[1] + "' is not in 0.." + std::to_string(mesh.materials.size()) + "-1");
      if (material_given[n]) return fail("MATERIAL " + tok[1] + " given twice");
      float v[17];
      for (int i = 0; i < 17; ++i)
        if (!ParseFloat(tok[2 + i], v[i])) return fail("'" + tok[2 + i] + "' is not a number");
      mesh.materials[n] = {{v[0], v[1], v[2], v[3]},
                           {v[4], v[5], v[6], v[7]},
                           {v[8], v[9], v[10], v[11]},
                           {v[12], v[13], v[14], v[15]},
                           v[16]};
      material_given[n] = true;
    } else if (kw == "TEXTURE") {
      if (!have_textures) return fail("TEXTURE before TEXTURES");
      if (tok.size() < 3) return fail("TEXTURE takes an index and a file name");
      // Slots are 1-based: after TEXTURES 3 the indices 1 to 3 are taken and stored at 0 to 2.
      // Refusing 0 also keeps n - 1 from wrapping round.
      if (!ParseCount(tok[1], n) || n < 1 || n > mesh.textures.size())
        return fail("texture index '" + tok[1] + "' is not in 1.." + std::to_string(mesh.textures.size()));
      if (texture_given[n - 1]) return fail("TEXTURE " + tok[1] + " given twice");
      // Taken from the line and not from the tokens, which would break up a name with spaces.
      result.texture_files[n - 1] = RestAfter(line, 2);
      texture_given[n - 1] = true;
    } else {
      return fail("unknown keyword '" + kw + "'");
    }
  }
  // Reached when the text holds nothing but blank lines and comments.
  if (!header) return fail("empty mesh file: expected 'KQ2MESH 1'");
  result.mesh = std::move(mesh);
  return result;
}

MeshStore::MeshStore(fs::path root, Report report) : root_(std::move(root)), report_(std::move(report)) {}

void MeshStore::Log(const std::string &text) const {
  if (report_) report_("log", text);
}

// Walks down from the root one path component at a time. At each level the exact name wins; only
// when it is absent is the directory searched without regard to case. File system errors count as
// "not found" through `ec`.
std::optional<fs::path> FindFile(const fs::path &root, const std::string &folder, const std::string &name) {
  std::string rel = Slashes(name);
  // Tested after the slashes are turned, so a leading '\' is refused as well. The colon test
  // catches drive letters.
  if (rel.empty() || rel.front() == '/' || rel.find(':') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto &p : {folder, rel}) {
    std::istringstream in(p);
    std::string part;
    while (std::getline(in, part, '/')) {
      // Doubled slashes and "." drop out: "KQ2//./a.dds" becomes KQ2, a.dds.
      if (part.empty() || part == ".") continue;
      if (part == "..") return std::nullopt;  // never outside the root folder
      parts.push_back(part);
    }
  }
  std::error_code ec;
  fs::path cur = root;
  for (const auto &part : parts) {
    fs::path exact = cur / part;
    if (fs::exists(exact, ec)) {
      cur = exact;
      continue;
    }
    std::optional<fs::path> match;
    const std::string want = Lower(part);
    for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path candidate = it->path();
      // Several entries may differ only in case; taking the smallest path makes the choice
      // independent of the order in which the directory lists them.
      if (Lower(candidate.filename().string()) == want && (!match || candidate < *match)) match = candidate;
    }
    if (!match) return std::nullopt;
    cur = *match;
  }
  // A name that leads to a directory is not a file and is refused here.
  if (!fs::is_regular_file(cur, ec)) return std::nullopt;
  return cur;
}

// The store keeps ownership and the caller gets the address, which stays the same when textures_
// grows because each texture is its own allocation. Entering it in texture_set_ is what makes
// FindTexture accept the handle.
Texture *MeshStore::NewTexture(std::string name, fs::path file, Texture::Origin origin, bool dynamic) {
  auto tex = std::make_unique<Texture>();
  tex->name = std::move(name);
  tex->file = std::move(file);
  tex->origin = origin;
  tex->dynamic = dynamic;
  Texture *raw = tex.get();
  textures_.push_back(std::move(tex));
  texture_set_.insert(raw);
  return raw;
}

// Every failure is logged under the name of the SDK function in `caller` and gives null. A missing
// texture is milder: it is logged, its slot stays null and the mesh still loads.
std::unique_ptr<Mesh> MeshStore::ReadMesh(const char *caller, const char *name) {
  if (!name || !*name) {
    Log(std::string(caller) + ": no mesh name given");
    return nullptr;
  }
  const std::string shown = "Meshes/" + Slashes(name) + ".msh";
  auto file = Locate("Meshes", std::string(name) + ".msh");
  if (!file) {
    Log(std::string(caller) + ": mesh file not found: " + shown);
    return nullptr;
  }
  std::ifstream in(*file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Catches a file that could not be opened. An empty file passes, since the insertion that finds
  // no characters marks `text` and not `in`; ParseMesh then refuses it.
  if (!in) {
    Log(std::string(caller) + ": " + shown + ": cannot be read");
    return nullptr;
  }
  MeshParseResult parsed = ParseMesh(text.str());
  if (!parsed.mesh) {
    Log(std::string(caller) + ": " + shown + ":" + std::to_string(parsed.error_line) + ": " + parsed.error);
    return nullptr;
  }
  auto mesh = std::make_unique<Mesh>(std::move(*parsed.mesh));
  mesh->name = name;
  for (size_t i = 0; i < parsed.texture_files.size(); ++i) {
    const std::string &tex_name = parsed.texture_files[i];
    if (tex_name.empty()) continue;
    if (auto tex_file = Locate("Textures", tex_name)) {
      // A new texture for each slot, even when two slots or two meshes name the same file.
      mesh->textures[i] = NewTexture(tex_name, *tex_file, Texture::Origin::kMesh, false);
    } else {
      Log(std::string(caller) + ": " + shown + ": texture " + std::to_string(i + 1) + " not found: Textures/" +
          Slashes(tex_name));
    }
  }
  return mesh;
}

MESHHANDLE MeshStore::Load(const char *name) {
  auto mesh = ReadMesh("oapiLoadMesh", name);
  if (!mesh) return nullptr;
  Mesh *raw = mesh.get();
  templates_.push_back(std::move(mesh));
  template_set_.insert(raw);
  return raw;
}

MESHHANDLE MeshStore::LoadGlobal(const char *name, LoadMeshClbkFunc callback) {
  // Case and slash direction do not matter for the cache: "KQ2\Pod" and "kq2/pod" share one
  // template.
  const std::string key = name ? Lower(Slashes(name)) : std::string();
  // A null name must not match the cache; it goes on to ReadMesh, which logs it. Failed loads are
  // not cached, so a later call tries the file again.
  if (auto it = global_.find(key); name && it != global_.end()) {
    if (callback) callback(it->second, false);
    return it->second;
  }
  auto mesh = ReadMesh("oapiLoadMeshGlobal", name);
  if (!mesh) return nullptr;
  Mesh *raw = mesh.get();
  templates_.push_back(std::move(mesh));
  template_set_.insert(raw);
  // Entered before the callback runs, so a callback that asks for the same name gets this template
  // and does not load it again.
  global_[key] = raw;
  if (callback) callback(raw, true);
  return raw;
}

// Materials and the list of texture slots are copied, while the textures themselves are shared
// through their handles. Since FindMesh accepts live copies too, a copy can be made from another
// copy.
std::unique_ptr<Mesh> MeshStore::Instance(MESHHANDLE template_mesh) {
  const Mesh *source = FindMesh(template_mesh);
  if (!source) return nullptr;
  auto copy = std::make_unique<Mesh>(*source);
  // Copying a Mesh leaves its tag blank, so the tag is filled in here, with the address of the
  // copy. That address is what the destructor later removes from live_.
  copy->device.registry_ = live_;
  copy->device.self_ = copy.get();
  live_->insert(copy.get());
  return copy;
}

// Makes a new handle at each call and takes the name with its extension, whereas RegisterTexture
// adds ".dds" and reuses its handles.
SURFHANDLE MeshStore::LoadTexture(const char *name, bool dynamic) {
  if (!name || !*name) {
    Log("oapiLoadTexture: no texture name given");
    return nullptr;
  }
  auto file = Locate("Textures", name);
  if (!file) {
    Log("oapiLoadTexture: texture file not found: Textures/" + Slashes(name));
    return nullptr;
  }
  return NewTexture(name, *file, Texture::Origin::kLoaded, dynamic);
}

void MeshStore::ReleaseTexture(SURFHANDLE tex) {
  if (!tex) return;
  Texture *t = FindTexture(tex);
  if (!t) {
    Log("oapiReleaseTexture: not a texture handle; ignored");
    return;
  }
  // Only counted: the texture stays in the store, and its handle still passes FindTexture.
  ++t->release_count;
}

// Records every call in registrations_, including those that fail and those answered from the
// cache.
SURFHANDLE MeshStore::RegisterTexture(const char *name, Texture::Origin kind) {
  const char *caller = kind == Texture::Origin::kExhaust ? "oapiRegisterExhaustTexture" : "oapiRegisterParticleTexture";
  if (!name || !*name) {
    Log(std::string(caller) + ": no texture name given");
    registrations_.push_back({"", kind, nullptr});
    return nullptr;
  }
  // The kind is part of the key, so the same file registered for exhaust and for particles gives
  // two textures. "Exhaust2" as an exhaust texture has the key "2:exhaust2".
  const std::string key = std::to_string(static_cast<int>(kind)) + ":" + Lower(Slashes(name));
  Texture *tex = nullptr;
  if (auto it = registered_.find(key); it != registered_.end()) {
    tex = it->second;
  } else if (auto file = Locate("Textures", std::string(name) + ".dds")) {
    tex = NewTexture(name, *file, kind, false);
    registered_[key] = tex;
  } else {
    Log(std::string(caller) + ": texture file not found: Textures/" + Slashes(name) + ".dds");
  }
  registrations_.push_back({name, kind, tex});
  return tex;
}

// The cast pointer is only compared by address until one of the sets confirms it, so a stale
// handle is not read through.
Mesh *MeshStore::FindMesh(MESHHANDLE h) const {
  auto *m = static_cast<Mesh *>(h);
  if (!m) return nullptr;
  if (template_set_.count(m) || live_->count(m)) return m;
  return nullptr;
}

// Templates are refused here, unlike in FindMesh: only the copies in live_ count.
Mesh *MeshStore::FindDeviceMesh(DEVMESHHANDLE h) const {
  auto *m = reinterpret_cast<Mesh *>(h);
  if (!m || !live_->count(m)) return nullptr;
  return m;
}

// Looked up as a plain address first, and cast to a texture only once it is known to be one.
Texture *MeshStore::FindTexture(SURFHANDLE h) const {
  if (!h || !texture_set_.count(h)) return nullptr;
  return static_cast<Texture *>(h);
}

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

// ---------------------------------------------------------------------------
// SDK functions
// ---------------------------------------------------------------------------
namespace {

sim::MeshStore &Store() { return sim::CurrentPlatform().meshes(); }

// Garbage or stale handles are a fault of the caller worth a log line; a null
// handle (a mesh that was never found) is an ordinary case and stays quiet.
void ComplainUnknown(const char *fn, const void *h, const char *what) {
  if (h) sim::CurrentPlatform().Report("log", std::string(fn) + ": not a " + what + " handle; ignored");
}

// Null passes, because setting a null texture is how a slot is emptied.
bool ValidSurface(const char *fn, SURFHANDLE tex) {
  if (!tex || Store().FindTexture(tex)) return true;
  sim::CurrentPlatform().Report("log", std::string(fn) + ": not a texture handle; ignored");
  return false;
}

// texidx is 1-based. An index out of range returns false without a log line; an unknown texture
// handle is logged.
bool SetTextureOn(const char *fn, sim::Mesh *mesh, DWORD texidx, SURFHANDLE tex) {
  if (texidx < 1 || texidx > mesh->textures.size() || !ValidSurface(fn, tex)) return false;
  mesh->textures[texidx - 1] = tex;
  return true;
}

}  // namespace

MESHHANDLE oapiLoadMesh(const char *fname) { return Store().Load(fname); }

const MESHHANDLE oapiLoadMeshGlobal(const char *fname) { return Store().LoadGlobal(fname); }

const MESHHANDLE oapiLoadMeshGlobal(const char *fname, LoadMeshClbkFunc fClbk) {
  return Store().LoadGlobal(fname, fClbk);
}

SURFHANDLE oapiLoadTexture(const char *fname, bool dynamic) { return Store().LoadTexture(fname, dynamic); }

void oapiReleaseTexture(SURFHANDLE hTex) { Store().ReleaseTexture(hTex); }

SURFHANDLE oapiGetTextureHandle(MESHHANDLE hMesh, DWORD texidx) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiGetTextureHandle", hMesh, "mesh");
    return nullptr;
  }
  // Null is returned both for an index out of range and for a slot that holds no texture.
  if (texidx < 1 || texidx > mesh->textures.size()) return nullptr;
  return mesh->textures[texidx - 1];
}

// On a template this changes what later copies start with; copies already made have their own
// slots and keep them.
bool oapiSetTexture(MESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetTexture", hMesh, "mesh");
    return false;
  }
  return SetTextureOn("oapiSetTexture", mesh, texidx, tex);
}

bool oapiSetTexture(DEVMESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetTexture", hMesh, "device mesh");
    return false;
  }
  return SetTextureOn("oapiSetTexture", mesh, texidx, tex);
}

// Gives a pointer into the mesh itself, so writing through it changes the mesh directly. It must
// not be used after the mesh is destroyed.
MATERIAL *oapiMeshMaterial(MESHHANDLE hMesh, DWORD idx) {
  sim::Mesh *mesh = Store().FindMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiMeshMaterial", hMesh, "mesh");
    return nullptr;
  }
  return idx < mesh->materials.size() ? &mesh->materials[idx] : nullptr;
}

// Copies the material out instead of giving a pointer. Returns 0 on success, 3 for an unknown
// device mesh and 4 for an index out of range or a null `mat`.
int oapiMeshMaterial(DEVMESHHANDLE hMesh, DWORD idx, MATERIAL *mat) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiMeshMaterial", hMesh, "device mesh");
    return 3;
  }
  if (idx >= mesh->materials.size() || !mat) return 4;
  *mat = mesh->materials[idx];
  return 0;
}

// Uses the same return codes as the reading function above. Only this one copy changes, not its
// template or other copies.
int oapiSetMaterial(DEVMESHHANDLE hMesh, DWORD matidx, const MATERIAL *mat) {
  sim::Mesh *mesh = Store().FindDeviceMesh(hMesh);
  if (!mesh) {
    ComplainUnknown("oapiSetMaterial", hMesh, "device mesh");
    return 3;
  }
  if (matidx >= mesh->materials.size() || !mat) return 4;
  mesh->materials[matidx] = *mat;
  return 0;
}

SURFHANDLE oapiRegisterExhaustTexture(char *name) {
  return Store().RegisterTexture(name, sim::Texture::Origin::kExhaust);
}

SURFHANDLE oapiRegisterParticleTexture(char *name) {
  return Store().RegisterTexture(name, sim::Texture::Origin::kParticle);
}
