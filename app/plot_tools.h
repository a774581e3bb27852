// What the runner's pictures share: tick spacings, numbers on axes, text placed by its anchor, and the PNG
// written at the end.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace runner::plot {

// A tick spacing of 1, 2 or 5 times a power of ten that gives about `n` ticks over `range`.
inline double TickStep(double range, int n) {
  const double raw = range / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (raw <= m * p) return m * p;
  }
  return 10 * p;
}

inline std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// `s` with its baseline at y, its left (align 0), middle (0.5) or right (1) at x.
inline void Text(cairo_t *cr, double x, double y, const std::string &s, double align = 0) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_move_to(cr, x - align * ext.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

inline double TextWidth(cairo_t *cr, const std::string &s) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  return ext.x_advance;
}

// The coastlines (and with `lakes` the lake shores) of the world drawn on a map whose point of latitude and
// longitude [deg] is at `to_xy` [px]; each line's longitudes are taken within 180° of `centre_longitude`, whole,
// so that none is drawn across the map. Nothing without the shoreline data (Coastlines::Load). The caller clips
// to the map.
void DrawShores(cairo_t *cr, const std::function<std::pair<double, double>(double, double)> &to_xy,
                double centre_longitude, bool lakes);

// A white picture of `width` by `height` pixels, drawn into through cr(), with the font of its title chosen
// (sans-serif, 20 px, black); Finish writes it.
class Canvas {
 public:
  Canvas(int width, int height);
  cairo_t *cr() const { return cr_.get(); }
  // plot::Finish of the picture; the canvas is spent.
  void Finish(const std::filesystem::path &png);

 private:
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
};

// Writes the picture safely (WritePng) and lets go of cairo's and fontconfig's caches (a run draws one picture);
// throws sim::Error "cannot write FILE: why" when the file cannot be written, the old file then kept.
void Finish(cairo_surface_t *surface, cairo_t *cr, const std::filesystem::path &png);

}  // namespace runner::plot
