// The picture of a flight (--plot): altitude, speed and deceleration of the focus vessel against time, one
// panel each, with the events marked, drawn with cairo into a PNG.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "flight_record.h"

namespace runner {

// Throws sim::Error "cannot write FILE: why" when the file cannot be written; the old file is then kept.
void DrawPlot(const std::filesystem::path &png, const std::string &title, const std::vector<Sample> &samples,
              const std::vector<Mark> &marks);

}  // namespace runner
