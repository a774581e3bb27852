/*
 * Finds a vessel class's configuration file and those of its base classes, and applies their items
 * to a vessel. OpenClassFile loads the files, orders the bases from the root down and settles
 * which module the class uses. ApplyClassItems then runs an ItemReader over each base and finally
 * over the class itself, so the derived class has the last word on a value both set. A missing
 * file or a circular chain throws, while an item with wrong numbers is logged with its line and
 * skipped.
 */
#include "sim/scenario/class_config.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "sim/files/error.h"
#include "sim/files/files.h"
#include "sim/vessel/vessel.h"

namespace sim {

namespace {

// Greatest number of base classes above a class; one more makes OpenClassFile throw.
constexpr int kMaxBaseDepth = 16;

// Looks in Config/Vessels before Config, so a file in the first hides one of the same name in the
// second. Returns null when neither has it, with the paths tried added to looked if the caller
// passed a list. A name that does not give a usable relative path throws instead.
std::unique_ptr<File> FindClassFile(const std::filesystem::path &root, const std::string &class_name,
                                    std::vector<std::string> *looked) {
  auto relative = SafeRelativePath(class_name);
  if (!relative || relative->empty()) {
    throw Error("vessel class \"" + class_name + "\" does not name a file below " + (root / "Config").string());
  }
  for (const std::filesystem::path &folder : {root / "Config" / "Vessels", root / "Config"}) {
    std::filesystem::path path = folder / *relative;
    // Appending keeps a dot in the class name: "Probe.v2" becomes "Probe.v2.cfg", where replacing
    // the extension would lose the "v2".
    path += ".cfg";
    auto f = File::Read(path, FILE_IN);
    // Read returns an object for an absent file too; found tells the two apart.
    if (f->found()) return f;
    if (looked) looked->push_back(path.string());
  }
  return nullptr;
}

// Applies the items of one file to one vessel. It keeps references to the file, the vessel and the
// log function, so all three must outlive it. The helpers look an item up by label and call the
// given function when it is present and valid; an absent item changes nothing and is not logged.
class ItemReader {
 public:
  ItemReader(const File &f, ::Vessel &v, const std::function<void(const std::string &)> &log)
      : f_(f), v_(v), log_(log) {}

  // The order matters: Size and Propellant must be applied before Engines, because Group scales
  // positions by the vessel's size and uses its first tank and default Isp.
  void Apply() {
    // Sizes, masses, inertias and the wing's numbers divide the physics: zero or less would make the state
    // stop being a number at the first step. Drag and thrust may be zero, never less. The body's own figures
    // are held to what a vessel can be: a mass or inertia of 1e-300 turns any torque into a spin that no
    // scenario can hold, one of 1e300 into a body that nothing moves.
    Number("Size", kSize, [&](double d) { v_.SetSize(d); });
    Number("Mass", kMass, [&](double d) { v_.SetEmptyMass(d); });
    Vector("Inertia", kInertia, [&](const VECTOR3 &p) { v_.SetPMI(p); });
    Vector("CrossSections", kCrossSection, [&](const VECTOR3 &cs) { v_.SetCrossSections(cs); });
    Numbers("CW", 4, kNotNegative, [&](const std::vector<double> &cw) { v_.SetCW(cw[0], cw[1], cw[2], cw[3]); });
    Vector("RotResistance", kRotDrag, [&](const VECTOR3 &rd) { v_.SetRotDrag(rd); });
    Number("WingAspect", kPositive, [&](double d) { v_.SetWingAspect(d); });
    Number("WingEffectiveness", kPositive, [&](double d) { v_.SetWingEffectiveness(d); });
    Bool("EnableFocus", [&](bool b) { v_.SetFocusable(b); });
    Bool("EnableXPDR", [&](bool b) {
      // XPDR is read just when this file enables the transponder; otherwise it is neither applied
      // nor checked.
      if (!b) return;
      v_.EnableTransponder();
      Number("XPDR", kNotNegative, [&](double step) { v_.SetTransponderStep(step); });
    });
    Numbers("TouchdownPoints", 9, kTouchdown, [&](const std::vector<double> &p) {
      // The nine numbers are three points of x, y and z. The count passed on is that of the
      // converted array, not of the points in the file.
      const auto td = phys::ClassFileTouchdown(_V(p[0], p[1], p[2]), _V(p[3], p[4], p[5]), _V(p[6], p[7], p[8]));
      v_.SetTouchdownPoints(td.data(), static_cast<DWORD>(td.size()));
    });
    Vector("CameraOffset", kAny, [&](const VECTOR3 &co) { v_.SetCameraOffset(co); });
    Propellant();
    Engines();
    DockRef();
    DockList();
    AttachmentList();
    if (auto mesh = Value("MeshName")) {
      std::istringstream in(mesh->first);
      // The mesh name ends at the first blank; further words in the item are ignored.
      std::string name;
      in >> name;
      v_.AddMesh(name.c_str(), nullptr);
    }
  }

 private:
  using Found = std::pair<std::string, int>;  // value, line

  // What the numbers of an item must be, and how the log says it: "<item> needs a<kind> number<span>".
  struct Range {
    double lo, hi;
    bool above_lo;  // lo itself is left out
    const char *kind;
    const char *span;
  };
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr Range kAny{-kInf, kInf, false, "", ""};
  static constexpr Range kPositive{0, kInf, true, " positive", ""};
  static constexpr Range kNotNegative{0, kInf, false, " non-negative", ""};
  // From a hand-held probe to a space station many times over; inertias are per unit mass, a radius of gyration
  // from 1 cm to 100 km as the sizes.
  static constexpr Range kSize{0.01, 1e5, false, "", " from 0.01 to 100000 (m)"};
  static constexpr Range kMass{0.1, 1e9, false, "", " from 0.1 to 1e9 (kg)"};
  static constexpr Range kInertia{1e-4, 1e10, false, "",
                                  " from 0.0001 to 1e10 (m^2 per unit mass: a radius of gyration of 1 cm to 100 km)"};
  static constexpr Range kCrossSection{0, 1e10, false, "", " from 0 to 1e10 (m^2)"};
  // A rotation drag, an attitude thruster or a tank far past any vessel's would spin or fill it beyond what a
  // step can hold.
  static constexpr Range kRotDrag{0, 1e6, false, "", " from 0 to 1e6"};
  static constexpr Range kAttitudeThrust{0, 1e8, false, "", " from 0 to 1e8 (N)"};
  static constexpr Range kTankMass{0, 1e9, false, "", ""};
  static constexpr Range kEfficiency{0, 1e3, true, "", ""};
  static constexpr Range kTouchdown{-1e5, 1e5, false, "", " from -100000 to 100000 (m from the centre of mass)"};

  std::optional<Found> Value(const char *label) const {
    int line = 0;
    auto value = FindItem(f_, label, &line);
    if (!value) return std::nullopt;
    return Found{*value, line};
  }

  // Every message gets the file and line in front, and the note that the item was ignored at the
  // end.
  void Bad(int line, const std::string &what) const {
    log_(f_.label() + ":" + std::to_string(line) + ": " + what + "; item ignored");
  }

  // The upper limit is included, the lower one unless above_lo is set: an efficiency of 0 is
  // refused and one of 1000 accepted. A NaN fails the comparisons and so is out of range.
  static bool InRange(double d, const Range &r) { return (r.above_lo ? d > r.lo : d >= r.lo) && d <= r.hi; }

  // The common path of Number and Vector. The count must match exactly and each value must lie in
  // the range before apply runs, so the vessel does not get part of an item.
  template <typename F>
  void Numbers(const char *label, size_t count, const Range &range, F apply) const {
    auto found = Value(label);
    if (!found) return;
    auto n = ParseDecimals(found->first);
    const bool one = count == 1;
    if (!n || n->size() != count || !std::all_of(n->begin(), n->end(), [&](double d) { return InRange(d, range); })) {
      // A single bad value reads "WingAspect needs a positive number", a bad triple "CrossSections
      // needs 3 numbers from 0 to 1e10 (m^2)". The leading blanks in kind and span make the pieces
      // fit.
      return Bad(found->second, std::string(label) + " needs " + (one ? "a" : std::to_string(count)) + range.kind +
                                    (one ? " number" : " numbers") + range.span);
    }
    apply(*n);
  }

  template <typename F>
  void Number(const char *label, const Range &range, F apply) const {
    Numbers(label, 1, range, [&](const std::vector<double> &n) { apply(n[0]); });
  }

  template <typename F>
  void Vector(const char *label, const Range &range, F apply) const {
    Numbers(label, 3, range, [&](const std::vector<double> &n) { apply(_V(n[0], n[1], n[2])); });
  }

  template <typename F>
  void Bool(const char *label, F apply) const {
    // The lookup comes first because ReadItemBool gives no line number for the message.
    auto found = Value(label);
    if (!found) return;
    bool b;
    if (!ReadItemBool(f_, label, b)) return Bad(found->second, std::string(label) + " needs TRUE or FALSE");
    apply(b);
  }

  // Tanks are numbered from 1 and the first missing number ends the search, so PropellantResource3
  // is not read without PropellantResource2. A malformed entry is logged and the search goes on
  // with the next.
  void Propellant() {
    for (int i = 1;; ++i) {
      const std::string label = "PropellantResource" + std::to_string(i);
      auto found = Value(label.c_str());
      if (!found) break;
      auto n = ParseDecimals(found->first);
      if (!n || n->empty() || n->size() > 2 || !InRange((*n)[0], kTankMass) ||
          (n->size() > 1 && !InRange((*n)[1], kEfficiency))) {
        Bad(found->second, label +
                               " needs a maximum mass from 0 to 1e9 (kg) and optionally an efficiency above 0, "
                               "at most 1000");
        continue;
      }
      // In the SDK a current mass of -1 means a full tank. The efficiency is 1 when the item gives
      // just a mass.
      v_.CreatePropellantResource((*n)[0], -1, n->size() > 1 ? (*n)[1] : 1.0);
    }
    Number("MaxFuel", kNotNegative, [&](double m) {
      // MaxFuel is a fallback for a vessel without tanks. The test looks at the vessel, not the
      // file, so a tank from a base class also turns it off.
      if (v_.Tanks().Count() == 0) v_.CreatePropellantResource(m, -1, 1.0);
    });
    Number("Isp", kPositive, [&](double isp) { v_.SetDefaultIsp(isp); });
  }

  // One thruster to create, with the group it belongs to. Group needs entries of the same group
  // next to each other.
  struct EngineSpec {
    THGROUP_TYPE group;
    VECTOR3 pos;  // in units of the vessel size
    VECTOR3 dir;
  };

  // Creates the thrusters in order and closes a group whenever the type changes. The 18 attitude
  // entries thus become 12 groups, six pairs and six single thrusters. The list must not be empty,
  // because its first entry gives the starting type.
  void Group(double thrust, std::initializer_list<EngineSpec> engines) {
    PROPELLANT_HANDLE tank = v_.Tanks().At(0);
    const double size = v_.GetSize();
    std::vector<THRUSTER_HANDLE> members;
    THGROUP_TYPE type = engines.begin()->group;
    for (const EngineSpec &e : engines) {
      if (e.group != type) {
        v_.CreateThrusterGroup(members.data(), static_cast<int>(members.size()), type);
        members.clear();
        type = e.group;
      }
      // The position is scaled by the size and the direction is not: with a size of 10, an engine
      // at (0, 0, 1) sits 10 m from the centre.
      members.push_back(v_.CreateThruster(e.pos * size, e.dir, thrust, tank, v_.Physical().default_isp, 0, 101.4e3));
    }
    // The loop closes a group when the next one begins, so the last is still open here.
    v_.CreateThrusterGroup(members.data(), static_cast<int>(members.size()), type);
  }

  // Engines of a class without a module: one each along the axes for main, retro and hover; for attitude,
  // a pair per rotation group (a couple about the centre of mass) and one thruster per translation group.
  void Engines() {
    Number("MaxMainThrust", kNotNegative, [&](double th) { Group(th, {{THGROUP_MAIN, _V(0, 0, 0), _V(0, 0, 1)}}); });
    Number("MaxRetroThrust", kNotNegative, [&](double th) { Group(th, {{THGROUP_RETRO, _V(0, 0, 0), _V(0, 0, -1)}}); });
    Number("MaxHoverThrust", kNotNegative, [&](double th) { Group(th, {{THGROUP_HOVER, _V(0, 0, 0), _V(0, 1, 0)}}); });
    // The two thrusters of a rotation pair sit on opposite sides and push in opposite directions.
    // Their forces cancel and their torques add up, so the vessel turns without drifting.
    Number("MaxAttitudeThrust", kAttitudeThrust, [&](double th) {
      Group(th, {{THGROUP_ATT_PITCHUP, _V(0, 0, 1), _V(0, 1, 0)},
                 {THGROUP_ATT_PITCHUP, _V(0, 0, -1), _V(0, -1, 0)},
                 {THGROUP_ATT_PITCHDOWN, _V(0, 0, 1), _V(0, -1, 0)},
                 {THGROUP_ATT_PITCHDOWN, _V(0, 0, -1), _V(0, 1, 0)},
                 {THGROUP_ATT_YAWLEFT, _V(0, 0, 1), _V(-1, 0, 0)},
                 {THGROUP_ATT_YAWLEFT, _V(0, 0, -1), _V(1, 0, 0)},
                 {THGROUP_ATT_YAWRIGHT, _V(0, 0, 1), _V(1, 0, 0)},
                 {THGROUP_ATT_YAWRIGHT, _V(0, 0, -1), _V(-1, 0, 0)},
                 {THGROUP_ATT_BANKRIGHT, _V(1, 0, 0), _V(0, -1, 0)},
                 {THGROUP_ATT_BANKRIGHT, _V(-1, 0, 0), _V(0, 1, 0)},
                 {THGROUP_ATT_BANKLEFT, _V(1, 0, 0), _V(0, 1, 0)},
                 {THGROUP_ATT_BANKLEFT, _V(-1, 0, 0), _V(0, -1, 0)},
                 {THGROUP_ATT_RIGHT, _V(0, 0, 0), _V(1, 0, 0)},
                 {THGROUP_ATT_LEFT, _V(0, 0, 0), _V(-1, 0, 0)},
                 {THGROUP_ATT_UP, _V(0, 0, 0), _V(0, 1, 0)},
                 {THGROUP_ATT_DOWN, _V(0, 0, 0), _V(0, -1, 0)},
                 {THGROUP_ATT_FORWARD, _V(0, 0, 0), _V(0, 0, 1)},
                 {THGROUP_ATT_BACK, _V(0, 0, 0), _V(0, 0, -1)}});
    });
  }

  // A dock is set just when this file has a valid DockRef; DockDir and DockRot alone do nothing.
  // If either is missing or malformed, its default of +z or +y stays.
  void DockRef() {
    VECTOR3 ref, dir = _V(0, 0, 1), rot = _V(0, 1, 0);
    // ref has no value until the item is read, so this flag guards its use.
    bool have_ref = false;
    Vector("DockRef", kAny, [&](const VECTOR3 &r) {
      ref = r;
      have_ref = true;
    });
    if (!have_ref) return;
    Vector("DockDir", kAny, [&](const VECTOR3 &d) { dir = d; });
    Vector("DockRot", kAny, [&](const VECTOR3 &r) { rot = r; });
    v_.SetDockParams(ref, dir, rot);
  }

  // Lines between BEGIN_<name> and END_<name>, comments stripped, blank ones left out.
  std::vector<File::Line> Section(const char *name) const {
    std::vector<File::Line> out;
    bool inside = false;
    const std::string begin = std::string("BEGIN_") + name, end = std::string("END_") + name;
    for (const File::Line &line : f_.lines()) {
      const std::string text = StripComment(line.text);
      if (!inside) {
        inside = EqualsNoCase(text, begin);
      } else if (EqualsNoCase(text, end)) {
        // The first end line finishes the search; a second section of the same name is not read.
        return out;
      } else if (!text.empty()) {
        // The original line number goes along with the stripped text, so messages still point into
        // the file.
        out.push_back({line.number, text});
      }
    }
    if (inside) Bad(f_.lines().empty() ? 0 : f_.lines().back().number, begin + " without " + end);
    return out;
  }

  // Up to `max` numbers from the stream, stopping at the first word that is not one (it is consumed).
  static std::vector<double> ReadNumbers(std::istringstream &in, size_t max) {
    std::vector<double> n;
    std::string field;
    // The count is tested before the next word is taken. AttachmentList relies on this: after nine
    // numbers the id is still in the stream.
    while (n.size() < max && in >> field) {
      auto d = ParseDecimal(field);
      if (!d) break;
      n.push_back(*d);
    }
    return n;
  }

  void DockList() {
    for (const File::Line &line : Section("DOCKLIST")) {
      std::istringstream in(line.text);
      const std::vector<double> n = ReadNumbers(in, 9);
      // Too few numbers or a word among them leaves fewer than nine and drops this port alone.
      // Anything after the ninth is ignored.
      if (n.size() != 9) {
        Bad(line.number, "a docking port needs position, direction and rotation (9 numbers)");
        continue;
      }
      v_.CreateDock(_V(n[0], n[1], n[2]), _V(n[3], n[4], n[5]), _V(n[6], n[7], n[8]));
    }
  }

  // A line gives the kind, nine numbers and an optional id. "P 0 0 1 0 0 1 0 1 0 GRAPPLE" is a
  // parent point at (0, 0, 1) facing +z with rotation reference +y and the id GRAPPLE. Without an
  // id the string passed on is empty.
  void AttachmentList() {
    for (const File::Line &line : Section("ATTACHMENT")) {
      std::istringstream in(line.text);
      std::string kind;
      in >> kind;
      const std::vector<double> n = ReadNumbers(in, 9);
      std::string id;
      in >> id;
      const bool parent = EqualsNoCase(kind, "P"), child = EqualsNoCase(kind, "C");
      if ((!parent && !child) || n.size() != 9) {
        Bad(line.number, "an attachment point needs P or C, position, direction and rotation (9 numbers)");
        continue;
      }
      v_.CreateAttachment(parent, _V(n[0], n[1], n[2]), _V(n[3], n[4], n[5]), _V(n[6], n[7], n[8]), id.c_str(), false);
    }
  }

  const File &f_;
  ::Vessel &v_;
  const std::function<void(const std::string &)> &log_;
};

}  // namespace

// Returns the loaded files without touching a vessel. The class file must exist, and so must that
// of each base it leads to.
ClassFile OpenClassFile(const std::filesystem::path &root, const std::string &class_name) {
  ClassFile cls;
  cls.class_name = class_name;
  std::vector<std::string> looked;
  cls.file = FindClassFile(root, class_name, &looked);
  if (!cls.file) {
    std::string where;
    // The message lists the paths tried, separated by commas.
    for (const std::string &p : looked) where += (where.empty() ? "" : ", ") + p;
    throw Error("no class file for vessel class \"" + class_name + "\" (looked for " + where + ")");
  }
  std::string module;
  ReadItemString(*cls.file, "Module", module);

  std::vector<std::string> chain{class_name};
  const File *current = cls.file.get();
  std::string base;
  while (ReadItemString(*current, "BaseClass", base)) {
    for (const std::string &seen : chain) {
      // The chain includes the class itself and the comparison ignores case, so A based on B based
      // on "a" is caught here before anything is loaded twice.
      if (EqualsNoCase(seen, base)) throw Error(cls.file->label() + ": BaseClass " + base + " loops back");
    }
    // The chain counts the class too, so it holds 17 names once 16 bases are loaded, and the next
    // base is refused.
    if (chain.size() > kMaxBaseDepth) throw Error(cls.file->label() + ": BaseClass chain too deep");
    chain.push_back(base);
    auto f = FindClassFile(root, base, nullptr);
    if (!f) throw Error(current->label() + ": no class file for BaseClass " + base);
    // The walk goes upwards, so the nearest file with a Module item decides and farther bases do
    // not override it.
    if (module.empty()) ReadItemString(*f, "Module", module);
    // Inserting in front puts the farthest base first: for C based on B based on A the result is
    // A, B. ApplyClassItems depends on this order.
    cls.bases.insert(cls.bases.begin(), std::move(f));
    // f has been moved from, so the file is reached through the vector. The pointer stays good
    // when later inserts shift the entries, since they own the files by pointer.
    current = cls.bases.front().get();
  }
  cls.module = module;
  return cls;
}

void ApplyClassItems(const ClassFile &cls, ::Vessel &v, const std::function<void(const std::string &)> &log) {
  for (const auto &base : cls.bases) ItemReader(*base, v, log).Apply();
  ItemReader(*cls.file, v, log).Apply();
}

}  // namespace sim
