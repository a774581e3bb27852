#include "plot_tools.h"

#include <fontconfig/fontconfig.h>

#include "options.h"

namespace runner::plot {

void Finish(cairo_surface_t *surface, cairo_t *cr, const std::filesystem::path &png, const char *option) {
  cairo_surface_flush(surface);
  const bool written = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_debug_reset_static_data();
  FcFini();
  if (!written) throw UsageError(std::string(option) + ": cannot write " + png.string());
}

}  // namespace runner::plot
