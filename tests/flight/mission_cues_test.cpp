// The cues of the shipped missions: each says what is true while it shows, from the event that makes it true
// (the first such line since the cue before) to within a step of the event that ends it, and the box they show in keeps clear of the corner where the
// simulator writes its time and date.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;

struct Told {
  double t;  // [s]
  std::string text;
};

// "T+   10.6 s  trunk jettisoned at 1 740 m": the flight's lines in order.
std::vector<Told> Lines(const std::string &out) {
  std::vector<Told> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    double t = 0;
    int n = 0;
    if (std::sscanf(line.c_str(), "T+ %lf s  %n", &t, &n) == 1 && n > 0) lines.push_back({t, line.substr(n)});
  }
  return lines;
}

struct Cue {
  const char *starts;  // the cue's text begins so
  const char *since;   // the line of the event that makes it true (empty: the start)
  const char *until;   // the line of the event that ends it (empty: the end of the flight)
};
struct MissionCues {
  const char *name;
  double dt;  // [s] its step
  std::vector<Cue> cues;
};

class MissionCuesTest : public ::testing::TestWithParam<MissionCues> {};

TEST_P(MissionCuesTest, EachCueShowsWhileItIsTrue) {
  const MissionCues &m = GetParam();
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = m.name;
  std::ostringstream out;
  ASSERT_EQ(runner::Fly(o, out), 0) << out.str();
  const std::vector<Told> lines = Lines(out.str());
  std::vector<Told> cues;
  for (const Told &l : lines)
    if (l.text.rfind("on screen: ", 0) == 0) cues.push_back({l.t, l.text.substr(11)});
  ASSERT_EQ(cues.size(), m.cues.size()) << out.str();
  // The first line so beginning at or after `from` [s].
  auto first = [&](const char *starts, double from) {
    for (const Told &l : lines)
      if (l.t >= from - 1e-9 && l.text.rfind(starts, 0) == 0) return l.t;
    ADD_FAILURE() << "no line \"" << starts << "\" in\n" << out.str();
    return -1.0;
  };
  for (size_t i = 0; i < cues.size(); ++i) {
    const Cue &c = m.cues[i];
    EXPECT_EQ(cues[i].text.rfind(c.starts, 0), 0u) << cues[i].text;
    if (*c.since) {
      const double t = first(c.since, i > 0 ? cues[i - 1].t : 0);
      EXPECT_GE(cues[i].t, t - 1e-9) << c.starts << ": shown before " << c.since;
      EXPECT_LE(cues[i].t, t + m.dt + 1e-9) << c.starts << ": shown late after " << c.since;
    }
    if (*c.until) {
      const double t = first(c.until, cues[i].t), gone = i + 1 < cues.size() ? cues[i + 1].t : 1e300;
      EXPECT_GE(gone, t - 1e-9) << c.starts << ": gone before " << c.until;
      EXPECT_LE(gone, t + m.dt + 1e-9) << c.starts << ": still shown after " << c.until;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, MissionCuesTest,
    ::testing::Values(
        MissionCues{"PadAbort",
                    0.02,
                    {{"Pad abort at 2 s", "", "key A"},
                     {"ABORT: climbing away", "key A", "trunk jettisoned"},
                     {"Burnout, trunk gone", "trunk jettisoned", "drogue cut loose"},
                     {"Drogue cut loose, the mains are out", "mains out", "touchdown at"},
                     {"Touchdown: the mains are cut loose", "mains cut loose", ""}}},
        MissionCues{"Descent",
                    0.02,
                    {{"Descent: the trunk goes at 1 s", "", "key L"},
                     {"Trunk released, chutes armed", "key L", "drogue out"},
                     {"Drogue out", "drogue out", "mains out"},
                     {"Mains out", "mains out", "touchdown at"},
                     {"Touchdown: the mains are cut loose", "mains cut loose", ""}}},
        MissionCues{"Rendezvous",
                    0.02,
                    {{"Rendezvous: nose cone open", "", "key V"},
                     {"Nose cone opening, docking ring extending", "key V", "capture:"},
                     {"Captured on the ring", "capture:", "key V to KQ2-1 from the script"},
                     {"Docking ring retracting", "key V", "hard dock:"},
                     {"Hard docked", "hard dock:", "undocked"},
                     {"Undocked", "undocked", ""}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The simulator writes its time and date in the top right of the screen: every box a shipped script puts its
// cues in stays clear of that tenth of the screen, and on the screen.
TEST(MissionCueBoxes, KeepClearOfTheSimulatorsTimeAndDate) {
  int boxes = 0;
  for (const auto &f : fs::directory_iterator(fs::path(KQ2_SOURCE_DIR) / "assets/Script/KQ2")) {
    std::ifstream in(f.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("set_pos("); at != std::string::npos; at = text.find("set_pos(", at + 1), ++boxes) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      SCOPED_TRACE(f.path().filename().string() + ": " + text.substr(at, text.find(')', at) - at + 1));
      ASSERT_EQ(std::sscanf(text.c_str() + at, "set_pos( %lf , %lf , %lf , %lf )", &x1, &y1, &x2, &y2), 4);
      EXPECT_TRUE(x1 >= 0 && y1 >= 0 && x2 <= 1 && y2 <= 1 && x1 < x2 && y1 < y2);
      EXPECT_TRUE(x2 <= 0.9 || y1 >= 0.1) << "in the top right tenth";
    }
  }
  EXPECT_EQ(boxes, 3);
}

}  // namespace
