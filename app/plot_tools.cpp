#include "plot_tools.h"

#include <fontconfig/fontconfig.h>

#include "outputs.h"

namespace runner::plot {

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
