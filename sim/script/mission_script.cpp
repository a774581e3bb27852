#include "sim/script/mission_script.h"

#include <cstdio>
#include <lua.hpp>
#include <sstream>

#include "sim/files/error.h"
#include "sim/files/files.h"
#include "sim/script/shared_names.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

const char *const kVesselType = "kq2sim.vessel";  // metatable of the vessel objects
const char *const kObjects = "kq2sim.objects";    // registry table: vessel handle -> its object, made once

// What a script's texts may make the runner keep: each text, and all of them over the flight [bytes]; a text
// counts at least what its record on the timeline takes.
constexpr std::size_t kMaxText = 4096;
constexpr std::size_t kMaxTexts = std::size_t{4} << 20;
constexpr std::size_t kTextRecord = 64;

// A text held to kMaxText, with a note of what it was when cut.
std::string Cut(std::string_view text) {
  if (text.size() <= kMaxText) return std::string(text);
  return std::string(text.substr(0, kMaxText)) + " [cut: " + std::to_string(text.size()) + " bytes in all]";
}

// The codes a key can have: the keyboard's scan codes.
constexpr lua_Number kMaxKeyCode = 255;

// The helpers the simulator loads before every script (its own are written in Lua as well). proc.skip hands
// the frame back to the simulator: the script is a coroutine, and the simulator resumes it once a frame.
const char *const kHelpers = R"lua(
PI = 3.14159265358979
PI05 = PI / 2
RAD = PI / 180
DEG = 180 / PI
C0 = 299792458
TAUA = 499.004783806
AU = C0 * TAUA
GGRAV = 6.67259e-11
G0 = 9.81
ATMP = 101.4e3
ATMD = 1.293
ALTMODE = {MEANRAD = 0, GROUND = 1}
ktable = {Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19,
          A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
          Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32}
proc = {}
function proc.skip() coroutine.yield() end
function proc.wait_simtime(t, f, ...)
  while oapi.get_simtime() < t do
    if f then f(...) end
    proc.skip()
  end
end
function proc.wait_simdt(dt, f, ...) proc.wait_simtime(oapi.get_simtime() + dt, f, ...) end
function proc.wait_frames(n, f, ...)
  for i = 1, n do
    if f then f(...) end
    proc.skip()
  end
end
function proc.wait_ge(f, tgt, ...) while f(...) < tgt do proc.skip() end end
function proc.wait_le(f, tgt, ...) while f(...) > tgt do proc.skip() end end
)lua";

MissionScript &Self(lua_State *L) { return *static_cast<MissionScript *>(lua_touserdata(L, lua_upvalueindex(1))); }

ScriptHost &TheWorld(lua_State *L) { return *static_cast<ScriptHost *>(lua_touserdata(L, lua_upvalueindex(2))); }

// The vessel of a method call's object. A call without an object, or with something else in its place, crashes
// the simulator; here it is a Lua error, as is the object of a vessel that is gone.
::Vessel &SelfVessel(lua_State *L) {
  auto *h = static_cast<OBJHANDLE *>(luaL_checkudata(L, 1, kVesselType));
  ::Vessel *v = TheWorld(L).Find(*h);
  if (!v) luaL_error(L, "the vessel of this object no longer exists");
  return *v;
}

// The vessel object of `h` (nil for no vessel): made at the first request and the same object ever after.
int PushVesselObject(lua_State *L, OBJHANDLE h) {
  if (!h || !TheWorld(L).Find(h)) {
    lua_pushnil(L);
    return 1;
  }
  lua_getfield(L, LUA_REGISTRYINDEX, kObjects);
  lua_pushlightuserdata(L, h);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    *static_cast<OBJHANDLE *>(lua_newuserdata(L, sizeof(OBJHANDLE))) = h;
    luaL_getmetatable(L, kVesselType);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, h);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  return 1;
}

// A vessel named (any case), by index in creation order, or by its handle; nullptr for none.
OBJHANDLE VesselArg(lua_State *L, int arg) {
  ScriptHost &w = TheWorld(L);
  if (lua_type(L, arg) == LUA_TSTRING) {
    ::Vessel *v = w.Find(std::string(lua_tostring(L, arg)));
    return v ? v->Handle() : nullptr;
  }
  if (lua_type(L, arg) == LUA_TNUMBER) {
    const auto vessels = w.Vessels();
    const lua_Number i = lua_tonumber(L, arg);
    if (i >= 0 && i < static_cast<lua_Number>(vessels.size())) return vessels[static_cast<size_t>(i)];
    return nullptr;
  }
  if (lua_type(L, arg) == LUA_TLIGHTUSERDATA) {
    ::Vessel *v = w.Find(static_cast<OBJHANDLE>(lua_touserdata(L, arg)));
    return v ? v->Handle() : nullptr;
  }
  return nullptr;
}

void PushHandle(lua_State *L, OBJHANDLE h) {
  if (h) {
    lua_pushlightuserdata(L, h);
  } else {
    lua_pushnil(L);
  }
}

// --- oapi ---------------------------------------------------------------------------------------------------

int OapiGetSimstep(lua_State *L) {
  lua_pushnumber(L, TheWorld(L).Dt());
  return 1;
}

// --- vessel -------------------------------------------------------------------------------------------------

int VesselGetInterface(lua_State *L) { return PushVesselObject(L, VesselArg(L, 1)); }
int VesselGetFocusInterface(lua_State *L) { return PushVesselObject(L, TheWorld(L).Focus()); }
int VesselGetHandle(lua_State *L) {
  PushHandle(L, VesselArg(L, 1));
  return 1;
}
int VesselGetFocusHandle(lua_State *L) {
  PushHandle(L, TheWorld(L).Focus());
  return 1;
}
int VesselGetCount(lua_State *L) {
  lua_pushnumber(L, static_cast<lua_Number>(TheWorld(L).Vessels().size()));
  return 1;
}

// --- vessel methods -----------------------------------------------------------------------------------------

int MethodGetName(lua_State *L) {
  lua_pushstring(L, SelfVessel(L).Name().c_str());
  return 1;
}
int MethodGetClassname(lua_State *L) {
  lua_pushstring(L, SelfVessel(L).ClassName().c_str());
  return 1;
}
int MethodGetHandle(lua_State *L) {
  PushHandle(L, SelfVessel(L).Handle());
  return 1;
}
// The letter of a ktable code, or the code in hex.
std::string KeyName(DWORD key) {
  static const char kLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  if (key >= 0x10 && key <= 0x32 && kLetters[key - 0x10]) return std::string(1, kLetters[key - 0x10]);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(key));
  return hex;
}

// Key-down with an all-zero key state, delivered at once; what the vessel's key handler returned. The key goes
// on the timeline as a "key" event, "M to KQ2-1".
int MethodSendBufferedKey(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  if (lua_type(L, 2) != LUA_TNUMBER) return 0;
  // Checked before it becomes a key code: a number out of the code's range does not convert.
  const lua_Number code = lua_tonumber(L, 2);
  if (!(code >= 0 && code <= kMaxKeyCode) || code != static_cast<lua_Number>(static_cast<int>(code))) {
    return luaL_argerror(L, 2, "a key code is a whole number from 0 to 255");
  }
  const auto key = static_cast<DWORD>(code);
  Self(L).Tell("key", KeyName(key) + " to " + v.Name());
  lua_pushnumber(L, TheWorld(L).SendKey(key, true, v.Handle(), nullptr));
  return 1;
}
int MethodGetAltitude(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  // Compared as a number: one out of an int's range (NaN, 1e300) does not convert.
  const bool ground = lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) == static_cast<lua_Number>(ALTMODE_GROUND);
  lua_pushnumber(L, v.Interface()->GetAltitude(ground ? ALTMODE_GROUND : ALTMODE_MEANRAD));
  return 1;
}
// The atmosphere turns with the planet and has no wind, so airspeed and ground speed are one.
int MethodGetAirspeed(lua_State *L) {
  VECTOR3 air;
  SelfVessel(L).GetAirspeedVector(FRAME_LOCAL, air);
  lua_pushnumber(L, length(air));
  return 1;
}
int MethodIsLanded(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  PushHandle(L, v.Landed() ? TheWorld(L).Earth() : nullptr);
  return 1;
}
int MethodGetGroundContact(lua_State *L) {
  lua_pushboolean(L, SelfVessel(L).GroundContact());
  return 1;
}
int MethodGetMass(lua_State *L) {
  lua_pushnumber(L, SelfVessel(L).GetMass());
  return 1;
}

// v:undock(i): port i, or every port with -1, as the vessel's own Undock, with the host's separation push;
// nothing is returned. The World tells the undock on the timeline.
int MethodUndock(lua_State *L) {
  ::Vessel &v = SelfVessel(L);
  if (lua_type(L, 2) != LUA_TNUMBER) return 0;
  const lua_Number n = lua_tonumber(L, 2);
  if (n == -1) {
    v.Undock(ALLDOCKS, nullptr);
  } else if (n >= 0 && n < static_cast<lua_Number>(v.DockCount())) {
    v.Undock(static_cast<UINT>(n), nullptr);
  }
  return 0;
}

// --- Screen annotations ---------------------------------------------------------------------------------
// The simulator's way for a scenario script to show the pilot text. Headless there is no screen: each text
// set that is not empty goes on the timeline as an "annotation" event; the rest of an annotation is kept only
// to answer as the simulator would.

const char *const kAnnotationType = "kq2sim.annotation";

struct Annotation {
  bool deleted;
  double x1, y1, x2, y2;  // the rectangle, in fractions of the window
  double size;            // relative to the default text size
  double r, g, b;         // colour, 0 .. 1
};

// An annotation object given as the first argument, or nullptr for anything else.
Annotation *AnnotationArg(lua_State *L, int arg) {
  void *p = lua_touserdata(L, arg);
  if (!p || !lua_getmetatable(L, arg)) return nullptr;
  luaL_getmetatable(L, kAnnotationType);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same ? static_cast<Annotation *>(p) : nullptr;
}

// The annotation of a method call. Using one after oapi.del_annotation crashes the simulator; here it is a Lua
// error, as is a call without its object.
Annotation &SelfAnnotation(lua_State *L) {
  auto *a = static_cast<Annotation *>(luaL_checkudata(L, 1, kAnnotationType));
  if (a->deleted) luaL_error(L, "the annotation was deleted");
  return *a;
}

int OapiCreateAnnotation(lua_State *L) {
  auto *a = static_cast<Annotation *>(lua_newuserdata(L, sizeof(Annotation)));
  *a = Annotation{false, 0.03, 0.2, 0.4, 0.4, 1.0, 1.0, 0.8, 0.6};
  luaL_getmetatable(L, kAnnotationType);
  lua_setmetatable(L, -2);
  return 1;
}

int OapiDelAnnotation(lua_State *L) {
  if (Annotation *a = AnnotationArg(L, 1)) {
    if (a->deleted) return luaL_error(L, "the annotation was deleted already");
    a->deleted = true;
  }
  return 0;
}

int AnnotationSetText(lua_State *L) {
  SelfAnnotation(L);
  if (lua_type(L, 2) != LUA_TSTRING) return 0;
  size_t n = 0;
  const char *text = lua_tolstring(L, 2, &n);
  if (n > 0) Self(L).Tell("annotation", std::string_view(text, n));
  return 0;
}

int AnnotationSetPos(lua_State *L) {
  Annotation &a = SelfAnnotation(L);
  for (int i = 2; i <= 5; ++i) {
    if (lua_type(L, i) != LUA_TNUMBER) return 0;
  }
  a.x1 = lua_tonumber(L, 2);
  a.y1 = lua_tonumber(L, 3);
  a.x2 = lua_tonumber(L, 4);
  a.y2 = lua_tonumber(L, 5);
  return 0;
}

int AnnotationSetSize(lua_State *L) {
  Annotation &a = SelfAnnotation(L);
  if (lua_type(L, 2) == LUA_TNUMBER) a.size = lua_tonumber(L, 2);
  return 0;
}

int AnnotationSetColour(lua_State *L) {
  Annotation &a = SelfAnnotation(L);
  if (lua_type(L, 2) != LUA_TTABLE) return 0;
  double rgb[3];
  const char *const names[3] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    lua_getfield(L, 2, names[i]);
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    rgb[i] = number ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (!number) return 0;
  }
  a.r = rgb[0];
  a.g = rgb[1];
  a.b = rgb[2];
  return 0;
}

// print: the simulator's Lua prints to standard output; here each call is one "print" event. The texts are
// joined on Lua's stack: Lua unwinds an error with longjmp, which would skip a C++ string's destructor.
int Print(lua_State *L) {
  const int n = lua_gettop(L);
  luaL_checkstack(L, 2 * n + 2, "too many values to print");
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, n + 1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i < n) lua_pushliteral(L, "\t");
  }
  lua_concat(L, n == 0 ? 0 : 2 * n - 1);
  size_t len = 0;
  const char *text = lua_tolstring(L, -1, &len);
  Self(L).Tell("print", std::string_view(text, len));
  return 0;
}

// The functions `fns` into the table on top of the stack, each a closure over the script and its World.
void SetFunctions(lua_State *L, MissionScript *self, ScriptHost *world, const luaL_Reg *fns) {
  for (; fns->name; ++fns) {
    lua_pushlightuserdata(L, self);
    lua_pushlightuserdata(L, world);
    lua_pushcclosure(L, fns->func, 2);
    lua_setfield(L, -2, fns->name);
  }
}

int OapiGetSimtime(lua_State *L) {
  lua_pushnumber(L, Self(L).SimTime());
  return 1;
}

// The bindings' metatable on top of the stack kept from the script: getmetatable gives a string in its place,
// so that no finalizer (__gc) or method of the script's own is set on the simulator's objects.
void Protect(lua_State *L) {
  lua_pushliteral(L, "the simulator's own");
  lua_setfield(L, -2, "__metatable");
}

}  // namespace

const char *ScriptInterpreter() { return LUA_RELEASE; }

MissionScript::MissionScript(ScriptHost &world, std::string name, const ScriptLimits &limits)
    : world_(world), name_(Trim(name)) {
  const std::string shown = "./Script/" + name_ + ".lua";
  std::string why;
  const auto text = ReadScriptFile(world_.Root(), name_, &why);
  if (!text) {
    const std::string unopened = "cannot be opened: ";
    Fail(why.rfind(unopened, 0) == 0 ? "cannot open " + shown + ": " + why.substr(unopened.size())
                                     : "Script " + name_ + ": " + why + "; not run");
    return;
  }
  const std::string &source = *text;

  sandbox_ = std::make_unique<ScriptSandbox>(limits, shown, [this](const std::string &why) { world_.HardEnd(why); });
  if (!limits.trusted && sandbox_->IsBinaryChunk(source)) {
    Fail(shown + ": a precompiled chunk; mission scripts are run from their text");
    return;
  }
  lua_ = sandbox_->NewState();
  if (!lua_) {
    Fail(shown + ": no memory for the script's Lua");
    return;
  }
  lua_newtable(lua_);
  lua_setfield(lua_, LUA_REGISTRYINDEX, kObjects);

  const luaL_Reg oapi[] = {{"get_simtime", OapiGetSimtime},
                           {"get_simstep", OapiGetSimstep},
                           {"create_annotation", OapiCreateAnnotation},
                           {"del_annotation", OapiDelAnnotation},
                           {}};
  const luaL_Reg vessel[] = {{"get_interface", VesselGetInterface}, {"get_focusinterface", VesselGetFocusInterface},
                             {"get_handle", VesselGetHandle},       {"get_focushandle", VesselGetFocusHandle},
                             {"get_count", VesselGetCount},         {}};
  const luaL_Reg globals[] = {{"print", Print}, {}};
  lua_newtable(lua_);
  SetFunctions(lua_, this, &world_, oapi);
  lua_setglobal(lua_, "oapi");
  lua_newtable(lua_);
  SetFunctions(lua_, this, &world_, vessel);
  lua_setglobal(lua_, "vessel");
  lua_pushvalue(lua_, LUA_GLOBALSINDEX);
  SetFunctions(lua_, this, &world_, globals);
  lua_pop(lua_, 1);

  const luaL_Reg methods[] = {{"get_name", MethodGetName},
                              {"get_classname", MethodGetClassname},
                              {"get_handle", MethodGetHandle},
                              {"send_bufferedkey", MethodSendBufferedKey},
                              {"get_altitude", MethodGetAltitude},
                              {"get_airspeed", MethodGetAirspeed},
                              {"get_groundspeed", MethodGetAirspeed},
                              {"is_landed", MethodIsLanded},
                              {"get_groundcontact", MethodGetGroundContact},
                              {"get_mass", MethodGetMass},
                              {"undock", MethodUndock},
                              {}};
  luaL_newmetatable(lua_, kVesselType);
  lua_newtable(lua_);
  SetFunctions(lua_, this, &world_, methods);
  lua_setfield(lua_, -2, "__index");
  Protect(lua_);
  lua_pop(lua_, 1);
  const luaL_Reg annotation_methods[] = {{"set_text", AnnotationSetText},
                                         {"set_pos", AnnotationSetPos},
                                         {"set_size", AnnotationSetSize},
                                         {"set_colour", AnnotationSetColour},
                                         {}};
  luaL_newmetatable(lua_, kAnnotationType);
  lua_newtable(lua_);
  SetFunctions(lua_, this, &world_, annotation_methods);
  lua_setfield(lua_, -2, "__index");
  Protect(lua_);
  lua_pop(lua_, 1);

  if (luaL_dostring(lua_, kHelpers) != 0 || !OpenSharedNames(lua_, &simt_, &world_)) {
    Fail(std::string("the script helpers: ") + lua_tostring(lua_, -1));
    return;
  }
  trunk_ = lua_newthread(lua_);
  luaL_ref(lua_, LUA_REGISTRYINDEX);  // keeps the coroutine alive
  if (luaL_loadbuffer(trunk_, source.data(), source.size(), ("@" + shown).c_str()) != 0 ||
      !KeepJobsAfterReturn(trunk_)) {
    Fail(lua_tostring(trunk_, -1));
    return;
  }
  sandbox_->Watch(trunk_);
  world_.Log("Script " + name_ + ": " + shown + " loaded");
}

MissionScript::~MissionScript() {
  // Closing runs the finalizers, where a trusted script's code may still run: the clock watches them too.
  if (lua_) {
    sandbox_->BeginClose(lua_);
    lua_close(lua_);
  }
  if (sandbox_) sandbox_->StopWatching();
}

void MissionScript::Fail(const std::string &message) {
  finished_ = failed_ = true;
  const std::string line = Cut(message);
  world_.Log(line);
  world_.AddEvent("script", line);
}

void MissionScript::Tell(std::string_view kind, std::string_view text) {
  if (texts_dropped_) return;
  const std::size_t size = (std::max)((std::min)(text.size(), kMaxText), kTextRecord);
  if (text_kept_ + size > kMaxTexts) {
    texts_dropped_ = true;
    world_.Log("./Script/" + name_ + ".lua: the script's texts have passed " + std::to_string(kMaxTexts >> 20) +
               " MiB; those that follow are not kept");
    return;
  }
  text_kept_ += size;
  world_.AddEvent(kind, Cut(text));
}

void MissionScript::Slice() {
  if (!finished_) {
    sandbox_->BeginSlice(trunk_);
    const int status = lua_resume(trunk_, 0);
    sandbox_->EndSlice();
    if (status == 0) {
      finished_ = true;  // silently, as in the simulator
    } else if (status != LUA_YIELD) {
      const char *message = lua_tostring(trunk_, -1);
      const ScriptSandbox::Stop stop = sandbox_->Stopped();
      Fail(stop != ScriptSandbox::Stop::kNone ? sandbox_->StopMessage()
           : message                          ? message
                                              : "an error without a message");
      if (stop == ScriptSandbox::Stop::kClock) {
        simt_ += world_.Dt();
        throw Error(sandbox_->StopMessage());
      }
    }
  }
  simt_ += world_.Dt();
}

}  // namespace sim
