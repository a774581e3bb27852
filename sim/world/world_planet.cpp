// The central body's set-up: its items from its configuration file in the root folder, and its rotation
// from the date of simulation time 0.
#include <cmath>

#include "sim/files/files.h"
#include "sim/world/world.h"

namespace sim {

CelestialBody ReadCelestialBody(const std::filesystem::path &root, const std::string &name,
                                const std::function<void(const std::string &)> &log) {
  CelestialBody body;
  body.name = name;
  const std::filesystem::path path = root / "Config" / (name + ".cfg");
  auto f = File::Read(path, FILE_IN);
  if (!f->found()) {
    log("kq2sim: no " + path.string() + "; " + name + " takes the stand-in's own values");
    return body;
  }
  // The rotation items start from their defaults, as in the simulator: an item the file leaves out does not
  // come from the stand-in's Earth.
  phys::RotationElements &e = body.rotation;
  e = phys::RotationElements{};
  auto item = [&](const char *label, double &value, bool positive = false) {
    int line = 0;
    if (!FindItem(*f, label, &line)) return;
    double d = value;
    if (!ReadItemFloat(*f, label, d) || !std::isfinite(d) || (positive && !(d > 0))) {
      log(path.string() + ":" + std::to_string(line) + ": " + label + " needs " +
          (positive ? "a positive number" : "a number") + "; left at its default");
      return;
    }
    value = d;
  };
  item("SidRotPeriod", e.sid_rot_period, true);
  item("SidRotOffset", e.sid_rot_offset);
  item("Obliquity", e.obliquity);
  item("LAN", e.lan);
  item("LAN_MJD", e.lan_mjd);
  item("PrecessionPeriod", e.precession_period);
  item("PrecessionObliquity", e.precession_obliquity);
  item("PrecessionLAN", e.precession_lan);
  return body;
}

void World::SetStartDate(double mjd0) {
  mjd0_ = mjd0;
  planet_ = phys::PlanetRotation(earth_.rotation, mjd0);
}

}  // namespace sim
