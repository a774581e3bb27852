#include "coastlines.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace runner {

namespace {

// The length of a one-dimensional variable, or -1.
long Length(int nc, int var) {
  int dims = 0, dim = 0;
  size_t length = 0;
  if (nc_inq_varndims(nc, var, &dims) != NC_NOERR || dims != 1 || nc_inq_vardimid(nc, var, &dim) != NC_NOERR ||
      nc_inq_dimlen(nc, dim, &length) != NC_NOERR) {
    return -1;
  }
  return static_cast<long>(length);
}

// A whole variable of the file as ints; empty when it is not there.
std::vector<int> Ints(int nc, const char *name) {
  int var = 0;
  const long length = nc_inq_varid(nc, name, &var) == NC_NOERR ? Length(nc, var) : -1;
  if (length < 0) return {};
  std::vector<int> out(length);
  if (length && nc_get_var_int(nc, var, out.data()) != NC_NOERR) return {};
  return out;
}

// libnetcdf (and the HDF5 beneath it, as Debian builds them) may be entered by one thread at a time; the three
// users of the shorelines (the flight record, the dispersed summary, the pictures) each hold their own.
std::mutex &FileLock() {
  static std::mutex lock;
  return lock;
}

// The half-open edge a→b crosses the segment p→q (not at q, the bin's corner, where the count starts).
bool Crosses(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> p,
             std::pair<double, double> q) {
  const auto side = [](auto o, auto u, auto v) {
    return (u.first - o.first) * (v.second - o.second) - (u.second - o.second) * (v.first - o.first);
  };
  const double d1 = side(p, q, a), d2 = side(p, q, b), d3 = side(a, b, p), d4 = side(a, b, q);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0;
}

}  // namespace

std::filesystem::path Coastlines::DefaultFile() {
  if (const char *f = std::getenv("KQ2_GSHHG_FILE")) return f;
  return "/usr/share/gmt-gshhg/binned_GSHHS_l.nc";
}

Coastlines::~Coastlines() {
  if (file_ < 0) return;
  std::lock_guard<std::mutex> lock(FileLock());
  nc_close(file_);
}

std::shared_ptr<const Coastlines> Coastlines::Load(const std::filesystem::path &file) {
  std::lock_guard<std::mutex> lock(FileLock());
  auto c = std::make_shared<Coastlines>();
  if (nc_open(file.c_str(), NC_NOWRITE, &c->file_) != NC_NOERR) {
    c->file_ = -1;
    return nullptr;
  }
  const int f = c->file_;
  const std::vector<int> bin_minutes = Ints(f, "Bin_size_in_minutes"),
                         columns = Ints(f, "N_bins_in_360_longitude_range"),
                         rows = Ints(f, "N_bins_in_180_degree_latitude_range"),
                         first_segment = Ints(f, "Id_of_first_segment_in_a_bin"),
                         segments = Ints(f, "N_segments_in_a_bin"), nodes = Ints(f, "Embedded_node_levels_in_a_bin");
  c->info_ = Ints(f, "Embedded_npts_levels_exit_entry_for_a_segment");
  c->first_point_ = Ints(f, "Id_of_first_point_in_a_segment");
  if (bin_minutes.size() != 1 || columns.size() != 1 || rows.size() != 1 ||
      nc_inq_varid(f, "Relative_longitude_from_SW_corner_of_bin", &c->dx_) != NC_NOERR ||
      nc_inq_varid(f, "Relative_latitude_from_SW_corner_of_bin", &c->dy_) != NC_NOERR) {
    return nullptr;
  }
  c->columns_ = columns[0], c->rows_ = rows[0], c->size_ = bin_minutes[0] / 60.0;
  const size_t n = static_cast<size_t>(c->columns_) * static_cast<size_t>(c->rows_);
  const long points = Length(f, c->dx_);
  if (!(c->size_ > 0) || first_segment.size() != n || segments.size() != n || nodes.size() != n ||
      c->info_.size() != c->first_point_.size() || points < 0 || Length(f, c->dy_) != points) {
    return nullptr;
  }
  // Every index checked here, so that reading a bin's points later cannot run past the file's.
  c->bins_.resize(n);
  for (size_t b = 0; b < n; ++b) {
    Bin &bin = c->bins_[b];
    for (int k = 0; k < 4; ++k) bin.corner_level[k] = (nodes[b] >> (3 * k)) & 7;
    bin.first_segment = first_segment[b], bin.segments = segments[b];
    for (int s = first_segment[b]; s < first_segment[b] + segments[b]; ++s) {
      if (s < 0 || static_cast<size_t>(s) >= c->info_.size()) return nullptr;
      const int count = c->info_[s] >> 9;
      if (count < 0 || c->first_point_[s] < 0 || static_cast<long>(c->first_point_[s]) + count > points) return nullptr;
    }
  }
  return c;
}

bool Coastlines::Read(size_t first, size_t last) const {
  std::lock_guard<std::mutex> lock(FileLock());
  // The points of the unread bins in one stretch of the file: the first point to one past the last.
  long lo = -1, hi = -1;
  for (size_t b = first; b < last; ++b) {
    const Bin &bin = bins_[b];
    if (bin.read) continue;
    for (int s = bin.first_segment; s < bin.first_segment + bin.segments; ++s) {
      const long p = first_point_[s], end = p + (info_[s] >> 9);
      if (end == p) continue;
      lo = lo < 0 ? p : (std::min)(lo, p);
      hi = (std::max)(hi, end);
    }
  }
  std::vector<int> dx, dy;
  if (hi > lo) {
    const size_t start = static_cast<size_t>(lo), count = static_cast<size_t>(hi - lo);
    dx.resize(count), dy.resize(count);
    if (nc_get_vara_int(file_, dx_, &start, &count, dx.data()) != NC_NOERR ||
        nc_get_vara_int(file_, dy_, &start, &count, dy.data()) != NC_NOERR) {
      return false;  // unreadable: tried again when next asked
    }
  }
  for (size_t b = first; b < last; ++b) {
    Bin &bin = bins_[b];
    if (bin.read) continue;
    bin.read = true;
    for (int s = bin.first_segment; s < bin.first_segment + bin.segments; ++s) {
      // Points, level, the bin side it leaves by and the one it enters from (4: none, a closed shore).
      const int points = info_[s] >> 9, level = (info_[s] >> 6) & 7, exit = (info_[s] >> 3) & 7, entry = info_[s] & 7;
      Segment seg{level, exit == 4 && entry == 4, {}};
      seg.points.reserve(points);
      for (long p = first_point_[s] - lo; p < first_point_[s] - lo + points; ++p) {
        // Unsigned sixteen-bit fractions of the bin's side.
        seg.points.push_back({(dx[p] & 0xFFFF) / 65535.0, (dy[p] & 0xFFFF) / 65535.0});
      }
      bin.lines.push_back(std::move(seg));
    }
  }
  return true;
}

void Coastlines::ForEachLine(const std::function<void(const std::vector<std::pair<double, double>> &, int)> &fn) const {
  Read(0, bins_.size());
  std::vector<std::pair<double, double>> line;
  for (size_t b = 0; b < bins_.size(); ++b) {
    const double lng_w = static_cast<double>(b % columns_) * size_;
    const double lat_s = 90 - (static_cast<double>(b / columns_) + 1) * size_;
    for (const Segment &s : bins_[b].lines) {
      line.clear();
      for (const auto &[x, y] : s.points) line.push_back({lat_s + y * size_, lng_w + x * size_});
      if (s.closed && !line.empty()) line.push_back(line.front());
      fn(line, s.level);
    }
  }
}

bool Coastlines::OnLand(double latitude, double longitude) const {
  if (bins_.empty() || !std::isfinite(latitude) || !std::isfinite(longitude)) return false;
  const double lng = longitude - 360 * std::floor(longitude / 360);
  const int col = std::min(columns_ - 1, static_cast<int>(lng / size_));
  const int row = std::clamp(static_cast<int>((90 - latitude) / size_), 0, rows_ - 1);
  const size_t b = static_cast<size_t>(row) * columns_ + col;
  if (!Read(b, b + 1)) return false;
  const Bin &bin = bins_[b];
  const std::pair<double, double> p{lng / size_ - col, (latitude - (90 - (row + 1) * size_)) / size_};
  // From the bin's south-west corner, whose level the file gives, to the point: every shore crossed on the way
  // changes the level by one, and an odd level (land, an island in a lake) is land.
  const std::pair<double, double> corner{0, 0};
  int level = bin.corner_level[3];
  for (const Segment &s : bin.lines) {
    const size_t n = s.points.size();
    for (size_t i = 0; i + 1 < n + (s.closed ? 1 : 0); ++i) {
      if (Crosses(s.points[i], s.points[(i + 1) % n], p, corner)) ++level;
    }
  }
  return level % 2 == 1;
}

}  // namespace runner
