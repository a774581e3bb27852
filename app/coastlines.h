// The world's coastlines and lake shores from GSHHG (Debian's gmt-gshhg-low: its low-resolution shoreline file
// in the binned netCDF form GMT reads): to draw on the ground tracks and the landing footprint, and to tell
// whether a landing is on land.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace runner {

class Coastlines {
 public:
  Coastlines() = default;
  Coastlines(const Coastlines &) = delete;
  Coastlines &operator=(const Coastlines &) = delete;
  ~Coastlines();  // closes the file
  // The shorelines of `file`; nullptr when it is not there or cannot be read (the pictures then go without). The
  // file stays open: each bin's points are read when a question first needs them.
  static std::shared_ptr<const Coastlines> Load(const std::filesystem::path &file = DefaultFile());
  // The installed package's file, or KQ2_GSHHG_FILE in the environment.
  static std::filesystem::path DefaultFile();

  // Every shoreline piece as latitude, longitude pairs [deg], longitude from 0 to 360 east; `level` 1 is the sea's
  // shore, 2 a lake's, 3 an island's in a lake.
  void ForEachLine(const std::function<void(const std::vector<std::pair<double, double>> &, int level)> &fn) const;
  // The point is on land (inside a coast and not in a lake) [deg].
  bool OnLand(double latitude, double longitude) const;

 private:
  struct Segment {
    int level;
    bool closed;
    std::vector<std::pair<double, double>> points;  // bin-relative x (east), y (north), 0 .. 1
  };
  struct Bin {
    int corner_level[4];  // north-west, north-east, south-east, south-west
    int first_segment = 0, segments = 0;
    bool read = false;  // its points read from the file
    std::vector<Segment> lines;
  };
  // Reads the points of bins [first, last) that are not read yet (a touchdown asks for one bin, a picture for
  // all); false when the file fails.
  bool Read(size_t first, size_t last) const;

  int file_ = -1, dx_ = -1, dy_ = -1;    // the open file and its two point variables
  std::vector<int> info_, first_point_;  // per segment
  int columns_ = 0, rows_ = 0;
  double size_ = 0;                // [deg] a bin's side
  mutable std::vector<Bin> bins_;  // row by row from the north pole, each from 0° eastwards
};

}  // namespace runner
