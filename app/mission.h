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
//
// A state saved in flight carries the block of the mission it came from (kq2sim --save), with how far the
// mission had come, so that a flight from it is judged as the whole mission is:
//     Flown  612.4                   ; [s] of the mission before this state
//     Start  12.5 108.9              ; [deg] latitude and longitude where the mission's flight started
//     Figure capture_time 25.3       ; a figure of the mission's flight before this state
#pragma once

#include <filesystem>
#include <map>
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
  // Of a state saved in flight: how far the mission had come (0 and none for a mission's own start).
  double flown = 0;                                     // [s]
  std::optional<std::pair<double, double>> start;       // [deg] latitude, longitude
  std::vector<std::pair<std::string, double>> figures;  // in the order saved
};

// The block of `mission` for a state saved `t` s into this flight of it: the mission's own lines, its timed
// inputs still to come moved to the state's time, and how far it had come (`flown` in all, where the flight
// started, its figures so far).
std::string MissionBlock(const Mission &mission, double t, double start_latitude, double start_longitude,
                         const std::map<std::string, double, std::less<>> &figures);

// The mission block of a scenario file; a scenario without one is a mission with no block of its own.
// Throws UsageError "file:line: ..." for a block it cannot read or a figure it does not know.
Mission ReadMission(const std::filesystem::path &file);

// Whether `value` keeps the promise.
bool Met(const Expectation &e, double value);

}  // namespace runner
