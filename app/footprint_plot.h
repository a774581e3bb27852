// The picture of a dispersed set (--plot with --dispersion or --merge): the landing points with the 1-sigma and
// 3-sigma ellipses on a latitude-longitude grid around the mean point, a distance scale, the nominal ground
// track into it, and histograms of the touchdown speed and of the peak felt acceleration.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dispersion.h"

namespace runner {

// A promise of the mission on a histogram's figure: "< 8".
struct FootprintLimit {
  std::string op;
  double value;
};

// `track`: latitude and longitude [deg] of the nominal flight, in time order; the limits: what the mission
// promises of the touchdown speed and of the peak felt acceleration. Throws UsageError when the file cannot be
// written.
void DrawFootprint(const std::filesystem::path &png, const std::string &title, const SetSummary &summary,
                   const std::vector<FlightResult> &results, const std::vector<std::pair<double, double>> &track,
                   const std::vector<FootprintLimit> &speed_limits = {},
                   const std::vector<FootprintLimit> &load_limits = {});

}  // namespace runner
