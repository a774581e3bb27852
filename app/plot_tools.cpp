#include "plot_tools.h"

#include <fontconfig/fontconfig.h>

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
      cairo_surface_destroy(surface);
      cairo_debug_reset_static_data();
      FcFini();
    }
  } release{surface};
  WritePng(surface, png);
}

}  // namespace runner::plot
