// The picture of a flight (--plot): altitude, airspeed and felt acceleration of the focus vessel against time,
// the last 3 000 m with the sink rate under the chutes and the ground track; for a rendezvous the range and
// closing rate to the target and the docking ring's travel; with the events marked, drawn with cairo into a PNG.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "flight_record.h"

namespace runner {

// Where the labels of events go: each in the first lane (a row above the panels) where it clears the labels
// before it by 8 px, starting 4 px right of its event's line, or ending 4 px left of it where it would run past
// `right` (and never starting left of `left`). `line_x` in time order, `width` of each label [px].
struct LabelPlace {
  double x;  // [px] where the text starts
  int lane;  // 0: the top one
};
std::vector<LabelPlace> PlaceLabels(const std::vector<double> &line_x, const std::vector<double> &width, double left,
                                    double right);

// Throws sim::Error "cannot write FILE: why" when the file cannot be written; the old file is then kept.
void DrawPlot(const std::filesystem::path &png, const std::string &title, const std::vector<Sample> &samples,
              const std::vector<Mark> &marks);

}  // namespace runner
