/*
 * Sets up a cairo page, draws shorelines through the caller's projection and writes the page as a
 * PNG. A Canvas owns surface and context until its Finish hands both to the free Finish, which
 * destroys them and resets cairo's and fontconfig's global data, so no other cairo object may be
 * alive by then.
 */
#include "plot_tools.h"

#include <fontconfig/fontconfig.h>

#include <cmath>

#include "coastlines.h"
#include "outputs.h"

namespace runner::plot {

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy),
      cr_(cairo_create(surface_.get()), cairo_destroy) {
  cairo_t *cr = cr_.get();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 20);
}

void DrawShores(cairo_t *cr, const std::function<std::pair<double, double>(double, double)> &to_xy,
                double centre_longitude, bool lakes) {
  // Loaded at the first call and kept for later ones; when there is nothing to load, no shore is
  // drawn.
  static const std::shared_ptr<const Coastlines> shores = Coastlines::Load();
  if (!shores) return;
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  shores->ForEachLine([&](const std::vector<std::pair<double, double>> &line, int level) {
    if (line.size() < 2 || level > (lakes ? 2 : 1)) return;
    const double lng0 = line[0].second;
    // Whole turns that bring the line's first point within 180° of the centre: for centre 170 and
    // first point -175, floor(-165 / 360) is -1, the shift -360, and the point lands at 185. One
    // shift serves the whole line, which keeps it unbroken.
    const double shift = 360 * std::floor((lng0 - centre_longitude + 180) / 360);
    // The sea's shore in brown, a lake's in blue, thinner.
    if (level == 1) {
      cairo_set_source_rgb(cr, 0.55, 0.42, 0.25);
      cairo_set_line_width(cr, 1.3);
    } else {
      cairo_set_source_rgb(cr, 0.35, 0.5, 0.75);
      cairo_set_line_width(cr, 0.8);
    }
    for (size_t i = 0; i < line.size(); ++i) {
      const auto [x, y] = to_xy(line[i].first, line[i].second - shift);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
  });
  cairo_restore(cr);
}

void Canvas::Finish(const std::filesystem::path &png) {
  cairo_t *cr = cr_.release();
  plot::Finish(surface_.release(), cr, png);
}

void Finish(cairo_surface_t *surface, cairo_t *cr, const std::filesystem::path &png) {
  cairo_surface_flush(surface);
  cairo_destroy(cr);
  // The font caches go with the picture, whether it is written or not: a run draws one.
  struct Release {
    cairo_surface_t *surface;
    ~Release() {
      // Cairo's reset needs its objects gone first, and FcFini needs cairo to have dropped its
      // fonts.
      cairo_surface_destroy(surface);
      cairo_debug_reset_static_data();
      FcFini();
    }
  } release{surface};
  WritePng(surface, png);
}

}  // namespace runner::plot
