#include "plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "options.h"
#include "outputs.h"
#include "plot_tools.h"
#include "sim/physics/earth.h"
#include "text.h"

namespace runner {

namespace {

using plot::Number;
using plot::Text;
using plot::TextWidth;
using plot::TickStep;

constexpr int kWidth = 1500, kHeight = 1250;  // [px]
constexpr double kLeft = 90, kGap = 34;       // [px]
constexpr double kLaneHeight = 16, kLanesTop = 52;
constexpr double kLabelFont = 12;
constexpr double kChuteHeight = 3000;  // [m] the chute panel's altitude range

struct Curve {
  std::function<double(const Sample &)> value;
  double r, g, b;
  bool right_axis = false;  // a second quantity, on the panel's right axis
  const char *label = "";
};

struct Box {
  double left, top, width, height;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

// Ticks and range for values lo..hi: whole steps, 0 kept in where near.
struct Scale {
  double lo, hi, step;
  Scale(double a, double b, int ticks = 5) {
    if (!(b > a)) b = a + 1;
    if (a < 0 && -a < 0.01 * b) a = 0;  // a vessel resting a little below the mean radius
    step = TickStep(b - a, ticks);
    lo = std::floor(a / step) * step;
    hi = std::ceil(b / step) * step;
    if (hi <= lo) hi = lo + step;
    // A value on the top or bottom tick would draw its line on the frame: a step more of room.
    if (b > 0 && b > hi - 0.005 * (hi - lo)) hi += step;
    if (a < 0 && a < lo + 0.005 * (hi - lo)) lo -= step;
  }
};

void Frame(cairo_t *cr, const Box &b, const std::string &label) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, b.left, b.top, b.width, b.height);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 15);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_rectangle(cr, b.left + 4, b.top + 4, TextWidth(cr, label) + 8, 20);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, b.left + 8, b.top + 19, label);
}

// A curve's path with the samples of a pixel column drawn as one vertical stroke from their lowest to their
// highest value, entered at the first and left at the last, so that the column keeps its extremes.
class ColumnPath {
 public:
  ColumnPath(cairo_t *cr, std::function<double(double)> y_of) : cr_(cr), y_of_(std::move(y_of)) {}
  void Add(double x, double v) {
    const long column = std::lround(std::floor(x));
    if (open_ && column == column_) {
      lo_ = std::min(lo_, v), hi_ = std::max(hi_, v), last_ = v;
      return;
    }
    Flush();
    if (!open_) {
      cairo_move_to(cr_, x, y_of_(v));
      open_ = true;
    }
    column_ = column, x_ = x, first_ = lo_ = hi_ = last_ = v;
    pending_ = true;
  }
  // Where a value is missing: the line stops and starts again at the next one.
  void Break() {
    Flush();
    open_ = false;
  }

 private:
  void Flush() {
    if (!pending_) return;
    pending_ = false;
    cairo_line_to(cr_, x_, y_of_(first_));
    if (hi_ > lo_) {
      // The extremes in the order that leaves the fewest turns: towards the far one last when it is the last.
      const bool up_last = last_ >= first_;
      cairo_line_to(cr_, x_, y_of_(up_last ? lo_ : hi_));
      cairo_line_to(cr_, x_, y_of_(up_last ? hi_ : lo_));
      cairo_line_to(cr_, x_, y_of_(last_));
    }
  }

  cairo_t *cr_;
  std::function<double(double)> y_of_;
  bool open_ = false, pending_ = false;
  long column_ = 0;
  double x_ = 0, first_ = 0, lo_ = 0, hi_ = 0, last_ = 0;
};

// A panel of curves against time t0..t1: the grid, the figures of its axes, the curves, its label.
void TimePanel(cairo_t *cr, const Box &b, const std::string &label, const std::vector<Sample> &samples,
               const std::vector<Curve> &curves, double t0, double t1, bool time_figures,
               const std::function<bool(const Sample &)> &within = nullptr) {
  const auto x_of = [&](double t) { return b.left + (t - t0) / (t1 - t0) * b.width; };
  std::optional<Scale> scales[2];
  for (int side = 0; side < 2; ++side) {
    double lo = INFINITY, hi = -INFINITY;
    for (const Curve &c : curves) {
      if (c.right_axis != (side == 1)) continue;
      for (const Sample &s : samples) {
        if (s.t < t0 || s.t > t1 || (within && !within(s))) continue;
        const double v = c.value(s);
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
      }
    }
    if (std::isfinite(lo)) scales[side] = Scale(std::min(lo, 0.0), std::max(hi, 0.0));
  }
  if (!scales[0]) scales[0] = Scale(0, 1);
  const auto y_of = [&](const Scale &s, double v) { return b.Bottom() - (v - s.lo) / (s.hi - s.lo) * b.height; };
  cairo_set_line_width(cr, 1);
  cairo_set_font_size(cr, 13);
  const Scale &left = *scales[0];
  for (double v = left.lo; v <= left.hi + left.step / 2; v += left.step) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, b.left, y_of(left, v));
    cairo_line_to(cr, b.Right(), y_of(left, v));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    Text(cr, b.left - 8, y_of(left, v) + 4, Number(v), 1);
  }
  if (scales[1]) {
    const Scale &right = *scales[1];
    for (const Curve &c : curves) {
      if (c.right_axis) cairo_set_source_rgb(cr, c.r, c.g, c.b);
    }
    for (double v = right.lo; v <= right.hi + right.step / 2; v += right.step)
      Text(cr, b.Right() + 8, y_of(right, v) + 4, Number(v));
  }
  const double t_step = TickStep(t1 - t0, 10);
  for (double t = std::ceil(t0 / t_step) * t_step; t <= t1 + 1e-9; t += t_step) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, x_of(t), b.top);
    cairo_line_to(cr, x_of(t), b.Bottom());
    cairo_stroke(cr);
    if (time_figures) {
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      Text(cr, x_of(t), b.Bottom() + 18, Number(t), 0.5);
    }
  }
  // The curves, a pixel column at a time: the first, lowest, highest and last value of the samples it covers,
  // so that a peak between two columns' first samples stays in the picture.
  cairo_save(cr);
  cairo_rectangle(cr, b.left, b.top, b.width, b.height);
  cairo_clip(cr);
  for (const Curve &c : curves) {
    const Scale &s = c.right_axis && scales[1] ? *scales[1] : left;
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 1.6);
    ColumnPath path(cr, [&](double v) { return y_of(s, v); });
    for (const Sample &sample : samples) {
      if (sample.t < t0 || sample.t > t1) continue;
      const double v = c.value(sample);
      if (!std::isfinite(v) || (within && !within(sample))) {
        path.Break();
        continue;
      }
      path.Add(x_of(sample.t), v);
    }
    path.Break();
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  Frame(cr, b, label);
  // A key for a panel of two quantities.
  if (curves.size() > 1) {
    cairo_set_font_size(cr, 13);
    double x = b.Right() - 10;
    for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
      x -= TextWidth(cr, it->label);
      cairo_set_source_rgb(cr, it->r, it->g, it->b);
      Text(cr, x, b.top + 19, it->label);
      x -= 20;
    }
  }
}

// The events worth a mark, those of one moment joined.
std::vector<Mark> Charted(const std::vector<Mark> &marks, double t0, double t1) {
  std::vector<Mark> out;
  for (const Mark &m : marks) {
    if (!m.chart || m.t < t0 || m.t > t1) continue;
    if (!out.empty() && out.back().t == m.t) {
      out.back().text += "; " + m.text;
    } else {
      out.push_back(m);
    }
  }
  return out;
}

struct Placed {
  double x, line_x;  // [px] where the text starts, where its event's line is
  int lane;
  std::string text;
};
std::vector<Placed> PlaceLabels(cairo_t *cr, const std::vector<Mark> &marks, const std::function<double(double)> &x_of,
                                double left, double right, int &lanes) {
  cairo_set_font_size(cr, kLabelFont);
  std::vector<Placed> placed;
  std::vector<double> xs, widths;
  for (const Mark &m : marks) {
    std::string text = m.text.size() > 90 ? m.text.substr(0, 87) + "..." : m.text;
    xs.push_back(x_of(m.t));
    widths.push_back(TextWidth(cr, text));
    placed.push_back({0, xs.back(), 0, text});
  }
  const std::vector<LabelPlace> at = runner::PlaceLabels(xs, widths, left, right);
  lanes = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    placed[i].x = at[i].x;
    placed[i].lane = at[i].lane;
    lanes = std::max(lanes, at[i].lane + 1);
  }
  return placed;
}

void DrawLabels(cairo_t *cr, const std::vector<Placed> &placed, double line_bottom) {
  const double dash[] = {5, 4};
  cairo_set_font_size(cr, kLabelFont);
  for (const Placed &p : placed) {
    const double y = kLanesTop + kLaneHeight * (p.lane + 1);
    cairo_set_source_rgba(cr, 0.5, 0.1, 0.5, 0.6);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, p.line_x, y - kLaneHeight + 3);
    cairo_line_to(cr, p.line_x, line_bottom);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_source_rgb(cr, 0.35, 0.05, 0.35);
    Text(cr, p.x, y - 3, p.text);
  }
}

// A longitude brought into -180 .. 180 [deg].
double Wrapped(double lng) { return lng - 360 * std::floor((lng + 180) / 360); }

// The largest distance of 1, 2 or 5 times a power of ten [km] that is at most `most`.
double ScaleBar(double most) {
  const double p = std::pow(10.0, std::floor(std::log10(most)));
  for (double m : {5.0, 2.0, 1.0}) {
    if (m * p <= most) return m * p;
  }
  return p;
}

// The ground track: latitude and longitude on equal kilometres, with a distance scale, its events as dots. A
// track that goes round the planet is drawn on the whole map, -180° to 180°, broken where it crosses the edge;
// a shorter one on the region it covers, its longitudes unwrapped so that crossing 180° draws no line across.
void GroundTrack(cairo_t *cr, const Box &b, const std::vector<Sample> &samples, const std::vector<Mark> &marks) {
  if (samples.empty()) return;
  const double r_km = sim::phys::kEarthRadius / 1000;
  // Longitudes unwrapped along the track [deg].
  std::vector<double> lng(samples.size());
  lng[0] = samples[0].longitude;
  for (size_t i = 1; i < samples.size(); ++i) lng[i] = lng[i - 1] + Wrapped(samples[i].longitude - samples[i - 1].longitude);
  double lng_lo = *std::min_element(lng.begin(), lng.end()), lng_hi = *std::max_element(lng.begin(), lng.end());
  const bool world = lng_hi - lng_lo > 270;
  const double lat0 = world ? 0 : samples.front().latitude, lng0 = world ? 0 : samples.front().longitude;
  const double coslat = std::max(0.05, std::cos(lat0 * RAD));
  // Planar kilometres east and north of (lat0, lng0).
  const auto east_of = [&](double l) { return (l - lng0) * RAD * r_km * coslat; };
  const auto north_of = [&](double lat) { return (lat - lat0) * RAD * r_km; };
  const auto east = [&](size_t i) { return east_of(world ? Wrapped(samples[i].longitude) : lng[i]); };
  const auto north = [&](size_t i) { return north_of(samples[i].latitude); };
  double e0, e1, n0, n1;
  if (world) {
    e0 = east_of(-180), e1 = east_of(180), n0 = north_of(-90), n1 = north_of(90);
  } else {
    e0 = INFINITY, e1 = -INFINITY, n0 = INFINITY, n1 = -INFINITY;
    for (size_t i = 0; i < samples.size(); ++i) {
      e0 = std::min(e0, east(i)), e1 = std::max(e1, east(i));
      n0 = std::min(n0, north(i)), n1 = std::max(n1, north(i));
    }
  }
  const double margin = world ? 1.0 : 1.15;
  const double px = std::min(b.width / (std::max(e1 - e0, 1.0) * margin), b.height / (std::max(n1 - n0, 1.0) * margin));
  const double ce = (e0 + e1) / 2, cn = (n0 + n1) / 2;
  const auto x_of = [&](double e) { return b.left + b.width / 2 + (e - ce) * px; };
  const auto y_of = [&](double n) { return b.top + b.height / 2 - (n - cn) * px; };
  cairo_save(cr);
  cairo_rectangle(cr, b.left, b.top, b.width, b.height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.93, 0.96, 1.0);
  cairo_paint(cr);
  // The grid of latitude and longitude: only lines that exist, a latitude within 90°, a longitude named within
  // 180° of the prime meridian.
  const double half_w = b.width / 2 / px, half_h = b.height / 2 / px;  // [km] from the middle to the edges
  const double lat_lo = std::max(-90.0, lat0 + (cn - half_h) / (RAD * r_km));
  const double lat_hi = std::min(90.0, lat0 + (cn + half_h) / (RAD * r_km));
  const double lng_from = lng0 + (ce - half_w) / (RAD * r_km * coslat), lng_to = lng0 + (ce + half_w) / (RAD * r_km * coslat);
  const double lat_step = std::min(30.0, TickStep(lat_hi - lat_lo, 4)), lng_step = std::min(60.0, TickStep(lng_to - lng_from, 4));
  cairo_set_font_size(cr, 11);
  for (double lat = std::ceil(lat_lo / lat_step) * lat_step; lat <= lat_hi + 1e-9; lat += lat_step) {
    const double y = y_of(north_of(lat));
    cairo_set_source_rgb(cr, 0.8, 0.84, 0.9);
    cairo_move_to(cr, b.left, y);
    cairo_line_to(cr, b.Right(), y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.4);
    // Only figures the panel holds whole, clear of its label.
    if (y - 14 > b.top + 26 && y < b.Bottom() - 20)
      Text(cr, b.left + 4, y - 3, Format("%g° %s", std::fabs(lat), lat > 0 ? "N" : lat < 0 ? "S" : ""));
  }
  for (double l = std::ceil(lng_from / lng_step) * lng_step; l <= lng_to + 1e-9; l += lng_step) {
    const double x = x_of(east_of(l));
    cairo_set_source_rgb(cr, 0.8, 0.84, 0.9);
    cairo_move_to(cr, x, b.top);
    cairo_line_to(cr, x, b.Bottom());
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.4);
    const double named = Wrapped(l);
    const bool edge = std::fabs(std::fabs(named) - 180) < 1e-9;
    const std::string figure = Format("%g° %s", std::fabs(named), edge || named == 0 ? "" : named > 0 ? "E" : "W");
    if (x + 3 + TextWidth(cr, figure) < b.Right() - 2) Text(cr, x + 3, b.Bottom() - 6, figure);
  }
  plot::DrawShores(
      cr, [&](double lat, double l) { return std::pair<double, double>{x_of(east_of(l)), y_of(north_of(lat))}; },
      world ? 0 : lng0, !world);
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.2);
  cairo_set_line_width(cr, 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double x = x_of(east(i)), y = y_of(north(i));
    const bool across = world && i > 0 && std::fabs(Wrapped(samples[i].longitude) - Wrapped(samples[i - 1].longitude)) > 180;
    if (i == 0 || across)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  // The events where they happened.
  cairo_set_source_rgb(cr, 0.5, 0.1, 0.5);
  size_t i = 0;
  for (const Mark &m : marks) {
    while (i + 1 < samples.size() && samples[i + 1].t <= m.t) ++i;
    cairo_arc(cr, x_of(east(i)), y_of(north(i)), 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // The distance scale, at most a third of the panel wide.
  const double bar = ScaleBar(b.width / 3 / px);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, b.Right() - 16 - bar * px, b.top + 40);
  cairo_line_to(cr, b.Right() - 16, b.top + 40);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 12);
  // Its figure over its middle, or ending with it where the bar is shorter than the words.
  const std::string figure = Number(bar) + " km" + (world ? " at the equator" : "");
  if (TextWidth(cr, figure) < bar * px)
    Text(cr, b.Right() - 16 - bar * px / 2, b.top + 34, figure, 0.5);
  else
    Text(cr, b.Right() - 16, b.top + 34, figure, 1);
  Frame(cr, b, "ground track");
}

}  // namespace

std::vector<LabelPlace> PlaceLabels(const std::vector<double> &line_x, const std::vector<double> &width, double left,
                                    double right) {
  std::vector<LabelPlace> placed;
  std::vector<double> lane_end;  // [px] where each lane's last label ends
  for (size_t i = 0; i < line_x.size(); ++i) {
    const double w = width[i];
    double x = line_x[i] + 4;
    if (x + w > right) x = std::max(left, line_x[i] - 4 - w);
    size_t lane = 0;
    while (lane < lane_end.size() && x < lane_end[lane] + 8) ++lane;
    if (lane == lane_end.size()) lane_end.push_back(-INFINITY);
    lane_end[lane] = x + w;
    placed.push_back({x, static_cast<int>(lane)});
  }
  return placed;
}

void DrawPlot(const std::filesystem::path &png, const std::string &title, const std::vector<Sample> &samples,
              const std::vector<Mark> &marks) {
  plot::Canvas canvas(kWidth, kHeight);
  cairo_t *cr = canvas.cr();
  Text(cr, kLeft, 32, title);

  const double t0 = samples.empty() ? 0 : samples.front().t;
  const double t1 = samples.empty() || samples.back().t <= t0 ? t0 + 1 : samples.back().t;
  const bool rendezvous = std::any_of(samples.begin(), samples.end(), [](auto &s) { return std::isfinite(s.range); });
  // A rendezvous needs the width for its three panels; a flight over the ground has its track beside them.
  const double right = rendezvous ? kWidth - 70 : 1010;
  const auto x_of = [&](double t) { return kLeft + (t - t0) / (t1 - t0) * (right - kLeft); };
  const std::vector<Mark> charted = Charted(marks, t0, t1);
  int lanes = 0;
  const auto placed = PlaceLabels(cr, charted, x_of, kLeft, kWidth - 10, lanes);
  const double top = kLanesTop + kLaneHeight * lanes + 14;

  std::vector<std::pair<std::string, std::vector<Curve>>> panels;
  if (rendezvous) {
    panels = {{"range to the target's port [m]", {{[](const Sample &s) { return s.range; }, 0.1, 0.3, 0.7}}},
              {"closing rate [m/s]", {{[](const Sample &s) { return s.closing; }, 0.1, 0.55, 0.2}}},
              {"docking ring travel [m]", {{[](const Sample &s) { return s.ring; }, 0.75, 0.2, 0.1}}}};
  } else {
    panels = {{"altitude [km]", {{[](const Sample &s) { return s.altitude / 1000; }, 0.1, 0.3, 0.7}}},
              {"airspeed [m/s]", {{[](const Sample &s) { return s.airspeed; }, 0.1, 0.55, 0.2}}},
              {"felt acceleration [g] (1 g at rest)", {{[](const Sample &s) { return s.g_load; }, 0.75, 0.2, 0.1}}}};
  }
  // Below 3 000 m, the chutes' part of the flight on a time axis of its own.
  // It starts where, from the flight's highest point on, the vessel is below 3 000 m.
  double c0 = NAN;
  const auto highest = std::max_element(samples.begin(), samples.end(),
                                        [](const Sample &a, const Sample &b) { return a.altitude < b.altitude; });
  for (auto it = highest; it != samples.end(); ++it) {
    if (it->altitude < kChuteHeight) {
      c0 = it->t;
      break;
    }
  }
  const bool chutes = !rendezvous && std::isfinite(c0) && t1 - c0 > 1;
  const double bottom_margin = 60, chute_h = chutes ? 250 : 0;
  const double panels_bottom = kHeight - bottom_margin - (chutes ? chute_h + 2 * kGap + 20 : 0);
  const double panel_h = (panels_bottom - top - (panels.size() - 1) * kGap) / panels.size();
  for (size_t p = 0; p < panels.size(); ++p) {
    const Box b{kLeft, top + p * (panel_h + kGap), right - kLeft, panel_h};
    TimePanel(cr, b, panels[p].first, samples, panels[p].second, t0, t1, p + 1 == panels.size());
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_font_size(cr, 15);
  Text(cr, (kLeft + right) / 2, panels_bottom + 40, "simulation time [s]", 0.5);
  DrawLabels(cr, placed, panels_bottom);

  if (chutes) {
    const Box b{kLeft, panels_bottom + 2 * kGap + 20, right - kLeft, chute_h};
    TimePanel(cr, b, "last 3 000 m: altitude [m], sink rate [m/s]", samples,
              {{[](const Sample &s) { return s.altitude; }, 0.1, 0.3, 0.7, false, "altitude"},
               {[](const Sample &s) { return -s.vertical_speed; }, 0.55, 0.1, 0.55, true, "sink rate"}},
              c0, t1, true, [](const Sample &s) { return s.altitude < kChuteHeight; });
    // Its events, as ticks along its top edge.
    cairo_set_font_size(cr, 11);
    const auto cx = [&](double t) { return b.left + (t - c0) / (t1 - c0) * b.width; };
    cairo_set_source_rgba(cr, 0.5, 0.1, 0.5, 0.6);
    for (const Mark &m : charted) {
      if (m.t < c0) continue;
      cairo_move_to(cr, cx(m.t), b.top);
      cairo_line_to(cr, cx(m.t), b.Bottom());
    }
    cairo_stroke(cr);
  }
  if (!rendezvous)
    GroundTrack(cr, Box{1090, top, kWidth - 1090 - 30, std::min(560.0, panels_bottom - top)}, samples, charted);

  canvas.Finish(png);
}

}  // namespace runner
