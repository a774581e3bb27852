// The runner's cockpit: the cockpit mode to fly in, timed clicks in the virtual cockpit, a visual for every
// vessel, the HUD taken at the end of the flight or at a given time, as text and as a picture, and a picture
// of the vessels from outside (--view-png).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/world/world.h"
#include "view_picture.h"

namespace CLI {
class App;
}

namespace runner {

// A click on a virtual-cockpit area at a simulation time (`--click T:AREA:U:V`); u runs from the area's left
// edge (0) to its right (1), v from its top (0) to its bottom (1).
struct TimedClick {
  double t;  // [s]
  int area;
  double u, v;
};

struct CockpitOptions {
  int mode = COCKPIT_GENERIC;      // --cockpit generic|panel|vc
  std::vector<TimedClick> clicks;  // in time order
  bool visual = false;             // every vessel gets a visual
  int hud_width = 1024;            // [px]
  int hud_height = 768;            // [px]
  std::filesystem::path hud_text;  // one line per HUD text; empty: none
  std::filesystem::path hud_png;   // the HUD as a picture; empty: none
  std::optional<double> hud_at;    // [s] when the HUD is taken; none: at the end of the flight
  ViewOptions view;                // --view-png and its camera
};

// "T:AREA:U:V" with AREA a whole number and U, V within 0..1.
TimedClick ParseTimedClick(const std::string &arg);

// The cockpit options of kq2sim's command line: Add declares them, Finish turns what was given into
// `options` (throws UsageError for what it cannot use).
class CockpitCommandLine {
 public:
  void Add(CLI::App &app);
  void Finish(CockpitOptions &options) const;

 private:
  std::string mode_ = "generic", hud_size_ = "1024x768", hud_text_, hud_png_;
  std::string view_png_, view_size_ = "1024x768", view_from_ = "0.55,0.35,0.75", view_sun_, view_target_ = "0,0,0", view_up_ = "0,1,0";
  std::string view_at_, view_distance_ = "12", view_fov_ = "40";
  std::vector<std::string> clicks_;
  bool visual_ = false, view_cockpit_ = false;
  std::string hud_at_;
};

// One line per text: "x y 0xBBGGRR text". Throws sim::Error "cannot write FILE: why", keeping the old file.
void WriteHudText(const sim::HudFrame &frame, const std::filesystem::path &file);
// The HUD's texts in their colours on a dark background, in a real font, as a PNG of the HUD's size. Throws as
// WriteHudText.
void WriteHudPicture(const sim::HudFrame &frame, const std::filesystem::path &file);

// What the cockpit options ask of the World: visuals and the HUD's size.
void ConfigureCockpit(const CockpitOptions &options, sim::WorldConfig &config);

// The cockpit side of one flight.
class CockpitSession {
 public:
  CockpitSession(const CockpitOptions &options, std::ostream &out) : options_(options), out_(out) {}

  // After the scenario is loaded: the crew takes its seat in the cockpit asked for.
  void Start(sim::World &world);
  // Clicks whose time has come, before the step that starts at that time.
  void BeforeStep(sim::World &world);
  // The HUD, once --hud-at has come.
  void AfterStep(sim::World &world);
  // At the end of the flight: the HUD if not yet taken, and the clicks that were never made.
  void Finish(sim::World &world);
  // The HUD files that could not be written, a line each ("--hud-png: cannot write FILE: why").
  const std::vector<std::string> &Failures() const { return failures_; }

 private:
  void TakeHud(sim::World &world);
  void TakeView(sim::World &world);

  const CockpitOptions &options_;
  std::ostream &out_;
  size_t next_click_ = 0;
  bool hud_taken_ = false;
  std::vector<std::string> failures_;
  bool view_taken_ = false;
};

}  // namespace runner
