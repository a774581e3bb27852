// Missions: scenario files the simulator loads as they are, whose timed commands are the Lua script named on
// their Script line, and whose stop condition and promised figures sit in a block of our own that the simulator
// passes by (it hands a BEGIN_<name> ... END block only to a plugin of that name, and there is none):
//
//   BEGIN_KQ2MISSION
//     Title  From before entry interface to splash-down
//     Until  landed                  ; time, landed, docked or script
//     MaxSimTime 3000                ; [s]
//     FixedStep 0.02                 ; [s]
//     Key    62:Ctrl+D               ; what a script cannot say: Ctrl and Shift keys ...
//     Input  30:250                  ; ... and input-box answers
//     Expect touchdown_speed < 8     ; a promised figure (FigureNames() lists them)
//   END
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace runner {

// A figure the mission promises: `figure op value`, op one of < <= > >=.
struct Expectation {
  std::string figure;
  std::string op;
  double value;
  int line = 0;  // in the mission file
};

struct Mission {
  std::filesystem::path file;
  std::string title;
  std::optional<Until> until;
  std::optional<double> maxsimtime, fixedstep;  // [s]
  std::vector<TimedKey> keys;
  std::vector<TimedInput> inputs;
  std::vector<Expectation> expectations;
};

// The mission block of a scenario file; a scenario without one is a mission with no block of its own.
// Throws UsageError "file:line: ..." for a block it cannot read or a figure it does not know.
Mission ReadMission(const std::filesystem::path &file);

// Whether `value` keeps the promise.
bool Met(const Expectation &e, double value);

}  // namespace runner
