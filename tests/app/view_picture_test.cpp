// The runner's picture of the vessels: its options, the textures it decodes, and a picture that stands the
// right way up.
#include "view_picture.h"
#include "sim/visual/mesh.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cockpit_outputs.h"
#include "options.h"
#include "runner.h"
#include "tests/capsule/capsule_test_support.h"

namespace {

namespace fs = std::filesystem;

runner::Options Parse(std::vector<const char *> args) {
  args.insert(args.begin(), "kq2sim");
  std::ostringstream out;
  return runner::ParseOptions(static_cast<int>(args.size()), args.data(), KQ2_ROOT_DIR, out).value();
}

TEST(ViewOptions, AreReadOrRefused) {
  const runner::Options o = Parse({"--view-png", "x.png", "--view-at", "5", "--view-from", "1,0,0", "--view-up",
                                   "0,0,1", "--view-target", "0,0,2.5", "--view-distance", "30", "--view-size",
                                   "640x480", "--view-sun", "0,1,0"});
  EXPECT_EQ(o.cockpit.view.png, "x.png");
  EXPECT_EQ(*o.cockpit.view.at, 5);
  EXPECT_EQ(o.cockpit.view.from.x, 1);
  EXPECT_EQ(o.cockpit.view.up.z, 1);
  EXPECT_EQ(o.cockpit.view.target.z, 2.5);
  EXPECT_EQ(o.cockpit.view.distance, 30);
  EXPECT_EQ(o.cockpit.view.width, 640);
  EXPECT_EQ(o.cockpit.view.height, 480);
  EXPECT_EQ(o.cockpit.view.sun->y, 1);
  EXPECT_FALSE(Parse({}).cockpit.view.sun) << "over the camera unless given";
  EXPECT_FALSE(Parse({}).cockpit.view.cockpit);
  EXPECT_TRUE(Parse({"--view-cockpit"}).cockpit.view.cockpit);
  const std::vector<std::vector<const char *>> bad = {
      {"--view-from", "0,0,0"},   {"--view-from", "1,2"},    {"--view-up", "x,0,1"}, {"--view-target", "1,2,3,4"},
      {"--view-size", "0x100"},   {"--view-size", "100"},    {"--view-size", "5000x100"},    {"--view-distance", "0"}, {"--view-at", "-1"},
      {"--view-sun", "0,0,0"},    {"--view-fov", "180"},
  };
  for (const auto &args : bad) EXPECT_THROW(Parse(args), runner::UsageError) << args[0] << " " << args[1];
}

// The decoder reads what the generator wrote: a label sheet's one level and a heat shield's whole chain, and the
// colours (the sheet's plate, a heat shield that is no grey).
TEST(ViewTextures, ShippedTexturesDecodeWithTheirMipmaps) {
  std::string why;
  const fs::path textures = fs::path(KQ2_ROOT_DIR) / "Textures/KQ2";
  const runner::DecodedTexture labels = runner::DecodeDds(textures / "KQ2_MFD_labels_a.dds", why);
  ASSERT_EQ(labels.levels.size(), 1u) << why;
  EXPECT_EQ(labels.levels[0].width, 256);
  EXPECT_EQ(labels.levels[0].height, 512);
  const uint32_t plate = labels.levels[0].texels[0];
  EXPECT_EQ(plate >> 24, 255u);
  EXPECT_LT(plate & 255, 40u);
  const runner::DecodedTexture shield = runner::DecodeDds(textures / "Aurelon2HS.dds", why);
  ASSERT_EQ(shield.levels.size(), 11u) << why;
  const uint32_t c = shield.levels[10].texels[0];  // the mean colour: a warm tan
  EXPECT_GT((c >> 16 & 255), (c & 255) + 10);
  EXPECT_TRUE(runner::DecodeDds(fs::path(KQ2_ROOT_DIR) / "Orbiter.cfg", why).levels.empty());
  EXPECT_FALSE(why.empty());
}

// Rows of the picture that differ from the background's colour in their row.
std::pair<int, int> DrawnRows(const runner::Picture &p) {
  int first = -1, last = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) != p.At(0, y)) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

// The capsule on its trunk seen from the side, nose up: the nose (3.42 m ahead of the origin) where the
// camera's projection puts it; turned over, the nose and the trunk's end change places.
TEST(ViewPicture, TheCapsuleStandsAsTheCameraIsTurned) {
  kq2test::ScratchRoot root;
  sim::World world(kq2test::Config(root.path()));
  kq2test::NewCapsule(world);
  world.Step();  // the first step packs the chutes
  runner::ViewOptions o;
  o.from = _V(1, 0, 0);
  o.up = _V(0, 0, 1);
  o.distance = 20;
  o.width = 200, o.height = 200;
  const auto [top, bottom] = DrawnRows(runner::DrawView(world, o));
  ASSERT_GE(top, 0) << "nothing drawn";
  EXPECT_NEAR(100 - top, 3.42 / (20 * std::tan(20 * PI / 180)) * 100, 3);
  o.up = _V(0, 0, -1);
  const auto [top2, bottom2] = DrawnRows(runner::DrawView(world, o));
  EXPECT_NEAR(bottom2 - 100, 100 - top, 1);
  EXPECT_NEAR(100 - top2, bottom - 100, 1);
}

TEST(ViewPicture, IsWrittenAtTheTimeAskedForOrRefused) {
  const fs::path dir = fs::temp_directory_path() / ("kq2_view_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  runner::Options o = Parse({"--scenario", "Scenarios/KQ2/Orbit.scn", "--maxsimtime", "2", "--view-at", "1",
                             "--view-size", "320x200"});
  o.cockpit.view.png = dir / "view.png";
  std::ostringstream out;
  ASSERT_EQ(runner::Fly(o, out), 0) << out.str();
  EXPECT_NE(out.str().find("[     1.00 s] picture written to"), std::string::npos) << out.str();
  std::ifstream png(o.cockpit.view.png, std::ios::binary);
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char *>(head), sizeof head);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 320);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 200);
  o.cockpit.view.png = dir / "no-such-dir" / "view.png";
  EXPECT_THROW(runner::Fly(o, out), runner::UsageError);
  fs::remove_all(dir);
}

}  // namespace
