// Room platform/: the process around the World; it uses visual/ and files/.
//
// The platform side of the stand-in simulator: what a vessel reaches besides the
// world itself. Mesh templates and textures under the root folder, the modules
// "loaded" in the process (a sound add-on and a graphics client that may be
// present or absent), and the GDI calls of the cockpit labels.
//
// The World owns one Platform and makes it current; the SDK functions implemented
// here (oapiLoadMesh, GetModuleHandleA, CreateFontA ...) act on the current one.
// Everything the platform has to say (log lines, sounds played) goes to on_event;
// the World stamps it with the simulation time and keeps it in its timeline.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/platform/gdi.h"
#include "sim/platform/graphics.h"
#include "sim/platform/sound.h"
#include "sim/visual/mesh.h"  // struct Mesh: MESHHANDLE is a Mesh*, DEVMESHHANDLE an (int*) of a vessel's Mesh copy

namespace sim {

// Modules "loaded" in the process, by file name ("OrbiterSound.dll"), each a table
// of exported entry points. Module names are matched as Windows does: without
// regard to case, ".dll" added when the name has no extension, folders ignored.
class ModuleRegistry {
 public:
  using Exports = std::vector<std::pair<std::string, FARPROC>>;
  struct Module {
    std::string name;
    std::map<std::string, FARPROC> exports;  // export names are case-sensitive
    bool loaded = true;
  };
  struct Lookup {  // one GetModuleHandleA call
    std::string name;
    bool found;
  };

  ModuleRegistry() = default;
  ModuleRegistry(const ModuleRegistry &) = delete;
  ModuleRegistry &operator=(const ModuleRegistry &) = delete;

  // Loads a module with the given exports; a module already loaded under that
  // name is unloaded first, so its old handle finds nothing any more.
  HMODULE Register(const std::string &file_name, const Exports &exports);
  // False when no module of that name is loaded.
  bool Unregister(const std::string &file_name);

  HMODULE Find(const char *name);                        // GetModuleHandleA
  FARPROC Proc(HMODULE module, const char *name) const;  // GetProcAddress

  // Inspection.
  const Module *Get(HMODULE module) const;  // also a module since unloaded; null if never ours
  std::vector<std::string> Loaded() const;
  const std::vector<Lookup> &Lookups() const { return lookups_; }

 private:
  Module *LoadedModule(const std::string &name) const;

  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Lookup> lookups_;
};

class Platform {
 public:
  // graphics_client: "D3D9Client.dll" is loaded; sound: "OrbiterSound.dll" is loaded.
  Platform(std::filesystem::path root, bool graphics_client, bool sound, std::shared_ptr<MeshFiles> mesh_files = nullptr);
  ~Platform();  // stops being the current platform if it was
  Platform(const Platform &) = delete;
  Platform &operator=(const Platform &) = delete;

  MeshStore &meshes() { return meshes_; }
  ModuleRegistry &modules() { return modules_; }
  SoundAddon &sound() { return sound_; }
  GraphicsClient &graphics() { return graphics_; }
  Gdi &gdi() { return gdi_; }
  const std::filesystem::path &root() const { return root_; }

  // Sink of the platform's events: kinds "log" (a simulator-log line) and "sound"
  // (a wave started). Unset, they go to standard error.
  std::function<void(std::string kind, std::string text)> on_event;
  // Simulation time [s] for the sound add-on's plays; unset, 0.
  std::function<double()> clock;

  void Report(const std::string &kind, const std::string &text);
  double Now() const { return clock ? clock() : 0.0; }

 private:
  std::filesystem::path root_;
  MeshStore meshes_;
  ModuleRegistry modules_;
  SoundAddon sound_;
  GraphicsClient graphics_;
  Gdi gdi_;
};

// The export table of "OrbiterSound.dll": name -> entry point.
std::vector<std::pair<std::string, FARPROC>> SoundAddonExports();

// The platform of the live World; aborts with a message if there is none.
Platform &CurrentPlatform();
void SetCurrentPlatform(Platform *platform);
// The current platform or null, for code that has something sensible to do without one.
Platform *CurrentPlatformOrNull();

}  // namespace sim

// "Mmm dd yyyy" as YYMMDD, or 0. Exported for the SDK's static library (GetModuleVersion); no SDK header
// declares it, so a vessel module cannot call it.
DLLEXPORT int Date2Int(char *date);
