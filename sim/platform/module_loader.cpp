/*
 * Opens vessel libraries on demand, resolves their entry points by name and keeps them until
 * UnloadAll. Load returns an existing entry first; otherwise it checks the name, opens the file,
 * verifies the required exports, records the module and then runs its initialiser.
 */
#include "sim/platform/module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

#include "sim/files/error.h"
#include "sim/files/files.h"

namespace sim {

namespace {

template <typename F>
F Symbol(void *library, const char *name) {
  // dlsym gives null for an absent symbol, which is how optional entry points stay null.
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

ModuleLoader::ModuleLoader(std::filesystem::path modules_dir, std::function<void(const std::string &)> log)
    : dir_(std::move(modules_dir)), log_(std::move(log)) {}

ModuleLoader::~ModuleLoader() { UnloadAll(); }

VesselModule &ModuleLoader::Load(const std::string &name) {
  for (auto &m : modules_) {
    if (m->name == name) return *m;
  }
  auto relative = SafeRelativePath(name);
  if (!relative || name.empty()) throw Error("module name \"" + name + "\" does not name a file in " + dir_.string());
  std::filesystem::path path = dir_ / *relative;
  // Appends instead of replacing an extension: "a.b" becomes "a.b.so".
  path += ".so";

  auto m = std::make_unique<VesselModule>();
  m->name = name;
  m->path = path;
  // Without the error code a name too long for the file system would throw past the caller's sim::Error.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw Error("module " + name + " not found: " + path.string());
  m->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m->library) {
    const char *why = dlerror();
    throw Error("module " + name + " cannot be loaded: " + (why ? why : path.string()));
  }
  m->instance = reinterpret_cast<HINSTANCE>(m->library);
  m->init_module = Symbol<void (*)(HINSTANCE)>(m->library, "InitModule");
  m->exit_module = Symbol<void (*)(HINSTANCE)>(m->library, "ExitModule");
  m->ovc_init = Symbol<VESSEL *(*)(OBJHANDLE, int)>(m->library, "ovcInit");
  m->ovc_exit = Symbol<void (*)(VESSEL *)>(m->library, "ovcExit");
  m->module_version = Symbol<int (*)()>(m->library, "GetModuleVersion");
  m->module_date = Symbol<char *(*)()>(m->library, "ModuleDate");
  // Checked before the module is recorded, so a rejected library is closed here and UnloadAll
  // never sees it.
  if (!m->ovc_init || !m->ovc_exit) {
    const char *missing = !m->ovc_init ? "ovcInit" : "ovcExit";
    dlclose(m->library);
    throw Error("module " + name + " (" + path.string() + ") does not export " + missing);
  }

  std::string line = "Module " + name + ".so";
  if (m->module_date || m->module_version) {
    line += " [Build " + std::string(m->module_date ? m->module_date() : "?") + ", API " +
            std::to_string(m->module_version ? m->module_version() : 0) + "]";
  }
  log_(line);
  modules_.push_back(std::move(m));
  // The reference points at the heap object, not the vector slot, so it survives later loads that
  // grow modules_.
  VesselModule &loaded = *modules_.back();
  if (loaded.init_module) loaded.init_module(loaded.instance);
  return loaded;
}

void ModuleLoader::UnloadAll() {
  while (!modules_.empty()) {
    std::unique_ptr<VesselModule> m = std::move(modules_.back());
    modules_.pop_back();
    // Must come before dlclose, which may unmap the code this pointer leads to. The entry has
    // already left modules_, so Loaded() no longer lists it during the call.
    if (m->exit_module) m->exit_module(m->instance);
    dlclose(m->library);
  }
}

std::vector<const VesselModule *> ModuleLoader::Loaded() const {
  std::vector<const VesselModule *> out;
  for (const auto &m : modules_) out.push_back(m.get());
  return out;
}

}  // namespace sim
