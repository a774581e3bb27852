// The central body's set-up: its items from its configuration file in the root folder, its surface bases, and
// its rotation from the date of simulation time 0.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "sim/files/files.h"
#include "sim/world/world.h"

namespace sim {

namespace {

using Logger = std::function<void(const std::string &)>;

// The first word of a line, and the rest after it without its blanks.
std::pair<std::string, std::string> Split(const std::string &text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  std::string rest;
  std::getline(in, rest);
  return {word, Trim(rest)};
}

// The landing pads of a base file's object list, in the order of the list: LPAD1, LPAD2 and LPAD2A objects,
// and meshes marked LPAD, each at its POS. An object the simulator does not know ends the list, as it ends the
// simulator's reading.
std::vector<VECTOR3> ReadPads(const File &f, const Logger &log) {
  static const char *const kObjects[] = {"MESH",         "BLOCK",       "HANGAR", "HANGAR2", "HANGAR3",
                                         "TANK",         "LPAD1",       "LPAD2",  "LPAD2A",  "RUNWAY",
                                         "RUNWAYLIGHTS", "BEACONARRAY", "TRAIN1", "TRAIN2",  "SOLARPLANT"};
  std::vector<VECTOR3> pads;
  const std::vector<File::Line> &lines = f.lines();
  size_t i = 0;
  while (i < lines.size() && !StartsWithNoCase(Trim(lines[i].text), "BEGIN_OBJECTLIST")) ++i;
  for (++i; i < lines.size(); ++i) {
    const std::string type = Split(StripComment(lines[i].text)).first;
    if (type.empty()) continue;
    if (EqualsNoCase(type, "END_OBJECTLIST")) break;
    if (std::none_of(std::begin(kObjects), std::end(kObjects), [&](const char *k) { return EqualsNoCase(type, k); })) {
      log(f.label() + ":" + std::to_string(lines[i].number) + ": base object " + type +
          " is not one the simulator knows; the objects after it are not read");
      break;
    }
    bool pad = StartsWithNoCase(type, "LPAD");
    std::optional<VECTOR3> pos;
    for (++i; i < lines.size(); ++i) {
      const auto [label, value] = Split(StripComment(lines[i].text));
      if (EqualsNoCase(label, "END")) break;
      if (EqualsNoCase(label, "LPAD")) pad = pad || EqualsNoCase(type, "MESH");
      if (!EqualsNoCase(label, "POS")) continue;
      auto v = ParseNumbers(value);
      if (v && v->size() == 3) {
        pos = _V((*v)[0], (*v)[1], (*v)[2]);
      } else {
        log(f.label() + ":" + std::to_string(lines[i].number) + ": POS needs 3 numbers");
      }
    }
    if (pad) pads.push_back(pos.value_or(_V(0, 0, 0)));
  }
  return pads;
}

// A base from its file: its Name and Location items (the given ones where the file has none) and its pads.
SurfaceBase ReadBase(const File &f, std::string name, double lng, double lat, const Logger &log) {
  SurfaceBase b;
  if (auto n = FindItem(f, "Name")) name = *n;
  b.name = name;
  b.lng = lng;
  b.lat = lat;
  int line = 0;
  if (auto loc = FindItem(f, "Location", &line)) {
    auto v = ParseNumbers(*loc);
    if (v && v->size() == 2 && std::isfinite((*v)[0]) && std::isfinite((*v)[1])) {
      b.lng = (*v)[0] * RAD;
      b.lat = (*v)[1] * RAD;
    } else {
      log(f.label() + ":" + std::to_string(line) + ": Location needs a longitude and a latitude [deg]");
    }
  }
  b.pads = ReadPads(f, log);
  b.occupant.assign(b.pads.size(), nullptr);
  return b;
}

void AddBase(std::vector<SurfaceBase> &bases, SurfaceBase b) {
  // A second base of the same name is not added, as in the simulator.
  for (const SurfaceBase &o : bases) {
    if (o.name == b.name) return;
  }
  bases.push_back(std::move(b));
}

// Every file of a folder below Config/ whose first line says it is a base, in the order of their names.
void ScanBases(const std::filesystem::path &root, const std::string &folder, std::vector<SurfaceBase> &bases,
               const Logger &log) {
  auto dir = SafeRelativePath(folder);
  if (!dir) return log("kq2sim: base folder " + folder + " is not a folder below Config/");
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::directory_iterator(root / "Config" / *dir, ec)) {
    if (e.is_regular_file(ec) && EqualsNoCase(e.path().extension().string(), ".cfg")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path &p : files) {
    auto f = File::Read(p, FILE_IN);
    auto first =
        std::find_if(f->lines().begin(), f->lines().end(), [](const File::Line &l) { return !Trim(l.text).empty(); });
    if (first == f->lines().end() || !StartsWithNoCase(Trim(first->text), "BASE-V2.0")) continue;
    AddBase(bases, ReadBase(*f, p.stem().string(), 0, 0, log));
  }
}

// The planet's bases: its BEGIN_SURFBASE list (DIR lines, and single bases "name: lng lat" with their files
// Config/<name>.cfg where there are some), else every base file of Config/<planet>/Base.
std::vector<SurfaceBase> ReadBases(const std::filesystem::path &root, const std::string &planet, const File &cfg,
                                   const Logger &log) {
  std::vector<SurfaceBase> bases;
  const std::vector<File::Line> &lines = cfg.lines();
  auto begin = std::find_if(lines.begin(), lines.end(),
                            [](const File::Line &l) { return StartsWithNoCase(Trim(l.text), "BEGIN_SURFBASE"); });
  if (begin == lines.end()) {
    ScanBases(root, planet + "/Base", bases, log);
    return bases;
  }
  for (auto it = begin + 1; it != lines.end(); ++it) {
    const std::string text = Trim(it->text);
    if (StartsWithNoCase(text, "END_SURFBASE")) break;
    if (text.empty()) continue;
    const std::string where = cfg.label() + ":" + std::to_string(it->number) + ": ";
    if (StartsWithNoCase(text, "DIR")) {
      const std::string folder = Trim(text.substr(3));
      // The date and context limits choose bases for some scenarios only; the stand-in reads no such list.
      if (folder.find("PERIOD") != std::string::npos || folder.find("CONTEXT") != std::string::npos) {
        log(where + "a base folder limited to a period or context is not read");
        continue;
      }
      ScanBases(root, Slashes(folder), bases, log);
      continue;
    }
    const size_t colon = text.find(':');
    auto loc = colon == std::string::npos ? std::nullopt : ParseNumbers(StripComment(text.substr(colon + 1)));
    const std::string name = Trim(text.substr(0, colon == std::string::npos ? 0 : colon));
    if (name.empty() || !loc || loc->size() != 2) {
      log(where + "a base needs \"name: longitude latitude\"; the line is skipped");
      continue;
    }
    std::unique_ptr<File> f;
    if (auto rel = SafeRelativePath(Slashes(name) + ".cfg")) f = File::Read(root / "Config" / *rel, FILE_IN);
    if (!f) f = File::FromText("", name);
    AddBase(bases, ReadBase(*f, name, (*loc)[0] * RAD, (*loc)[1] * RAD, log));
  }
  return bases;
}

}  // namespace

CelestialBody ReadCelestialBody(const std::filesystem::path &root, const std::string &name,
                                const std::function<void(const std::string &)> &log) {
  CelestialBody body;
  body.name = name;
  const std::filesystem::path path = root / "Config" / (name + ".cfg");
  auto f = File::Read(path, FILE_IN);
  if (!f->found()) {
    log("kq2sim: no " + path.string() + "; " + name + " takes the stand-in's own values");
    body.bases = ReadBases(root, name, *f, log);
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
  body.bases = ReadBases(root, name, *f, log);
  return body;
}

void World::SetStartDate(double mjd0) {
  mjd0_ = mjd0;
  planet_ = phys::PlanetRotation(earth_.rotation, mjd0);
}

bool ReadRefuelOnPad(const std::filesystem::path &root) {
  bool refuel = true;
  auto f = File::Read(root / "Orbiter.cfg", FILE_IN);
  ReadItemBool(*f, "RefuelOnPad", refuel);
  return refuel;
}

}  // namespace sim
