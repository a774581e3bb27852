#include "options.h"

#include <OrbiterAPI.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace runner {

namespace {

// The default mission: from a few minutes before entry interface to splash-down, with the trunk released and
// the chutes armed before entry.
const char *const kDefaultScenario = "Scenarios/KQ2/Descent.scn";
const char *const kDefaultMissionKeys[] = {"1:M", "2:L"};
const double kDefaultMissionTime = 3000;  // [s] bound of the flight to splash-down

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
  if (end != time.c_str() + time.size() || !(t >= 0)) {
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

std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out) {
  Options options;
  options.root = default_root;
  options.scenario = kDefaultScenario;

  CLI::App app{
      "kq2sim: flies a scenario in the headless stand-in simulator and reports what happened.\n"
      "Without --scenario it flies the default mission from the built root folder: Scenarios/KQ2/Descent.scn,\n"
      "the trunk released (key M at 1 s) and the chutes armed (key L at 2 s), until landed, for at most\n"
      "3000 s; --key, --until and --maxsimtime given on the command line take the place of these.\n"
      "Exit status: 0 when the flight ran (and --until was met), 1 for input it cannot fly,\n"
      "2 when the --until condition was not met within --maxsimtime.",
      "kq2sim"};
  std::string root = options.root.string(), scenario = options.scenario.string(), until = "time";
  std::string save, telemetry;
  std::vector<std::string> keys, inputs;
  app.add_option("--root", root, "simulator root folder (Config/, Scenarios/, Meshes/, Textures/, Modules/)")
      ->capture_default_str();
  CLI::Option *scenario_opt =
      app.add_option("--scenario", scenario, "scenario file, relative to the root folder or its Scenarios/ folder")
          ->capture_default_str();
  app.add_option("--fixedstep", options.fixedstep, "length of every simulation step [s]")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  CLI::Option *maxsimtime_opt = app.add_option("--maxsimtime", options.maxsimtime, "simulation time to fly at most [s]")
                                    ->capture_default_str()
                                    ->check(CLI::NonNegativeNumber);
  CLI::Option *until_opt =
      app.add_option("--until", until,
                     "stop at the end of the time (time), or once the focus vessel has landed or docked")
          ->capture_default_str()
          ->check(CLI::IsMember({"time", "landed", "docked"}));
  app.add_option("--focus", options.focus, "vessel that takes the focus (keys, input boxes, telemetry)");
  app.add_option("--key", keys,
                 "T:NAME presses a key of the focus vessel at simulation time T [s]; NAME is a letter, digit or "
                 "F1..F10, optionally after Ctrl+ and/or Shift+ (repeatable)");
  app.add_option("--input", inputs, "T:TEXT answers the input box open at simulation time T [s] (repeatable)");
  app.add_flag("--graphics-client", options.graphics_client, "load a stand-in graphics client");
  app.add_flag("--sound", options.sound, "load the stand-in sound add-on");
  app.add_option("--save", save, "write the scenario at the end of the run to this file");
  app.add_option("--telemetry", telemetry, "write the focus vessel's flight data to this CSV file");
  app.add_option("--telemetry-interval", options.telemetry_interval,
                 "simulation time between telemetry rows [s]; 0 records every step")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  CockpitCommandLine cockpit;
  cockpit.Add(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    out << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError &e) {
    throw UsageError(e.what());
  }
  if (!scenario_opt->count()) {
    if (keys.empty()) keys.assign(std::begin(kDefaultMissionKeys), std::end(kDefaultMissionKeys));
    if (!until_opt->count()) until = "landed";
    if (!maxsimtime_opt->count()) options.maxsimtime = kDefaultMissionTime;
  }
  options.root = root;
  options.scenario = scenario;
  options.save = save;
  options.telemetry = telemetry;
  cockpit.Finish(options.cockpit);
  options.until = until == "landed" ? Until::kLanded : until == "docked" ? Until::kDocked : Until::kTime;
  for (const auto &k : keys) options.keys.push_back(ParseTimedKey(k));
  for (const auto &i : inputs) {
    auto [t, text] = SplitTimed(i, "--input", "TEXT");
    options.inputs.push_back({t, text});
  }
  // Inputs at the same time keep the order of the command line.
  std::stable_sort(options.keys.begin(), options.keys.end(), [](auto &a, auto &b) { return a.t < b.t; });
  std::stable_sort(options.inputs.begin(), options.inputs.end(), [](auto &a, auto &b) { return a.t < b.t; });
  return options;
}

std::filesystem::path ResolveScenario(const Options &options) {
  namespace fs = std::filesystem;
  const fs::path &scn = options.scenario;
  if (scn.is_absolute()) {
    if (fs::is_regular_file(scn)) return scn;
  } else {
    for (const fs::path &candidate : {options.root / scn, options.root / "Scenarios" / scn, scn}) {
      if (fs::is_regular_file(candidate)) return candidate;
    }
  }
  throw UsageError("scenario not found: " + scn.string());
}

}  // namespace runner
