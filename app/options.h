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
#include "dispersion_options.h"
#include "sim/world/world_records.h"

namespace runner {

// A key pressed at a simulation time, as `--key T:NAME[:HOLD]` names it, and held for HOLD seconds (0: for one
// step, a tap).
struct TimedKey {
  double t;          // [s]
  std::string name;  // as given, e.g. "Ctrl+1", "Ctrl+Numpad+"
  DWORD code;        // OAPI_KEY_*
  bool ctrl = false;
  bool shift = false;
  double hold = 0;  // [s]
};

// Text typed into the input box that is open at a simulation time (`--input T:TEXT`).
struct TimedInput {
  double t;  // [s]
  std::string text;
};

// Shortcuts no pilot has, for tests and studies: the main engines' level set in one step (`--throttle T:LEVEL`;
// the simulator's throttle keys move it by 0.2 a second) and the vessel put at once along or against its orbital
// velocity, +y away from the planet and turning with the orbit (`--attitude T:prograde|retrograde`; set once,
// then left free, where the simulator's autopilots hold an attitude until they are switched off).
struct TimedCommand {
  enum Kind { kThrottle, kPrograde, kRetrograde };
  double t;  // [s]
  Kind kind;
  double level = 0;  // kThrottle: 0 .. 1
};

// When a flight stops before its time is up: once the focus vessel has landed or docked, or the mission script
// has run to its end.
enum class Until { kTime, kLanded, kDocked, kScript };
std::optional<Until> ParseUntil(const std::string &word);  // time, landed, docked, script
const char *UntilNotMet(Until until);                      // "The focus vessel has not landed." ...

// What a flight runs with when neither the command line nor the mission says otherwise.
inline constexpr double kDefaultFixedStep = 0.02;    // [s]
inline constexpr double kDefaultMaxSimTime = 600.0;  // [s]
inline constexpr const char *kDefaultMission = "Descent";
// A flight's length in steps is bounded so that its count fits and its clock can still count every step.
inline constexpr double kMaxSteps = 1e9;
// [s] the longest step: an orbit of some 5 400 s still takes fifty of them; far longer ones fling a vessel off
// at speeds no vessel has, and past some 1e150 s its state is no number after the first.
inline constexpr double kMaxFixedStep = 100.0;

struct Options {
  std::filesystem::path root;        // simulator root folder
  std::filesystem::path scenario;    // mission name or scenario file; see ResolveScenario
  std::optional<double> fixedstep;   // [s] unset: the mission's, else kDefaultFixedStep
  std::optional<double> maxsimtime;  // [s] unset: the mission's, else kDefaultMaxSimTime
  std::optional<Until> until;        // unset: the mission's, else Until::kTime
  std::string focus;                 // vessel to take the focus after loading; empty: the scenario's
  bool graphics_client = false;      // a stand-in graphics client is loaded
  bool sound = false;                // the stand-in sound add-on is loaded
  sim::DockRule dock_rule = sim::DockRule::kHost;  // what a Dock call does to the motion of the side it moves
  std::vector<TimedKey> keys;        // in time order; added to the mission's own
  std::vector<TimedInput> inputs;    // in time order; added to the mission's own
  std::vector<TimedCommand> commands;  // in time order
  std::filesystem::path save;        // scenario written at the end; empty: none
  std::filesystem::path telemetry;   // CSV written during the flight; empty: none
  double telemetry_interval = 1.0;   // [s] between rows; 0: every step
  std::filesystem::path plot;        // PNG of the flight drawn at the end; empty: none
  bool progress = false;             // a progress line on the terminal during the flight
  CockpitOptions cockpit;            // cockpit mode, clicks, visuals and the HUD outputs
  DispersionOptions dispersion;      // a dispersed set instead of one flight (dispersion.h)
  bool trust_script = false;         // the mission script gets the whole of Lua instead of the sandbox
};

// A command line that cannot be run: one line for standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options of a command line. Returns nothing when only help was asked for (printed to `out`); throws
// UsageError for anything it cannot run.
std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out);

// "T:NAME" or "T:NAME:HOLD" with NAME one of the simulator's key names (KeyNames()), optionally after "Ctrl+"
// and/or "Shift+", and HOLD the seconds it is held.
TimedKey ParseTimedKey(const std::string &arg);
// The key names --key takes, for --help and messages.
const char *KeyNames();
// "T:TEXT".
TimedInput ParseTimedInput(const std::string &arg);
// "T:LEVEL" with LEVEL from 0 to 1 (`--throttle`); "T:prograde" or "T:retrograde" (`--attitude`).
TimedCommand ParseThrottle(const std::string &arg);
TimedCommand ParseAttitude(const std::string &arg);

// The number of steps of a flight of `maxsimtime` at `fixedstep`; throws UsageError, naming the options, for a
// flight that is not a whole number of steps one can count (none, or more than kMaxSteps), or a step longer
// than kMaxFixedStep.
long StepCount(double maxsimtime, double fixedstep);

// The scenario file of --mission: a bare name (no folder, no .scn) is a mission of Scenarios/KQ2/Missions/, in
// any letter case; otherwise a file: an absolute path as it is, else looked up under the root folder, then under
// its Scenarios/ folder, then relative to the working directory. Throws UsageError when there is none.
std::filesystem::path ResolveScenario(const Options &options);

// The missions of the root folder, by name, sorted.
std::vector<std::string> MissionNames(const std::filesystem::path &root);

}  // namespace runner
