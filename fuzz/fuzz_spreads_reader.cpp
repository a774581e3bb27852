// A spreads file of a dispersed set on any text: its spreads read, or refused with one line (UsageError). What is
// read is a spread a flight draws from: finite, 0 or more, the ballast's range in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dispersion.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  runner::Spreads s;
  try {
    s = runner::SpreadsOfText(text, "fuzz.cfg");
  } catch (const runner::UsageError &) {
    return 0;
  }
  for (const double v :
       {s.position_along, s.position_across, s.position_radial, s.velocity_along, s.velocity_across, s.velocity_radial,
        s.attitude, s.rate, s.propellant, s.ballast_min, s.ballast_max, s.density, s.key_time}) {
    if (!std::isfinite(v) || v < 0) __builtin_trap();
  }
  if (s.ballast_min > s.ballast_max) __builtin_trap();
  return 0;
}
