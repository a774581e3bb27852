// Room script/: what a mission script may reach and spend. A scenario's script comes with the scenario, from
// whoever wrote it, so by default it runs in a sandbox: the parts of Lua that compute (the base library without
// its file loaders, string, table, math, and the clock of os), no files, no commands, no modules; a memory cap;
// a stop after too many instructions or too long a slice that no pcall can catch. The simulator itself gives its
// scripts the whole of Lua; ScriptLimits::trusted does the same here, for a script one wrote oneself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct lua_State;

namespace sim {

struct ScriptLimits {
  bool trusted = false;                         // the whole of Lua, as the simulator gives it (kq2sim --trust-script)
  std::size_t memory = std::size_t{256} << 20;  // [bytes] the script's Lua state, the libraries' own included
  double slice_seconds = 5.0;                   // [s] of wall-clock time a slice may run before the run is stopped
  long slice_instructions = 200000000;          // a slice that runs these without handing back stops the script
};

// The file a scenario's `Script NAME` line names, NAME.lua inside <root>/Script: nothing for an absolute name
// or one whose `..` leaves that folder (also through a link), with the reason in `why`.
std::optional<std::filesystem::path> ResolveScriptFile(const std::filesystem::path &root, const std::string &name,
                                                       std::string *why);

// The text of the file ResolveScriptFile names, read from the file as it was opened: what was opened is checked
// (a regular file, inside Script/ once every link is followed), not the name before it, which could be swapped
// for a link in between. Nothing, with the reason in `why`, for a file it will not read.
std::optional<std::string> ReadScriptFile(const std::filesystem::path &root, const std::string &name, std::string *why);

class ScriptSandbox {
 public:
  // Why the script was stopped by the sandbox, if it was.
  enum class Stop { kNone, kInstructions, kMemory, kClock };

  // `shown` names the script in messages ("./Script/NAME.lua"). A slice, or the closing of the state, that has
  // not handed back in twice its time is inside one call that no hook reaches; the process ends then, and
  // `on_hard_end` is called first, on the watchdog's thread, with the reason (to keep the log).
  ScriptSandbox(const ScriptLimits &limits, std::string shown,
                std::function<void(const std::string &)> on_hard_end = {});
  ~ScriptSandbox();
  ScriptSandbox(const ScriptSandbox &) = delete;
  ScriptSandbox &operator=(const ScriptSandbox &) = delete;

  // A Lua state whose memory counts against the cap, with the libraries the limits allow and the guards that
  // keep a stop from being caught. The caller closes it (lua_close) before the sandbox goes.
  lua_State *NewState();
  // The instruction and clock hook on the script's coroutine; coroutines it makes inherit it.
  void Watch(lua_State *thread);
  // Around every slice: the instruction count and the clock start again.
  void BeginSlice(lua_State *thread);
  void EndSlice();
  // Before lua_close: the finalizers it runs are watched by the clock as a slice is.
  void BeginClose(lua_State *state);
  // Ends the watchdog; before the Lua state is closed, and by the destructor.
  void StopWatching();

  Stop Stopped() const { return stop_; }
  const std::string &StopMessage() const { return stop_message_; }
  bool IsBinaryChunk(const std::string &text) const;  // a precompiled chunk, refused unless trusted

  static ScriptSandbox &Of(lua_State *L);

 private:
  friend struct SandboxAccess;
  void WatchClock();

  ScriptLimits limits_;
  std::string shown_;
  std::function<void(const std::string &)> on_hard_end_;
  std::atomic<bool> closing_{false};
  std::size_t used_ = 0;  // [bytes] allocated by the Lua state
  Stop stop_ = Stop::kNone;
  std::string stop_message_;
  long instructions_ = 0;  // in the current slice
  // Shared with the watchdog thread.
  std::atomic<lua_State *> running_{nullptr};  // the coroutine the script runs in, inner ones included
  std::atomic<bool> in_slice_{false};
  std::atomic<unsigned long> slice_id_{0};
  std::atomic<long long> slice_start_ns_{0};  // steady clock
  std::atomic<bool> clock_expired_{false};
  std::atomic<bool> quit_{false};
  std::mutex lock_;  // the watchdog's hook and the coroutine it is set on change together
  std::condition_variable wake_;
  std::thread watchdog_;
};

}  // namespace sim
