// Vessel modules: shared libraries in <root>/Modules, loaded with dlopen the way the real simulator loads
// its DLLs. A library is loaded once per World: InitModule runs right after loading, ovcInit/ovcExit per
// vessel, ExitModule before the library is closed, so module-wide state starts fresh in every World.
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VESSEL;

namespace sim {

struct VesselModule {
  std::string name;                          // as the class file gives it, e.g. "kq2_capsule"
  std::filesystem::path path;                // <root>/Modules/<name>.so
  void *library = nullptr;                   // dlopen handle
  HINSTANCE instance = nullptr;              // what InitModule and ExitModule are given
  void (*init_module)(HINSTANCE) = nullptr;  // optional
  void (*exit_module)(HINSTANCE) = nullptr;  // optional
  VESSEL *(*ovc_init)(OBJHANDLE, int) = nullptr;
  void (*ovc_exit)(VESSEL *) = nullptr;
  int (*module_version)() = nullptr;  // GetModuleVersion, optional
  // ModuleDate, optional; the SDK declares it char *(), and a call through any other type is undefined.
  char *(*module_date)() = nullptr;
  int vessels_created = 0;
  int vessels_alive = 0;
};

class ModuleLoader {
 public:
  // `log` receives the loader's simulator-log lines.
  ModuleLoader(std::filesystem::path modules_dir, std::function<void(const std::string &)> log);
  ~ModuleLoader();  // UnloadAll()
  ModuleLoader(const ModuleLoader &) = delete;
  ModuleLoader &operator=(const ModuleLoader &) = delete;

  // The loaded library of that name, loading it (and calling InitModule) the first time. Throws sim::Error
  // for a name that leaves the Modules folder, a missing or unloadable library, or one without ovcInit or
  // ovcExit.
  VesselModule &Load(const std::string &name);
  // ExitModule of every library, then dlclose, in reverse order of loading.
  void UnloadAll();

  std::vector<const VesselModule *> Loaded() const;
  const std::filesystem::path &Folder() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::function<void(const std::string &)> log_;
  std::vector<std::unique_ptr<VesselModule>> modules_;
};

}  // namespace sim
