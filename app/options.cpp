#include "options.h"

#include <OrbiterAPI.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "sim/script/mission_script.h"

namespace runner {

namespace {

// Where the missions live, and what follows every option error.
const char *const kMissionFolder = "Scenarios/KQ2/Missions";
const char *const kSeeHelp = " (kq2sim --help lists the options)";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Splits "T:REST" at the first ':' into a non-negative time and the rest.
std::pair<double, std::string> SplitTimed(const std::string &arg, const std::string &what, const char *rest) {
  const auto colon = arg.find(':');
  if (colon == std::string::npos || colon == 0) {
    throw UsageError(what + " \"" + arg + "\" is not of the form T:" + rest);
  }
  const std::string time = arg.substr(0, colon);
  char *end = nullptr;
  const double t = std::strtod(time.c_str(), &end);
  if (end != time.c_str() + time.size() || !std::isfinite(t) || t < 0) {
    throw UsageError(what + " \"" + arg + "\": \"" + time + "\" is not a time in seconds");
  }
  return {t, arg.substr(colon + 1)};
}

// Scan codes of the letter keys in alphabetical order.
const DWORD kLetterKeys[26] = {OAPI_KEY_A, OAPI_KEY_B, OAPI_KEY_C, OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_F, OAPI_KEY_G,
                               OAPI_KEY_H, OAPI_KEY_I, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L, OAPI_KEY_M, OAPI_KEY_N,
                               OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_Q, OAPI_KEY_R, OAPI_KEY_S, OAPI_KEY_T, OAPI_KEY_U,
                               OAPI_KEY_V, OAPI_KEY_W, OAPI_KEY_X, OAPI_KEY_Y, OAPI_KEY_Z};

std::optional<DWORD> KeyCode(const std::string &name) {
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return kLetterKeys[std::toupper(static_cast<unsigned char>(name[0])) - 'A'];
  }
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return OAPI_KEY_1 + (name[0] - '1');
  if (name == "0") return OAPI_KEY_0;
  if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2) {
    const std::string n = name.substr(1);
    if (n.find_first_not_of("0123456789") == std::string::npos && n.size() <= 2) {
      const int f = std::atoi(n.c_str());
      if (f >= 1 && f <= 10) return OAPI_KEY_F1 + (f - 1);
    }
  }
  return std::nullopt;
}

// A number of seconds: finite, and above zero where `positive`.
// (CLI11 puts the option's name in front of what this returns.)
std::function<std::string(const std::string &)> Seconds(bool positive) {
  return [positive](const std::string &text) -> std::string {
    char *end = nullptr;
    const double t = std::strtod(text.c_str(), &end);
    const bool number = !text.empty() && end == text.c_str() + text.size() && std::isfinite(t);
    if (number && (positive ? t > 0 : t >= 0)) return "";
    return std::string("wanted ") + (positive ? "a number of seconds above 0" : "a number of seconds, 0 or more") +
           ", not \"" + text + "\"";
  };
}

// CLI11 names the option in most of its messages; what it wants is in --help.
UsageError Usage(const std::string &message) {
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return UsageError(line + kSeeHelp);
}

}  // namespace

TimedKey ParseTimedKey(const std::string &arg) {
  auto [t, name] = SplitTimed(arg, "--key", "NAME");
  TimedKey key{t, name, 0};
  std::string rest = name;
  for (bool more = true; more;) {
    more = false;
    const std::string lower = Lower(rest);
    if (lower.rfind("ctrl+", 0) == 0 && !key.ctrl) {
      key.ctrl = more = true;
      rest = rest.substr(5);
    } else if (lower.rfind("shift+", 0) == 0 && !key.shift) {
      key.shift = more = true;
      rest = rest.substr(6);
    }
  }
  const auto code = rest.empty() ? std::nullopt : KeyCode(rest);
  if (!code)
    throw UsageError("--key \"" + arg + "\": cannot name the key \"" + rest + "\" (a letter, digit or F1..F10)");
  key.code = *code;
  return key;
}

TimedInput ParseTimedInput(const std::string &arg) {
  auto [t, text] = SplitTimed(arg, "--input", "TEXT");
  return {t, text};
}

std::optional<Until> ParseUntil(const std::string &word) {
  const std::string w = Lower(word);
  if (w == "time") return Until::kTime;
  if (w == "landed") return Until::kLanded;
  if (w == "docked") return Until::kDocked;
  if (w == "script") return Until::kScript;
  return std::nullopt;
}

const char *UntilNotMet(Until until) {
  switch (until) {
    case Until::kLanded:
      return "The focus vessel has not landed.";
    case Until::kDocked:
      return "The focus vessel has not docked.";
    case Until::kScript:
      return "The mission script has not run to its end.";
    case Until::kTime:
      break;
  }
  return "";
}

long StepCount(double maxsimtime, double fixedstep) {
  // Whole steps only: the last one may end past maxsimtime by less than a step.
  const double steps = std::ceil(maxsimtime / fixedstep - 1e-9);
  if (!(steps <= kMaxSteps)) {
    char count[48] = "more steps than can be counted";
    if (std::isfinite(steps)) std::snprintf(count, sizeof count, "%g steps", steps);
    char line[240];
    std::snprintf(line, sizeof line,
                  "--maxsimtime %g at --fixedstep %g is %s; a flight has at most %.0f steps: take a longer step or "
                  "a shorter time",
                  maxsimtime, fixedstep, count, kMaxSteps);
    throw UsageError(line + std::string(kSeeHelp));
  }
  return std::max(0L, std::lround(steps));
}

std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out) {
  Options options;
  options.root = default_root;
  options.scenario = kDefaultMission;

  CLI::App app{
      "kq2sim: flies a mission or scenario in the headless stand-in simulator and tells what happened.\n"
      "Without --mission it flies the default mission, Descent: from a few minutes before entry interface to\n"
      "splash-down. A mission's Lua script presses its keys, and its mission block sets the step, the time, when\n"
      "to stop and the figures it promises; --fixedstep, --maxsimtime and --until take the block's place, and\n"
      "--key and --input are pressed and typed besides the block's.\n"
      "Exit status: 0 when the flight ran and kept its promises, 1 for input it cannot fly (a bad option, a\n"
      "missing or malformed file), 2 when the stop condition or a promised figure was not met or the mission\n"
      "script stopped on an error. A mission script's slice that runs more than 5 s of wall-clock time\n"
      "without handing back ends the run with exit status 1.",
      "kq2sim"};
  std::string root = options.root.string(), scenario = options.scenario.string(), until;
  std::string fixedstep, maxsimtime, save, telemetry, plot;
  std::vector<std::string> keys, inputs;
  bool version = false;
  app.add_option("--root", root,
                 "the simulator's root folder to fly in (Config/, Scenarios/, Script/, Meshes/, Textures/, Modules/)")
      ->type_name("FOLDER")
      ->capture_default_str();
  app.add_option("--mission,--scenario", scenario,
                 "a mission of Scenarios/KQ2/Missions by name, in any letter case (Descent, PadAbort, Rendezvous), "
                 "or any scenario file: absolute, or relative to the root folder, its Scenarios/ folder or the "
                 "working directory")
      ->type_name("NAME|FILE")
      ->capture_default_str();
  app.add_option("--fixedstep", fixedstep, "length of every simulation step [s] (default: the mission's, else 0.02)")
      ->type_name("SECONDS")
      ->check(Seconds(true));
  app.add_option("--maxsimtime", maxsimtime, "simulation time to fly at most [s] (default: the mission's, else 600)")
      ->type_name("SECONDS")
      ->check(Seconds(false));
  app.add_option("--until", until,
                 "when to stop: time (fly all of --maxsimtime), landed (once the focus vessel has come down and come "
                 "to rest), docked (once it is docked) or script (once the mission script has run to its end); not "
                 "met within --maxsimtime, the exit status is 2; default: the mission's, else time")
      ->check(CLI::IsMember({"time", "landed", "docked", "script"}));
  app.add_option("--focus", options.focus,
                 "vessel that takes the focus (keys, input boxes, telemetry); default: the scenario's focus vessel")
      ->type_name("NAME");
  app.add_option("--key", keys,
                 "T:NAME presses a key of the focus vessel at simulation time T [s]; NAME is a letter, digit or "
                 "F1..F10, optionally after Ctrl+ and/or Shift+ (repeatable)")
      ->type_name("T:NAME");
  app.add_option("--input", inputs, "T:TEXT answers the input box that is open at simulation time T [s] (repeatable)")
      ->type_name("T:TEXT");
  app.add_flag("--graphics-client", options.graphics_client, "load a stand-in graphics client");
  app.add_flag("--sound", options.sound, "load the stand-in sound add-on; the sounds played are told and summed up");
  app.add_option("--save", save, "write the scenario at the end of the flight to this file")->type_name("FILE.scn");
  app.add_option("--telemetry", telemetry,
                 "write the focus vessel's flight data to this CSV file (docs/missions.md gives the columns)")
      ->type_name("FILE.csv");
  app.add_option("--telemetry-interval", options.telemetry_interval,
                 "simulation time between telemetry rows [s]; 0 writes every step")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(Seconds(false));
  app.add_option("--plot", plot, "draw altitude, speed and deceleration against time, with the events, to this PNG")
      ->type_name("FILE.png");
  app.add_flag("--trust-script", options.trust_script,
               "run the mission script with the whole of Lua, as the simulator does (files, commands, modules, the "
               "debug library); without it the script runs in a sandbox that computes and flies but reaches nothing "
               "outside, since a scenario's script comes from whoever wrote the scenario");
  app.add_flag("--version", version, "print the runner's version and its Lua, and exit");
  CockpitCommandLine cockpit;
  cockpit.Add(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    out << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError &e) {
    throw Usage(e.what());
  }
  if (version) {
    out << "kq2sim " << KQ2_VERSION << " (stand-in simulator; " << sim::ScriptInterpreter() << ")\n";
    return std::nullopt;
  }
  options.root = root;
  options.scenario = scenario;
  options.save = save;
  options.telemetry = telemetry;
  options.plot = plot;
  if (!fixedstep.empty()) options.fixedstep = std::strtod(fixedstep.c_str(), nullptr);
  if (!maxsimtime.empty()) options.maxsimtime = std::strtod(maxsimtime.c_str(), nullptr);
  if (!until.empty()) options.until = ParseUntil(until);
  if (options.fixedstep && options.maxsimtime) StepCount(*options.maxsimtime, *options.fixedstep);
  try {
    cockpit.Finish(options.cockpit);
    for (const auto &k : keys) options.keys.push_back(ParseTimedKey(k));
    for (const auto &i : inputs) options.inputs.push_back(ParseTimedInput(i));
  } catch (const UsageError &e) {
    throw Usage(e.what());
  }
  // Inputs at the same time keep the order of the command line.
  std::stable_sort(options.keys.begin(), options.keys.end(), [](auto &a, auto &b) { return a.t < b.t; });
  std::stable_sort(options.inputs.begin(), options.inputs.end(), [](auto &a, auto &b) { return a.t < b.t; });
  return options;
}

std::vector<std::string> MissionNames(const std::filesystem::path &root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(root / kMissionFolder, ec)) {
    if (entry.path().extension() == ".scn") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path ResolveScenario(const Options &options) {
  namespace fs = std::filesystem;
  const fs::path &scn = options.scenario;
  if (!scn.has_parent_path() && !scn.has_extension()) {
    for (const std::string &name : MissionNames(options.root)) {
      if (Lower(name) == Lower(scn.string())) return options.root / kMissionFolder / (name + ".scn");
    }
    std::string known;
    for (const std::string &name : MissionNames(options.root)) known += (known.empty() ? "" : ", ") + name;
    throw UsageError("--mission " + scn.string() + ": no such mission in " + (options.root / kMissionFolder).string() +
                     (known.empty() ? "" : " (there are " + known + ")") + ", and no such scenario file");
  }
  if (scn.is_absolute()) {
    if (fs::is_regular_file(scn)) return scn;
  } else {
    for (const fs::path &candidate : {options.root / scn, options.root / "Scenarios" / scn, scn}) {
      if (fs::is_regular_file(candidate)) return candidate;
    }
  }
  throw UsageError("--mission: scenario not found: " + scn.string());
}

}  // namespace runner
