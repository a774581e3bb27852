/*
 * Holds the fixed table of figures a flight is measured by and gives it out whole or one entry by
 * name. Both ways hand out views of the same static data, so nothing needs freeing and the results
 * stay valid while the program runs.
 */
#include "figures.h"

#include <iterator>

namespace runner {

namespace {

// FlightRecord stores its values under these same names, so a name changed here must change there
// too. An empty unit marks a figure that has none.
const FigureInfo kFigures[] = {
    {"flight_time", "s", "simulation time flown", false},
    {"peak_deceleration", "g", "highest felt acceleration before touchdown", true},
    {"peak_dynamic_pressure", "Pa", "highest dynamic pressure", false},
    {"peak_heating", "", "highest heating level (the capsule's reentry glow, 0 to 1)", false},
    {"trunk_jettison_altitude", "m", "altitude above ground when the trunk went", true},
    {"drogue_altitude", "m", "altitude above ground when the drogue came out", true},
    {"drogue_speed", "m/s", "airspeed when the drogue came out", true},
    {"mains_altitude", "m", "altitude above ground when the mains came out", true},
    {"mains_speed", "m/s", "airspeed when the mains came out", true},
    {"touchdown_speed", "m/s", "downward speed at the focus vessel's first ground contact", true},
    {"touchdown_latitude", "deg", "where it came down, north positive", true},
    {"touchdown_longitude", "deg", "where it came down, east positive", true},
    {"touchdown_on_land", "", "1 where it came down on land, 0 at sea or on a lake (GSHHG's shorelines)", true},
    {"apogee", "m", "highest altitude above ground after the start", false},
    {"pad_distance", "m", "distance over the ground from the start to where it came down (or is at the end)", true},
    {"capture_time", "s", "simulation time of the first docking capture", true},
    {"capture_speed", "m/s", "relative speed of the two vessels in the step before capture", true},
    {"hard_dock_time", "s", "simulation time when the ring had drawn the vessels together", true},
    {"undock_time", "s", "simulation time of the undocking", true},
};

}  // namespace

std::span<const FigureInfo> Figures() { return kFigures; }

// Compares the text of the whole name, upper and lower case apart, entry by entry from the top.
const FigureInfo *FindFigure(const std::string &name) {
  for (const FigureInfo &f : kFigures) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace runner
