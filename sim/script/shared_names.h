// The rest of the names both editions of the simulator's Lua give a mission script (docs/missions.md lists them
// all): the tables OAPI_KEY, REFFRAME and THGROUP; run and run_global; proc's background jobs (bg, kill) and
// its waits on the session's clock and for input; the oapi time, object, position, mass and propellant
// functions and dbg_out; and the vessel methods on propellant, thruster groups, position, attitude, references,
// docks and attachments. Each answers as the simulator's does, on the stand-in's world:
//  - the session's own clock (get_systime, get_sysstep, wait_systime, wait_sysdt) is the simulation's: the
//    stand-in flies as fast as it can, deterministically;
//  - time acceleration and pause are kept and read back (set_tacc clamped to 0.1 .. 100000) and change nothing:
//    the runner flies at its fixed step and never pauses;
//  - the objects are the planet and the vessels, the planet first;
//  - proc.wait_input never returns, as headless nothing answers; dbg_out shows nothing.
#pragma once

struct lua_State;

namespace sim {

class ScriptHost;

// Into the script's Lua, after the helpers (OAPI_KEY and the other tables, the functions in oapi, vessel's
// method table, proc); `slice_time` [s] is the start time of the step the script's slice follows. False, with
// the message on the stack, when Lua runs out of memory.
bool OpenSharedNames(lua_State *L, const double *slice_time, ScriptHost *world);

// The script's chunk on top of `trunk` made the trunk's body: after the chunk returns, the background jobs it
// started go on, one cycle a frame, while any is left. False, with the message in the chunk's place, when Lua
// runs out of memory.
bool KeepJobsAfterReturn(lua_State *trunk);

}  // namespace sim
