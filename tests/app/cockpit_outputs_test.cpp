// The runner's cockpit options and outputs: clicks, the HUD's size and when it is taken, the HUD texts and
// the HUD picture.
#include "cockpit_outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "options.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;

// Puts the program's name in front, as in argv. A UsageError from the parser passes through to the
// caller, which the EXPECT_THROW checks rely on.
runner::Options Parse(std::vector<const char *> args) {
  args.insert(args.begin(), "kq2sim");
  std::ostringstream out;
  return runner::ParseOptions(static_cast<int>(args.size()), args.data(), KQ2_ROOT_DIR, out).value();
}

// A file that cannot be opened gives no lines, just as an empty one does.
std::vector<std::string> Lines(const fs::path &p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(CockpitOptions, ClicksSizesAndModesAreReadOrRefused) {
  // A click is time, area, u and v: 2.5 s, area 8, u 0.95, v 0.5. The later click is given first
  // to show the sorting, and 1:11:0:1 shows that 0 and 1 themselves are accepted for u and v.
  const runner::Options o = Parse({"--cockpit", "vc", "--click", "2.5:8:0.95:0.5", "--click", "1:11:0:1", "--hud-size",
                                   "1920x1080", "--hud-at", "3", "--visual"});
  EXPECT_EQ(o.cockpit.mode, COCKPIT_VIRTUAL);
  ASSERT_EQ(o.cockpit.clicks.size(), 2u);
  EXPECT_EQ(o.cockpit.clicks[0].area, 11) << "in time order";
  EXPECT_DOUBLE_EQ(o.cockpit.clicks[1].t, 2.5);
  EXPECT_DOUBLE_EQ(o.cockpit.clicks[1].u, 0.95);
  EXPECT_DOUBLE_EQ(o.cockpit.clicks[1].v, 0.5);
  EXPECT_EQ(o.cockpit.hud_width, 1920);
  EXPECT_EQ(o.cockpit.hud_height, 1080);
  // -1 stands for "not set": it cannot be a time that was read, as a negative one is refused
  // below.
  EXPECT_EQ(o.cockpit.hud_at.value_or(-1), 3);
  EXPECT_TRUE(o.cockpit.visual);

  const runner::Options d = Parse({"--scenario", "x.scn"});
  EXPECT_EQ(d.cockpit.mode, COCKPIT_GENERIC);
  EXPECT_EQ(d.cockpit.hud_width, 1024);
  EXPECT_EQ(d.cockpit.hud_height, 768);
  EXPECT_FALSE(d.cockpit.hud_at);
  EXPECT_EQ(Parse({"--cockpit", "panel"}).cockpit.mode, COCKPIT_PANELS);

  // In turn: a field short, a time and an area that are no numbers, u above 1, v below 0, and an
  // area that is not whole.
  for (const char *bad : {"1:8:0.5", "x:8:0.5:0.5", "1:eight:0.5:0.5", "1:8:1.5:0.5", "1:8:0.5:-0.1", "1:8.5:0:0"})
    EXPECT_THROW(Parse({"--cockpit", "vc", "--click", bad}), runner::UsageError) << bad;
  // Well formed, but without --cockpit vc the mode is the generic cockpit.
  EXPECT_THROW(Parse({"--click", "1:8:0.5:0.5"}), runner::UsageError) << "a click outside the virtual cockpit";
  // In turn: one number alone, a zero width, a third number, no number at all, and a width too
  // large.
  for (const char *bad : {"1024", "0x768", "1024x768x2", "wide", "100000x768"})
    EXPECT_THROW(Parse({"--hud-size", bad}), runner::UsageError) << bad;
  EXPECT_THROW(Parse({"--cockpit", "cabin"}), runner::UsageError);
  EXPECT_THROW(Parse({"--hud-at", "-1"}), runner::UsageError);
}

// Gives each test a directory for its outputs, with the process id in its name so that test
// processes running at once do not share it. TearDown also runs after a failed ASSERT, so nothing
// stays behind.
class CockpitRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kq2_cockpit_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The HUD at the time asked for, as text lines and as a PNG of the HUD's size; clicks reach the cockpit.
TEST_F(CockpitRun, TheHudIsWrittenAsTextAndPicture) {
  // The HUD is asked for at 1 s and the D key comes at 2 s, so the texts must show the state
  // before the key; the flight goes on to 3 s so that the key is really sent.
  runner::Options o = Parse({"--scenario", "Scenarios/KQ2/Orbit.scn", "--maxsimtime", "3", "--key", "2:D", "--hud-size",
                             "1920x1080", "--hud-at", "1"});
  o.cockpit.hud_text = dir_ / "hud.txt";
  o.cockpit.hud_png = dir_ / "hud.png";
  std::ostringstream out;
  ASSERT_EQ(runner::Fly(o, out), 0) << out.str();
  EXPECT_NE(out.str().find("[     1.00 s] HUD texts written to"), std::string::npos) << out.str();
  const auto lines = Lines(o.cockpit.hud_text);
  // In orbit, away from any launcher, the abort is not available and its row stays empty.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "310 113 0x66FF66 Remaining dV = 712.03 m/s");
  EXPECT_EQ(lines[11], "310 360 0x66FF66 D = Roll/Yaw RCS: Normal") << "taken before the key at 2 s";
  EXPECT_EQ(lines[13], "310 383 0x66FF66                     Safe");

  // A PNG whose header gives the HUD's size.
  std::ifstream png(o.cockpit.hud_png, std::ios::binary);
  // The 8 bytes of signature, the length and type of the first chunk (4 bytes each), then width
  // and height, 4 bytes each. Unsigned, since a byte such as 0x80 would otherwise turn negative
  // and spoil the sum.
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char *>(head), sizeof head);
  // A missing file or one shorter than 24 bytes fails the read and stops the test before the
  // header is looked at.
  ASSERT_TRUE(png);
  EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  // Most significant byte first: 1920 is 0x780, read as 7 * 256 + 128.
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 1920);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 1080);
}

TEST_F(CockpitRun, ClicksInTheVirtualCockpitAreReported) {
  // Three outcomes in one flight: a click the cockpit takes, one it does not take, and one at 5 s,
  // after the flight's end at 2 s.
  runner::Options o = Parse({"--scenario", "Scenarios/KQ2/Orbit.scn", "--maxsimtime", "2", "--cockpit", "vc", "--click",
                             "1:11:0.1:0.5", "--click", "1:10:0.5:0.5", "--click", "5:9:0.5:0.5"});
  o.cockpit.hud_text = dir_ / "vc.txt";
  std::ostringstream out;
  ASSERT_EQ(runner::Fly(o, out), 0);
  EXPECT_NE(out.str().find("click: area 11 at u 0.1, v 0.5\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("click: area 10 at u 0.5, v 0.5 (not taken by the cockpit)"), std::string::npos);
  EXPECT_NE(out.str().find("Click on area 9 at 5 s was not made"), std::string::npos);
  EXPECT_TRUE(Lines(o.cockpit.hud_text).empty()) << "the virtual cockpit has no overlay";

  // The directory does not exist, so the picture cannot be written, and Fly must report that as a
  // usage error.
  o.cockpit.hud_png = dir_ / "no-such-dir" / "hud.png";
  EXPECT_THROW(runner::Fly(o, out), runner::UsageError);
}

}  // namespace
