// The flight's picture: its event labels never overlap each other or run off the picture, and the rendezvous
// figures it draws (range, closing rate, the ring's travel) are those of the flight.
#include "plot.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "runner.h"

namespace {

TEST(FlightPlot, EventLabelsClearEachOtherAndStayWithinThePicture) {
  const double left = 90, right = 1490;
  const struct {
    std::vector<double> x, w;
  } cases[] = {
      {{100, 100, 100, 100}, {200, 50, 300, 10}},                         // one moment's events, of any width
      {{100, 150, 200, 800, 805, 1480}, {300, 300, 300, 600, 100, 400}},  // close ones, one at the right edge
      {{1489, 1490}, {1500, 20}},                                         // wider than the room to its left
      {{}, {}},
  };
  for (const auto &c : cases) {
    const auto placed = runner::PlaceLabels(c.x, c.w, left, right);
    ASSERT_EQ(placed.size(), c.x.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(placed[i].x, left);
      // Right of its line or ending left of it: next to it either way.
      EXPECT_TRUE(placed[i].x == c.x[i] + 4 || placed[i].x + c.w[i] <= c.x[i] - 4 || placed[i].x == left);
      if (placed[i].x + c.w[i] > right) {
        EXPECT_EQ(placed[i].x, left);  // only a label wider than the room runs on
      }
      for (size_t j = 0; j < i; ++j) {
        if (placed[j].lane != placed[i].lane) continue;
        const bool apart = placed[i].x >= placed[j].x + c.w[j] + 8 || placed[j].x >= placed[i].x + c.w[i] + 8;
        EXPECT_TRUE(apart) << "labels " << j << " and " << i << " in lane " << placed[i].lane;
      }
    }
  }
}

// A flight of `n` samples at 1 g over `seconds`, on a track along the equator from `lng0` eastwards.
std::vector<runner::Sample> Flat(int n, double seconds, double lng0, double degrees) {
  std::vector<runner::Sample> out(n);
  for (int i = 0; i < n; ++i) {
    runner::Sample &s = out[i];
    s = {};
    s.t = seconds * i / (n - 1);
    s.altitude = 100e3;
    s.airspeed = 7000;
    s.g_load = 1;
    s.latitude = 10 * std::sin(i * 0.01);
    s.longitude = std::remainder(lng0 + degrees * i / (n - 1), 360.0);
    s.range = s.closing = s.ring = NAN;
  }
  return out;
}

// The rows of the picture that hold pixels of the colour (r, g, b in 0..255, within 40), between x0 and x1.
std::pair<int, int> RowsOfColour(const std::filesystem::path &png, int r, int g, int b, int x0, int x1) {
  cairo_surface_t *img = cairo_image_surface_create_from_png(png.c_str());
  const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  const int stride = cairo_image_surface_get_stride(img);
  const unsigned char *data = cairo_image_surface_get_data(img);
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
      const unsigned char *p = data + y * stride + 4 * x;  // B G R A
      if (std::abs(p[2] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[0] - b) < 40) {
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  cairo_surface_destroy(img);
  return {top, bottom};
}

// A one-step peak among many samples a pixel column keeps its height: the pad abort's 29.77 g, drawn from every
// step, stood at some 24 g when a column showed only its first sample.
TEST(FlightPlot, AColumnKeepsTheHighestAndLowestOfItsSamples) {
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("kq2_plot_peak_" + std::to_string(getpid()) + ".png");
  std::vector<runner::Sample> samples = Flat(20001, 300, 0, 1);
  const int peak = 10007;  // not the first of its column (20 samples a column)
  samples[peak].g_load = 10;
  runner::DrawPlot(png, "peak", samples, {});
  // The felt acceleration's red, in the time panels' columns: from the 1 g line up to the 10 g of the peak, the
  // top of its 0..10 scale.
  const auto [top, bottom] = RowsOfColour(png, 191, 51, 26, 91, 1009);
  EXPECT_GT(bottom - top, 150) << "the peak is drawn to its height";
  // The same flight without the peak: a flat line.
  samples[peak].g_load = 1;
  runner::DrawPlot(png, "flat", samples, {});
  const auto [top1, bottom1] = RowsOfColour(png, 191, 51, 26, 91, 1009);
  EXPECT_LT(bottom1 - top1, 10);
  std::filesystem::remove(png);
}

// A track round the planet and more is drawn on the whole map, within the panel; a short one that crosses 180°
// on its region, without a line across the panel.
TEST(FlightPlot, GroundTracksWrapTheirLongitudes) {
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("kq2_plot_track_" + std::to_string(getpid()) + ".png");
  struct Case {
    double lng0, degrees;
  } cases[] = {{100, 450}, {175, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lng0);
    runner::DrawPlot(png, "track", Flat(2000, 7000, c.lng0, c.degrees), {});
    // The track's green within the ground-track panel (from x 1090 to 1470 of the 1500-pixel picture).
    cairo_surface_t *img = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    const int stride = cairo_image_surface_get_stride(img), h = cairo_image_surface_get_height(img);
    const unsigned char *data = cairo_image_surface_get_data(img);
    // The longest run of track pixels along one row: a line drawn across the map would make one of the panel's
    // width.
    int longest = 0;
    for (int y = 0; y < h; ++y) {
      int run = 0;
      for (int x = 1091; x < 1469; ++x) {
        const unsigned char *p = data + y * stride + 4 * x;
        const bool green = std::abs(p[2] - 51) < 40 && std::abs(p[1] - 115) < 40 && std::abs(p[0] - 51) < 40;
        run = green ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    cairo_surface_destroy(img);
    EXPECT_LT(longest, 150) << "no line across the map";
  }
  std::filesystem::remove(png);
}

TEST(FlightPlot, RendezvousSamplesTellRangeClosingRateAndRingTravel) {
  runner::Options o;
  o.root = KQ2_ROOT_DIR;
  o.scenario = "Rendezvous";
  o.maxsimtime = 30;
  o.until = runner::Until::kTime;
  runner::FlightOutcome outcome;
  std::ostringstream out;
  runner::Fly(o, out, runner::FlightSetup{}, &outcome);
  const auto &s = outcome.samples;
  ASSERT_GT(s.size(), 100u);
  // 2.5 m short and closing at 10 cm/s, its ring stowed.
  EXPECT_NEAR(s[1].range, s[0].range - 0.1 * (s[1].t - s[0].t), 1e-6);
  EXPECT_NEAR(s[1].closing, 0.1, 0.005);
  EXPECT_TRUE(std::isnan(s[0].closing));  // nothing to compare the start with
  EXPECT_EQ(s[0].ring, 0);
  double most_ring = 0, least_range = s[0].range;
  for (const auto &x : s) {
    most_ring = std::max(most_ring, x.ring);
    least_range = std::min(least_range, x.range);
    if (std::isfinite(x.closing)) {
      EXPECT_LT(std::fabs(x.closing), 1.0) << x.t;  // no jump at capture
    }
  }
  EXPECT_GT(most_ring, 0.3);     // extended
  EXPECT_LT(least_range, 0.01);  // captured
  // While the ring draws the docked pair together (40 to 50 s), parting and joining them in every step, the
  // closing rate of their joined ports is told: 0, no gap in the line.
  o.maxsimtime = 52;
  runner::Fly(o, out, runner::FlightSetup{}, &outcome);
  int drawing = 0;
  for (const runner::Sample &x : outcome.samples) {
    if (x.t < 41 || x.t > 49) continue;
    ++drawing;
    EXPECT_NEAR(x.closing, 0, 1e-6) << x.t;
  }
  EXPECT_GT(drawing, 300);
  // A flight with no other vessel's port has no range.
  o.scenario = "Scenarios/KQ2/Orbit.scn";
  o.maxsimtime = 1;
  runner::Fly(o, out, runner::FlightSetup{}, &outcome);
  EXPECT_TRUE(std::isnan(outcome.samples.back().range));
  EXPECT_TRUE(std::isfinite(outcome.samples.back().ring));
}

}  // namespace
