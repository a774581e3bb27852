#include "coastlines.h"

#include <netcdf.h>

#include <cmath>
#include <cstdlib>

namespace runner {

namespace {

// A whole variable of the file as ints; empty when it is not there.
std::vector<int> Ints(int nc, const char *name) {
  int var = 0, dims = 0, dim = 0;
  size_t length = 0;
  if (nc_inq_varid(nc, name, &var) != NC_NOERR || nc_inq_varndims(nc, var, &dims) != NC_NOERR || dims != 1 ||
      nc_inq_vardimid(nc, var, &dim) != NC_NOERR || nc_inq_dimlen(nc, dim, &length) != NC_NOERR) {
    return {};
  }
  std::vector<int> out(length);
  if (length && nc_get_var_int(nc, var, out.data()) != NC_NOERR) return {};
  return out;
}

struct File {
  int id = -1;
  ~File() {
    if (id >= 0) nc_close(id);
  }
};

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

std::shared_ptr<const Coastlines> Coastlines::Load(const std::filesystem::path &file) {
  File f;
  if (nc_open(file.c_str(), NC_NOWRITE, &f.id) != NC_NOERR) {
    f.id = -1;
    return nullptr;
  }
  const std::vector<int> bin_minutes = Ints(f.id, "Bin_size_in_minutes"), columns = Ints(f.id, "N_bins_in_360_longitude_range"),
                         rows = Ints(f.id, "N_bins_in_180_degree_latitude_range"),
                         first_segment = Ints(f.id, "Id_of_first_segment_in_a_bin"),
                         segments = Ints(f.id, "N_segments_in_a_bin"), nodes = Ints(f.id, "Embedded_node_levels_in_a_bin"),
                         info = Ints(f.id, "Embedded_npts_levels_exit_entry_for_a_segment"),
                         first_point = Ints(f.id, "Id_of_first_point_in_a_segment"),
                         dx = Ints(f.id, "Relative_longitude_from_SW_corner_of_bin"),
                         dy = Ints(f.id, "Relative_latitude_from_SW_corner_of_bin");
  if (bin_minutes.size() != 1 || columns.size() != 1 || rows.size() != 1) return nullptr;
  auto c = std::make_shared<Coastlines>();
  c->columns_ = columns[0], c->rows_ = rows[0], c->size_ = bin_minutes[0] / 60.0;
  const size_t n = static_cast<size_t>(c->columns_) * static_cast<size_t>(c->rows_);
  if (!(c->size_ > 0) || first_segment.size() != n || segments.size() != n || nodes.size() != n ||
      info.size() != first_point.size() || dx.size() != dy.size()) {
    return nullptr;
  }
  c->bins_.resize(n);
  for (size_t b = 0; b < n; ++b) {
    Bin &bin = c->bins_[b];
    for (int k = 0; k < 4; ++k) bin.corner_level[k] = (nodes[b] >> (3 * k)) & 7;
    for (int s = first_segment[b]; s < first_segment[b] + segments[b]; ++s) {
      if (s < 0 || static_cast<size_t>(s) >= info.size()) return nullptr;
      // Points, level, the bin side it leaves by and the one it enters from (4: none, a closed shore).
      const int points = info[s] >> 9, level = (info[s] >> 6) & 7, exit = (info[s] >> 3) & 7, entry = info[s] & 7;
      if (points < 0 || first_point[s] < 0 || static_cast<size_t>(first_point[s]) + points > dx.size()) return nullptr;
      Segment seg{level, exit == 4 && entry == 4, {}};
      seg.points.reserve(points);
      for (int p = first_point[s]; p < first_point[s] + points; ++p) {
        // Unsigned sixteen-bit fractions of the bin's side.
        seg.points.push_back({(dx[p] & 0xFFFF) / 65535.0, (dy[p] & 0xFFFF) / 65535.0});
      }
      bin.segments.push_back(std::move(seg));
    }
  }
  return c;
}

void Coastlines::ForEachLine(const std::function<void(const std::vector<std::pair<double, double>> &, int)> &fn) const {
  std::vector<std::pair<double, double>> line;
  for (size_t b = 0; b < bins_.size(); ++b) {
    const double lng_w = static_cast<double>(b % columns_) * size_;
    const double lat_s = 90 - (static_cast<double>(b / columns_) + 1) * size_;
    for (const Segment &s : bins_[b].segments) {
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
  const Bin &bin = bins_[static_cast<size_t>(row) * columns_ + col];
  const std::pair<double, double> p{lng / size_ - col, (latitude - (90 - (row + 1) * size_)) / size_};
  // From the bin's south-west corner, whose level the file gives, to the point: every shore crossed on the way
  // changes the level by one, and an odd level (land, an island in a lake) is land.
  const std::pair<double, double> corner{0, 0};
  int level = bin.corner_level[3];
  for (const Segment &s : bin.segments) {
    const size_t n = s.points.size();
    for (size_t i = 0; i + 1 < n + (s.closed ? 1 : 0); ++i) {
      if (Crosses(s.points[i], s.points[(i + 1) % n], p, corner)) ++level;
    }
  }
  return level % 2 == 1;
}

}  // namespace runner
