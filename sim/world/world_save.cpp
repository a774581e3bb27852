// Saving the simulation as a scenario file in the layout the loader reads.
#include <cmath>
#include <cstdio>

#include "sim/files/files.h"
#include "sim/files/scenario_format.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/limits.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace sim {

namespace {

// Why the loader would refuse the vessel's saved state ("the RVEL of vessel A is no number", "vessel A is out
// of range: its VROT is 11459 deg/s, ..."); empty when all of it loads again. Such a state is never written:
// a save must load.
std::string NotLoadable(const ::Vessel &v) {
  VESSELSTATUS vs;
  v.GetStatus(vs);
  auto finite = [](const VECTOR3 &x) { return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z); };
  const auto nan = [&](const std::string &what) { return "the " + what + " of vessel " + v.Name() + " is no number"; };
  if (!finite(vs.rpos)) return nan("RPOS");
  if (!finite(vs.rvel)) return nan("RVEL");
  if (!finite(vs.arot)) return nan("AROT");
  if (!finite(vs.vrot)) return nan(vs.status == 1 ? "ALT" : "VROT");
  if (!finite(vs.vdata[0])) return nan("POS");
  for (size_t i = 0; i < v.Tanks().Count(); ++i) {
    if (!std::isfinite(v.Tanks().At(i)->mass)) return nan("PRPLEVEL of tank " + std::to_string(i));
  }
  for (size_t i = 0; i < v.Thrusters().Count(); ++i) {
    if (!std::isfinite(v.Thrusters().At(i)->level_permanent)) return nan("THLEVEL of thruster " + std::to_string(i));
  }
  if (vs.status == 1) return "";
  const std::string range = "vessel " + v.Name() + " is out of range: its ";
  const auto g = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::string(text);
  };
  if (!(length(vs.rpos) <= kMaxDistance))
    return range + "RPOS is " + g(length(vs.rpos)) + " m from the planet, farther than the 1e13 m a scenario holds";
  if (!(length(vs.rvel) < kSpeedOfLight)) return range + "RVEL is not below the speed of light";
  if (!(length(vs.vrot) * DEG <= kMaxTurnRate))
    return range + "VROT is " + g(length(vs.vrot) * DEG) + " deg/s, more than the 3600 deg/s a scenario holds";
  return "";
}

}  // namespace

void World::SaveScenario(const std::filesystem::path &file, const std::string &trailer) {
  if (!std::isfinite(Mjd())) throw Error("cannot save scenario " + file.string() + ": the date is no number");
  for (const auto &v : vessels_) {
    if (!v->Alive()) continue;
    const std::string bad = NotLoadable(*v);
    if (!bad.empty()) throw Error("cannot save scenario " + file.string() + ": " + bad);
  }

  // The text collects in memory and replaces the file whole, through SafeFile: a failure never costs the old
  // file, and two runs saving to one file leave one of the two complete.
  std::unique_ptr<File> f = File::Write(file, FILE_OUT);
  std::ostream *out = f->out();
  if (!out) throw Error("cannot write scenario " + file.string());

  if (!description_.empty()) {
    *out << "BEGIN_DESC\n";
    for (const std::string &line : description_) *out << line << '\n';
    *out << "END_DESC\n\n";
  }
  *out << "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD " << Fixed(Mjd(), 10) << "\n";
  if (script_) *out << "  Script " << script_->Name() << "\n";
  *out << "END_ENVIRONMENT\n\n";
  if (const ::Vessel *focus = Find(focus_)) *out << "BEGIN_FOCUS\n  Ship " << focus->Name() << "\nEND_FOCUS\n\n";

  *out << "BEGIN_SHIPS\n";
  BorrowFile(f.get());
  for (const auto &v : vessels_) {
    if (!v->Alive()) continue;
    *out << v->Name() << ':' << v->ClassName() << '\n';
    if (VESSEL2 *v2 = v->Interface2()) {
      v2->clbkSaveState(f.get());
    } else {
      v->WriteDefaultState(f.get());
    }
    *out << "END\n";
  }
  CloseFile(f.get());
  *out << "END_SHIPS\n";
  if (!trailer.empty()) *out << "\n" << trailer;
  f->Commit();
  Log("kq2sim: scenario saved to " + file.string());
}

}  // namespace sim
