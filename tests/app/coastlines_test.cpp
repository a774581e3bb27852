// GSHHG's shorelines as the runner reads them: known places on land, at sea and on lakes, on either side of the
// prime meridian and of 180°, and the shipped Descent's landing, which the mission moved out to sea.
#include "coastlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

TEST(Coastlines, KnowLandFromSeaAndLake) {
  const auto shores = runner::Coastlines::Load();
  ASSERT_TRUE(shores) << runner::Coastlines::DefaultFile() << " (Debian's gmt-gshhg-low) is not there";
  const struct {
    double lat, lng;
    bool land;
    const char *what;
  } places[] = {
      {48.85, 2.35, true, "Paris"},           {51.5, 0.1, true, "London, east of the prime meridian"},
      {51.5, -0.5, true, "west of London"},   {35.7, 139.7, true, "Tokyo"},
      {-25, 135, true, "inland Australia"},   {-3, -60, true, "the Amazon"},
      {-80, 0, true, "Antarctica"},           {64, -18, true, "Iceland"},
      {12.6, 108.9, true, "Vietnam, 35 km inland: where the Descent once landed"},
      {0, -30, false, "the Atlantic"},        {20, -160, false, "the Pacific, west of 180°"},
      {-20, 175, false, "the Pacific, east of 180°"}, {45, -40, false, "the North Atlantic"},
      {12.64, 110.40, false, "off Vietnam: the Descent's splash-down"},
      {19.2, 107.8, false, "the Gulf of Tonkin"}, {44, -87, false, "Lake Michigan"},
      {-1, 33, false, "Lake Victoria"},       {38, 50.5, false, "the Caspian Sea"},
  };
  for (const auto &p : places) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(shores->OnLand(p.lat, p.lng), p.land);
    EXPECT_EQ(shores->OnLand(p.lat, p.lng + 360), p.land) << "the same longitude once round";
  }
  EXPECT_FALSE(shores->OnLand(NAN, 0));
  // The shore lines lie within the bins they belong to, on the globe.
  long lines = 0;
  shores->ForEachLine([&](const std::vector<std::pair<double, double>> &line, int level) {
    ++lines;
    EXPECT_GE(level, 1);
    for (const auto &[lat, lng] : line) {
      ASSERT_GE(lat, -90);
      ASSERT_LE(lat, 90);
      ASSERT_GE(lng, 0);
      ASSERT_LE(lng, 360);
    }
  });
  EXPECT_GT(lines, 1000);

  // The bins read one at a time by the questions above and those read all at once give the same shores.
  const auto fresh = runner::Coastlines::Load();
  ASSERT_TRUE(fresh);
  const auto all = [](const runner::Coastlines &c) {
    std::vector<std::pair<int, std::vector<std::pair<double, double>>>> out;
    c.ForEachLine([&](const std::vector<std::pair<double, double>> &line, int level) { out.push_back({level, line}); });
    return out;
  };
  EXPECT_EQ(all(*fresh), all(*shores));
  EXPECT_EQ(static_cast<long>(all(*fresh).size()), lines);
}

TEST(Coastlines, AFileThatIsNotThereGivesNone) {
  EXPECT_FALSE(runner::Coastlines::Load("/nonexistent/binned_GSHHS_l.nc"));
  EXPECT_FALSE(runner::Coastlines::Load(KQ2_SOURCE_DIR "/README.md")) << "a file that is no netCDF";
}

}  // namespace
