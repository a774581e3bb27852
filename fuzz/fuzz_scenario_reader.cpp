// The scenario file's blocks (sim/scenario/scenario.cpp) on any text: it holds together or is refused with a sim::Error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/files/files.h"
#include "sim/scenario/scenario.h"
#include "sim/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  try {
    const sim::Scenario sc = sim::ParseScenario(*sim::File::FromText(text, "fuzz.scn"));
    // Every vessel block the reader hands on ends with its END line, as the module's reader relies on.
    for (const sim::ScenarioShip &ship : sc.ships) {
      if (ship.name.empty() || ship.lines.empty() ||
          !sim::EqualsNoCase(sim::StripComment(ship.lines.back().text), "END")) {
        __builtin_trap();
      }
    }
  } catch (const sim::Error &) {
  }
  return 0;
}
