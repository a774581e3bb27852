// A vessel's standard scenario lines: ParseScenarioLineEx reads one into the VESSELSTATUS2 of a load (and the
// World's side lists behind it), WriteDefaultState writes them all as the default clbkSaveState does.
#include <cmath>
#include <sstream>

#include "sim/files/files.h"
#include "sim/files/scenario_format.h"
#include "sim/physics/earth.h"
#include "sim/vessel/limits.h"
#include "sim/vessel/vessel.h"

namespace {

// Bit values of VESSELSTATUS2::flag.
constexpr DWORD kFuelList = 0x02, kThrustList = 0x08, kDockInfoList = 0x10;

using sim::kMaxDistance;
using sim::kMaxTurnRate;
using sim::kSpeedOfLight;

std::optional<DWORD> ParseIndex(const std::string &text) {
  auto d = sim::ParseDouble(text);
  if (!d || *d < 0 || *d != std::floor(*d) || *d > 1e6) return std::nullopt;
  return static_cast<DWORD>(*d);
}

struct IndexedLevel {
  DWORD idx;
  double level;
};

// "i:level i:level ...", at least one pair, each level from 0 to 1.
std::optional<std::vector<IndexedLevel>> ParseIndexedLevels(const std::string &text) {
  std::vector<IndexedLevel> out;
  std::istringstream in(text);
  std::string field;
  while (in >> field) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto idx = ParseIndex(field.substr(0, colon));
    auto level = sim::ParseDouble(field.substr(colon + 1));
    if (!idx || !level || !(*level >= 0 && *level <= 1)) return std::nullopt;
    out.push_back({*idx, *level});
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// "i:j,Name": a port or point index, the one on the other vessel, and that vessel's name.
struct Link {
  DWORD mine, theirs;
  std::string name;
};

std::optional<Link> ParseLink(const std::string &field) {
  const size_t colon = field.find(':'), comma = field.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return std::nullopt;
  auto mine = ParseIndex(field.substr(0, colon));
  auto theirs = ParseIndex(field.substr(colon + 1, comma - colon - 1));
  std::string name = field.substr(comma + 1);
  if (!mine || !theirs || name.empty()) return std::nullopt;
  return Link{*mine, *theirs, name};
}

// The fields of `text` joined by single blanks.
std::string Words(const std::string &text) {
  std::istringstream in(text);
  std::string field, out;
  while (in >> field) out += (out.empty() ? "" : " ") + field;
  return out;
}

bool AllIndices(const std::string &text) {
  std::istringstream in(text);
  std::string field;
  bool any = false;
  while (in >> field) {
    if (!ParseIndex(field)) return false;
    any = true;
  }
  return any;
}

// "i:step range ...": per docking port its approach-radio channel and range [km].
bool IdsPairs(const std::string &text) {
  std::istringstream in(text);
  std::string port, range;
  bool any = false;
  while (in >> port) {
    const size_t colon = port.find(':');
    if (colon == std::string::npos || !ParseIndex(port.substr(0, colon)) || !ParseIndex(port.substr(colon + 1)) ||
        !(in >> range) || !sim::ParseDouble(range)) {
      return false;
    }
    any = true;
  }
  return any;
}

}  // namespace

void Vessel::ParseScenarioLineEx(char *line, void *status) {
  if (!line || !status) return;
  VESSELSTATUS2 &vs = *static_cast<VESSELSTATUS2 *>(status);
  const std::string text = sim::Trim(line);
  if (text.empty()) return;

  // Keys are prefixes, tried in this order; a longer word that merely begins with one is swallowed by it
  // and, since its values then do not follow the key, comes to nothing.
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
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') {
    unapplied_lines_.push_back(text);
    return;
  }
  auto bad = [&](const std::string &what) { world_.ReportScenarioError(name_ + ": " + key + " " + what); };
  auto numbers = [&](size_t n, double *out) {
    auto v = sim::ParseNumbers(rest);
    if (!v || v->size() != n) {
      bad("needs " + std::to_string(n) + (n == 1 ? " number" : " numbers"));
      return false;
    }
    for (size_t i = 0; i < n; ++i) out[i] = (*v)[i];
    return true;
  };
  auto integer = [&](int lo, int hi, int &out) {
    double d;
    if (!numbers(1, &d)) return false;
    if (d != std::floor(d) || d < lo || d > hi) {
      bad("needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return false;
    }
    out = static_cast<int>(d);
    return true;
  };
  // The real simulator takes a free-flight position inside the planet and moves the vessel out of it; the
  // line that asked for it is named, since the vessel will not start where the file puts it.
  auto below_surface = [&](const VECTOR3 &rpos) {
    const double depth = world_.EarthBody().radius - length(rpos);  // [m]
    if (depth > 0) {
      const std::string where = world_.ScenarioPosition();
      world_.Log("scenario: " + (where.empty() ? "" : where + ": ") + name_ + ": " + key + " lies " +
                 sim::Fixed(depth, 0) + " m inside the planet; the vessel is moved out of it");
    }
  };
  sim::StatusLists &lists = world_.ListsOf(status);

  if (key == "STATUS") {
    std::istringstream in(rest);
    std::string mode, body;
    in >> mode >> body;
    if (sim::EqualsNoCase(mode, "Orbiting")) {
      vs.status = 0;
    } else if (sim::EqualsNoCase(mode, "Landed")) {
      vs.status = 1;
      vs.arot.x = 10;  // no landed attitude unless an AROT line gives one
    } else {
      return bad("needs Orbiting or Landed and a body");
    }
    if (!sim::EqualsNoCase(body, world_.EarthBody().name)) {
      return bad("names " + (body.empty() ? std::string("no body") : body) + "; the only body is " +
                 world_.EarthBody().name);
    }
    vs.rbody = world_.Earth();
  } else if (key == "BASE") {
    // "BASE name:pad": the vessel stands on that pad (1-based), unless a POS line after it says otherwise;
    // without a pad it only reports its touchdown to the base.
    const std::string words = sim::Trim(rest);
    const size_t colon = words.find(':');
    const std::string base_name = sim::Trim(words.substr(0, colon));
    sim::SurfaceBase *base = sim::FindBase(world_.Bases(), base_name);
    if (!base) return bad("names no surface base of " + world_.EarthBody().name + ": \"" + base_name + "\"");
    vs.base = base;
    if (colon == std::string::npos) return;
    auto pad = ParseIndex(sim::Trim(words.substr(colon + 1)));
    if (!pad || *pad < 1 || *pad > base->pads.size()) {
      return bad("needs a pad from 1 to " + std::to_string(base->pads.size()) + " of " + base->name);
    }
    vs.port = static_cast<int>(*pad) - 1;
    const sim::phys::Geo p = sim::PadPosition(*base, vs.port, world_.EarthBody().radius);
    vs.surf_lng = p.lng;
    vs.surf_lat = p.lat;
  } else if (key == "POS") {
    double p[2];
    if (numbers(2, p)) {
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
      if (!(single >= 0 && single <= 1)) return bad("needs a level from 0 to 1");
      levels = std::vector<IndexedLevel>{{0, single}};
    } else if (!(levels = ParseIndexedLevels(rest))) {
      return bad("needs index:level pairs, each level from 0 to 1");
    }
    for (const IndexedLevel &l : *levels) lists.fuel.push_back({l.idx, l.level});
    vs.flag |= kFuelList;
    vs.nfuel = static_cast<DWORD>(lists.fuel.size());
    vs.fuel = lists.fuel.data();
  } else if (key == "THLEVEL") {
    auto levels = ParseIndexedLevels(rest);
    if (!levels) return bad("needs index:level pairs, each level from 0 to 1");
    for (const IndexedLevel &l : *levels) lists.thruster.push_back({l.idx, l.level});
    vs.flag |= kThrustList;
    vs.nthruster = static_cast<DWORD>(lists.thruster.size());
    vs.thruster = lists.thruster.data();
  } else if (key == "ENGINE_MAIN") {
    if (numbers(1, &lists.eng_main)) lists.has_eng_main = true;
  } else if (key == "ENGINE_HOVR") {
    if (numbers(1, &lists.eng_hovr)) lists.has_eng_hovr = true;
  } else if (key == "DOCKINFO") {
    std::istringstream in(rest);
    std::string field;
    std::vector<Link> links;
    while (in >> field) {
      auto l = ParseLink(field);
      if (!l) return bad("needs port:port,vessel");
      links.push_back(*l);
    }
    if (links.empty()) return bad("needs port:port,vessel");
    for (const Link &l : links) {
      lists.dockinfo.push_back({l.mine, l.theirs, nullptr});
      lists.dock_mates.push_back(l.name);
      lists.dock_where.push_back(world_.ScenarioPosition());
    }
    vs.flag |= kDockInfoList;
    vs.ndockinfo = static_cast<DWORD>(lists.dockinfo.size());
    vs.dockinfo = lists.dockinfo.data();
  } else if (key == "RPOS") {
    VECTOR3 p;
    if (!numbers(3, p.data)) return;
    if (!(length(p) <= kMaxDistance)) return bad("needs a position within 1e13 m of the planet");
    vs.rpos = p;
    below_surface(vs.rpos);
  } else if (key == "RVEL") {
    VECTOR3 v;
    if (!numbers(3, v.data)) return;
    if (!(length(v) < kSpeedOfLight)) return bad("needs a speed below that of light (299792458 m/s)");
    vs.rvel = v;
  } else if (key == "AROT") {
    if (numbers(3, vs.arot.data)) vs.arot *= RAD;
  } else if (key == "VROT") {
    VECTOR3 w;
    if (!numbers(3, w.data)) return;
    if (!(length(w) <= kMaxTurnRate)) return bad("needs a turn rate of at most 3600 deg/s (ten turns a second)");
    vs.vrot = w * RAD;
  } else if (key == "ALT") {
    // The simulator keeps a landed vessel's height in vrot.x, where a vessel in free flight has its spin: the
    // load checks that the vessel is landed once its status is known.
    if (numbers(1, &vs.vrot.x)) lists.alt_where = world_.ScenarioPosition();
  } else if (key == "ELEMENTS") {
    double e[7];
    if (!numbers(7, e)) return;
    const sim::OrbitElements el{e[0], e[1], e[2] * RAD, e[3] * RAD, e[4] * RAD, e[5] * RAD, e[6]};
    if (el.a > 0 && el.e >= 0 && el.e < 1 && !(el.a * (1 + el.e) <= kMaxDistance)) {
      return bad("needs an orbit within 1e13 m of the planet");
    }
    auto s = sim::StateFromElements(el, sim::phys::kEarthGM, world_.Mjd());
    if (!s) return bad("needs a closed orbit: a > 0 and 0 <= e < 1");
    if (!(length(s->vel) < kSpeedOfLight)) return bad("gives a speed above that of light: the orbit is too small");
    vs.status = 0;
    vs.rbody = world_.Earth();
    vs.rpos = s->pos;
    vs.rvel = s->vel;
    below_surface(vs.rpos);
  } else if (key == "IDS") {
    if (!IdsPairs(rest)) return bad("needs port:channel range pairs");
    scenario_.ids = Words(rest);
  } else if (key == "NAVFREQ") {
    if (!AllIndices(rest)) return bad("needs channel numbers");
    // One channel per radio the vessel has, in order; a vessel without radios keeps the line as it is.
    std::istringstream in(rest);
    std::string step;
    for (DWORD &s : scenario_.nav_steps)
      if (in >> step) s = *ParseIndex(step);
    if (scenario_.nav_steps.empty()) scenario_.navfreq = Words(rest);
  } else if (key == "XPDR") {
    int x;
    if (!integer(0, 1000000, x)) return;
    vs.xpdr = static_cast<DWORD>(x);
    scenario_.xpdr = Words(rest);
  } else if (key == "RCSMODE") {
    integer(0, 2, scenario_.rcs_mode);
  } else if (key == "AFCMODE") {
    integer(0, 7, scenario_.afc_mode);
  } else if (key == "ATTACHED") {
    auto l = ParseLink(Words(rest));
    if (!l || Words(rest).find(' ') != std::string::npos) return bad("needs point:point,parent");
    lists.attached = sim::StatusLists::Attached{l->mine, l->theirs, l->name, world_.ScenarioPosition()};
  } else if (key == "FLIGHTDATA") {
    scenario_.flight_data = true;
  }
}

// Every line of the block through ParseScenarioLineEx, as the SDK's default reads it with
// oapiReadScenario_nextline (whose message a handle that is no open file gets here too).
void Vessel::ReadDefaultState(FILEHANDLE scn, void *status) {
  sim::File *file = scn ? world_.FindFile(scn) : nullptr;
  if (scn && !file) world_.Log("oapiReadScenario_nextline: not an open file");
  if (!file) return;
  while (char *line = file->NextLine()) ParseScenarioLineEx(line, status);
}

void Vessel::WriteDefaultState(FILEHANDLE scn) {
  sim::File *f = world_.FindFile(scn);
  std::ostream *out = f ? f->out() : nullptr;
  if (!out) return Warn("clbkSaveState", "not a file open for writing");

  // The real simulator writes through a stream whose precision, once set, stays for what follows: values
  // written without a precision of their own get the decimals set last.
  std::string text;
  int decimals = 6;
  auto line = [&](const char *key, const std::string &value) { text += std::string("  ") + key + ' ' + value + '\n'; };
  auto num = [&](double d, int p) { return sim::Fixed(d, decimals = p); };
  auto vec = [&](const VECTOR3 &v, int p) { return sim::Fixed(v, decimals = p); };

  VESSELSTATUS vs;
  GetStatus(vs);
  const std::string body = world_.EarthBody().name;
  if (vs.status == 1) {
    line("STATUS", "Landed " + body);
    if (sim::SurfaceBase *base = BaseNearby()) {
      const int pad = sim::PadOf(*base, this);
      if (pad >= 0) line("BASE", base->name + ":" + std::to_string(pad + 1));
    }
    line("POS", num(vs.vdata[0].x * DEG, 7) + " " + num(vs.vdata[0].y * DEG, 7));
    line("HEADING", num(vs.vdata[0].z * DEG, 2));
    line("ALT", num(vs.vrot.x, 3));
    line("AROT", vec(vs.arot * DEG, decimals));
  } else {
    line("STATUS", "Orbiting " + body);
    line("RPOS", vec(vs.rpos, 3));
    line("RVEL", vec(vs.rvel, 4));
    line("AROT", vec(vs.arot * DEG, 3));
    if (length2(vs.vrot) > 1e-8) line("VROT", vec(vs.vrot * DEG, 4));
  }
  if (const sim::AttachmentPoint *up = ParentAttachment()) {
    int ci = 0;
    for (const sim::AttachmentPoint *a : attachments_.Live()) {
      if (a == up) break;
      ci += a->toparent;
    }
    int pi = 0;
    for (const sim::AttachmentPoint *a : up->other->attachments_.Live()) {
      if (a == up->other_point) break;
      pi += !a->toparent;
    }
    line("ATTACHED", std::to_string(ci) + ":" + std::to_string(pi) + "," + up->other->Name());
  }
  if (scenario_.rcs_mode != 1) line("RCSMODE", std::to_string(scenario_.rcs_mode));
  if (scenario_.afc_mode != 0) line("AFCMODE", std::to_string(scenario_.afc_mode));
  std::string levels;
  for (size_t i = 0; i < tanks_.Count(); ++i) {
    const sim::Tank *t = tanks_.At(i);
    if (!(t->mass > 0 && t->max_mass > 0)) continue;
    if (!levels.empty()) levels += ' ';
    levels += std::to_string(i) + ":" + num(t->mass / t->max_mass, 6);
  }
  if (!levels.empty()) line("PRPLEVEL", levels);
  levels.clear();
  for (size_t i = 0; i < thrusters_.Count(); ++i) {
    const sim::Thruster *t = thrusters_.At(i);
    if (t->level_permanent > 0) {
      if (!levels.empty()) levels += ' ';
      levels += std::to_string(i) + ":" + num(t->level_permanent, decimals);
    }
  }
  if (!levels.empty()) line("THLEVEL", levels);
  levels.clear();
  for (size_t i = 0; i < docks_.Count(); ++i) {
    const sim::DockPort *d = docks_.At(i);
    if (!d->mate) continue;
    if (!levels.empty()) levels += ' ';
    levels += std::to_string(i) + ":" + std::to_string(d->mate->docks_.IndexOf(d->mate_port)) + "," + d->mate->Name();
  }
  if (!levels.empty()) line("DOCKINFO", levels);
  if (!scenario_.ids.empty()) line("IDS", scenario_.ids);
  if (!scenario_.nav_steps.empty()) {
    levels.clear();
    for (DWORD s : scenario_.nav_steps) {
      if (!levels.empty()) levels += ' ';
      levels += std::to_string(s);
    }
    line("NAVFREQ", levels);
  } else if (!scenario_.navfreq.empty()) {
    line("NAVFREQ", scenario_.navfreq);
  }
  if (!scenario_.xpdr.empty()) line("XPDR", scenario_.xpdr);
  if (scenario_.flight_data) text += "  FLIGHTDATA\n";
  *out << text;
}
