/*
 * Turns kq2sim's arguments into an Options value and finds the scenario file to fly. ParseOptions
 * lets CLI11 gather raw text, then hands each timed argument to its own parser; those split off
 * the time with SplitTimed and throw UsageError on bad input. It then sorts the keys, inputs and
 * commands by time. Fields the user left out stay unset, so that a mission's values or the
 * defaults can still take their place. ResolveScenario works on the finished Options, as it needs
 * both the root folder and the scenario name. StepCount also stands alone, for a time and a step
 * from any source.
 */
#include "options.h"

#include <OrbiterAPI.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "numbers.h"
#include "sim/script/mission_script.h"

namespace runner {

namespace {

// Where the missions live, and what follows every option error.
const char *const kMissionFolder = "Scenarios/KQ2/Missions";
const char *const kSeeHelp = " (kq2sim --help lists the options)";

// Works byte by byte, so the result is as long as the input; ParseTimedKey relies on this when it
// cuts a prefix by its length. The lambda takes an unsigned char because std::tolower is undefined
// for negative values other than EOF.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Splits "T:REST" at the first ':' into a non-negative time and the rest.
std::pair<double, std::string> SplitTimed(const std::string &arg, const std::string &what, const char *rest) {
  // Only the first colon splits, so the rest may hold more of them: "30:a:b" gives 30 and "a:b".
  // An empty rest passes here ("30:" gives 30 and ""), and it is up to the caller to refuse it.
  const auto colon = arg.find(':');
  if (colon == std::string::npos || colon == 0) {
    throw UsageError(what + " \"" + arg + "\" is not of the form T:" + rest);
  }
  const std::string time = arg.substr(0, colon);
  const auto t = ParseDecimal(time);
  // `what` names the option, so each message tells which argument was at fault and quotes it
  // whole.
  if (!t || *t < 0) throw UsageError(what + " \"" + arg + "\": \"" + time + "\" is not a time in seconds");
  return {*t, arg.substr(colon + 1)};
}

// Scan codes of the letter keys in alphabetical order.
const DWORD kLetterKeys[26] = {OAPI_KEY_A, OAPI_KEY_B, OAPI_KEY_C, OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_F, OAPI_KEY_G,
                               OAPI_KEY_H, OAPI_KEY_I, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L, OAPI_KEY_M, OAPI_KEY_N,
                               OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_Q, OAPI_KEY_R, OAPI_KEY_S, OAPI_KEY_T, OAPI_KEY_U,
                               OAPI_KEY_V, OAPI_KEY_W, OAPI_KEY_X, OAPI_KEY_Y, OAPI_KEY_Z};

// The simulator's names of the keys besides letters, digits and F1..F12 (its keyboard map's).
struct NamedKey {
  const char *name;
  DWORD code;
};
// KeyCode searches this table last, after letters, digits and function keys. A name added here
// must hold no colon, since ParseTimedKey takes what follows the last one as the hold time, and
// KeyNames() has to be extended by hand to match.
const NamedKey kNamedKeys[] = {
    {"Numpad0", OAPI_KEY_NUMPAD0}, {"Numpad1", OAPI_KEY_NUMPAD1}, {"Numpad2", OAPI_KEY_NUMPAD2},
    {"Numpad3", OAPI_KEY_NUMPAD3}, {"Numpad4", OAPI_KEY_NUMPAD4}, {"Numpad5", OAPI_KEY_NUMPAD5},
    {"Numpad6", OAPI_KEY_NUMPAD6}, {"Numpad7", OAPI_KEY_NUMPAD7}, {"Numpad8", OAPI_KEY_NUMPAD8},
    {"Numpad9", OAPI_KEY_NUMPAD9}, {"Numpad+", OAPI_KEY_ADD},     {"Numpad-", OAPI_KEY_SUBTRACT},
    {"Numpad*", OAPI_KEY_MULTIPLY}, {"Numpad/", OAPI_KEY_DIVIDE}, {"Numpad.", OAPI_KEY_DECIMAL},
    {"[", OAPI_KEY_LBRACKET},      {"]", OAPI_KEY_RBRACKET},     {";", OAPI_KEY_SEMICOLON},
    {"'", OAPI_KEY_APOSTROPHE},    {"Home", OAPI_KEY_HOME},      {"Esc", OAPI_KEY_ESCAPE},
};

// Goes from the narrowest form to the widest: one letter, one digit, F and a number, then the
// table, with letter case ignored throughout. Gives nothing for an unknown name and leaves the
// error to the caller, which still has the whole argument to quote.
std::optional<DWORD> KeyCode(const std::string &name) {
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    // The letters' scan codes follow the keyboard's rows, not the alphabet, so they need a table:
    // 'd' becomes 'D' - 'A' = 3, the fourth entry.
    return kLetterKeys[std::toupper(static_cast<unsigned char>(name[0])) - 'A'];
  }
  // The codes of 1 to 9 run on from OAPI_KEY_1 ("4" is OAPI_KEY_1 + 3). 0 sits to the right of 9
  // on the keyboard, so its code is not the one before 1 and it gets a line of its own.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return OAPI_KEY_1 + (name[0] - '1');
  if (name == "0") return OAPI_KEY_0;
  if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2) {
    const std::string n = name.substr(1);
    // Two digits at most keep atoi's result small. "F01" counts as F1, while "F0" and "F13" match
    // no range below, go on to the table and end as unknown.
    if (n.find_first_not_of("0123456789") == std::string::npos && n.size() <= 2) {
      const int f = std::atoi(n.c_str());
      // Only F1 to F10 have consecutive codes; F11 and F12 lie elsewhere and are named one by one.
      if (f >= 1 && f <= 10) return OAPI_KEY_F1 + (f - 1);
      if (f == 11) return OAPI_KEY_F11;
      if (f == 12) return OAPI_KEY_F12;
    }
  }
  for (const NamedKey &k : kNamedKeys) {
    if (Lower(name) == Lower(k.name)) return k.code;
  }
  return std::nullopt;
}

// CLI11 names the option in most of its messages; what it wants is in --help.
UsageError Usage(const std::string &message) {
  std::string line = message;
  // CLI11 messages can span lines, but a UsageError is meant to be a single line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  return UsageError(line + kSeeHelp);
}

}  // namespace

// Written by hand beside KeyCode and kNamedKeys, so a key added there shows up in --help and in
// the error of ParseTimedKey only once it is added here too.
const char *KeyNames() {
  return "a letter, a digit, F1..F12, Numpad0..Numpad9, Numpad+, Numpad-, Numpad*, Numpad/, Numpad., [, ], ;, ', "
         "Home or Esc";
}

// Peels the argument from both ends: the time off the front, the hold time off the back, then the
// modifiers, until only a key name is left for KeyCode. "5:Ctrl+Numpad+:2" gives t = 5, hold = 2,
// ctrl set and the code of Numpad+.
TimedKey ParseTimedKey(const std::string &arg) {
  auto [t, name] = SplitTimed(arg, "--key", "NAME[:SECONDS]");
  // No key name holds a colon: one after the name gives the time it is held.
  double hold = 0;
  // Searches from the end of what SplitTimed left. Without a second colon, hold stays 0, which
  // stands for a tap of one step. A colon with nothing valid after it is an error, not a tap.
  if (const auto colon = name.rfind(':'); colon != std::string::npos) {
    const std::string seconds = name.substr(colon + 1);
    const auto h = ParseDecimal(seconds);
    if (!h || !(*h >= 0) || !std::isfinite(*h)) {
      throw UsageError("--key \"" + arg + "\": \"" + seconds + "\" is not a time in seconds to hold the key");
    }
    hold = *h;
    name = name.substr(0, colon);
  }
  // The name is stored with its modifiers but without the hold time, so "5:Ctrl+D:2" is kept as
  // "Ctrl+D".
  TimedKey key{t, name, 0};
  key.hold = hold;
  std::string rest = name;
  // Takes one modifier a round, so Ctrl+ and Shift+ may come in either order. Each is accepted
  // once: in "Ctrl+Ctrl+D" the second stays in `rest`, and KeyCode then refuses "Ctrl+D". The plus
  // of "Numpad+" is left alone because only whole prefixes are matched.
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
  // An argument such as "5:Ctrl+" leaves no key name at all and is refused like an unknown one.
  const auto code = rest.empty() ? std::nullopt : KeyCode(rest);
  if (!code)
    throw UsageError("--key \"" + arg + "\": cannot name the key \"" + rest + "\" (" + KeyNames() + ")");
  key.code = *code;
  return key;
}

TimedCommand ParseThrottle(const std::string &arg) {
  auto [t, text] = SplitTimed(arg, "--throttle", "LEVEL");
  const auto level = ParseDecimal(text);
  // Both ends count: 0 shuts the engines down and 1 is full level. Anything outside is refused
  // rather than clamped.
  if (!level || !(*level >= 0 && *level <= 1)) {
    throw UsageError("--throttle \"" + arg + "\": \"" + text + "\" is not a level from 0 to 1");
  }
  return {t, TimedCommand::kThrottle, *level};
}

TimedCommand ParseAttitude(const std::string &arg) {
  auto [t, text] = SplitTimed(arg, "--attitude", "prograde|retrograde");
  const std::string mode = Lower(text);
  // Level keeps its default of 0 for both attitude kinds, as only kThrottle uses it.
  if (mode == "prograde") return {t, TimedCommand::kPrograde};
  if (mode == "retrograde") return {t, TimedCommand::kRetrograde};
  throw UsageError("--attitude \"" + arg + "\": \"" + text + "\" is neither prograde nor retrograde");
}

// The text is taken as it stands, blanks, colons and letter case included, and may be empty.
TimedInput ParseTimedInput(const std::string &arg) {
  auto [t, text] = SplitTimed(arg, "--input", "TEXT");
  return {t, text};
}

// Takes any letter case, whereas the check on --until lets only the lower-case words through. An
// unknown word gives nothing, so the caller words the error.
std::optional<Until> ParseUntil(const std::string &word) {
  const std::string w = Lower(word);
  if (w == "time") return Until::kTime;
  if (w == "landed") return Until::kLanded;
  if (w == "docked") return Until::kDocked;
  if (w == "script") return Until::kScript;
  return std::nullopt;
}

// Flying out the whole time cannot fail as a stop condition, so kTime has no message and gives an
// empty string. With no default label, a compiler that checks switches over enums can point out a
// new Until value that lacks its case.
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
  // Written as a negated comparison so that a NaN step, for which every comparison is false, is
  // refused too.
  if (!(fixedstep <= kMaxFixedStep)) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "--fixedstep %g is longer than a step can be (%g s): the state would no longer be a number, or "
                  "fly off at a speed no vessel has",
                  fixedstep, kMaxFixedStep);
    throw UsageError(line + std::string(kSeeHelp));
  }
  // Whole steps only: the last one may end past maxsimtime by less than a step.
  const double steps = std::ceil(maxsimtime / fixedstep - 1e-9);
  // The 1e-9 taken off above keeps a quotient that rounding left a hair over a whole number from
  // costing one more step. 600 s at 0.02 s is 30000 steps; 1 s at 0.3 s is 3.33, so 4 steps,
  // ending at 1.2 s. A time of 0 comes out below 1 and is refused here, although --maxsimtime
  // itself accepts 0.
  if (steps < 1) {
    char line[200];
    std::snprintf(line, sizeof line, "--maxsimtime %g at --fixedstep %g is no step: the flight would not fly",
                  maxsimtime, fixedstep);
    throw UsageError(line + std::string(kSeeHelp));
  }
  // Has to come before the conversion to long, whose result is unspecified for a value that does
  // not fit. The quotient can overflow to infinity with a tiny step, and the negated comparison
  // catches that and NaN; the message then uses words in place of a number.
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
  // At most 1e9 by now, which fits even a 32-bit long.
  return std::max(0L, std::lround(steps));
}

// Runs in a fixed order: register the options, let CLI11 parse, answer --help or --version, copy
// the text into Options, parse the timed arguments, sort. An empty result means that the answer
// has been printed and there is nothing to fly.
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
      "Every file it writes replaces the old one only once it is whole; one it cannot write, or that names the\n"
      "scenario, the log, another output or a file of the root folder the simulator reads, is refused before\n"
      "the flight. SIGINT, SIGTERM or SIGHUP stops the flight (or a dispersed set) at the end of its frame and\n"
      "still writes what was asked; a second one ends it at once. A --save carries the mission it came from.\n"
      "Exit status: 0 when the flight ran and kept its promises, 1 for input it cannot fly (a bad option, a\n"
      "missing or malformed file), for a state that stopped being a number, for a file it could not write, or\n"
      "for a mission script's slice that runs more than 5 s of wall-clock time without handing back;\n"
      "2 when the stop condition or a promised figure was not met or the mission script stopped on an error;\n"
      "128 + the signal's number (130, 143, 129) for a flight or a set stopped by a signal.",
      "kq2sim"};
  // CLI11 writes into these locals during app.parse, so they have to outlive it. Root and scenario
  // start with their defaults, which capture_default_str reads for the help text. For the others
  // that start empty, empty means not given.
  std::string root = options.root.string(), scenario = options.scenario.string(), until;
  std::string fixedstep, maxsimtime, save, telemetry, plot, dock_rule = "host";
  std::vector<std::string> keys, inputs, throttles, attitudes;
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
  // Bound as text, not as a double, so that Seconds and ParseDecimal alone decide what counts as a
  // number.
  app.add_option("--fixedstep", fixedstep,
                 "length of every simulation step [s], at most 100 (default: the mission's, else 0.02)")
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
                 std::string("T:NAME[:HOLD] presses a key at simulation time T [s] and holds it for HOLD seconds "
                             "(default: one step), as a pilot does: the focus vessel hears it first, and a key it "
                             "leaves is the simulator's (Numpad5 kill rotation, [ prograde, ] retrograde, ; normal, "
                             "' antinormal; held: Ctrl+Numpad+ and Ctrl+Numpad- move the main throttle by 0.2 a "
                             "second, Numpad* cuts it, Numpad0 and Numpad. the hover throttle, Numpad1..9 the "
                             "rotation thrusters). NAME is ") +
                     KeyNames() + ", optionally after Ctrl+ and/or Shift+ (repeatable)")
      ->type_name("T:NAME[:HOLD]");
  app.add_option("--input", inputs, "T:TEXT answers the input box that is open at simulation time T [s] (repeatable)")
      ->type_name("T:TEXT");
  app.add_option("--throttle", throttles,
                 "T:LEVEL sets the focus vessel's main engines to LEVEL (0 to 1) at simulation time T [s] in one "
                 "step, a shortcut no pilot has (the throttle keys move it by 0.2 a second; repeatable)")
      ->type_name("T:LEVEL");
  app.add_option("--attitude", attitudes,
                 "T:prograde or T:retrograde puts the focus vessel at time T [s] along or against its orbital "
                 "velocity, +y away from the planet, turning with its orbit, once, and leaves it free: a shortcut, "
                 "not the simulator's autopilots, which hold +y on the orbit's normal and fire until switched off "
                 "([ and ] with --key; repeatable)")
      ->type_name("T:MODE");
  app.add_option("--dock-rule", dock_rule,
                 "what a Dock call does to the motion of the side it moves: host (as the real simulator: a capture "
                 "keeps the momentum of both, a Dock that places a vessel gives it the other side's velocity, so an "
                 "undock and re-dock keeps the undock's push, and a structure left behind by an undock is pushed in "
                 "its next step) or momentum (it keeps its own, so the joined pair keeps the momentum of both)")
      ->capture_default_str()
      ->check(CLI::IsMember({"host", "momentum"}));
  app.add_flag("--graphics-client", options.graphics_client, "load a stand-in graphics client");
  app.add_flag("--sound", options.sound, "load the stand-in sound add-on; the sounds played are told and summed up");
  app.add_option("--save", save, "write the scenario at the end of the flight to this file")->type_name("FILE.scn");
  app.add_option("--telemetry", telemetry,
                 "write the focus vessel's flight data to this CSV file (docs/missions.md gives the columns)")
      ->type_name("FILE.csv");
  // Bound straight to the double in Options; the check still sees the text first, so a negative
  // interval never gets that far.
  app.add_option("--telemetry-interval", options.telemetry_interval,
                 "simulation time between telemetry rows [s]; 0 writes every step")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(Seconds(false));
  app.add_option(
         "--plot", plot,
         "draw the flight to this PNG: altitude, airspeed and felt acceleration against time with the events, the "
         "last 3000 m with the sink rate, the ground track (a rendezvous: range, closing rate, ring travel); "
         "with --dispersion: the landing footprint")
      ->type_name("FILE.png");
  app.add_flag("--trust-script", options.trust_script,
               "run the mission script with the whole of Lua, as the simulator does (files, commands, modules, the "
               "debug library); without it the script runs in a sandbox that computes and flies but reaches nothing "
               "outside, since a scenario's script comes from whoever wrote the scenario");
  app.add_flag("--version", version, "print the runner's version and its Lua, and exit");
  CockpitCommandLine cockpit;
  // CLI11 knows only the options registered before app.parse, so both Add calls come ahead of it
  // and the matching Finish calls after it.
  cockpit.Add(app);
  DispersionCommandLine dispersion;
  dispersion.Add(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    // CallForHelp derives from ParseError, so this handler has to stand first; the other way
    // round, --help would be reported as a usage error.
    out << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError &e) {
    throw Usage(e.what());
  }
  // Looked at only after a successful parse, so a bad option beside --version is still an error.
  if (version) {
    out << "kq2sim " << KQ2_VERSION << " (stand-in simulator; " << sim::ScriptInterpreter() << ")\n";
    return std::nullopt;
  }
  options.root = root;
  options.scenario = scenario;
  options.save = save;
  options.telemetry = telemetry;
  options.plot = plot;
  // The text already passed the Seconds check, so ParseDecimal yields a value here. The field
  // stays unset only when the option was not given.
  if (!fixedstep.empty()) options.fixedstep = ParseDecimal(fixedstep);
  if (!maxsimtime.empty()) options.maxsimtime = ParseDecimal(maxsimtime);
  if (!until.empty()) options.until = ParseUntil(until);
  options.dock_rule = dock_rule == "momentum" ? sim::DockRule::kMomentum : sim::DockRule::kHost;
  // Called for its exception alone, to refuse an impossible flight early; with just one of the two
  // given, the other is not known yet. It stands outside the try block below because its messages
  // already end in kSeeHelp, which Usage would add a second time.
  if (options.fixedstep && options.maxsimtime) StepCount(*options.maxsimtime, *options.fixedstep);
  try {
    cockpit.Finish(options.cockpit);
    dispersion.Finish(options.dispersion);
    for (const auto &k : keys) options.keys.push_back(ParseTimedKey(k));
    for (const auto &i : inputs) options.inputs.push_back(ParseTimedInput(i));
    // Throttles go in before attitudes, and the stable sort below keeps that order at equal times:
    // with --attitude 10:prograde and --throttle 10:1, the throttle comes first in the list
    // whichever was typed first.
    for (const auto &c : throttles) options.commands.push_back(ParseThrottle(c));
    for (const auto &c : attitudes) options.commands.push_back(ParseAttitude(c));
  } catch (const UsageError &e) {
    // The timed parsers throw without the hint at --help; rethrowing through Usage adds it in one
    // place.
    throw Usage(e.what());
  }
  // Inputs at the same time keep the order of the command line.
  std::stable_sort(options.keys.begin(), options.keys.end(), [](auto &a, auto &b) { return a.t < b.t; });
  std::stable_sort(options.inputs.begin(), options.inputs.end(), [](auto &a, auto &b) { return a.t < b.t; });
  std::stable_sort(options.commands.begin(), options.commands.end(), [](auto &a, auto &b) { return a.t < b.t; });
  return options;
}

std::vector<std::string> MissionNames(const std::filesystem::path &root) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed in, a folder that does not exist gives an empty range instead of an
  // exception, and so an empty list of names.
  for (const auto &entry : std::filesystem::directory_iterator(root / kMissionFolder, ec)) {
    if (entry.path().extension() == ".scn") names.push_back(entry.path().stem().string());
  }
  // The order of directory entries is unspecified; sorting keeps messages and lookups the same
  // from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path ResolveScenario(const Options &options) {
  namespace fs = std::filesystem;
  const fs::path &scn = options.scenario;
  // "Descent" is a mission name; "Descent.scn" and "./Descent" are files. This branch returns or
  // throws, so the lookup below sees only paths with a folder or an extension.
  if (!scn.has_parent_path() && !scn.has_extension()) {
    for (const std::string &name : MissionNames(options.root)) {
      // Builds the path from the name found on disk, not the one typed, so "descent" also opens
      // Descent.scn where file names are case-sensitive.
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
    // The first match wins, so a file under the root folder hides one of the same relative path in
    // the working directory. Folders do not count as a match.
    for (const fs::path &candidate : {options.root / scn, options.root / "Scenarios" / scn, scn}) {
      if (fs::is_regular_file(candidate)) return candidate;
    }
  }
  throw UsageError("--mission: scenario not found: " + scn.string());
}

}  // namespace runner
