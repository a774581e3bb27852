#include "figures.h"

#include <iterator>

namespace runner {

namespace {

const FigureInfo kFigures[] = {
    {"flight_time", "s", "simulation time flown"},
    {"peak_deceleration", "g", "highest felt acceleration before touchdown"},
    {"peak_dynamic_pressure", "Pa", "highest dynamic pressure"},
    {"peak_heating", "", "highest heating level (the capsule's reentry glow, 0 to 1)"},
    {"trunk_jettison_altitude", "m", "altitude above ground when the trunk went"},
    {"drogue_altitude", "m", "altitude above ground when the drogue came out"},
    {"drogue_speed", "m/s", "airspeed when the drogue came out"},
    {"mains_altitude", "m", "altitude above ground when the mains came out"},
    {"mains_speed", "m/s", "airspeed when the mains came out"},
    {"touchdown_speed", "m/s", "downward speed at the focus vessel's first ground contact"},
    {"touchdown_latitude", "deg", "where it came down, north positive"},
    {"touchdown_longitude", "deg", "where it came down, east positive"},
    {"touchdown_on_land", "", "1 where it came down on land, 0 at sea or on a lake (GSHHG's shorelines)"},
    {"apogee", "m", "highest altitude above ground after the start"},
    {"pad_distance", "m", "distance over the ground from the start to where it came down (or is at the end)"},
    {"capture_time", "s", "simulation time of the first docking capture"},
    {"capture_speed", "m/s", "relative speed of the two vessels in the step before capture"},
    {"hard_dock_time", "s", "simulation time when the ring had drawn the vessels together"},
    {"undock_time", "s", "simulation time of the undocking"},
};

}  // namespace

std::span<const FigureInfo> Figures() { return kFigures; }

const FigureInfo *FindFigure(const std::string &name) {
  for (const FigureInfo &f : kFigures) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace runner
