// The flight's picture: its event labels never overlap each other or run off the picture, and the rendezvous
// figures it draws (range, closing rate, the ring's travel) are those of the flight.
#include "plot.h"

#include <gtest/gtest.h>

#include <cmath>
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
  // A flight with no other vessel's port has no range.
  o.scenario = "Scenarios/KQ2/Orbit.scn";
  o.maxsimtime = 1;
  runner::Fly(o, out, runner::FlightSetup{}, &outcome);
  EXPECT_TRUE(std::isnan(outcome.samples.back().range));
  EXPECT_TRUE(std::isfinite(outcome.samples.back().ring));
}

}  // namespace
