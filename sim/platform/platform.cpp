/*
 * Keeps the table of simulated modules and ties the platform's parts to one event sink and one
 * clock. Meshes, sound and GDI get callbacks that capture the Platform, so they follow whatever
 * on_event and clock hold at the time of the call. A single non-owning global pointer selects the
 * platform that the free SDK functions act on.
 */
#include "sim/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "sim/files/files.h"

namespace sim {

namespace {

Platform *current = nullptr;

// The base name a module is known by: folders dropped, ".dll" added when the
// name has no extension, compared without regard to case.
std::string ModuleKey(std::string name) {
  // Slashes are unified before the folder is cut off, so "Modules/OrbiterSound" ends up as
  // "orbitersound.dll".
  name = Slashes(std::move(name));
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.find('.') == std::string::npos) name += ".dll";
  return Lower(std::move(name));
}

}  // namespace

// ---------------------------------------------------------------------------
// ModuleRegistry
// ---------------------------------------------------------------------------
ModuleRegistry::Module *ModuleRegistry::LoadedModule(const std::string &name) const {
  const std::string key = ModuleKey(name);
  for (const auto &m : modules_)
    if (m->loaded && ModuleKey(m->name) == key) return m.get();
  return nullptr;
}

HMODULE ModuleRegistry::Register(const std::string &file_name, const Exports &exports) {
  // Keeps at most one loaded module per key, so LoadedModule can return the first match.
  Unregister(file_name);
  auto module = std::make_unique<Module>();
  module->name = file_name;
  // If an export name occurs twice, the later entry wins.
  for (const auto &[name, fn] : exports) module->exports[name] = fn;
  Module *raw = module.get();
  modules_.push_back(std::move(module));
  return reinterpret_cast<HMODULE>(raw);
}

bool ModuleRegistry::Unregister(const std::string &file_name) {
  Module *m = LoadedModule(file_name);
  if (!m) return false;
  // The record stays in modules_, so its address is not reused and an old handle cannot come to
  // mean a newer module.
  m->loaded = false;
  return true;
}

HMODULE ModuleRegistry::Find(const char *name) {
  // GetModuleHandleA(NULL) names the executable, which is no module of ours.
  if (!name) return nullptr;
  Module *m = LoadedModule(name);
  // Failed lookups are recorded as well, under the name exactly as the caller gave it.
  lookups_.push_back({name, m != nullptr});
  return reinterpret_cast<HMODULE>(m);
}

const ModuleRegistry::Module *ModuleRegistry::Get(HMODULE module) const {
  // Compares addresses only and never dereferences `module`, so an arbitrary handle value simply
  // yields null.
  for (const auto &m : modules_)
    if (reinterpret_cast<HMODULE>(m.get()) == module) return m.get();
  return nullptr;
}

FARPROC ModuleRegistry::Proc(HMODULE module, const char *name) const {
  const Module *m = Get(module);
  // A "name" below 0x10000 is an export ordinal in Windows; we export by name only.
  if (!m || !m->loaded || reinterpret_cast<std::uintptr_t>(name) < 0x10000) return nullptr;
  auto it = m->exports.find(name);
  return it == m->exports.end() ? nullptr : it->second;
}

std::vector<std::string> ModuleRegistry::Loaded() const {
  std::vector<std::string> out;
  for (const auto &m : modules_)
    if (m->loaded) out.push_back(m->name);
  return out;
}

// ---------------------------------------------------------------------------
// Platform
// ---------------------------------------------------------------------------
Platform::Platform(std::filesystem::path root, bool graphics_client, bool sound,
                   std::shared_ptr<MeshFiles> mesh_files)
    : root_(std::move(root)),
      meshes_(
          root_, [this](const std::string &kind, const std::string &text) { Report(kind, text); },
          std::move(mesh_files)),
      sound_(
          root_, [this](const std::string &kind, const std::string &text) { Report(kind, text); },
          [this] { return Now(); }),
      graphics_(graphics_client),
      gdi_([this](const std::string &kind, const std::string &text) { Report(kind, text); }) {
  // The add-ons become visible to Find only through this registration; graphics_ and sound_ exist
  // either way.
  if (sound) modules_.Register("OrbiterSound.dll", SoundAddonExports());
  if (graphics_client) modules_.Register(GraphicsClient::kModuleName, GraphicsClient::Exports());
}

Platform::~Platform() {
  // Clears the pointer only if it is still this one, so destroying an older platform leaves a
  // newer current one in place.
  if (current == this) current = nullptr;
}

void Platform::Report(const std::string &kind, const std::string &text) {
  if (on_event) {
    on_event(kind, text);
  } else {
    std::cerr << "[" << kind << "] " << text << "\n";
  }
}

Platform &CurrentPlatform() {
  if (!current) {
    std::fputs("kq2sim: a simulator function was called with no live World\n", stderr);
    // Aborts because a reference return leaves no way to signal a missing platform;
    // CurrentPlatformOrNull is the variant that can.
    std::abort();
  }
  return *current;
}

Platform *CurrentPlatformOrNull() { return current; }

// Takes no ownership and does not restore the previous platform; null leaves none current.
void SetCurrentPlatform(Platform *platform) { current = platform; }

}  // namespace sim
