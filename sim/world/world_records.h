// What a World is made with, and the records it keeps for the runner and the tests: its configuration, the
// events of its timeline, the input box a module opened.
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim/script/script_sandbox.h"

namespace sim {

struct MeshFiles;  // sim/visual/mesh.h

// What a Dock call does to the motion of the side it moves (docs/docking.md, "Which side moves").
enum class DockRule {
  kHost,      // as the real simulator: the moved side is carried rigidly by the other and takes its motion
  kMomentum,  // the moved side keeps its own motion, so that the joined structure keeps both sides' momentum
};

struct WorldConfig {
  std::filesystem::path root;              // the simulator's root folder
  double dt = 0.02;                        // [s] length of every step
  bool graphics_client = false;            // the stand-in graphics client is loaded
  bool sound_addon = false;                // the stand-in sound add-on is loaded
  std::filesystem::path log_file;          // empty: <root>/kq2sim.log
  double mjd = 51544.5;                    // [days] start date unless a scenario sets one
  int cockpit_mode = COCKPIT_GENERIC;      // what oapiCockpitMode answers until told otherwise
  bool auto_visuals = false;               // every vessel gets a visual right after its creation
  DockRule dock_rule = DockRule::kHost;    // what a Dock call does to the motion of the side it moves
  int hud_width = 1024, hud_height = 768;  // [px] of the HUD surface
  bool draw_hud = false;                   // the focus vessel draws its HUD at the end of every frame
  double density_scale = 1;                // factor on the atmosphere's density and pressure (a dispersed flight)
  ScriptLimits script;                     // what a mission script may reach and spend
  std::shared_ptr<MeshFiles> mesh_files;   // the parsed mesh files to share with other Worlds; null: its own
};

// The simulator log's file: WorldConfig::log_file, else <root>/kq2sim.log.
inline std::filesystem::path LogPath(const WorldConfig &c) {
  return c.log_file.empty() ? c.root / "kq2sim.log" : c.log_file;
}

// One entry of the timeline. Kinds: created, deleted, dock, undock, attach, detach, focus, inputbox, mesh, log,
// and whatever the platform reports (sound ...).
struct Event {
  double t;  // [s] simulation time
  std::string kind;
  std::string text;
};

// An input box the module opened and nobody has answered yet.
struct InputBox {
  std::string title;
  bool (*callback)(void *, char *, void *) = nullptr;
  std::string initial;  // the text the box starts with (the buf argument)
  int visible_length = 20;
  void *usrdata = nullptr;
  double opened_at = 0;  // [s]
};

}  // namespace sim
