// The deorbit of the pilot's guide ("Leaving orbit"), flown from Orbit.scn as the guide and the README give it:
// the figures the guide quotes come from this flight.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "options.h"
#include "runner.h"

namespace {

TEST(GuideDeorbit, LandsWhereTheGuideSays) {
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
