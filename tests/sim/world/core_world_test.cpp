// The World's life cycle of vessels, seen through the probe module's log of its calls: creation and its
// callback order, the step's phases, deletion at the end of the frame, vessels made during a step, keys,
// and what the World refuses.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/physics/atmosphere.h"
#include "tests/sim/core_test_support.h"

namespace {

using coretest::ProbeCalls;
using coretest::TempRoot;
using Calls = std::vector<std::string>;

// The probe's calls from the n-th on.
Calls CallsSince(const sim::World &w, size_t n) {
  // Both iterators must come from one vector, so the list is kept in a local first. The min stops
  // an n beyond the end from running past it; the result is then empty.
  const Calls all = ProbeCalls(w);
  return Calls(all.begin() + static_cast<long>(std::min(n, all.size())), all.end());
}

// The probe's number format.
std::string Num(double d) {
  // Ten significant digits leave five decimals for a date such as 60000.25. Half a second later
  // and a full second later both print as 60000.25001, so these strings cannot tell such steps
  // apart.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", d);
  return buf;
}

// Besides two vessels, the text has a trailing comment on an RPOS line, a focus on the second ship
// and a block of an unknown name. The module must get the line without the comment, and the block
// must not stop the load.
const char *const kTwoProbes =
    "BEGIN_DESC\nTwo probes\nEND_DESC\n"
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60000.25\nEND_ENVIRONMENT\n"
    "BEGIN_FOCUS\n  Ship B\nEND_FOCUS\n"
    "BEGIN_SHIPS\n"
    "A:probe\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0 ; comment\n  MVRT 1\nEND\n"
    "B:probe\n  STATUS Orbiting Earth\n  RPOS 0 6771010 0\nEND\n"
    "END_SHIPS\n"
    "BEGIN_SomePlugin\n  whatever\nEND\n";

TEST(CoreWorld, CallbacksComeInTheSimulatorsOrder) {
  TempRoot root;
  Calls after_teardown;
  {
    // The block ends the World before the log file is read, so that the lines written during
    // teardown are in it.
    auto config = root.Config();
    // Half a second is exact in binary, so the times print as plain 0.5 and 1.
    config.dt = 0.5;
    sim::World world(config);
    world.LoadScenarioText(kTwoProbes, "two.scn");
    // Each vessel gets its class set-up and then its state lines before the next one is made.
    // Post-creation waits until both exist, so a module can find the other ships there; the focus
    // is given last.
    EXPECT_EQ(
        ProbeCalls(world),
        (Calls{"- InitModule", "A clbkSetClassCaps mode 0", "A clbkLoadStateEx line STATUS Orbiting Earth",
               "A clbkLoadStateEx line RPOS 6771010 0 0", "A clbkLoadStateEx line MVRT 1", "B clbkSetClassCaps mode 0",
               "B clbkLoadStateEx line STATUS Orbiting Earth", "B clbkLoadStateEx line RPOS 0 6771010 0",
               "A clbkPostCreation", "B clbkPostCreation", "B clbkFocusChanged gained"}));
    EXPECT_EQ(world.Focus(), world.Find("B")->Handle());

    const size_t before = ProbeCalls(world).size();
    world.Step();
    world.Step();
    const double mjd0 = 60000.25, mjd1 = mjd0 + 0.5 / 86400, mjd2 = mjd0 + 1.0 / 86400;
    const Calls steps = CallsSince(world, before);
    // Every pre-step of a frame comes before any post-step. The pre-step is given the time at the
    // start of the step, the post-step the time at its end.
    EXPECT_EQ(steps, (Calls{"A clbkPreStep 0 0.5 " + Num(mjd0), "B clbkPreStep 0 0.5 " + Num(mjd0),
                            "A clbkPostStep 0.5 0.5 " + Num(mjd1), "B clbkPostStep 0.5 0.5 " + Num(mjd1),
                            "A clbkPreStep 0.5 0.5 " + Num(mjd1), "B clbkPreStep 0.5 0.5 " + Num(mjd1),
                            "A clbkPostStep 1 0.5 " + Num(mjd2), "B clbkPostStep 1 0.5 " + Num(mjd2)}));
    EXPECT_DOUBLE_EQ(world.SimTime(), 1.0);
    // Finer than the logged text can show: 1e-9 of a day is about 0.09 milliseconds.
    EXPECT_NEAR(world.Mjd(), mjd2, 1e-9);
    // Both vessels share one loaded library, which counts the two that are alive.
    ASSERT_EQ(world.modules().Loaded().size(), 1u);
    EXPECT_EQ(world.modules().Loaded()[0]->vessels_alive, 2);
  }
  // The log file holds the module's last words: the vessels go before the library.
  std::ifstream log(root.path() / "kq2sim.log");
  // Only the probe's own lines are kept, less their seven-character prefix "probe: ".
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("probe: ", 0) == 0) after_teardown.push_back(line.substr(7));
  }
  // Stops the test here if there are fewer than three lines, as end() - 3 would then point before
  // the start.
  ASSERT_GE(after_teardown.size(), 3u);
  EXPECT_EQ(Calls(after_teardown.end() - 3, after_teardown.end()),
            (Calls{"A destroyed", "B destroyed", "- ExitModule"}));
}

// One way of deleting a vessel during a step, with the exact calls expected and the name of the
// vessel that goes.
struct DeleteCase {
  const char *what;
  int probe_mode;  // of vessel A
  Calls step;      // the probe's calls during the step
  const char *gone;
};

TEST(CoreWorld, DeletedVesselsGoAtTheEndOfTheFrame) {
  const std::string pre = " clbkPreStep 0 0.02 " + Num(51544.5);
  // A step of 0.02 s is about 2.3e-7 of a day, too little for ten digits: both dates print as
  // 51544.5, and only the time tells pre from post.
  const std::string post = " clbkPostStep 0.02 0.02 " + Num(51544.5 + 0.02 / 86400);
  const DeleteCase cases[] = {
      {"A deletes itself in its pre-step",
       1,
       {"A" + pre, "B" + pre, "B" + post, "A destroyed", "B clbkFocusChanged gained"},
       "A"},
      {"A deletes B before B's pre-step", 2, {"A" + pre, "A" + post, "B destroyed"}, "B"},
  };
  // A vessel deleted in mid-step gets no further step calls: A misses its post-step, B both of its
  // calls. The module object is destroyed only after the last post-step. In the second case A
  // holds the focus already, so no focus call follows.
  for (const DeleteCase &c : cases) {
    SCOPED_TRACE(c.what);
    TempRoot root;
    // Only A's class sets a ProbeMode; B uses the ordinary probe class and deletes nothing.
    root.Write("Config/Vessels/probe_a.cfg",
               "Module = core_probe_module\nProbeMode = " + std::to_string(c.probe_mode) + "\n");
    sim::World world(root.Config());
    OBJHANDLE a = world.CreateVessel("A", "probe_a", coretest::Orbiting());
    OBJHANDLE b = world.CreateVessel("B", "probe", coretest::Orbiting());
    OBJHANDLE gone = std::string(c.gone) == "A" ? a : b;
    const size_t before = ProbeCalls(world).size();
    world.Step();
    const Calls step = CallsSince(world, before);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(world.Vessels().size(), 1u);
    // The old handle may still be asked about: each lookup answers null or invalid.
    EXPECT_EQ(world.Find(gone), nullptr);
    EXPECT_EQ(oapiGetVesselInterface(gone), nullptr);
    EXPECT_EQ(oapiGetObjectType(gone), OBJTP_INVALID);
    // The vessel's record outlives its module object, so its name can still be read after the
    // deletion.
    ASSERT_EQ(world.DeletedVessels().size(), 1u);
    EXPECT_EQ(world.DeletedVessels()[0]->Name(), c.gone);
    EXPECT_FALSE(world.DeletedVessels()[0]->Alive());
    auto deleted = std::find_if(world.Events().begin(), world.Events().end(),
                                [](const sim::Event &e) { return e.kind == "deleted"; });
    ASSERT_NE(deleted, world.Events().end());
    EXPECT_EQ(deleted->text, c.gone);
    // The event bears the time at the end of the frame, though the deletion was asked for in the
    // pre-step at time 0.
    EXPECT_DOUBLE_EQ(deleted->t, 0.02);
    // The focus moves on to the vessel that is left.
    EXPECT_EQ(world.Focus(), world.Vessels()[0]);
    // Deleting through a handle that is already gone answers false.
    EXPECT_FALSE(oapiDeleteVessel(gone));
  }
}

TEST(CoreWorld, AVesselMadeDuringAStepJoinsAtTheNextStep) {
  TempRoot root;
  // In this mode the probe creates a vessel during its pre-step.
  root.Write("Config/Vessels/probe_parent.cfg", "Module = core_probe_module\nProbeMode = 4\n");
  sim::World world(root.Config());
  world.CreateVessel("P", "probe_parent", coretest::Orbiting());
  size_t before = ProbeCalls(world).size();
  world.Step();
  Calls step = CallsSince(world, before);
  // The child gets its creation calls at once, between its parent's pre-step and post-step, but no
  // step calls of its own in this frame.
  ASSERT_EQ(step.size(), 4u);
  EXPECT_EQ(step[0].rfind("P clbkPreStep", 0), 0u);
  EXPECT_EQ(step[1], "P-child clbkSetClassCaps mode 0");
  EXPECT_EQ(step[2], "P-child clbkPostCreation");
  EXPECT_EQ(step[3].rfind("P clbkPostStep", 0), 0u);
  before = ProbeCalls(world).size();
  world.Step();
  step = CallsSince(world, before);
  // Two vessels with a pre-step and a post-step each make four calls, so no second child was
  // created.
  ASSERT_EQ(step.size(), 4u);
  EXPECT_EQ(step[1].rfind("P-child clbkPreStep 0.02 ", 0), 0u);
  // The child took its place from the parent's status and has moved with it since the step it was made in.
  EXPECT_DOUBLE_EQ(world.Find("P-child")->State().rpos.x, world.Find("P")->State().rpos.x);
  EXPECT_DOUBLE_EQ(world.Find("P-child")->State().rpos.z, world.Find("P")->State().rpos.z);
}

TEST(CoreWorld, BufferedKeysGoStraightToTheModule) {
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE p = world.CreateVessel("P", "probe", coretest::Orbiting());
  OBJHANDLE plain = world.CreateVessel("Q", "probe_plain", coretest::Orbiting());
  // Without a handle the key goes to the focus vessel, here P. The result is the module's own
  // answer, 1 for K pressed and 0 for J released.
  EXPECT_EQ(world.SendKey(OAPI_KEY_K), 1);
  EXPECT_EQ(world.SendKey(OAPI_KEY_J, false), 0);
  // The SDK's route ends in the same handler and brings back the same answer.
  EXPECT_EQ(oapiGetVesselInterface(p)->SendBufferedKey(OAPI_KEY_K), 1);
  // A vessel without a module has no key handler.
  EXPECT_EQ(world.SendKey(OAPI_KEY_K, true, plain), 0);
  const Calls calls = ProbeCalls(world);
  // The log shows the key codes in decimal, 37 for K and 36 for J. Q adds no line after them.
  EXPECT_EQ(Calls(calls.end() - 3, calls.end()),
            (Calls{"P clbkConsumeBufferedKey 37 down", "P clbkConsumeBufferedKey 36 up",
                   "P clbkConsumeBufferedKey 37 down"}));
}

TEST(CoreWorld, WhatTheWorldRefusesIsAClearError) {
  TempRoot root;
  // Two different failures: the first class names a module that does not exist, the second one
  // that is there but lacks the entry point.
  root.Write("Config/Vessels/ghost.cfg", "Module = ghost\n");
  root.Write("Config/Vessels/hollow.cfg", "Module = core_no_entry_module\n");
  sim::World world(root.Config());
  // The messages are fragments to search for; some stop just before a path, which differs from run
  // to run.
  struct Case {
    const char *name, *cls, *message;
  } cases[] = {
      {"G", "ghost", "module ghost not found: "},
      {"H", "hollow", "does not export ovcInit"},
      {"N", "nowhere", "no class file for vessel class \"nowhere\" (looked for "},
      {"U", "../Orbiter", "does not name a file"},
      {"", "probe", "a vessel needs a name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    try {
      world.CreateVessel(c.name, c.cls, coretest::Orbiting());
      // Reached only if CreateVessel did not throw.
      ADD_FAILURE() << "no error";
    } catch (const sim::Error &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Through the SDK the same refusal is a NULL handle and a log line.
    EXPECT_EQ(oapiCreateVessel(c.name, c.cls, coretest::Orbiting()), nullptr);
    // A reference into the World's log, so it is read before anything else is logged.
    const std::string &last = world.LogLines().back();
    EXPECT_EQ(last.rfind("oapiCreateVessel: ", 0), 0u) << last;
    EXPECT_NE(last.find(c.message), std::string::npos) << last;
  }
  // A refused creation leaves no half-made vessel behind, by either route.
  EXPECT_TRUE(world.Vessels().empty());
  world.CreateVessel("P", "probe", coretest::Orbiting());
  // Names are compared without regard to case, so "p" clashes with "P".
  EXPECT_THROW(world.CreateVessel("p", "probe", coretest::Orbiting()), sim::Error);
  EXPECT_EQ(world.Vessels().size(), 1u);
  // Only one World may exist at a time; the constructor throws while another is alive.
  EXPECT_THROW(sim::World second(root.Config()), sim::Error);
}

// A dispersed flight's World scales the air its vessels fly through, for its lifetime only.
TEST(CoreWorld, ItsDensityScaleHoldsWhileItLives) {
  TempRoot root;
  // Taken before any World exists. Atmosphere is a free function whose result depends on the
  // living World, so a later reading would already be scaled.
  const sim::phys::AtmState standard = sim::phys::Atmosphere(30e3);
  {
    sim::WorldConfig config = root.Config();
    config.density_scale = 1.25;
    sim::World world(config);
    const sim::phys::AtmState scaled = sim::phys::Atmosphere(30e3);
    EXPECT_DOUBLE_EQ(scaled.density, 1.25 * standard.density);
    // Density and pressure take the same factor, which by the gas law leaves the temperature as it
    // was, and with it the speed of sound.
    EXPECT_DOUBLE_EQ(scaled.pressure, 1.25 * standard.pressure);
    EXPECT_EQ(scaled.temperature, standard.temperature);
    EXPECT_EQ(scaled.speed_of_sound, standard.speed_of_sound);
  }
  EXPECT_EQ(sim::phys::Atmosphere(30e3).density, standard.density);  // gone with its World
  // Zero, a negative number, NaN and infinity are all refused. NaN needs care in the check, since
  // every ordered comparison with it is false.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    sim::WorldConfig config = root.Config();
    config.density_scale = bad;
    EXPECT_THROW(sim::World world(config), sim::Error) << bad;
  }
  // A constructor that throws never gets its destructor run, so a refused scale must not have been
  // applied at all.
  EXPECT_EQ(sim::phys::Atmosphere(30e3).density, standard.density);
}

}  // namespace
