// Saving the simulation as a scenario file in the layout the loader reads.
#include <cmath>
#include <system_error>

#include "sim/files/files.h"
#include "sim/files/scenario_format.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace sim {

namespace {

// What of the vessel's saved state is no number ("RVEL", "tank 2", ...); empty when all is. A file holding
// "nan" or "inf" would be refused at its next load, so such a state is never written.
std::string NotANumber(const ::Vessel &v) {
  VESSELSTATUS vs;
  v.GetStatus(vs);
  auto finite = [](const VECTOR3 &x) { return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z); };
  if (!finite(vs.rpos)) return "RPOS";
  if (!finite(vs.rvel)) return "RVEL";
  if (!finite(vs.arot)) return "AROT";
  if (!finite(vs.vrot)) return vs.status == 1 ? "ALT" : "VROT";
  if (!finite(vs.vdata[0])) return "POS";
  for (size_t i = 0; i < v.Tanks().Count(); ++i) {
    if (!std::isfinite(v.Tanks().At(i)->mass)) return "PRPLEVEL of tank " + std::to_string(i);
  }
  for (size_t i = 0; i < v.Thrusters().Count(); ++i) {
    if (!std::isfinite(v.Thrusters().At(i)->level_permanent)) return "THLEVEL of thruster " + std::to_string(i);
  }
  return "";
}

}  // namespace

void World::SaveScenario(const std::filesystem::path &file) {
  if (!std::isfinite(Mjd())) throw Error("cannot save scenario " + file.string() + ": the date is no number");
  for (const auto &v : vessels_) {
    if (!v->Alive()) continue;
    const std::string bad = NotANumber(*v);
    if (!bad.empty()) {
      throw Error("cannot save scenario " + file.string() + ": the " + bad + " of vessel " + v->Name() +
                  " is no number");
    }
  }

  // Written beside the target and moved over it once complete, so that a failure never costs the old file.
  const std::filesystem::path part = file.string() + ".part";
  std::unique_ptr<File> f = File::Write(part, FILE_OUT);
  std::ofstream *out = f->out();
  if (!f->found() || !out) throw Error("cannot write scenario " + file.string());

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
  out->close();
  const bool written = !out->fail();
  f.reset();

  std::error_code ec;
  if (written) std::filesystem::rename(part, file, ec);
  if (!written || ec) {
    std::filesystem::remove(part, ec);
    throw Error("cannot write scenario " + file.string());
  }
  Log("kq2sim: scenario saved to " + file.string());
}

}  // namespace sim
