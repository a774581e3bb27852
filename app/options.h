// Command line of kq2sim.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cockpit_outputs.h"

namespace runner {

// A key pressed at a simulation time, as `--key T:NAME` names it.
struct TimedKey {
  double t;          // [s]
  std::string name;  // as given, e.g. "Ctrl+1"
  DWORD code;        // OAPI_KEY_*
  bool ctrl = false;
  bool shift = false;
};

// Text typed into the input box that is open at a simulation time (`--input T:TEXT`).
struct TimedInput {
  double t;  // [s]
  std::string text;
};

enum class Until { kTime, kLanded, kDocked };

struct Options {
  std::filesystem::path root;       // simulator root folder
  std::filesystem::path scenario;   // as given; resolved against the root folder by ResolveScenario
  double fixedstep = 0.02;          // [s]
  double maxsimtime = 600.0;        // [s]
  Until until = Until::kTime;       // stop early when the focus vessel has landed or docked
  std::string focus;                // vessel to take the focus after loading; empty: the scenario's
  bool graphics_client = false;     // a stand-in graphics client is loaded
  bool sound = false;               // the stand-in sound add-on is loaded
  std::vector<TimedKey> keys;       // in time order
  std::vector<TimedInput> inputs;   // in time order
  std::filesystem::path save;       // scenario written at the end; empty: none
  std::filesystem::path telemetry;  // CSV written during the flight; empty: none
  double telemetry_interval = 0;    // [s] between rows; 0: every step
  CockpitOptions cockpit;           // cockpit mode, clicks, visuals and the HUD outputs
};

// A command line that cannot be run: one line for standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options of a command line. Returns nothing when only help was asked for (printed to `out`); throws
// UsageError for anything it cannot run.
std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out);

// "T:NAME" with NAME a letter, a digit or F1..F10, optionally after "Ctrl+" and/or "Shift+".
TimedKey ParseTimedKey(const std::string &arg);

// The scenario file: an absolute path as it is, otherwise looked up under the root folder, then under its
// Scenarios/ folder, then relative to the working directory. Throws UsageError when there is none.
std::filesystem::path ResolveScenario(const Options &options);

}  // namespace runner
