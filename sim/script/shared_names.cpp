/*
 * Adds names to a mission script's Lua state: C closures for oapi queries and vessel methods, two
 * constant tables, and Lua helpers for running files, time settings and background jobs.
 * OpenSharedNames installs them into tables that must already exist; KeepJobsAfterReturn then
 * wraps the main chunk so that its jobs go on after it returns. The C closures carry two raw
 * pointers as upvalues, the slice time and the host, and look vessels and their records up afresh
 * at each call, since a script may keep a handle longer than the thing it names.
 */
#include "sim/script/shared_names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <lua.hpp>
#include <sstream>

#include "sim/files/files.h"
#include "sim/script/script_host.h"
#include "sim/script/script_sandbox.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

// mission_script.cpp's vessel objects; the closures here carry the script's slice time (upvalue 1) and its World
// (upvalue 2).
const char *const kVesselType = "kq2sim.vessel";
const char *const kTrunkBody = "kq2sim.trunk_body";  // registry: main chunk -> the trunk's body

// In Lua as the simulator's own helpers are. OAPI_KEY: the keyboard's scan codes, digits under string keys.
const char *const kSharedHelpers = R"lua(
local load = ...
local function runner(loader)
  return function(name)
    local chunk, why = loader(name)
    if not chunk then error(why, 2) end
    return chunk()
  end
end
run, run_global = runner(load.script), runner(load.root_file)

OAPI_KEY = {ESCAPE = 0x01, ["1"] = 0x02, ["2"] = 0x03, ["3"] = 0x04, ["4"] = 0x05, ["5"] = 0x06, ["6"] = 0x07,
  ["7"] = 0x08, ["8"] = 0x09, ["9"] = 0x0A, ["0"] = 0x0B, MINUS = 0x0C, EQUALS = 0x0D, BACK = 0x0E, TAB = 0x0F,
  LBRACKET = 0x1A, RBRACKET = 0x1B, RETURN = 0x1C, LCONTROL = 0x1D, SEMICOLON = 0x27, APOSTROPHE = 0x28,
  GRAVE = 0x29, LSHIFT = 0x2A, BACKSLASH = 0x2B, COMMA = 0x33, PERIOD = 0x34, SLASH = 0x35, RSHIFT = 0x36,
  MULTIPLY = 0x37, LALT = 0x38, SPACE = 0x39, CAPITAL = 0x3A, NUMLOCK = 0x45, SCROLL = 0x46, NUMPAD7 = 0x47,
  NUMPAD8 = 0x48, NUMPAD9 = 0x49, SUBTRACT = 0x4A, NUMPAD4 = 0x4B, NUMPAD5 = 0x4C, NUMPAD6 = 0x4D, ADD = 0x4E,
  NUMPAD1 = 0x4F, NUMPAD2 = 0x50, NUMPAD3 = 0x51, NUMPAD0 = 0x52, DECIMAL = 0x53, OEM_102 = 0x56, F11 = 0x57,
  F12 = 0x58, NUMPADENTER = 0x9C, RCONTROL = 0x9D, DIVIDE = 0xB5, RALT = 0xB8, HOME = 0xC7, UP = 0xC8,
  PRIOR = 0xC9, LEFT = 0xCB, RIGHT = 0xCD, END = 0xCF, DOWN = 0xD0, NEXT = 0xD1, INSERT = 0xD2, DELETE = 0xD3}
for k, code in pairs(ktable) do OAPI_KEY[k] = code end
for i = 1, 10 do OAPI_KEY["F" .. i] = 0x3A + i end

do
  local tacc, paused = 1, false
  function oapi.get_tacc() return tacc end
  function oapi.set_tacc(w) if type(w) == "number" then tacc = math.min(math.max(w, 0.1), 100000) end end
  function oapi.get_pause() return paused end
  function oapi.set_pause(b) paused = b and true or false end
end
function oapi.get_systime() return oapi.get_simtime() end
function oapi.get_sysstep() return oapi.get_simstep() end
function oapi.dbg_out() end

function proc.wait_systime(t, f, ...) proc.wait_simtime(t, f, ...) end
function proc.wait_sysdt(dt, f, ...) proc.wait_simdt(dt, f, ...) end
function proc.wait_input() while true do proc.skip() end end

-- Background jobs: coroutines given a cycle at each of the main trunk's skips, and one a frame once the main
-- chunk has returned. A finished job keeps its slot until the next proc.bg; its errors are swallowed.
local jobs, job_of, live = {}, {}, 0  -- live: how many slots jobs holds
local function run_jobs()
  for id = 1, table.maxn(jobs) do
    local co = jobs[id]
    if co and coroutine.status(co) ~= "dead" then coroutine.resume(co) end
  end
end
-- A script that never starts a job skips once a frame for its whole flight: without jobs, nothing to look up.
function proc.skip()
  if live > 0 and not job_of[coroutine.running()] then run_jobs() end
  coroutine.yield()
end
function proc.bg(f, ...)
  for id, co in pairs(jobs) do
    if coroutine.status(co) == "dead" then jobs[id], job_of[co], live = nil, nil, live - 1 end
  end
  local id = 1
  while jobs[id] do id = id + 1 end
  local n, args = select("#", ...), {...}
  local co = coroutine.create(function() f(unpack(args, 1, n)) end)
  jobs[id], job_of[co], live = co, id, live + 1
  coroutine.resume(co)
  return id
end
function proc.kill(id)
  local co = jobs[id]
  if co then jobs[id], job_of[co], live = nil, nil, live - 1 end
end
return function(main)
  return function(...)
    main(...)
    while next(jobs) do
      run_jobs()
      coroutine.yield()
    end
  end
end
)lua";

// Works only while a closure made by SetFunctions is running, since the upvalue index refers to
// the running C function. Helpers such as VesselArg and GlobalPos may call it because they are
// plain C++ calls within that closure.
ScriptHost &TheWorld(lua_State *L) { return *static_cast<ScriptHost *>(lua_touserdata(L, lua_upvalueindex(2))); }
// [s] The start time of the step the script's slice follows.
double SliceTime(lua_State *L) { return *static_cast<const double *>(lua_touserdata(L, lua_upvalueindex(1))); }

::Vessel &SelfVessel(lua_State *L) {
  // The userdata holds a handle, not a vessel pointer, so a script's object may outlive its
  // vessel; the handle is looked up again at each call. An argument of another type raises a Lua
  // error here.
  auto *h = static_cast<OBJHANDLE *>(luaL_checkudata(L, 1, kVesselType));
  ::Vessel *v = TheWorld(L).Find(*h);
  // luaL_error does not return, so the dereference below is reached only with a vessel that was
  // found. Callers need no null check of their own, but should hold nothing with a destructor when
  // they call this.
  if (!v) luaL_error(L, "the vessel of this object no longer exists");
  return *v;
}

// Null goes to the script as nil, which tests false in Lua; a light userdata holding a null
// pointer would test true and pass for a real handle.
void PushHandle(lua_State *L, const void *h) {
  if (h) {
    lua_pushlightuserdata(L, const_cast<void *>(h));
  } else {
    lua_pushnil(L);
  }
}

void PushVector(lua_State *L, const VECTOR3 &v) {
  // Leaves one new table on the stack. Once a number is pushed the table sits at -2, and
  // lua_setfield pops the number again, so the index holds for all three fields.
  lua_createtable(L, 0, 3);
  lua_pushnumber(L, v.x), lua_setfield(L, -2, "x");
  lua_pushnumber(L, v.y), lua_setfield(L, -2, "y");
  lua_pushnumber(L, v.z), lua_setfield(L, -2, "z");
}

// The type is tested first because lua_touserdata also accepts full userdata and would return the
// address of its block: a vessel object passed where a handle is wanted gives null instead.
void *HandleArg(lua_State *L, int arg) { return lua_type(L, arg) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, arg) : nullptr; }

// A vessel given by handle or name (any case); the focus vessel when `arg` is absent and `focus_default`.
::Vessel *VesselArg(lua_State *L, int arg, bool focus_default) {
  ScriptHost &w = TheWorld(L);
  // Without a focus default, a missing argument gives null, so a call such as del_vessel() with no
  // argument does not fall on the focus vessel.
  if (lua_isnoneornil(L, arg)) return focus_default ? w.Find(w.Focus()) : nullptr;
  // lua_type is used rather than lua_isstring, which also accepts numbers: a number is not taken
  // for a name, and goes on to HandleArg, which turns it into a null handle.
  if (lua_type(L, arg) == LUA_TSTRING) return w.Find(std::string(lua_tostring(L, arg)));
  return w.Find(static_cast<OBJHANDLE>(HandleArg(L, arg)));
}

// A whole number argument in [0, n), or -1.
long IndexArg(lua_State *L, int arg, size_t n) {
  if (lua_type(L, arg) != LUA_TNUMBER) return -1;
  const lua_Number i = lua_tonumber(L, arg);
  // The range is tested before the conversion to long, which is undefined for a value that does
  // not fit. With n = 3, the numbers 0, 1 and 2 pass; 3 and -1 fail the range, 1.5 converts to 1
  // and fails the last comparison, and NaN fails the first one.
  return i >= 0 && i < static_cast<lua_Number>(n) && i == static_cast<lua_Number>(static_cast<long>(i)) ? static_cast<long>(i) : -1;
}

// Finds the record a script's handle stands for by comparing addresses with the live ones. The
// handle itself is never dereferenced, so a value left from a removed record, or one of another
// kind, gives null when no live record has that address.
template <typename T>
T *LiveRecord(const Records<T> &records, const void *h) {
  for (T *r : records.Live())
    if (r == h) return r;
  return nullptr;
}

// The world position of an object: a vessel's or the planet's (at the origin).
bool GlobalPos(lua_State *L, void *h, VECTOR3 &pos) {
  ScriptHost &w = TheWorld(L);
  if (w.IsEarth(static_cast<OBJHANDLE>(h))) {
    pos = VECTOR3{};
    return true;
  }
  ::Vessel *v = w.Find(static_cast<OBJHANDLE>(h));
  // On false, pos is left as the caller had it, so callers test the result before they use the
  // vector.
  if (!v) return false;
  pos = v->GlobalPos();
  return true;
}

// --- oapi ---------------------------------------------------------------------------------------------------

int OapiGetSimMjd(lua_State *L) {
  // Example: with the host at 100.0 s and the slice following a step that began at 99.5 s, 0.5 /
  // 86400 of a day is taken off the host's date.
  ScriptHost &w = TheWorld(L);
  // The script's slice runs after the frame's step: its time is the step's start.
  lua_pushnumber(L, w.Mjd() - (w.SimTime() - SliceTime(L)) / 86400);
  return 1;
}

int OapiGetObjHandle(lua_State *L) {
  ScriptHost &w = TheWorld(L);
  if (lua_type(L, 1) != LUA_TSTRING) return lua_pushnil(L), 1;
  const std::string name = lua_tostring(L, 1);
  // The planet's name is compared before the vessels are searched, so it wins over a vessel of the
  // same name. The comma expression pushes the handle and returns 1, the number of results.
  if (EqualsNoCase(name, w.EarthBody().name)) return PushHandle(L, w.Earth()), 1;
  ::Vessel *v = w.Find(name);
  PushHandle(L, v ? v->Handle() : nullptr);
  return 1;
}

int OapiGetObjCount(lua_State *L) {
  // The 1 is the planet, which is not in the vessel list: three vessels give 4.
  lua_pushnumber(L, static_cast<lua_Number>(1 + TheWorld(L).Vessels().size()));
  return 1;
}

int OapiGetObjName(lua_State *L) {
  ScriptHost &w = TheWorld(L);
  void *h = HandleArg(L, 1);
  if (h && w.IsEarth(static_cast<OBJHANDLE>(h))) return lua_pushstring(L, w.EarthBody().name.c_str()), 1;
  ::Vessel *v = w.Find(static_cast<OBJHANDLE>(h));
  if (!v) return lua_pushnil(L), 1;
  lua_pushstring(L, v->Name().c_str());
  return 1;
}

int OapiDelVessel(lua_State *L) {
  // An absent argument, or a vessel that is not found, is ignored without an error. The vessel is
  // looked up first, so the request carries its current handle and not the script's value.
  if (::Vessel *v = VesselArg(L, 1, false)) TheWorld(L).RequestDelete(v->Handle(), nullptr);
  return 0;
}

int OapiGetEquPos(lua_State *L) {
  ::Vessel *v = VesselArg(L, 1, true);
  if (!v) return lua_pushnil(L), 1;
  const phys::Geo &g = v->SurfaceNow(v->world().SimTime()).geo;
  lua_createtable(L, 0, 3);
  lua_pushnumber(L, g.lng), lua_setfield(L, -2, "lng");
  lua_pushnumber(L, g.lat), lua_setfield(L, -2, "lat");
  lua_pushnumber(L, g.rad), lua_setfield(L, -2, "rad");
  return 1;
}

int OapiGetAltitude(lua_State *L) {
  // (h, mode), (h), (mode) or (): the focus vessel where no vessel is given.
  const bool has_vessel = !lua_isnoneornil(L, 1) && lua_type(L, 1) != LUA_TNUMBER;
  ::Vessel *v = has_vessel ? VesselArg(L, 1, false) : TheWorld(L).Find(TheWorld(L).Focus());
  if (!v) return lua_pushnil(L), 1;
  // The mode follows the vessel if there is one, otherwise it is the first argument. Anything but
  // a number equal to ALTMODE_GROUND, a missing mode included, selects ALTMODE_MEANRAD.
  const int mode_arg = has_vessel ? 2 : 1;
  // Compared as a number: a mode of 0/0 or 1e300 has no whole value to convert to.
  const bool ground =
      lua_type(L, mode_arg) == LUA_TNUMBER && lua_tonumber(L, mode_arg) == static_cast<lua_Number>(ALTMODE_GROUND);
  lua_pushnumber(L, v->Interface()->GetAltitude(ground ? ALTMODE_GROUND : ALTMODE_MEANRAD));
  return 1;
}

// The atmosphere turns with the planet and has no wind: airspeed and ground speed are one.
int OapiGetAirspeed(lua_State *L) {
  ::Vessel *v = VesselArg(L, 1, true);
  if (!v) return lua_pushnil(L), 1;
  VECTOR3 air;
  v->GetAirspeedVector(FRAME_LOCAL, air);
  // The script gets the length of the vector, a speed without direction, so the choice of frame
  // shows only in the components dropped here.
  lua_pushnumber(L, length(air));
  return 1;
}

int OapiGetGlobalPos(lua_State *L) {
  VECTOR3 pos;
  // This takes handles, not names: a string becomes a null handle through HandleArg. Only a
  // missing or nil argument means the focus vessel.
  void *h = lua_isnoneornil(L, 1) ? TheWorld(L).Focus() : HandleArg(L, 1);
  if (!GlobalPos(L, h, pos)) return lua_pushnil(L), 1;
  PushVector(L, pos);
  return 1;
}

// (h, href) or (href): h relative to href.
int OapiGetRelativePos(lua_State *L) {
  // A second argument decides the form of the call. With one, the first is the object and the
  // second the reference; without it, the first is the reference and the object is the focus
  // vessel. An object at x = 10 and a reference at x = 4 give x = 6, along the global axes.
  const bool two = !lua_isnoneornil(L, 2);
  void *h = two ? HandleArg(L, 1) : TheWorld(L).Focus();
  VECTOR3 a, b;
  if (!GlobalPos(L, h, a) || !GlobalPos(L, HandleArg(L, two ? 2 : 1), b)) return lua_pushnil(L), 1;
  PushVector(L, a - b);
  return 1;
}

int OapiGetMass(lua_State *L) {
  ::Vessel *v = VesselArg(L, 1, false);
  if (!v) return lua_pushnil(L), 1;
  lua_pushnumber(L, v->GetMass());
  return 1;
}

int OapiGetPropellantHandle(lua_State *L) {
  ::Vessel *v = VesselArg(L, 1, false);
  // A missing vessel yields -1 as a bad index does, so the next line does not touch v when it is
  // null.
  const long i = v ? IndexArg(L, 2, v->Tanks().Live().size()) : -1;
  PushHandle(L, i >= 0 ? v->Tanks().Live()[static_cast<size_t>(i)] : nullptr);
  return 1;
}

// The tank of a propellant handle, in any vessel.
Tank *AnyTank(lua_State *L, int arg) {
  // A propellant handle does not say which vessel it belongs to, so the live tanks of every vessel
  // in the host's list are searched until one matches. The cost grows with the number of vessels
  // and tanks; the vessel method below looks in its own vessel only.
  void *h = HandleArg(L, arg);
  if (!h) return nullptr;
  ScriptHost &w = TheWorld(L);
  for (OBJHANDLE o : w.Vessels())
    if (::Vessel *v = w.Find(o))
      if (Tank *t = LiveRecord(v->Tanks(), h)) return t;
  return nullptr;
}

int OapiGetPropellantMass(lua_State *L) {
  Tank *t = AnyTank(L, 1);
  if (!t) return lua_pushnil(L), 1;
  lua_pushnumber(L, t->mass);
  return 1;
}

// --- vessel methods -----------------------------------------------------------------------------------------

int MethodGetPropellantCount(lua_State *L) {
  lua_pushnumber(L, static_cast<lua_Number>(SelfVessel(L).Tanks().Live().size()));
  return 1;
}
int MethodGetPropellantHandle(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  const long i = IndexArg(L, 2, v.Tanks().Live().size());
  PushHandle(L, i >= 0 ? v.Tanks().Live()[static_cast<size_t>(i)] : nullptr);
  return 1;
}
int MethodGetPropellantMass(lua_State *L) {
  // The search covers this vessel's tanks alone: a handle of another vessel's tank gives nil here,
  // while oapi.get_propellantmass would find it.
  const Tank *t = LiveRecord(SelfVessel(L).Tanks(), HandleArg(L, 2));
  if (!t) return lua_pushnil(L), 1;
  lua_pushnumber(L, t->mass);
  return 1;
}
int MethodGetPropellantMaxMass(lua_State *L) {
  const Tank *t = LiveRecord(SelfVessel(L).Tanks(), HandleArg(L, 2));
  if (!t) return lua_pushnil(L), 1;
  lua_pushnumber(L, t->max_mass);
  return 1;
}
int MethodGetTotalPropellantMass(lua_State *L) {
  double total = 0;
  // Tanks of 100 and 250 add up to 350; a vessel without tanks gives 0, not nil.
  for (const Tank *t : SelfVessel(L).Tanks().Live()) total += t->mass;
  lua_pushnumber(L, total);
  return 1;
}
// By THGROUP type or by a group's handle.
int MethodGetThrusterGroupLevel(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  // The Lua type tells the two forms apart, as handles are light userdata and group types are
  // numbers. An unknown type or handle gives a level of 0, not nil, so a script can do arithmetic
  // with the result without a test.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const long type = IndexArg(L, 2, THGROUP_USER);
    lua_pushnumber(L, type >= 0 ? v.GetThrusterGroupLevel(static_cast<THGROUP_TYPE>(type)) : 0.0);
    return 1;
  }
  const ThrusterGroup *g = LiveRecord(v.Groups(), HandleArg(L, 2));
  lua_pushnumber(L, g ? g->Level() : 0.0);
  return 1;
}
int MethodGetThrusterGroupHandle(lua_State *L) {
  // THGROUP_USER is the exclusive upper bound, so that value itself and anything above it give
  // nil.
  const long type = IndexArg(L, 2, THGROUP_USER);
  PushHandle(L, type >= 0 ? SelfVessel(L).GroupOfType(static_cast<THGROUP_TYPE>(type)) : nullptr);
  return 1;
}
int MethodGetGlobalPos(lua_State *L) {
  PushVector(L, SelfVessel(L).GlobalPos());
  return 1;
}
int MethodGetRelativePos(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  VECTOR3 ref;
  if (!GlobalPos(L, HandleArg(L, 2), ref)) return lua_pushnil(L), 1;
  PushVector(L, v.GlobalPos() - ref);
  return 1;
}
int MethodGetRotationMatrix(lua_State *L) {
  const MATRIX3 R = SelfVessel(L).RotationMatrix();
  static const char *const kNames[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
  lua_createtable(L, 0, 9);
  // The nine values follow kNames, row by row: data[0] becomes m11, data[5] becomes m23 and
  // data[8] becomes m33.
  for (int i = 0; i < 9; ++i) lua_pushnumber(L, R.data[i]), lua_setfield(L, -2, kNames[i]);
  return 1;
}
// The stand-in's one body is both references.
int MethodGetReference(lua_State *L) {
  // Called for its check alone: it raises an error if the object's vessel is gone, though the
  // answer does not depend on the vessel.
  SelfVessel(L);
  PushHandle(L, TheWorld(L).Earth());
  return 1;
}
int MethodGetDockCount(lua_State *L) {
  lua_pushnumber(L, SelfVessel(L).DockCount());
  return 1;
}
int MethodGetDockHandle(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  const long i = IndexArg(L, 2, v.DockCount());
  PushHandle(L, i >= 0 ? v.GetDockHandle(static_cast<UINT>(i)) : nullptr);
  return 1;
}
int MethodGetDockStatus(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  const DockPort *port = LiveRecord(v.Docks(), HandleArg(L, 2));
  // Nil covers both a handle that is none of this vessel's docks and a free dock; the script
  // cannot tell the two apart from this result.
  PushHandle(L, port && port->mate ? port->mate->Handle() : nullptr);
  return 1;
}
int MethodGetAttachmentCount(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  // Anything but a real boolean raises an error, nil included. lua_toboolean alone would read a
  // missing argument as false and count the points of the other kind.
  luaL_checktype(L, 2, LUA_TBOOLEAN);
  lua_pushnumber(L, v.AttachmentCount(lua_toboolean(L, 2) != 0));
  return 1;
}
int MethodGetAttachmentHandle(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  luaL_checktype(L, 2, LUA_TBOOLEAN);
  const bool toparent = lua_toboolean(L, 2) != 0;
  // The index counts within one kind, so its bound is the count for the same toparent value that
  // is passed on to GetAttachmentHandle.
  const long i = IndexArg(L, 3, v.AttachmentCount(toparent));
  PushHandle(L, i >= 0 ? v.GetAttachmentHandle(toparent, static_cast<DWORD>(i)) : nullptr);
  return 1;
}
// The point must belong to the vessel in argument 1; a handle of another vessel's point gives
// null, which the callers turn into nil.
const AttachmentPoint *AttachmentArg(lua_State *L) { return LiveRecord(SelfVessel(L).Attachments(), HandleArg(L, 2)); }
int MethodGetAttachmentStatus(lua_State *L) {
  const AttachmentPoint *a = AttachmentArg(L);
  PushHandle(L, a && a->other ? a->other->Handle() : nullptr);
  return 1;
}
int MethodGetAttachmentId(lua_State *L) {
  const AttachmentPoint *a = AttachmentArg(L);
  if (!a) return lua_pushnil(L), 1;
  lua_pushstring(L, a->id.c_str());
  return 1;
}
// Its place among the points of its kind (to parent or to children), as GetAttachmentHandle counts them.
int MethodGetAttachmentIndex(lua_State *L) {
  const AttachmentPoint *a = AttachmentArg(L);
  if (!a) return lua_pushnil(L), 1;
  long i = 0;
  for (const AttachmentPoint *p : SelfVessel(L).Attachments().Live()) {
    if (p == a) break;
    // The comparison adds 1 for each earlier point of the same kind. With points to parent, to
    // child, to parent, the third has index 1, as the middle one is not counted.
    i += p->toparent == a->toparent;
  }
  lua_pushnumber(L, i);
  return 1;
}

// --- run, run_global ----------------------------------------------------------------------------------------
// The files are found and loaded here, and run by the helpers' run and run_global: a chunk may raise, and Lua
// unwinds an error with longjmp, which would skip the destructors of what is alive here.

// Pushes the chunk of a file's text, or nil and why.
int PushChunk(lua_State *L, const std::optional<std::filesystem::path> &file, const std::string &shown,
              const std::string &why) {
  // The error starts as the caller's reason, which is what the script sees when no file was found;
  // the branches below replace it when there was a file but it could not be used.
  std::string source, error = why;
  if (file) {
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    source = text.str();
    // The file stream is tested, not the string stream: copying an empty file sets the fail bit on
    // the string stream only, so an empty file still loads, as a chunk that does nothing.
    if (!in) {
      error = "cannot open " + shown;
    } else if (ScriptSandbox::Of(L).IsBinaryChunk(source)) {
      // This test comes before luaL_loadbuffer, which accepts a precompiled chunk as readily as
      // text.
      error = shown + ": a precompiled chunk; scripts are run from their text";
    } else if (luaL_loadbuffer(L, source.data(), source.size(), ("@" + shown).c_str()) == 0) {
      // The compiled chunk is already on top of the stack and has not been run; the Lua helper
      // calls it once this function has returned.
      return 1;
    } else {
      // The message is copied before the pop, because Lua may collect the string once it has left
      // the stack.
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
  }
  // Nil and a message are returned instead of an error being raised, since the C++ strings here
  // are still alive. The helper raises it with level 2, so it points at the script line that
  // called run or run_global.
  lua_pushnil(L);
  lua_pushstring(L, error.c_str());
  return 2;
}

// ./Script/NAME.lua, as the main script is found.
int LoadScript(lua_State *L) {
  if (lua_type(L, 1) != LUA_TSTRING) return lua_pushnil(L), lua_pushliteral(L, "run: a script's name wanted"), 2;
  const std::string name = lua_tostring(L, 1);
  std::string why;
  // The reason is written only when the name is refused, but the prefixed message is built either
  // way; PushChunk ignores it when there is a file.
  const auto file = ResolveScriptFile(TheWorld(L).Root(), name, &why);
  return PushChunk(L, file, "./Script/" + name + ".lua", "run " + name + ": " + why);
}

// A file given relative to the root folder, never outside it (also not through a link).
int LoadRootFile(lua_State *L) {
  if (lua_type(L, 1) != LUA_TSTRING) return lua_pushnil(L), lua_pushliteral(L, "run_global: a path wanted"), 2;
  namespace fs = std::filesystem;
  const std::string name = lua_tostring(L, 1);
  const auto relative = SafeRelativePath(name);
  std::error_code ec;
  // The root is made canonical too: both paths must have links and dots resolved in the same way,
  // or the comparison below would fail for a root that is itself reached through a link.
  const fs::path root = fs::weakly_canonical(TheWorld(L).Root(), ec);
  std::optional<fs::path> file;
  if (relative && !ec) {
    const fs::path found = fs::weakly_canonical(root / *relative, ec);
    // The paths are compared by component, not as text. With the root /sim, /sim/a/b.lua runs
    // through all of the root's components, while /sim2/b.lua differs at the second. A file that
    // does not exist can pass, as weakly_canonical accepts it; PushChunk then reports that it
    // cannot be opened.
    if (!ec && std::mismatch(root.begin(), root.end(), found.begin(), found.end()).first == root.end()) file = found;
  }
  return PushChunk(L, file, name, "run_global " + name + ": not a file inside the root folder");
}

// Expects the target table on top of the stack and leaves it there. The order of the two pushes
// fixes the upvalue numbers that SliceTime and TheWorld read. The pointers are stored as they are,
// so what they point to must outlive any use of the closures. The list ends at an entry with a
// null name.
void SetFunctions(lua_State *L, const double *slice_time, ScriptHost *world, const luaL_Reg *fns) {
  for (; fns->name; ++fns) {
    lua_pushlightuserdata(L, const_cast<double *>(slice_time));
    lua_pushlightuserdata(L, world);
    lua_pushcclosure(L, fns->func, 2);
    lua_setfield(L, -2, fns->name);
  }
}

}  // namespace

// Needs the global tables oapi, proc and ktable, and the vessel metatable with a table as its
// __index, to be in place: the functions are added to these, and the Lua helpers index them as
// they load. On false, Lua's error message is left on top of the stack; on true, the stack is as
// it was.
bool OpenSharedNames(lua_State *L, const double *slice_time, ScriptHost *world) {
  lua_createtable(L, 0, 4);
  lua_pushnumber(L, FRAME_GLOBAL), lua_setfield(L, -2, "GLOBAL");
  lua_pushnumber(L, FRAME_LOCAL), lua_setfield(L, -2, "LOCAL");
  lua_pushnumber(L, FRAME_REFLOCAL), lua_setfield(L, -2, "REFLOCAL");
  lua_pushnumber(L, FRAME_HORIZON), lua_setfield(L, -2, "HORIZON");
  lua_setglobal(L, "REFFRAME");
  static const char *const kGroups[] = {"MAIN",         "RETRO",         "HOVER",     "ATT_PITCHUP", "ATT_PITCHDOWN",
                                        "ATT_YAWLEFT",  "ATT_YAWRIGHT",  "ATT_BANKLEFT", "ATT_BANKRIGHT", "ATT_RIGHT",
                                        "ATT_LEFT",     "ATT_UP",        "ATT_DOWN",  "ATT_FORWARD", "ATT_BACK"};
  lua_createtable(L, 0, 15);
  // The names must stand in the order of the THGROUP_TYPE values, because only the position links
  // them: RETRO is THGROUP_MAIN + 1 and ATT_PITCHUP is THGROUP_MAIN + 3. Inserting a name in the
  // middle would shift all that follow.
  for (int i = 0; i < 15; ++i) lua_pushnumber(L, THGROUP_MAIN + i), lua_setfield(L, -2, kGroups[i]);
  lua_setglobal(L, "THGROUP");

    const luaL_Reg oapi[] = {{"get_simmjd", OapiGetSimMjd},
                           {"get_objhandle", OapiGetObjHandle},
                           {"get_objcount", OapiGetObjCount},
                           {"get_objname", OapiGetObjName},
                           {"del_vessel", OapiDelVessel},
                           {"get_equpos", OapiGetEquPos},
                           {"get_altitude", OapiGetAltitude},
                           {"get_airspeed", OapiGetAirspeed},
                           {"get_groundspeed", OapiGetAirspeed},
                           {"get_globalpos", OapiGetGlobalPos},
                           {"get_relativepos", OapiGetRelativePos},
                           {"get_mass", OapiGetMass},
                           {"get_propellanthandle", OapiGetPropellantHandle},
                           {"get_propellantmass", OapiGetPropellantMass},
                           {}};
  lua_getglobal(L, "oapi");
  SetFunctions(L, slice_time, world, oapi);
  lua_pop(L, 1);
  const luaL_Reg methods[] = {{"get_propellantcount", MethodGetPropellantCount},
                              {"get_propellanthandle", MethodGetPropellantHandle},
                              {"get_propellantmass", MethodGetPropellantMass},
                              {"get_propellantmaxmass", MethodGetPropellantMaxMass},
                              {"get_totalpropellantmass", MethodGetTotalPropellantMass},
                              {"get_thrustergrouplevel", MethodGetThrusterGroupLevel},
                              {"get_thrustergrouphandle", MethodGetThrusterGroupHandle},
                              {"get_globalpos", MethodGetGlobalPos},
                              {"get_relativepos", MethodGetRelativePos},
                              {"get_rotationmatrix", MethodGetRotationMatrix},
                              {"get_gravityref", MethodGetReference},
                              {"get_surfaceref", MethodGetReference},
                              {"get_dockcount", MethodGetDockCount},
                              {"get_dockhandle", MethodGetDockHandle},
                              {"get_dockstatus", MethodGetDockStatus},
                              {"get_attachmentcount", MethodGetAttachmentCount},
                              {"get_attachmenthandle", MethodGetAttachmentHandle},
                              {"get_attachmentstatus", MethodGetAttachmentStatus},
                              {"get_attachmentid", MethodGetAttachmentId},
                              {"get_attachmentindex", MethodGetAttachmentIndex},
                              {}};
  luaL_getmetatable(L, kVesselType);
  lua_getfield(L, -1, "__index");
  // The functions go into the __index table, so vessel objects that already exist gain them as
  // well.
  SetFunctions(L, slice_time, world, methods);
  lua_pop(L, 2);

  if (luaL_loadbuffer(L, kSharedHelpers, std::char_traits<char>::length(kSharedHelpers), "=helpers") != 0) return false;
  // The loaders are handed to the helper chunk as its one argument and stay out of the globals; a
  // script reaches them through run and run_global.
  lua_createtable(L, 0, 2);
  const luaL_Reg loaders[] = {{"script", LoadScript}, {"root_file", LoadRootFile}, {}};
  SetFunctions(L, slice_time, world, loaders);
  if (lua_pcall(L, 1, 1, 0) != 0) return false;
  // The helper chunk's result is the function that wraps a main chunk. Kept in the registry, it is
  // out of reach of the script's own names until KeepJobsAfterReturn fetches it.
  lua_setfield(L, LUA_REGISTRYINDEX, kTrunkBody);
  return true;
}

// Expects the main chunk on top of the trunk's stack and leaves a wrapped function in its place,
// or an error message when it returns false. The call only builds the wrapper and runs nothing of
// the script, so it belongs before the trunk is first resumed. Once main returns, the wrapper
// gives the jobs a turn and yields, for as long as the job table has an entry.
bool KeepJobsAfterReturn(lua_State *trunk) {
  lua_getfield(trunk, LUA_REGISTRYINDEX, kTrunkBody);
  // Moves the wrapping function below the main chunk, since lua_pcall wants the function under its
  // arguments.
  lua_insert(trunk, -2);
  return lua_pcall(trunk, 1, 1, 0) == 0;
}

}  // namespace sim
