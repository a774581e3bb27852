// The runner's command line: timed keys, inputs, and the errors a person gets for what it cannot run.
#include "options.h"

#include <OrbiterAPI.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using runner::Options;
using runner::ParseOptions;
using runner::UsageError;

// Feeds argument lists to runner::ParseOptions and checks the Options, the printed text or the
// UsageError that results. Three outcomes are kept apart: a filled optional for a run, an empty
// one when help or version was printed, and an exception for a refusal. Tests of the last two call
// the overload that takes a stream, the others the one that expects success. Further tests call
// ParseTimedKey, StepCount and ResolveScenario directly, the last on parsed options because
// finding the scenario file is a step of its own after parsing.
std::optional<Options> Parse(std::vector<const char *> args, std::ostream &out) {
  args.insert(args.begin(), "kq2sim");
  return ParseOptions(static_cast<int>(args.size()), args.data(), "/root-default", out);
}

// For command lines that must give a run. EXPECT_TRUE does not stop the test, so value_or hands
// back default Options where reading an empty optional would be undefined. A UsageError is not
// caught here and fails the calling test.
Options Parse(std::vector<const char *> args) {
  std::ostringstream out;
  auto options = Parse(std::move(args), out);
  EXPECT_TRUE(options.has_value());
  return options.value_or(Options{});
}

TEST(RunnerOptions, WithoutAMissionItFliesTheDefaultMissionAsItsBlockSays) {
  const Options o = Parse({});
  EXPECT_EQ(o.root, "/root-default");
  EXPECT_EQ(o.scenario, "Descent");
  // Step, time and stop condition are left to the mission's block.
  EXPECT_FALSE(o.fixedstep);
  EXPECT_FALSE(o.maxsimtime);
  EXPECT_FALSE(o.until);
  EXPECT_TRUE(o.keys.empty());
  EXPECT_DOUBLE_EQ(o.telemetry_interval, 1.0);

  const Options own = Parse({"--mission", "PadAbort", "--key", "3:L", "--until", "script", "--maxsimtime", "50"});
  EXPECT_EQ(own.scenario, "PadAbort");
  ASSERT_EQ(own.keys.size(), 1u);
  EXPECT_EQ(own.until, runner::Until::kScript);
  EXPECT_EQ(own.maxsimtime, 50);
  // The older name of the option still works.
  EXPECT_EQ(Parse({"--scenario", "Scenarios/KQ2/Orbit.scn"}).scenario, "Scenarios/KQ2/Orbit.scn");
}

// What one --key argument should parse to. The default hold of 0 lets rows without a hold time
// leave it out, and so checks that no hold is read where none is given.
struct KeyCase {
  const char *arg;
  double t;
  DWORD code;
  bool ctrl, shift;
  double hold = 0;
};

// The simulator's own key names, as a pilot reads them in its key list, with the time a key is held.
TEST(RunnerOptions, NamesKeysWithTheirModifiers) {
  // Colon and plus are separators, yet plus is also part of a key name: "3780:Ctrl+Numpad+:5" is
  // time 3780, modifier Ctrl, key Numpad+ and a hold of 5 s. A parser that split at each plus
  // would lose the key. Modifiers and key names match in any case.
  const KeyCase cases[] = {
      {"12:L", 12, OAPI_KEY_L, false, false},        {"0.5:m", 0.5, OAPI_KEY_M, false, false},
      {"3:1", 3, OAPI_KEY_1, false, false},          {"3:0", 3, OAPI_KEY_0, false, false},
      {"4:Ctrl+8", 4, OAPI_KEY_8, true, false},      {"4:Shift+K", 4, OAPI_KEY_K, false, true},
      {"4:ctrl+shift+1", 4, OAPI_KEY_1, true, true}, {"7:F1", 7, OAPI_KEY_F1, false, false},
      {"7:F10", 7, OAPI_KEY_F10, false, false},      {"7:F12", 7, OAPI_KEY_F12, false, false},
      {"1:[", 1, OAPI_KEY_LBRACKET, false, false},   {"1:]", 1, OAPI_KEY_RBRACKET, false, false},
      {"1:;", 1, OAPI_KEY_SEMICOLON, false, false},  {"1:'", 1, OAPI_KEY_APOSTROPHE, false, false},
      {"2:Numpad5", 2, OAPI_KEY_NUMPAD5, false, false}, {"2:numpad0", 2, OAPI_KEY_NUMPAD0, false, false},
      {"2:Numpad*", 2, OAPI_KEY_MULTIPLY, false, false}, {"2:Numpad.", 2, OAPI_KEY_DECIMAL, false, false},
      {"2:Home", 2, OAPI_KEY_HOME, false, false},
      {"3780:Ctrl+Numpad+:5", 3780, OAPI_KEY_ADD, true, false, 5},
      {"3780:Ctrl+Numpad-:0.25", 3780, OAPI_KEY_SUBTRACT, true, false, 0.25},
      {"9:Numpad4:2.8", 9, OAPI_KEY_NUMPAD4, false, false, 2.8},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.arg);
    const runner::TimedKey k = runner::ParseTimedKey(c.arg);
    EXPECT_DOUBLE_EQ(k.t, c.t);
    EXPECT_EQ(k.code, c.code);
    EXPECT_EQ(k.ctrl, c.ctrl);
    EXPECT_EQ(k.shift, c.shift);
    EXPECT_DOUBLE_EQ(k.hold, c.hold);
  }
}

TEST(RunnerOptions, RefusesWhatItCannotRunWithOneLine) {
  // Most rows sit just past something accepted: F13 after F12, Numpad10 after Numpad0 to 9, a
  // throttle of 1.5, a hold that is negative or empty after its colon.
  const std::vector<std::vector<const char *>> bad = {
      {"--key", "L"},    {"--key", "x:L"},  {"--key", "5:"},        {"--key", "5:Ctrl+"}, {"--key", "5:F13"},
      {"--key", "5:Numpad10"}, {"--key", "5:Numpad5:x"}, {"--key", "5:Numpad5:-1"}, {"--key", "5:Numpad5:"},
      {"--key", "5:LL"}, {"--key", "-1:L"}, {"--input", "ballast"}, {"--bogus"},
      {"--throttle", "5:1.5"}, {"--throttle", "5:full"}, {"--throttle", "5"}, {"--attitude", "5:normal"},
      {"--dock-rule", "rigid"},
  };
  for (const auto &args : bad) {
    SCOPED_TRACE(args.back());
    std::ostringstream out;
    try {
      // A temporary of the program name and arguments is built per call, so the same row can still
      // label a failure.
      Parse(args, out);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError &e) {
      const std::string message = e.what();
      EXPECT_FALSE(message.empty());
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// Numbers that used to fly zero steps and exit 0, or that CLI11 answered with a 309-digit range.
TEST(RunnerOptions, RefusesStepsAndTimesItCannotCountSayingWhatItWants) {
  // Each row starts with an option and its value, since the trace label reads the first two
  // arguments. Where two options are given, the one the message must blame is named apart from
  // them.
  struct Case {
    std::vector<const char *> args;
    const char *option;  // named in the message
    const char *wanted;  // what it says is wanted
  };
  // Both options can be valid numbers and still be refused together: 1e308 s at 0.02 s blames the
  // time, 600 s at 1e-300 s blames the step. 1e999 is beyond the largest double, so it is refused
  // before any steps are counted.
  const Case cases[] = {
      {{"--maxsimtime", "nan"}, "--maxsimtime", "a number of seconds, 0 or more"},
      {{"--maxsimtime", "inf"}, "--maxsimtime", "a number of seconds, 0 or more"},
      {{"--maxsimtime", "-3"}, "--maxsimtime", "a number of seconds, 0 or more"},
      {{"--maxsimtime", "ten"}, "--maxsimtime", "a number of seconds, 0 or more"},
      {{"--fixedstep", "0"}, "--fixedstep", "a number of seconds above 0"},
      {{"--fixedstep", "-0.02"}, "--fixedstep", "a number of seconds above 0"},
      {{"--fixedstep", "nan"}, "--fixedstep", "a number of seconds above 0"},
      {{"--fixedstep", "1e999"}, "--fixedstep", "a number of seconds above 0"},
      {{"--maxsimtime", "1e308", "--fixedstep", "0.02"}, "--maxsimtime", "at most 1000000000 steps"},
      {{"--maxsimtime", "600", "--fixedstep", "1e-300"}, "--fixedstep", "at most 1000000000 steps"},
      {{"--until", "splash"}, "--until", "time"},
      {{"--telemetry-interval", "-1"}, "--telemetry-interval", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1]);
    std::ostringstream out;
    try {
      Parse(c.args, out);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError &e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.option), std::string::npos) << message;
      EXPECT_NE(message.find(c.wanted), std::string::npos) << message;
      EXPECT_NE(message.find("--help"), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      // No range written out in full.
      EXPECT_EQ(message.find("0000000000000000"), std::string::npos) << message;
    }
  }
}

TEST(RunnerOptions, CountsTheStepsOfAFlight) {
  // 0.02 has no exact binary form, so the count must not let a rounding error in 600 / 0.02 add a
  // step to the 30000.
  EXPECT_EQ(runner::StepCount(600, 0.02), 30000);
  // A flight of no step, and a step after which the state is no number, are refused.
  EXPECT_THROW(runner::StepCount(0, 0.02), UsageError);
  // The step is held to kMaxFixedStep by itself, not only through the count: the limit as both
  // time and step gives 1, while 1e200 over 1e200, also a ratio of 1, is refused.
  EXPECT_THROW(runner::StepCount(1, 1e10), UsageError);
  EXPECT_EQ(runner::StepCount(runner::kMaxFixedStep, runner::kMaxFixedStep), 1);
  EXPECT_THROW(runner::StepCount(1e200, 1e200), UsageError);
  // 1 / 0.3 is 3.33, rounded up to 4 steps that end at 1.2 s.
  EXPECT_EQ(runner::StepCount(1, 0.3), 4);  // whole steps: the last ends past the time
  // The limit itself is allowed: 2e7 / 0.02 is exactly 1000000000 steps, while 2.1e7 / 0.02 is
  // 1050000000 and refused. In the last case the quotient overflows a double, so it has to be
  // caught before it is turned into an integer.
  EXPECT_EQ(runner::StepCount(2e7, 0.02), 1000000000);
  EXPECT_THROW(runner::StepCount(2.1e7, 0.02), UsageError);
  EXPECT_THROW(runner::StepCount(1e308, 1e-308), UsageError);
}

TEST(RunnerOptions, TimedInputsKeepTheirTextAndComeInTimeOrder) {
  // Inputs and keys are given latest first, so the order checked below can come only from sorting.
  // The text after the colon keeps its space and its case.
  const Options o = Parse({"--input", "30:Payload One", "--input", "10:250", "--key", "20:W", "--key", "5:L", "--until",
                           "landed", "--focus", "KQ2-1", "--save", "out.scn", "--telemetry", "t.csv"});
  ASSERT_EQ(o.inputs.size(), 2u);
  EXPECT_DOUBLE_EQ(o.inputs[0].t, 10);
  EXPECT_EQ(o.inputs[0].text, "250");
  EXPECT_EQ(o.inputs[1].text, "Payload One");
  ASSERT_EQ(o.keys.size(), 2u);
  EXPECT_EQ(o.keys[0].code, static_cast<DWORD>(OAPI_KEY_L));
  EXPECT_EQ(o.until, runner::Until::kLanded);
  EXPECT_EQ(o.focus, "KQ2-1");
  EXPECT_EQ(o.save, "out.scn");
  EXPECT_EQ(o.telemetry, "t.csv");
}

TEST(RunnerOptions, HelpListsTheOptionsAndRunsNothing) {
  std::ostringstream out;
  // Help is no error: it returns an empty optional and writes to the stream passed in, which is
  // why the text can be searched here.
  EXPECT_FALSE(Parse({"--help"}, out).has_value());
  for (const char *opt :
       {"--root", "--mission", "--scenario", "--fixedstep", "--maxsimtime", "--until", "--focus", "--key", "--input",
        "--graphics-client", "--sound", "--save", "--telemetry", "--plot", "--version", "--trust-script"}) {
    EXPECT_NE(out.str().find(opt), std::string::npos) << opt;
  }
}

TEST(RunnerOptions, VersionNamesTheRunnerAndItsLuaAndRunsNothing) {
  std::ostringstream out;
  EXPECT_FALSE(Parse({"--version"}, out).has_value());
  EXPECT_EQ(out.str().rfind("kq2sim ", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("Lua 5.1"), std::string::npos) << out.str();
}

TEST(RunnerOptions, AMissionIsFoundByNameInAnyCaseOrAsAFile) {
  // A bare name is looked up among the root's missions without regard to case, and the path comes
  // back with the file's own spelling, Descent.scn.
  Options o = Parse({"--root", KQ2_ROOT_DIR, "--mission", "descent"});
  EXPECT_EQ(runner::ResolveScenario(o), std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/Missions/Descent.scn");
  // A name with a folder and extension is taken as a file, here found below the root's Scenarios
  // folder though the prefix is left out.
  o.scenario = "KQ2/Orbit.scn";
  EXPECT_EQ(runner::ResolveScenario(o), std::filesystem::path(KQ2_ROOT_DIR) / "Scenarios/KQ2/Orbit.scn");
  o.scenario = "Landing";
  try {
    runner::ResolveScenario(o);
    ADD_FAILURE() << "found";
  } catch (const UsageError &e) {
    // An unknown name is answered with the missions there are, in alphabetical order. A new
    // mission that sorts between these three breaks this match.
    EXPECT_NE(std::string(e.what()).find("Descent, PadAbort, Rendezvous"), std::string::npos) << e.what();
  }
}

TEST(RunnerOptions, AMissingScenarioIsNamed) {
  // Parsing accepts a root that does not exist; the refusal has to come from ResolveScenario, as
  // this call stands outside the try.
  Options o = Parse({"--scenario", "Scenarios/None.scn", "--root", "/nonexistent"});
  try {
    runner::ResolveScenario(o);
    ADD_FAILURE() << "found";
  } catch (const UsageError &e) {
    EXPECT_NE(std::string(e.what()).find("Scenarios/None.scn"), std::string::npos);
  }
}

}  // namespace
