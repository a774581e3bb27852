#include "plot.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "options.h"
#include "outputs.h"

namespace runner {

namespace {

constexpr int kWidth = 1400, kHeight = 1000;                         // [px]
constexpr double kLeft = 90, kRight = 30, kTop = 260, kBottom = 60;  // [px] margins around the panels
constexpr double kGap = 30;                                          // [px] between panels

// A tick spacing of 1, 2 or 5 times a power of ten that gives about `n` ticks over `range`.
double TickStep(double range, int n) {
  const double raw = range / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (raw <= m * p) return m * p;
  }
  return 10 * p;
}

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

struct Panel {
  const char *label;
  std::function<double(const Sample &)> value;
  double r, g, b;  // line colour
};

void Text(cairo_t *cr, double x, double y, const std::string &s, double align = 0) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_move_to(cr, x - align * ext.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

}  // namespace

void DrawPlot(const std::filesystem::path &png, const std::string &title, const std::vector<Sample> &samples,
              const std::vector<Mark> &marks) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
  cairo_t *cr = context.get();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 20);
  Text(cr, kLeft, 32, title);

  const Panel panels[] = {
      {"altitude [km]", [](const Sample &s) { return s.altitude / 1000; }, 0.1, 0.3, 0.7},
      {"speed [m/s]", [](const Sample &s) { return s.airspeed; }, 0.1, 0.55, 0.2},
      {"deceleration [g]", [](const Sample &s) { return s.g_load; }, 0.75, 0.2, 0.1},
  };
  const double t0 = samples.empty() ? 0 : samples.front().t;
  const double t1 = samples.empty() || samples.back().t <= t0 ? t0 + 1 : samples.back().t;
  const double plot_w = kWidth - kLeft - kRight;
  const double panel_h = (kHeight - kTop - kBottom - 2 * kGap) / 3;
  const auto x_of = [&](double t) { return kLeft + (t - t0) / (t1 - t0) * plot_w; };
  const double t_step = TickStep(t1 - t0, 10);

  for (int p = 0; p < 3; ++p) {
    const Panel &panel = panels[p];
    const double top = kTop + p * (panel_h + kGap), bottom = top + panel_h;
    double lo = 0, hi = 0;
    for (const Sample &s : samples) {
      const double v = panel.value(s);
      if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    if (hi - lo <= 0) hi = lo + 1;
    if (lo < 0 && -lo < 0.01 * hi) lo = 0;  // a vessel resting a little below the mean radius
    const double v_step = TickStep(hi - lo, 5);
    lo = std::floor(lo / v_step) * v_step;
    hi = std::ceil(hi / v_step) * v_step;
    const auto y_of = [&](double v) { return bottom - (v - lo) / (hi - lo) * panel_h; };

    // Grid and ticks.
    cairo_set_line_width(cr, 1);
    cairo_set_font_size(cr, 13);
    for (double v = lo; v <= hi + v_step / 2; v += v_step) {
      cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
      cairo_move_to(cr, kLeft, y_of(v));
      cairo_line_to(cr, kLeft + plot_w, y_of(v));
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      Text(cr, kLeft - 8, y_of(v) + 4, Number(v), 1);
    }
    for (double t = std::ceil(t0 / t_step) * t_step; t <= t1 + 1e-9; t += t_step) {
      cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
      cairo_move_to(cr, x_of(t), top);
      cairo_line_to(cr, x_of(t), bottom);
      cairo_stroke(cr);
      if (p == 2) {
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        Text(cr, x_of(t), bottom + 18, Number(t), 0.5);
      }
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, kLeft, top, plot_w, panel_h);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 15);
    Text(cr, kLeft + 8, top + 18, panel.label);

    // The curve, at most one point per pixel column.
    cairo_set_source_rgb(cr, panel.r, panel.g, panel.b);
    cairo_set_line_width(cr, 1.6);
    double last_x = -1;
    bool drawing = false;
    for (const Sample &s : samples) {
      const double x = x_of(s.t), v = panel.value(s);
      if (!std::isfinite(v)) continue;
      if (drawing && x - last_x < 0.5 && &s != &samples.back()) continue;
      if (drawing) {
        cairo_line_to(cr, x, y_of(v));
      } else {
        cairo_move_to(cr, x, y_of(v));
        drawing = true;
      }
      last_x = x;
    }
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_font_size(cr, 15);
  Text(cr, kLeft + plot_w / 2, kHeight - 18, "simulation time [s]", 0.5);

  // The events: a dashed line through the panels, the words above them, turned so that close ones stay apart.
  const double dash[] = {5, 4};
  cairo_set_font_size(cr, 11);
  for (size_t i = 0; i < marks.size(); ++i) {
    const Mark &m = marks[i];
    if (!m.chart || m.t < t0 || m.t > t1) continue;
    // Events of the same moment share one line and one label.
    std::string label = m.text;
    while (i + 1 < marks.size() && marks[i + 1].t == m.t) {
      if (marks[++i].chart) label += "; " + marks[i].text;
    }
    const double x = x_of(m.t);
    cairo_set_source_rgba(cr, 0.5, 0.1, 0.5, 0.7);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, kTop);
    cairo_line_to(cr, x, kHeight - kBottom);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_save(cr);
    cairo_move_to(cr, x + 4, kTop - 6);
    cairo_rotate(cr, -M_PI / 4);
    cairo_set_source_rgb(cr, 0.35, 0.05, 0.35);
    cairo_show_text(cr, label.substr(0, 58).c_str());
    cairo_restore(cr);
  }

  cairo_surface_flush(surface.get());
  // The font caches go with the picture, whether it is written or not: a run draws one.
  struct Release {
    ~Release() {
      cairo_debug_reset_static_data();
      FcFini();
    }
  };
  context.reset();
  Release release;
  WritePng(surface.get(), png);
  surface.reset();
}

}  // namespace runner
