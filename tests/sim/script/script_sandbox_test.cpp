// The sandbox of mission scripts: what a scenario's script can reach (no commands, files, modules or debug
// library unless trusted), where its file may lie, and the stops it cannot catch: instructions, memory, the clock.
#include "sim/script/script_sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/files/error.h"
#include "sim/files/safe_file.h"
#include "sim/script/mission_script.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

const char *const kCapsuleInOrbit =
    "BEGIN_SHIPS\nKQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\n"
    "  PRPLEVEL 0:1\nEND\nEND_SHIPS\n";

class ScriptSandbox : public ::testing::Test {
 protected:
  // A world flying the capsule with Script/T/s.lua holding `script`, named in the scenario as `name`.
  sim::World &Fly(const std::string &script, const sim::ScriptLimits &limits = Quick(),
                  const std::string &name = "T/s") {
    std::filesystem::create_directories(root_.path() / "Script/T");
    root_.Write("Script/T/s.lua", script);
    sim::WorldConfig config = kq2test::Config(root_.path());
    config.script = limits;
    world_.reset();
    world_ = std::make_unique<sim::World>(config);
    world_->LoadScenarioText(
        "BEGIN_ENVIRONMENT\n  System Sol\n  Script " + name + "\nEND_ENVIRONMENT\n" + kCapsuleInOrbit, "mission.scn");
    return *world_;
  }
  // Limits that a test reaches in a moment.
  static sim::ScriptLimits Quick() {
    sim::ScriptLimits l;
    l.slice_instructions = 2000000;
    l.memory = std::size_t{16} << 20;
    l.slice_seconds = 30;
    return l;
  }
  std::vector<std::string> Texts(const std::string &kind) const {
    std::vector<std::string> out;
    for (const sim::Event &e : world_->Events()) {
      if (e.kind == kind) out.push_back(e.text);
    }
    return out;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world_->Step();
  }

  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
};

const char *const kReach =
    "print(type(io), type(os.execute), type(os.exit), type(os.remove), type(os.rename), type(os.tmpname),"
    " type(os.getenv), type(package), type(require), type(dofile), type(loadfile), type(debug), type(module))\n"
    "print(type(string.find), type(table.insert), type(math.floor), type(os.time), type(os.clock), type(os.date),"
    " type(pcall), type(coroutine.wrap), type(load), type(loadstring), type(setmetatable))\n";

TEST_F(ScriptSandbox, AScriptComputesButReachesNoFilesCommandsModulesOrDebugLibrary) {
  Fly(kReach);
  Steps(1);
  const auto prints = Texts("print");
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0], "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil");
  EXPECT_EQ(prints[1],
            "function\tfunction\tfunction\tfunction\tfunction\tfunction\tfunction\tfunction\tfunction"
            "\tfunction\tfunction");
}

// The simulator gives its scripts the whole of Lua; a trusted script gets the same.
TEST_F(ScriptSandbox, ATrustedScriptGetsTheWholeOfLua) {
  sim::ScriptLimits trusted = Quick();
  trusted.trusted = true;
  Fly(kReach, trusted);
  Steps(1);
  const auto prints = Texts("print");
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0],
            "table\tfunction\tfunction\tfunction\tfunction\tfunction\tfunction\ttable\tfunction\tfunction"
            "\tfunction\ttable\tfunction");
}

TEST_F(ScriptSandbox, WhatWouldEscapeStopsTheScriptWithOneLine) {
  struct Case {
    const char *script, *line;
  } cases[] = {
      {"os.execute('touch escaped')\n", "attempt to call field 'execute' (a nil value)"},
      {"io.open('escaped', 'w')\n", "attempt to index global 'io' (a nil value)"},
      {"io.popen('id')\n", "attempt to index global 'io' (a nil value)"},
      {"require('x')\n", "attempt to call global 'require' (a nil value)"},
      {"package.loadlib('libc.so.6', 'system')\n", "attempt to index global 'package' (a nil value)"},
      {"dofile('/etc/passwd')\n", "attempt to call global 'dofile' (a nil value)"},
      {"debug.sethook()\n", "attempt to index global 'debug' (a nil value)"},
      {"os.exit(0)\n", "attempt to call field 'exit' (a nil value)"},
      {"assert(loadstring(string.dump(function() end)))\n", "precompiled chunks are not loaded by mission scripts"},
      {"local s = string.dump(function() end) assert(load(function() local t = s s = nil return t end))\n",
       "precompiled chunks are not loaded"},
      {"collectgarbage('stop')\n", "collectgarbage(\"stop\") is not given to mission scripts"},
      {"collectgarbage('setpause', 1e9)\n", "collectgarbage(\"setpause\") is not given"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    Fly(c.script);
    Steps(3);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    EXPECT_TRUE(world_->Script()->Failed());
    EXPECT_EQ(world_->FrameCount(), 3) << "the flight goes on";
    EXPECT_FALSE(std::filesystem::exists("escaped"));
  }
  // What stays is Lua's own: text loads, the collector collects and counts.
  Fly("local f = loadstring('return 1 + 1') print(f(), load(function() return nil end) ~= nil,"
      " collectgarbage('count') > 0, collectgarbage())\n");
  Steps(1);
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"2\ttrue\ttrue\t0"});
}

// The instruction stop cannot be caught by any of Lua's ways of catching an error, and a stopped script stays
// stopped: nothing after the catch runs.
TEST_F(ScriptSandbox, TheInstructionStopCannotBeCaught) {
  const char *const scripts[] = {
      "while true do end\n",
      "while true do pcall(function() while true do end end) end\n",
      "pcall(function() while true do end end) print('after')\n",
      "while true do xpcall(function() while true do end end, function(e) return e end) end\n",
      "xpcall(function() while true do end end, function() while true do end end) print('after')\n",
      "while true do coroutine.resume(coroutine.create(function() while true do end end)) end\n",
      "while true do pcall(coroutine.wrap(function() while true do end end)) end\n",
      "while true do load(function() while true do end end) end\n",
      "while true do pcall(string.gsub, 'abc', '.', function() while true do end end) end\n",
      ("local t = setmetatable({}, {__index = function() while true do end end})\n"
       "while true do pcall(function() return t.x end) end\n"),
  };
  for (const char *script : scripts) {
    SCOPED_TRACE(script);
    Fly(script);
    Steps(4);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("2000000 instructions without proc.skip"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("./Script/T/s.lua:"), std::string::npos) << errors[0];
    EXPECT_TRUE(Texts("print").empty());
    EXPECT_EQ(world_->FrameCount(), 4);
  }
}

// The count starts again in every slice: a script that hands back in time runs on.
TEST_F(ScriptSandbox, EverySliceHasItsOwnInstructions) {
  Fly("for frame = 1, 5 do for i = 1, 300000 do end proc.skip() end print('done')\n");
  Steps(6);
  EXPECT_TRUE(Texts("script").empty());
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"done"});
}

TEST_F(ScriptSandbox, TheMemoryCapStopsTheScriptWhateverCatchesIt) {
  const char *const scripts[] = {
      "local t = {} while true do t[#t + 1] = string.rep('x', 100000) .. #t end\n",
      "local t = {} while true do pcall(function() t[#t + 1] = string.rep('x', 100000) .. #t end) end\n",
      "local t = {} for i = 1, 1000 do t[i] = pcall(string.rep, 'x', 1e9) end print('after')\n",
  };
  for (const char *script : scripts) {
    SCOPED_TRACE(script);
    Fly(script);
    Steps(2);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "./Script/T/s.lua: the script went over its memory cap of 16 MiB");
    EXPECT_TRUE(Texts("print").empty());
  }
}

// A slice that spends its time in library calls runs few instructions: the clock stops it, and the flight ends
// with that one line.
TEST_F(ScriptSandbox, ASliceThatRunsOutOfTimeEndsTheFlight) {
  sim::ScriptLimits limits = Quick();
  limits.slice_seconds = 0.3;
  limits.slice_instructions = 2000000000;
  for (const char *script : {"while true do string.rep('x', 100000) end\n",
                             "while true do pcall(function() while true do string.rep('x', 100000) end end) end\n"}) {
    SCOPED_TRACE(script);
    Fly(script, limits);
    try {
      Steps(3);
      ADD_FAILURE() << "the flight went on";
    } catch (const sim::Error &e) {
      EXPECT_NE(std::string(e.what()).find("0.3 s of wall-clock time without proc.skip"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Texts("script").size(), 1u);
  }
}

// The files a hard end leaves: the log, whole with the reason in it, and no temporary file beside anything.
void ExpectLogKeptAndNothingHalfWritten(const std::filesystem::path &root, const std::string &reason) {
  std::ifstream log(root / "capsule_test.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find(reason), std::string::npos) << text.str();
  for (const auto &entry : std::filesystem::directory_iterator(root)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
  }
}

// Inside one call of the pattern matcher no hook runs (Lua 5.1 counts no instructions there): a search that
// backtracks without end is stopped with the process, which keeps the log and gives up every other file it
// was writing.
TEST_F(ScriptSandbox, APatternSearchWithoutEndStopsTheRunAndKeepsTheLog) {
  GTEST_FLAG_SET(death_test_style, "fast");
  sim::ScriptLimits limits = Quick();
  limits.slice_seconds = 0.2;
  EXPECT_EXIT(
      {
        sim::SafeFile telemetry(root_.path() / "telemetry.csv");
        telemetry.Write("time_s\n");
        Fly("string.find(string.rep('a', 5000), string.rep('a*', 20) .. 'b')\n", limits);
        Steps(1);
      },
      ::testing::ExitedWithCode(1), "has not handed back in 0.4 s, inside one library call");
  ExpectLogKeptAndNothingHalfWritten(root_.path(), "has not handed back in 0.4 s");
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "telemetry.csv"));
}

// Lua 5.1's own faults crash the process from inside one library call; they are mended in every mode, as no
// script, trusted or not, may take the runner down with it. What Lua's own gives within bounds is unchanged.
TEST_F(ScriptSandbox, Lua51sOwnFaultsAreErrorsTrustedOrNot) {
  struct Case {
    std::string script, line;  // empty line: runs without error, printing "ok"
  } cases[] = {
      {"unpack({}, -2^31, 2^31 - 1)", "unpack: more than 8000 values"},
      {"unpack({}, 1, 1e300)", "unpack: the range must be whole numbers within 32 bits"},
      {"unpack({}, 0/0)", "unpack: the range must be whole numbers within 32 bits"},
      {"string.find(string.rep('a', 2e5), string.rep('a?', 2e5))", "pattern too complex: more than 200"},
      {"string.gsub(string.rep('a', 2e5), string.rep('a?', 2e5), '')", "pattern too complex"},
      {"string.match('x', string.rep('(', 300))", "pattern too complex"},
      {"for _ in string.gmatch('x', string.rep('x*', 300)) do end", "pattern too complex"},
      {"('a'):rep(10):find(string.rep('a?', 201))", "pattern too complex"},
      {"table.insert({}, -2^31, 1)", "table.insert: position -2147483648 is out of bounds"},
      {"table.insert({}, 2^40, 1)", "table.insert: position"},
      {"local a, b, c = unpack({1, 2, 3}) assert(c == 3 and select('#', unpack({}, 1, 7000)) == 7000"
       " and select('#', unpack({1}, 2)) == 0) print('ok')",
       ""},
      {"assert(string.find(string.rep('a', 200), string.rep('a?', 100) .. string.rep('a', 100)) == 1)"
       " assert(string.find(string.rep('a?', 1000), string.rep('a?', 1000), 1, true) == 1)"
       " table.insert({}, 5, 1) print('ok')",
       ""},
  };
  for (const bool trusted : {false, true}) {
    sim::ScriptLimits limits = Quick();
    limits.trusted = trusted;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.script + (trusted ? " (trusted)" : ""));
      Fly(c.script + "\n", limits);
      Steps(1);
      const auto errors = Texts("script");
      if (c.line.empty()) {
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(Texts("print"), std::vector<std::string>{"ok"});
        continue;
      }
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    }
  }
}

// Lua 5.1 runs finalizers (__gc) with its hooks off, and once more when the state is closed, after the last
// slice: a finalizer that does not end would hold the process for ever. A sandboxed script can set none (no
// newproxy; the bindings' metatables are not given out), and the clock watches the closing too.
TEST_F(ScriptSandbox, AFinalizerCannotHoldTheRun) {
  for (const char *script : {"keep = newproxy(true)\n",
                             "getmetatable(vessel.get_focusinterface()).__gc = function() while true do end end\n",
                             "getmetatable(oapi.create_annotation()).__gc = function() while true do end end\n"}) {
    SCOPED_TRACE(script);
    Fly(script);
    Steps(1);
    ASSERT_EQ(Texts("script").size(), 1u);
  }
  Fly("print(getmetatable(vessel.get_focusinterface()), getmetatable(oapi.create_annotation()))\n");
  Steps(1);
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"the simulator's own\tthe simulator's own"});
  world_.reset();

  GTEST_FLAG_SET(death_test_style, "fast");
  sim::ScriptLimits trusted = Quick();
  trusted.trusted = true;
  trusted.slice_seconds = 0.2;
  EXPECT_EXIT(
      {
        Fly("keep = newproxy(true) getmetatable(keep).__gc = function() while true do end end\n", trusted);
        Steps(2);
        world_.reset();
      },
      ::testing::ExitedWithCode(1), "finalizers \\(__gc\\) have not ended in 0.4 s when its Lua was closed");
  ExpectLogKeptAndNothingHalfWritten(root_.path(), "have not ended in 0.4 s when its Lua was closed");
}

// A script's texts are copied out of its Lua's memory for the timeline: each is held to a length and all of
// them to a total, and what is cut is said.
TEST_F(ScriptSandbox, WhatAScriptPrintsIsBounded) {
  Fly("local s = string.rep('x', 2^20) print(s) oapi.create_annotation():set_text(s .. 'y')\n"
      "error(s)\n");
  Steps(1);
  const auto prints = Texts("print"), notes = Texts("annotation"), errors = Texts("script");
  ASSERT_EQ(prints.size(), 1u);
  ASSERT_EQ(notes.size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(prints[0], std::string(4096, 'x') + " [cut: 1048576 bytes in all]");
  EXPECT_EQ(notes[0], std::string(4096, 'x') + " [cut: 1048577 bytes in all]");
  EXPECT_LT(errors[0].size(), 4200u);
  EXPECT_NE(errors[0].find("bytes in all]"), std::string::npos);

  Fly("local s = string.rep('x', 4096) for i = 1, 3000 do print(s) end print('last')\n");
  Steps(1);
  EXPECT_EQ(Texts("print").size(), 1024u) << "4 MiB of texts";
  EXPECT_EQ(kq2test::CountLines(*world_,
                                "./Script/T/s.lua: the script's texts have passed 4 MiB; those that "
                                "follow are not kept"),
            1);
  // Short texts and keys count at least what their record takes: a loop of them is held too.
  Fly("local v = vessel.get_focusinterface() for i = 1, 100000 do print('') v:send_bufferedkey(ktable.Q) end\n");
  Steps(1);
  EXPECT_EQ(Texts("print").size() + Texts("key").size(), 65536u);
}

// The numbers a script hands over are compared as numbers, never converted out of range.
TEST_F(ScriptSandbox, AltitudeModesAreComparedAsNumbers) {
  Fly("local v = vessel.get_focusinterface() local mean, ground = v:get_altitude(), v:get_altitude(ALTMODE.GROUND)\n"
      "print(v:get_altitude(0/0) == mean, v:get_altitude(1e300) == mean, v:get_altitude(-1e300) == mean,"
      " v:get_altitude(1 + 2^-40) == mean, v:get_altitude(1) == ground)\n"
      "print(oapi.get_altitude(0/0) == mean, oapi.get_altitude(1e300) == mean, oapi.get_altitude(1) == ground)\n");
  Steps(1);
  EXPECT_EQ(Texts("print"), (std::vector<std::string>{"true\ttrue\ttrue\ttrue\ttrue", "true\ttrue\ttrue"}));
}

TEST_F(ScriptSandbox, AScriptIsLoadedFromInsideScriptOnly) {
  std::filesystem::create_directories(root_.path() / "Script/T");
  root_.Write("outside.lua", "print('outside')\n");
  std::filesystem::create_symlink(root_.path() / "outside.lua", root_.path() / "Script/T/link.lua");
  struct Case {
    std::string name, line;
  } cases[] = {
      {"../outside", "Script ../outside: leaves Script/ through '..'; not run"},
      {"T/../../outside", "Script T/../../outside: leaves Script/ through '..'; not run"},
      {(root_.path() / "outside").string(), "is an absolute name; a script is named by its path inside Script/"},
      {"C:/outside", "is an absolute name"},
      {"T/link", "Script T/link: leads out of Script/ through a link; not run"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fly("", Quick(), c.name);
    Steps(1);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    EXPECT_EQ(kq2test::CountLines(*world_, c.line), 1);
    EXPECT_TRUE(Texts("print").empty());
  }
  // What is opened is checked, not the name: something other than a file in its place is refused without
  // waiting on it.
  std::filesystem::create_directories(root_.path() / "Script/T/folder.lua");
  ASSERT_EQ(mkfifo((root_.path() / "Script/T/pipe.lua").c_str(), 0600), 0);
  for (const auto &[name, line] :
       {std::pair{"T/folder", "Script T/folder: it is a folder, not a regular file; not run"},
        {"T/pipe", "Script T/pipe: it is not a regular file; not run"},
        {"T/none", "cannot open ./Script/T/none.lua: No such file or directory"}}) {
    SCOPED_TRACE(name);
    Fly("", Quick(), name);
    Steps(1);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], line);
  }
  // A `..` that stays inside is a name like any other.
  Fly("print('inside')\n", Quick(), "T/../T/s");
  Steps(1);
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"inside"});
}

// A key code is checked before it is converted: a number out of the code's range does not convert.
TEST_F(ScriptSandbox, KeysFromAScriptAreWholeNumbersOfTheKeyRange) {
  for (const char *key : {"1e300", "-1", "256", "0.5", "0/0", "-(1/0)"}) {
    SCOPED_TRACE(key);
    Fly(std::string("vessel.get_focusinterface():send_bufferedkey(") + key + ")\n");
    Steps(1);
    const auto errors = Texts("script");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad argument #1 to 'send_bufferedkey' (a key code is a whole number from 0 to 255)"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(Texts("key").empty());
  }
  Fly("print(vessel.get_focusinterface():send_bufferedkey(255), vessel.get_focusinterface():send_bufferedkey(0))\n");
  Steps(1);
  EXPECT_EQ(Texts("print"), std::vector<std::string>{"0\t0"});
}

}  // namespace
