// The deorbit of the pilot's guide ("Leaving orbit"), flown from Orbit.scn: by the pilot's keys alone, as the
// guide gives it (its figures come from this flight, tools/guide_figures.py), and with the runner's shortcuts,
// as the README's demo flies it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "options.h"
#include "runner.h"

namespace {

// The keys of the guide's table: the throttle held up for 5 s and cut, the Retrograde autopilot left on until
// just before entry, then a quarter roll to the left and kill rotation, so that the capsule meets the air heat
// shield first with +y away from the planet, and the reentry mode. It lands in the Gulf of Tonkin, the
// autopilots having burnt 2 kg between them, and comes to rest.
TEST(GuideDeorbit, FlownByThePilotsKeysLandsWhereTheGuideSays) {
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = "Scenarios/KQ2/Orbit.scn";
  o.until = runner::Until::kLanded;
  o.maxsimtime = 9000;
  for (const char *k : {"1:B", "1:[", "3780:Ctrl+Numpad+:5", "4220:Numpad*", "4222:B", "4224:M", "4230:]", "4232:L",
                        "5700:]", "5701:Numpad4:2.8", "5704:Numpad5", "5720:D"}) {
    o.keys.push_back(runner::ParseTimedKey(k));
  }
  std::ostringstream out;
  EXPECT_EQ(runner::Fly(o, out), 0) << "landed and at rest";
  const std::string text = out.str();
  std::printf("%s", text.c_str());
  for (const char *line : {"T+    1.0 s  key [: Prograde on", "T+ 3785.0 s  key Ctrl+Numpad+ let go, main engines at 100 %",
                           "T+ 4220.0 s  key Numpad* let go, main engines at 0 %",
                           "T+ 4230.0 s  key ]: Prograde off, Retrograde on", "T+ 5700.0 s  key ]: Retrograde off",
                           "T+ 5708.2 s  kill rotation off", "T+ 6570.9 s  drogue out at 13 693 m",
                           "T+ 6668.7 s  mains out at 2 997 m", "T+ 7085.0 s  touchdown at 6.30 m/s",
                           "at 19.195° N, 107.781° E", "peak deceleration       3.93 g", "KQ2-1 at rest"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("level horizon"), std::string::npos) << "L is the capsule's parachute key, not the host's";
  // 223 kg for the burn, then 2 kg for the turn round, the hold, the roll and its stop.
  EXPECT_NE(text.find("mass    4676.9 kg"), std::string::npos) << "1 300 kg less 223 kg less 2 kg";
}

TEST(GuideDeorbit, LandsWhereTheShortcutsPutIt) {
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = "Scenarios/KQ2/Orbit.scn";
  o.until = runner::Until::kLanded;
  o.maxsimtime = 9000;
  for (const char *k : {"1:B", "4222:B", "4224:M", "4232:L"}) o.keys.push_back(runner::ParseTimedKey(k));
  o.commands = {runner::ParseAttitude("0:prograde"), runner::ParseThrottle("3780:1"), runner::ParseThrottle("4220:0"),
                runner::ParseAttitude("4230:retrograde")};
  std::ostringstream out;
  EXPECT_EQ(runner::Fly(o, out), 0);
  const std::string text = out.str();
  std::printf("%s", text.c_str());
  for (const char *line : {"trunk jettisoned at 391 752 m", "T+ 6559.3 s  drogue out at 13 697 m",
                           "T+ 6657.1 s  mains out at 2 998 m", "T+ 7073.5 s  touchdown at 6.30 m/s",
                           "at 19.226° N, 106.917° E", "peak deceleration       3.93 g"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

}  // namespace
