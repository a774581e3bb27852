// Saving the simulation as a scenario file in the layout the loader reads.
#include <system_error>

#include "sim/files.h"
#include "sim/scenario_format.h"
#include "sim/script/mission_script.h"
#include "sim/vessel.h"
#include "sim/world.h"

namespace sim {

void World::SaveScenario(const std::filesystem::path &file) {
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
