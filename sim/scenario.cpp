/*
 * Reads scenario text into a Scenario, and converts a vessel's standard lines to and from its
 * status. ParseScenario walks the file with one line index that it shares with the block readers;
 * each leaves it on the block's end line, and the outer loop then steps past. Broken block
 * structure or a bad date throws, whereas a bad vessel line is reported to the World or kept in
 * unapplied_lines_ and reading can go on. ParseScenarioLineEx fills the status it is given, and
 * WriteDefaultState writes lines in the same format from the vessel's current state.
 */
#include "sim/scenario.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "sim/vessel.h"
#include "sim/world.h"

namespace sim {

namespace {

// Being noreturn lets BlockUntil and ReadShips end on a call to it without returning a value.
[[noreturn]] void Fail(const File &f, int line, const std::string &what) {
  throw Error(f.label() + ":" + std::to_string(line) + ": " + what);
}

// The lines of a block from `i` (just after its header) up to the line `end` (any case); `i` is left on
// the end line. Fails at the end of the file.
std::vector<File::Line> BlockUntil(const File &f, size_t &i, const std::string &end, int header_line,
                                   const std::string &what) {
  std::vector<File::Line> out;
  const auto &lines = f.lines();
  for (; i < lines.size(); ++i) {
    if (EqualsNoCase(StripComment(lines[i].text), end)) return out;
    // Lines are copied with their comments and blank ones are kept; the callers strip them again.
    out.push_back(lines[i]);
  }
  // The header's line is reported, since the end of the file would not show which block was left
  // open.
  Fail(f, header_line, what + " has no " + end);
}

void ReadEnvironment(const File &f, const std::vector<File::Line> &lines, Scenario &sc) {
  for (const File::Line &line : lines) {
    std::istringstream in(StripComment(line.text));
    std::string key, kind, value;
    in >> key;
    // Other keys are skipped. When Date appears more than once, the last one holds.
    if (!EqualsNoCase(key, "Date")) continue;
    in >> kind >> value;
    auto d = ParseDouble(value);
    if (!d) Fail(f, line.number, "Date needs MJD, JD or JE and a number");
    if (EqualsNoCase(kind, "MJD")) {
      sc.mjd = *d;
    } else if (EqualsNoCase(kind, "JD")) {
      // A Julian date counts from an earlier zero and from noon: JD 2451545.0 becomes MJD 51544.5.
      sc.mjd = *d - 2400000.5;
    } else if (EqualsNoCase(kind, "JE")) {
      // A Julian epoch is a year number with years of 365.25 days, and 2000.0 is MJD 51544.5. JE
      // 2001.0 therefore gives 51909.75.
      sc.mjd = 51544.5 + (*d - 2000.0) * 365.25;
    } else {
      Fail(f, line.number, "Date needs MJD, JD or JE and a number");
    }
  }
}

void ReadShips(const File &f, size_t &i, int header_line, Scenario &sc) {
  const auto &lines = f.lines();
  for (; i < lines.size(); ++i) {
    const std::string text = StripComment(lines[i].text);
    if (text.empty()) continue;
    if (EqualsNoCase(text, "END_SHIPS")) return;
    ScenarioShip ship;
    ship.line = lines[i].number;
    const size_t colon = text.find(':');
    // Without a colon, find returns npos and substr takes the whole line as the name.
    ship.name = Trim(text.substr(0, colon));
    ship.class_name = colon == std::string::npos ? ship.name : Trim(text.substr(colon + 1));
    if (ship.name.empty()) Fail(f, ship.line, "a vessel without a name");
    // This covers a line such as "Probe:", where the colon is there but no class follows.
    if (ship.class_name.empty()) ship.class_name = ship.name;
    for (++i;; ++i) {
      if (i >= lines.size()) Fail(f, ship.line, "vessel " + ship.name + " has no END");
      const std::string body = StripComment(lines[i].text);
      // Without this test a vessel lacking its END would swallow the end of the section and the
      // blocks after it.
      if (EqualsNoCase(body, "END_SHIPS")) Fail(f, ship.line, "vessel " + ship.name + " has no END");
      ship.lines.push_back(lines[i]);
      if (EqualsNoCase(body, "END")) break;
    }
    sc.ships.push_back(std::move(ship));
  }
  Fail(f, header_line, "BEGIN_SHIPS has no END_SHIPS");
}

}  // namespace

Scenario ParseScenario(const File &f) {
  Scenario sc;
  sc.label = f.label();
  const auto &lines = f.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = StripComment(lines[i].text);
    const int number = lines[i].number;
    if (!StartsWithNoCase(text, "BEGIN_")) continue;
    // The readers expect the index just after the header.
    ++i;
    if (StartsWithNoCase(text, "BEGIN_SHIPS")) {
      ReadShips(f, i, number, sc);
    } else if (StartsWithNoCase(text, "BEGIN_ENVIRONMENT")) {
      ReadEnvironment(f, BlockUntil(f, i, "END_ENVIRONMENT", number, "BEGIN_ENVIRONMENT"), sc);
    } else if (StartsWithNoCase(text, "BEGIN_FOCUS")) {
      for (const File::Line &line : BlockUntil(f, i, "END_FOCUS", number, "BEGIN_FOCUS")) {
        std::istringstream in(StripComment(line.text));
        std::string key, name;
        in >> key >> name;
        if (EqualsNoCase(key, "Ship")) {
          sc.focus = name;
          sc.focus_line = line.number;
        }
      }
    } else {
      // Blocks of the simulator or of plugins: BEGIN_X ... END_X, or BEGIN_<module> ... END.
      const std::string end = "END_" + text.substr(6);
      for (; i < lines.size(); ++i) {
        const std::string body = StripComment(lines[i].text);
        if (EqualsNoCase(body, end) || EqualsNoCase(body, "END")) break;
      }
      if (i >= lines.size()) Fail(f, number, text + " has no " + end);
    }
  }
  return sc;
}

}  // namespace sim

// ---------------------------------------------------------------------------------------------------------
// The vessel's standard scenario lines
// ---------------------------------------------------------------------------------------------------------

namespace {

// Bit values of VESSELSTATUS2::flag.
constexpr DWORD kFuelList = 0x02, kThrustList = 0x08, kDockInfoList = 0x10;

struct IndexedLevel {
  DWORD idx;
  double level;
};

// Reads blank-separated index:level fields, so "0:0.5 2:1" gives {0, 0.5} and {2, 1}. One
// malformed field rejects the whole text, and the caller then applies none of it. Empty text gives
// an empty list, not a failure.
std::optional<std::vector<IndexedLevel>> ParseIndexedLevels(const std::string &text) {
  std::vector<IndexedLevel> out;
  std::istringstream in(text);
  std::string field;
  while (in >> field) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto idx = sim::ParseDouble(field.substr(0, colon));
    auto level = sim::ParseDouble(field.substr(colon + 1));
    // The index must be a whole number, and the upper bound keeps the cast to DWORD in range. The
    // level itself is not limited here.
    if (!idx || *idx < 0 || *idx != std::floor(*idx) || *idx > 1e6 || !level) return std::nullopt;
    out.push_back({static_cast<DWORD>(*idx), *level});
  }
  return out;
}

}  // namespace

// Applies one scenario line to the status passed in, which is read as a VESSELSTATUS2. The
// vessel's own state is not touched, apart from unapplied_lines_, which collects the lines this
// method does not handle.
void Vessel::ParseScenarioLineEx(char *line, void *status) {
  if (!line || !status) return;
  VESSELSTATUS2 &vs = *static_cast<VESSELSTATUS2 *>(status);
  const std::string text = sim::Trim(line);

  // Keys are prefixes, tried in this order; a longer word that merely begins with one is swallowed by it.
  static const char *const kKeys[] = {"STATUS",  "BASE",        "POS",         "HEADING",  "PRPLEVEL",  "FUEL",
                                      "THLEVEL", "ENGINE_MAIN", "ENGINE_HOVR", "DOCKINFO", "RPOS",      "RVEL",
                                      "AROT",    "VROT",        "ALT",         "ELEMENTS", "IDS",       "NAVFREQ",
                                      "XPDR",    "RCSMODE",     "AFCMODE",     "ATTACHED", "FLIGHTDATA"};
  std::string key;
  for (const char *k : kKeys) {
    if (sim::StartsWithNoCase(text, k)) {
      key = k;
      break;
    }
  }
  if (key.empty()) {
    unapplied_lines_.push_back(text);
    return;
  }
  const std::string rest = text.substr(key.size());
  // The key must be a whole word. "ALTITUDE 5" matches ALT, leaves "ITUDE 5" as the rest and is
  // kept as unapplied.
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') {
    unapplied_lines_.push_back(text);
    return;
  }
  auto bad = [&](const std::string &what) { world_.ReportScenarioError(name_ + ": " + key + " " + what); };
  // Copies to out only once the count is right, so a bad line leaves the target fields as they
  // were.
  auto numbers = [&](size_t n, double *out) {
    auto v = sim::ParseNumbers(rest);
    if (!v || v->size() != n) {
      bad("needs " + std::to_string(n) + (n == 1 ? " number" : " numbers"));
      return false;
    }
    for (size_t i = 0; i < n; ++i) out[i] = (*v)[i];
    return true;
  };
  // The status holds bare pointers to its lists. The vectors behind them belong to the World, so
  // they outlive this call.
  sim::World::StatusLists &lists = world_.ListsOf(status);

  if (key == "STATUS") {
    std::istringstream in(rest);
    std::string mode, body;
    in >> mode >> body;
    if (sim::EqualsNoCase(mode, "Orbiting")) {
      vs.status = 0;
    } else if (sim::EqualsNoCase(mode, "Landed")) {
      // Landed overwrites arot.x, so an AROT line has to come after STATUS, the order in which
      // WriteDefaultState puts them.
      vs.status = 1;
      vs.arot.x = 10;  // no landed attitude unless an AROT line gives one
    } else {
      return bad("needs Orbiting or Landed and a body");
    }
    if (!sim::EqualsNoCase(body, world_.EarthBody().name)) {
      return bad("names " + body + "; the only body is " + world_.EarthBody().name);
    }
    vs.rbody = world_.Earth();
  } else if (key == "POS") {
    double p[2];
    if (numbers(2, p)) {
      // The file gives degrees, longitude first; the status holds radians.
      vs.surf_lng = p[0] * RAD;
      vs.surf_lat = p[1] * RAD;
    }
  } else if (key == "HEADING") {
    double h;
    if (numbers(1, &h)) vs.surf_hdg = h * RAD;
  } else if (key == "PRPLEVEL" || key == "FUEL") {
    std::optional<std::vector<IndexedLevel>> levels;
    double single;
    if (key == "FUEL") {
      if (!numbers(1, &single)) return;
      // FUEL names no tank and means the first: "FUEL 0.5" does the same as "PRPLEVEL 0:0.5".
      levels = std::vector<IndexedLevel>{{0, single}};
    } else if (!(levels = ParseIndexedLevels(rest))) {
      return bad("needs index:level pairs");
    }
    for (const IndexedLevel &l : *levels) lists.fuel.push_back({l.idx, l.level});
    vs.flag |= kFuelList;
    // Levels from repeated lines add up in the list. Appending may move the vector's storage, so
    // the count and the pointer are set again after each line.
    vs.nfuel = static_cast<DWORD>(lists.fuel.size());
    vs.fuel = lists.fuel.data();
  } else if (key == "THLEVEL") {
    auto levels = ParseIndexedLevels(rest);
    if (!levels) return bad("needs index:level pairs");
    for (const IndexedLevel &l : *levels) lists.thruster.push_back({l.idx, l.level});
    vs.flag |= kThrustList;
    vs.nthruster = static_cast<DWORD>(lists.thruster.size());
    vs.thruster = lists.thruster.data();
  } else if (key == "DOCKINFO") {
    std::istringstream in(rest);
    std::string field;
    while (in >> field) {
      unsigned idx = 0, ridx = 0;
      char name[256] = {};
      // A field such as "0:1,Station" gives own port 0, the other's port 1 and the name. The width
      // of 255 leaves room for the terminator in name.
      if (std::sscanf(field.c_str(), "%u:%u,%255s", &idx, &ridx, name) != 3) return bad("needs port:port,vessel");
      // The mate is known only by name here, so its handle stays null. The name is pushed
      // alongside, giving both entries the same position in their lists.
      lists.dockinfo.push_back({idx, ridx, nullptr});
      lists.dock_mates.push_back(name);
    }
    vs.flag |= kDockInfoList;
    vs.ndockinfo = static_cast<DWORD>(lists.dockinfo.size());
    vs.dockinfo = lists.dockinfo.data();
    unapplied_lines_.push_back(text);
  } else if (key == "RPOS") {
    numbers(3, vs.rpos.data);
  } else if (key == "RVEL") {
    numbers(3, vs.rvel.data);
  } else if (key == "AROT") {
    // The conversion is tied to success; after a bad line it would scale the old value a second
    // time.
    if (numbers(3, vs.arot.data)) vs.arot *= RAD;
  } else if (key == "VROT") {
    if (numbers(3, vs.vrot.data)) vs.vrot *= RAD;
  } else if (key == "ALT") {
    // The altitude shares vrot.x with VROT, so the later of the two lines wins. WriteDefaultState
    // writes ALT for a landed vessel and VROT for an orbiting one.
    numbers(1, &vs.vrot.x);
  } else if (key == "XPDR") {
    double x;
    if (numbers(1, &x)) vs.xpdr = static_cast<DWORD>(x);
  } else {
    // Listed keys without a branch of their own, such as BASE or RCSMODE, are kept as text.
    unapplied_lines_.push_back(text);
  }
}

void Vessel::WriteDefaultState(FILEHANDLE scn) {
  sim::File *f = world_.FindFile(scn);
  std::ofstream *out = f ? f->out() : nullptr;
  if (!out) return Warn("clbkSaveState", "not a file open for writing");
  // vec and num share this buffer, but each returns its own string, so two calls can stand in one
  // expression.
  char buf[256];
  auto line = [&](const char *key, const std::string &value) { *out << "  " << key << ' ' << value << '\n'; };
  auto vec = [&](const VECTOR3 &v, int decimals) {
    std::snprintf(buf, sizeof buf, "%.*f %.*f %.*f", decimals, v.x, decimals, v.y, decimals, v.z);
    return std::string(buf);
  };
  auto num = [&](double d, int decimals) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    return std::string(buf);
  };
  VESSELSTATUS vs;
  GetStatus(vs);
  const std::string body = world_.EarthBody().name;
  if (state_.status == 1) {
    line("STATUS", "Landed " + body);
    line("POS", num(state_.lng * DEG, 7) + " " + num(state_.lat * DEG, 7));
    line("HEADING", num(state_.heading * DEG, 2));
    line("ALT", num(GetAltitude(), 3));
    line("AROT", vec(vs.arot * DEG, 3));
  } else {
    line("STATUS", "Orbiting " + body);
    line("RPOS", vec(state_.rpos, 3));
    line("RVEL", vec(state_.rvel, 4));
    line("AROT", vec(vs.arot * DEG, 3));
    // The squared rate is compared, so a spin of up to 1e-4 rad/s is left out.
    if (length2(state_.omega) > 1e-8) line("VROT", vec(state_.omega * DEG, 4));
  }
  if (const sim::AttachmentPoint *up = ParentAttachment()) {
    // The index counts just the points that attach to a parent, not all points: toparent adds 1 or
    // 0.
    const int ci = [&] {
      int i = 0;
      for (const sim::AttachmentPoint *a : attachments_.Live()) {
        if (a == up) return i;
        i += a->toparent;
      }
      return -1;
    }();
    int pi = 0;
    // On the parent's side the other kind is counted. If its list holds one toparent point and
    // then two others, the last of them has index 1.
    for (const sim::AttachmentPoint *a : up->other->attachments_.Live()) {
      if (a == up->other_point) break;
      pi += !a->toparent;
    }
    line("ATTACHED", std::to_string(ci) + ":" + std::to_string(pi) + "," + up->other->Name());
  }
  std::string levels;
  for (size_t i = 0; i < tanks_.Count(); ++i) {
    const sim::Tank *t = tanks_.At(i);
    // Empty tanks are left out, but the rest keep their own index: with tank 0 empty and tank 1
    // half full the line reads "1:0.500000". The test on max_mass also guards the division.
    if (t->mass > 0 && t->max_mass > 0)
      levels += (levels.empty() ? "" : " ") + std::to_string(i) + ":" + num(t->mass / t->max_mass, 6);
  }
  if (!levels.empty()) line("PRPLEVEL", levels);
  levels.clear();
  for (size_t i = 0; i < thrusters_.Count(); ++i) {
    const sim::Thruster *t = thrusters_.At(i);
    if (t->level_permanent > 0)
      levels += (levels.empty() ? "" : " ") + std::to_string(i) + ":" + num(t->level_permanent, 6);
  }
  if (!levels.empty()) line("THLEVEL", levels);
  levels.clear();
  for (size_t i = 0; i < docks_.Count(); ++i) {
    const sim::DockPort *d = docks_.At(i);
    if (!d->mate) continue;
    // Writes own port, the mate's port and the mate's name, in the form the DOCKINFO branch scans.
    levels += (levels.empty() ? "" : " ") + std::to_string(i) + ":" +
              std::to_string(d->mate->docks_.IndexOf(d->mate_port)) + "," + d->mate->Name();
  }
  if (!levels.empty()) line("DOCKINFO", levels);
}
