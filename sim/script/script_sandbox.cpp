#include "sim/script/script_sandbox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <mutex>
#include <sstream>
#include <vector>

#include "sim/files/files.h"

namespace sim {

namespace {

// The hook runs every this many instructions: often enough that a stop asked for by the clock comes at once,
// seldom enough to cost nothing. A slice that runs its instruction limit without handing back would freeze the
// simulator for good; the stand-in stops the script instead.
constexpr int kInstructionCheck = 100000;
// Room kept above the cap once it is reached, so that the stop can still be raised and unwound.
constexpr std::size_t kMemoryReserve = std::size_t{1} << 20;
// Lua 5.1's pattern matcher recurses once for each repetition ('?', '*', '+', '-') and capture of a pattern,
// with no limit of its own: a pattern of a few hundred thousand of them overflows the C stack. Later Lua
// versions hold the depth to 200; so do the sandbox's string functions, in every mode.
constexpr int kMaxPatternItems = 200;
// What unpack may push: Lua's own computes the count in an int that overflows for a wide range, and then pushes
// without room.
constexpr lua_Number kMaxUnpack = 8000;
// A script's text, far more than any mission's.
constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

long long SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Format(const char *format, double value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Mebibytes(std::size_t bytes) {
  std::ostringstream out;
  out << static_cast<double>(bytes) / static_cast<double>(std::size_t{1} << 20) << " MiB";
  return out.str();
}

// Lua 5.1 does not check a precompiled chunk's code, so a crafted one reaches memory at will.
bool Precompiled(const char *text, std::size_t len) { return len > 0 && text[0] == LUA_SIGNATURE[0]; }

}  // namespace

// The parts of the sandbox that Lua calls back into.
struct SandboxAccess {
  static std::mutex &Lock(ScriptSandbox &s) { return s.lock_; }

  static void *Alloc(void *ud, void *ptr, size_t osize, size_t nsize) {
    ScriptSandbox &s = *static_cast<ScriptSandbox *>(ud);
    if (nsize == 0) {
      std::free(ptr);
      s.used_ -= osize;
      return nullptr;
    }
    if (nsize > osize) {
      const std::size_t cap = s.limits_.memory + (s.stop_ == ScriptSandbox::Stop::kNone ? 0 : kMemoryReserve);
      if (s.used_ + (nsize - osize) > cap) {
        if (s.stop_ == ScriptSandbox::Stop::kNone) {
          s.stop_ = ScriptSandbox::Stop::kMemory;
          s.stop_message_ = s.shown_ + ": the script went over its memory cap of " + Mebibytes(s.limits_.memory);
          // Its next instruction ends it, whatever catches the memory error.
          if (lua_State *L = s.running_.load()) lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
        }
        return nullptr;
      }
    }
    void *p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    s.used_ = s.used_ - osize + nsize;
    return p;
  }

  static int Panic(lua_State *L) {
    std::fprintf(stderr, "kq2sim: unprotected error in a mission script's Lua: %s\n", lua_tostring(L, -1));
    std::fflush(stderr);
    return 0;
  }

  [[noreturn]] static void RaiseStop(lua_State *L, const ScriptSandbox &s) {
    lua_pushlstring(L, s.stop_message_.data(), s.stop_message_.size());
    lua_error(L);
    std::abort();  // lua_error does not return
  }

  // Notes the stop and its message. It returns before anything is raised: Lua unwinds with longjmp, so no
  // object of C++ may be alive in a frame that raises.
  static void NoteStop(lua_State *L, ScriptSandbox &s, ScriptSandbox::Stop why) {
    s.stop_ = why;
    luaL_where(L, 0);  // in a hook, level 0 is the function that was running
    std::ostringstream text;
    text << lua_tostring(L, -1);
    lua_pop(L, 1);
    if (why == ScriptSandbox::Stop::kClock) {
      text << "the slice ran " << s.limits_.slice_seconds << " s of wall-clock time";
    } else {
      text << s.limits_.slice_instructions << " instructions";
    }
    text << " without proc.skip: the script would hold the simulation for good";
    s.stop_message_ = text.str();
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);  // a stopped script goes no further, in any of its coroutines
  }

  static void Hook(lua_State *L, lua_Debug *) {
    ScriptSandbox &s = ScriptSandbox::Of(L);
    if (s.stop_ == ScriptSandbox::Stop::kNone) {
      if (s.clock_expired_.load()) {
        NoteStop(L, s, ScriptSandbox::Stop::kClock);
      } else {
        s.instructions_ += kInstructionCheck;
        if (s.instructions_ > s.limits_.slice_instructions) NoteStop(L, s, ScriptSandbox::Stop::kInstructions);
      }
    }
    if (s.stop_ != ScriptSandbox::Stop::kNone) RaiseStop(L, s);
  }

  // pcall and xpcall as Lua's own (upvalue 1), except that a stop is raised again: it cannot be caught.
  static int Guarded(lua_State *L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    ScriptSandbox &s = ScriptSandbox::Of(L);
    if (s.stop_ != ScriptSandbox::Stop::kNone) RaiseStop(L, s);
    return lua_gettop(L);
  }

  // The handler of an xpcall runs without hooks when the error came from the hook: a stop is not handed to it,
  // which could then run for ever.
  static int XpcallHandler(lua_State *L) {
    ScriptSandbox &s = ScriptSandbox::Of(L);
    if (s.stop_ != ScriptSandbox::Stop::kNone) {
      lua_pushlstring(L, s.stop_message_.data(), s.stop_message_.size());
      return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
  }

  static int Xpcall(lua_State *L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, XpcallHandler, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, LUA_MULTRET);
    ScriptSandbox &s = ScriptSandbox::Of(L);
    if (s.stop_ != ScriptSandbox::Stop::kNone) RaiseStop(L, s);
    return lua_gettop(L);
  }

  // coroutine.resume as Lua's own, and the watchdog knows which coroutine runs.
  static int GuardedResume(lua_State *L) {
    ScriptSandbox &s = ScriptSandbox::Of(L);
    lua_State *co = lua_tothread(L, 1);
    lua_State *outer = s.running_.load();
    if (co) {
      std::lock_guard<std::mutex> lock(Lock(s));
      s.running_ = co;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    {
      std::lock_guard<std::mutex> lock(Lock(s));
      s.running_ = outer;
    }
    if (s.stop_ != ScriptSandbox::Stop::kNone) RaiseStop(L, s);
    return lua_gettop(L);
  }

  // collectgarbage without the options that stop the collector, which would let memory pile up unseen.
  static int Collect(lua_State *L) {
    const char *opt = luaL_optstring(L, 1, "collect");
    for (const char *refused : {"stop", "setpause", "setstepmul"}) {
      if (std::strcmp(opt, refused) == 0) {
        return luaL_error(L, "collectgarbage(\"%s\") is not given to mission scripts", opt);
      }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
  }

  // A chunk of script text into a function, or nil and the reason; precompiled chunks are refused.
  static int LoadText(lua_State *L, const char *text, size_t len, const char *name) {
    if (Precompiled(text, len)) {
      lua_pushnil(L);
      lua_pushstring(L, "precompiled chunks are not loaded by mission scripts");
      return 2;
    }
    if (luaL_loadbuffer(L, text, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }

  static int LoadString(lua_State *L) {
    size_t len = 0;
    const char *text = luaL_checklstring(L, 1, &len);
    return LoadText(L, text, len, luaL_optstring(L, 2, text));
  }

  // load(reader [, name]): the reader is called here, outside any protected call, so a stop inside it goes on up.
  // The pieces are kept in a Lua table, within the memory cap (and nothing of C++ is alive when Lua raises).
  static int Load(lua_State *L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char *name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_newtable(L);  // 3: the pieces
    int pieces = 0;
    for (;;) {
      lua_pushvalue(L, 1);
      lua_call(L, 0, 1);
      if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
        lua_pop(L, 1);
        break;
      }
      if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
      lua_rawseti(L, 3, ++pieces);
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= pieces; ++i) {
      lua_rawgeti(L, 3, i);
      luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char *text = lua_tolstring(L, -1, &len);
    return LoadText(L, text, len, name);
  }

  // unpack as Lua's own, with the range checked as numbers before anything is counted in an int.
  static int Unpack(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Number first = luaL_optnumber(L, 2, 1);
    const lua_Number last = lua_isnoneornil(L, 3) ? static_cast<lua_Number>(lua_objlen(L, 1)) : luaL_checknumber(L, 3);
    if (!(first == std::floor(first)) || !(last == std::floor(last)) || !(first >= -2147483648.0) ||
        !(last <= 2147483647.0)) {
      return luaL_error(L, "unpack: the range must be whole numbers within 32 bits");
    }
    if (last < first) return 0;
    if (last - first + 1 > kMaxUnpack)
      return luaL_error(L, "unpack: more than %d values", static_cast<int>(kMaxUnpack));
    const int n = static_cast<int>(last - first) + 1;
    luaL_checkstack(L, n, "too many values to unpack");
    for (int i = 0; i < n; ++i) lua_rawgeti(L, 1, static_cast<int>(first) + i);
    return n;
  }

  // string.find, match, gmatch and gsub as Lua's own (upvalue 1), refusing a pattern deeper than the matcher
  // can recurse; a plain find (its fourth argument true) matches no pattern.
  static int PatternGuard(lua_State *L) {
    size_t len = 0;
    const char *pattern =
        lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tolstring(L, 2, &len) : nullptr;
    const bool plain = lua_gettop(L) >= 4 && lua_toboolean(L, 4);
    if (pattern && !plain) {
      int items = 0;
      for (size_t i = 0; i < len; ++i) {
        const char c = pattern[i];
        items += c == '?' || c == '*' || c == '+' || c == '-' || c == '(' || c == ')';
      }
      if (items > kMaxPatternItems) {
        return luaL_error(L, "pattern too complex: more than %d repetitions and captures", kMaxPatternItems);
      }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
  }

  // table.insert as Lua's own, except that a position Lua's own would take as an int out of range, or below
  // the table's start, is refused: Lua's own moves the elements towards it one by one in a single C call.
  static int TableInsert(lua_State *L) {
    if (lua_gettop(L) == 3) {
      const lua_Number pos = luaL_checknumber(L, 2);
      if (!(pos >= 1 && pos <= 2147483647.0)) {
        return luaL_error(L, "table.insert: position %f is out of bounds", static_cast<double>(pos));
      }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
  }

  // Lua's own function `name` of the table on top of the stack, guarded by `guard`.
  static void Wrap(lua_State *L, const char *name, lua_CFunction guard) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, guard, 1);
    lua_setfield(L, -2, name);
  }

  static void Open(lua_State *L, lua_CFunction open, const char *name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
  }

  static void OpenLibraries(lua_State *L, bool trusted) {
    if (trusted) {
      luaL_openlibs(L);
    } else {
      const luaL_Reg computing[] = {{"", luaopen_base},
                                    {LUA_TABLIBNAME, luaopen_table},
                                    {LUA_STRLIBNAME, luaopen_string},
                                    {LUA_MATHLIBNAME, luaopen_math},
                                    {LUA_OSLIBNAME, luaopen_os}};
      for (const luaL_Reg &lib : computing) Open(L, lib.func, lib.name);
      lua_pushvalue(L, LUA_GLOBALSINDEX);
      for (const char *gone : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, gone);
      }
      // A proxy with a finalizer (__gc) would run script code where no hook reaches it: Lua 5.1 turns hooks off
      // in finalizers, and runs them also when the state is closed, after the last slice.
      lua_pushnil(L);
      lua_setfield(L, -2, "newproxy");
      lua_pushcfunction(L, Load);
      lua_setfield(L, -2, "load");
      lua_pushcfunction(L, LoadString);
      lua_setfield(L, -2, "loadstring");
      Wrap(L, "collectgarbage", Collect);
      // Of os, the clock and the calendar only: no commands, files, exit, environment or locale.
      lua_getfield(L, -1, "os");
      lua_newtable(L);
      for (const char *kept : {"time", "clock", "date"}) {
        lua_getfield(L, -2, kept);
        lua_setfield(L, -2, kept);
      }
      lua_setfield(L, -3, "os");
      lua_pop(L, 2);
    }
    // Lua 5.1's own faults, mended in every mode: they crash the process, which no script, trusted or not, may.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushcfunction(L, Unpack);
    lua_setfield(L, -2, "unpack");
    lua_getfield(L, -1, "string");
    for (const char *name : {"find", "match", "gmatch", "gsub"}) Wrap(L, name, PatternGuard);
    lua_pop(L, 1);
    lua_getfield(L, -1, "table");
    Wrap(L, "insert", TableInsert);
    lua_pop(L, 1);
    Wrap(L, "pcall", Guarded);
    Wrap(L, "xpcall", Xpcall);
    lua_getfield(L, -1, "coroutine");
    Wrap(L, "resume", GuardedResume);
    lua_pop(L, 2);
    // coroutine.wrap resumes inside C, out of the guard's sight: the same through the guarded resume.
    const char *const wrap = R"lua(
      local create, resume, err = coroutine.create, coroutine.resume, error
      local function pass(ok, ...)
        if not ok then err((...), 0) end
        return ...
      end
      function coroutine.wrap(f)
        local co = create(f)
        return function(...) return pass(resume(co, ...)) end
      end
    )lua";
    if (luaL_loadbuffer(L, wrap, std::strlen(wrap), "=sandbox") != 0) lua_error(L);
    lua_call(L, 0, 0);
  }
};

ScriptSandbox::ScriptSandbox(const ScriptLimits &limits, std::string shown,
                             std::function<void(const std::string &)> on_hard_end)
    : limits_(limits), shown_(std::move(shown)), on_hard_end_(std::move(on_hard_end)) {
  if (limits_.slice_seconds > 0) watchdog_ = std::thread([this] { WatchClock(); });
}

ScriptSandbox::~ScriptSandbox() { StopWatching(); }

void ScriptSandbox::StopWatching() {
  if (!watchdog_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(SandboxAccess::Lock(*this));
    quit_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
}

ScriptSandbox &ScriptSandbox::Of(lua_State *L) {
  void *ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<ScriptSandbox *>(ud);
}

lua_State *ScriptSandbox::NewState() {
  lua_State *L = lua_newstate(SandboxAccess::Alloc, this);
  if (!L) return nullptr;
  lua_atpanic(L, SandboxAccess::Panic);
  SandboxAccess::OpenLibraries(L, limits_.trusted);
  return L;
}

void ScriptSandbox::Watch(lua_State *thread) {
  lua_sethook(thread, SandboxAccess::Hook, LUA_MASKCOUNT, kInstructionCheck);
}

void ScriptSandbox::BeginSlice(lua_State *thread) {
  instructions_ = 0;
  std::lock_guard<std::mutex> lock(SandboxAccess::Lock(*this));
  clock_expired_ = false;
  running_ = thread;
  slice_start_ns_ = SteadyNanoseconds();
  ++slice_id_;
  in_slice_ = true;
}

void ScriptSandbox::EndSlice() {
  std::lock_guard<std::mutex> lock(SandboxAccess::Lock(*this));
  in_slice_ = false;
  running_ = nullptr;
}

void ScriptSandbox::BeginClose(lua_State *state) {
  closing_ = true;
  BeginSlice(state);
}

bool ScriptSandbox::IsBinaryChunk(const std::string &text) const { return Precompiled(text.data(), text.size()); }

// Once a slice has run its time, the hook is set to stop the script at its next instruction. A slice still not
// back as long again is inside one call of a library function (a pattern search that backtracks without end):
// nothing can stop it there but the end of the process.
void ScriptSandbox::WatchClock() {
  const auto limit = static_cast<long long>(limits_.slice_seconds * 1e9);
  const auto poll = std::chrono::nanoseconds((std::min)(limit / 4, 100000000LL));
  std::unique_lock<std::mutex> lock(SandboxAccess::Lock(*this));
  while (!quit_) {
    wake_.wait_for(lock, poll, [this] { return quit_.load(); });
    if (quit_ || !in_slice_) continue;
    const long long ran = SteadyNanoseconds() - slice_start_ns_;
    if (ran < limit) continue;
    if (!clock_expired_) {
      clock_expired_ = true;
      if (lua_State *L = running_.load()) lua_sethook(L, SandboxAccess::Hook, LUA_MASKCOUNT, 1);
    } else if (ran >= 2 * limit) {
      const std::string why =
          closing_ ? shown_ + Format(
                                  ": the script's finalizers (__gc) have not ended in %g s when its Lua was closed; "
                                  "the run is stopped",
                                  2 * limits_.slice_seconds)
                   : shown_ + Format(
                                  ": a slice of the mission script has not handed back in %g s, inside one library "
                                  "call (a pattern search that does not end?); the run is stopped",
                                  2 * limits_.slice_seconds);
      if (on_hard_end_) on_hard_end_(why);
      std::fflush(stdout);
      std::fprintf(stderr, "kq2sim: %s\n", why.c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
  }
}

std::optional<std::filesystem::path> ResolveScriptFile(const std::filesystem::path &root, const std::string &name,
                                                       std::string *why) {
  auto refuse = [&](const char *reason) -> std::optional<std::filesystem::path> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::string slashed = name;
  for (char &c : slashed) {
    if (c == '\\') c = '/';
  }
  if (slashed.empty()) return refuse("names no file");
  if (slashed[0] == '/' || slashed.find(':') != std::string::npos) {
    return refuse("is an absolute name; a script is named by its path inside Script/");
  }
  std::vector<std::string> parts;
  std::istringstream in(slashed);
  for (std::string part; std::getline(in, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      return refuse("leaves Script/ through '..'");
    } else {
      parts.pop_back();
    }
  }
  if (parts.empty()) return refuse("names no file");
  const std::filesystem::path folder = root / "Script";
  std::filesystem::path file = folder;
  for (const std::string &p : parts) file /= p;
  file += ".lua";
  // A link inside Script/ may lead out of it.
  std::error_code ec_folder, ec_file;
  const auto real_folder = std::filesystem::canonical(folder, ec_folder);
  const auto real_file = std::filesystem::weakly_canonical(file, ec_file);
  if (!ec_folder && !ec_file) {
    const std::filesystem::path rel = real_file.lexically_relative(real_folder);
    if (rel.empty() || *rel.begin() == "..") return refuse("leads out of Script/ through a link");
  }
  return file;
}

std::optional<std::string> ReadScriptFile(const std::filesystem::path &root, const std::string &name,
                                          std::string *why) {
  const auto file = ResolveScriptFile(root, name, why);
  if (!file) return std::nullopt;
  // What was opened, links followed, as the kernel has it: inside Script/ still.
  std::string outside;
  const auto inside = [&](int fd) -> std::string {
    std::error_code ec, ec_folder;
    const auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    const auto folder = std::filesystem::canonical(root / "Script", ec_folder);
    const std::filesystem::path rel = opened.lexically_relative(folder);
    if (ec || ec_folder) {
      outside = "cannot be told to be inside Script/";
    } else if (rel.empty() || *rel.begin() == "..") {
      outside = "leads out of Script/ through a link";
    }
    return outside;
  };
  std::string reason;
  auto text = ReadRegularFile(*file, kMaxScriptBytes, &reason, inside);
  // The reader's words start "it ..." for what is no file to read; the rest are the system's, of the opening.
  if (!text && why)
    *why = !outside.empty() ? outside : reason.rfind("it ", 0) == 0 ? reason : "cannot be opened: " + reason;
  return text;
}

}  // namespace sim
