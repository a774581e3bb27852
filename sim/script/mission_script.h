// Room script/: mission scripts; it uses vessel/ and the rooms below, and asks its World through ScriptHost.
//
// A scenario's mission script: the Lua 5.1 script named by the `Script NAME` line of BEGIN_ENVIRONMENT, run the
// way the simulator runs it. It is loaded from <root>/Script/NAME.lua before the first step and runs as one
// coroutine, one slice per frame: the first in frame 1, each after the vessels' post-steps and before docking
// capture, the landed test and the frame's deletions (World::Step), each ending at proc.skip (or at the end of
// the script). The script sees the simulator's helpers and the part of the oapi, proc and vessel libraries that
// missions use (docs/missions.md lists them); anything else is nil, as in a Lua of the simulator without it.
//
// What the script prints becomes a "print" event of the timeline, and each text it puts into a screen
// annotation (oapi.create_annotation, set_text) an "annotation" event; an error (syntax, run time, a missing file)
// stops the script with a "script" event and a log line "./Script/NAME.lua:line: message", and the flight goes on.
// By default the script runs in a sandbox (script_sandbox.h); a slice that runs out of wall-clock time ends the
// flight (Slice throws sim::Error).
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/script/script_host.h"
#include "sim/script/script_sandbox.h"

struct lua_State;
class Vessel;

namespace sim {

// The interpreter the scripts run in, e.g. "Lua 5.1.5".
const char *ScriptInterpreter();

class MissionScript {
 public:
  // `limits`: what the script may reach and spend (script_sandbox.h).
  MissionScript(ScriptHost &world, std::string name, const ScriptLimits &limits = {});
  ~MissionScript();
  MissionScript(const MissionScript &) = delete;
  MissionScript &operator=(const MissionScript &) = delete;

  // The frame's slice: runs the script from where it stopped to its next proc.skip.
  void Slice();

  const std::string &Name() const { return name_; }
  // The script has returned, or stopped on an error; no more slices run.
  bool Finished() const { return finished_; }
  bool Failed() const { return failed_; }
  // [s] What oapi.get_simtime gives in the coming slice: the start time of the frame's step.
  double SimTime() const { return simt_; }

 private:
  void Fail(const std::string &message);

 public:
  // A text the script hands over for the timeline (print, an annotation): each is held to a length, and all of
  // them to a total, so that what the script makes the runner keep stays near what its memory cap allows;
  // what is cut is said.
  void Tell(std::string_view kind, std::string_view text);

 private:
  ScriptHost &world_;
  std::string name_;
  lua_State *lua_ = nullptr;
  lua_State *trunk_ = nullptr;  // the script's coroutine
  bool finished_ = false;
  bool failed_ = false;
  std::size_t text_kept_ = 0;   // [bytes] of the script's texts handed over so far
  bool texts_dropped_ = false;  // the script has gone over what its texts may take, and was told
  double simt_ = 0;  // [s] start time of the frame's step, summed step by step as the simulator sums it
  std::unique_ptr<ScriptSandbox> sandbox_;
};

}  // namespace sim
