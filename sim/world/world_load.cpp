// Loading a scenario into the World. Every vessel of the file is created and given its state before any of
// them joins the simulation, and the docked pairs and attachments the file names are checked as a whole
// before the first is made, so that a file that fails leaves nothing behind: no vessel, no event.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "sim/files/files.h"
#include "sim/scenario/scenario.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

namespace sim {

namespace {

// Bit values of VESSELSTATUS2::flag that a scenario load sets: tanks and thrusters not listed start empty
// and off.
constexpr DWORD kScenarioStatusFlags = 0x1F;

bool Usable(const VECTOR3 &dir, const VECTOR3 &rot) {
  const double ld = length(dir), lr = length(rot);
  return std::isfinite(ld) && std::isfinite(lr) && ld > 0 && lr > 0 && length(crossp(dir, rot)) > 1e-9 * ld * lr;
}

[[noreturn]] void Fail(const std::string &where, const std::string &what) {
  throw Error(where.empty() ? what : where + ": " + what);
}

}  // namespace

class ScenarioLoader {
 public:
  explicit ScenarioLoader(World &w) : w_(w) {}
  void Load(const Scenario &sc);

 private:
  struct Loaded {
    ::Vessel *v;
    World::StatusLists lists;
  };
  // One docked pair, as the file gives it; `a` comes first in the file.
  struct Pair {
    size_t a, b;
    DWORD port_a, port_b;
  };

  std::vector<Pair> CheckDocking() const;
  void CheckAttachments(const std::vector<Pair> &pairs) const;
  void Dock(const std::vector<Pair> &pairs);
  void Attach();
  size_t IndexOf(const std::string &name, const std::string &who, const char *key, const std::string &where) const;

  World &w_;
  std::vector<Loaded> loaded_;
};

// The file's vessel of that name (a vessel already in the World does not count: it has a state and links of
// its own that the file knows nothing of).
size_t ScenarioLoader::IndexOf(const std::string &name, const std::string &who, const char *key,
                               const std::string &where) const {
  for (size_t i = 0; i < loaded_.size(); ++i) {
    if (loaded_[i].v->Name() == name) return i;
  }
  for (size_t i = 0; i < loaded_.size(); ++i) {
    if (EqualsNoCase(loaded_[i].v->Name(), name)) return i;
  }
  Fail(where, who + ": " + key + " names " + name + ", which is not a vessel of this scenario");
}

std::vector<ScenarioLoader::Pair> ScenarioLoader::CheckDocking() const {
  std::vector<Pair> pairs;
  std::map<std::pair<size_t, DWORD>, std::pair<size_t, DWORD>> taken;  // port -> the port it docks to
  for (size_t a = 0; a < loaded_.size(); ++a) {
    const World::StatusLists &l = loaded_[a].lists;
    ::Vessel *va = loaded_[a].v;
    for (size_t k = 0; k < l.dockinfo.size(); ++k) {
      const std::string &where = l.dock_where[k];
      const DWORD pa = l.dockinfo[k].idx, pb = l.dockinfo[k].ridx;
      const size_t b = IndexOf(l.dock_mates[k], va->Name(), "DOCKINFO", where);
      ::Vessel *vb = loaded_[b].v;
      if (b == a) Fail(where, va->Name() + ": DOCKINFO docks the vessel to itself");
      for (auto [v, p] : {std::pair{va, pa}, std::pair{vb, pb}}) {
        if (p >= v->DockCount()) {
          Fail(where, va->Name() + ": DOCKINFO names port " + std::to_string(p) + " of " + v->Name() + ", which has " +
                          std::to_string(v->DockCount()) + (v->DockCount() == 1 ? " port" : " ports"));
        }
        const DockPort *d = v->Docks().At(p);
        if (!Usable(d->dir, d->rot)) {
          Fail(where, va->Name() + ": DOCKINFO: port " + std::to_string(p) + " of " + v->Name() +
                          " has no usable direction and rotation");
        }
      }
      const auto mine = std::pair{a, pa}, theirs = std::pair{b, pb};
      auto ta = taken.find(mine), tb = taken.find(theirs);
      if (ta != taken.end() || tb != taken.end()) {
        // The mate's own DOCKINFO may give the same pair again; anything else is a port docked twice.
        if (ta != taken.end() && tb != taken.end() && ta->second == theirs && tb->second == mine) continue;
        const auto busy = ta != taken.end() ? mine : theirs;
        Fail(where, va->Name() + ": DOCKINFO docks port " + std::to_string(busy.second) + " of " +
                        loaded_[busy.first].v->Name() + " to a second vessel");
      }
      taken[mine] = theirs;
      taken[theirs] = mine;
      pairs.push_back({a, b, pa, pb});
    }
  }
  // Docked vessels form a tree: a pair between two vessels that are joined already would close a ring.
  std::vector<size_t> group(loaded_.size());
  for (size_t i = 0; i < group.size(); ++i) group[i] = i;
  auto root = [&](size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  for (const Pair &p : pairs) {
    const size_t ra = root(p.a), rb = root(p.b);
    if (ra == rb) {
      const World::StatusLists &l = loaded_[p.a].lists;
      std::string where;
      for (size_t k = 0; k < l.dockinfo.size(); ++k) {
        if (l.dockinfo[k].idx == p.port_a) where = l.dock_where[k];
      }
      Fail(where, loaded_[p.a].v->Name() + ": DOCKINFO docks " + loaded_[p.a].v->Name() + " and " +
                      loaded_[p.b].v->Name() + ", which are docked already through other vessels or ports");
    }
    group[ra] = rb;
  }
  return pairs;
}

void ScenarioLoader::CheckAttachments(const std::vector<Pair> &pairs) const {
  std::set<std::pair<size_t, DWORD>> held;  // parent points given a child
  std::vector<size_t> parent(loaded_.size(), SIZE_MAX);
  for (size_t c = 0; c < loaded_.size(); ++c) {
    const auto &at = loaded_[c].lists.attached;
    if (!at) continue;
    ::Vessel *vc = loaded_[c].v;
    const size_t p = IndexOf(at->parent, vc->Name(), "ATTACHED", at->where);
    ::Vessel *vp = loaded_[p].v;
    if (p == c) Fail(at->where, vc->Name() + ": ATTACHED attaches the vessel to itself");
    // A docked vessel moves with its structure and cannot also be carried (AttachChild refuses it).
    for (const Pair &d : pairs) {
      if (d.a == c || d.b == c) {
        Fail(at->where, vc->Name() + ": ATTACHED: the vessel is docked to " + loaded_[d.a == c ? d.b : d.a].v->Name() +
                            ", and a docked vessel cannot also be carried");
      }
    }
    const DWORD nc = vc->AttachmentCount(true), np = vp->AttachmentCount(false);
    if (at->child_point >= nc) {
      Fail(at->where, vc->Name() + ": ATTACHED names point " + std::to_string(at->child_point) + " of " + vc->Name() +
                          ", which has " + std::to_string(nc) + (nc == 1 ? " point" : " points") + " to a parent");
    }
    if (at->parent_point >= np) {
      Fail(at->where, vc->Name() + ": ATTACHED names point " + std::to_string(at->parent_point) + " of " + vp->Name() +
                          ", which has " + std::to_string(np) + (np == 1 ? " point" : " points") + " for a child");
    }
    for (auto [v, h] : {std::pair{vc, vc->GetAttachmentHandle(true, at->child_point)},
                        std::pair{vp, vp->GetAttachmentHandle(false, at->parent_point)}}) {
      const AttachmentPoint *a = static_cast<const AttachmentPoint *>(h);
      if (!Usable(a->dir, a->rot)) {
        Fail(at->where, vc->Name() + ": ATTACHED: a point of " + v->Name() + " has no usable direction and rotation");
      }
    }
    if (!held.insert({p, at->parent_point}).second) {
      Fail(at->where, vc->Name() + ": ATTACHED: point " + std::to_string(at->parent_point) + " of " + vp->Name() +
                          " holds another child already");
    }
    parent[c] = p;
  }
  for (size_t c = 0; c < loaded_.size(); ++c) {
    size_t steps = 0;
    for (size_t p = parent[c]; p != SIZE_MAX; p = parent[p]) {
      if (p == c || ++steps > loaded_.size()) {
        const auto &at = loaded_[c].lists.attached;
        Fail(at->where, loaded_[c].v->Name() + ": ATTACHED: the vessel would carry its own parent");
      }
    }
  }
}

// Each group of docked vessels is built outward from the one that comes first in the file: it keeps its
// pose and motion, and every other vessel snaps onto the one through which it is reached, moving with it.
void ScenarioLoader::Dock(const std::vector<Pair> &pairs) {
  std::vector<bool> placed(loaded_.size(), false);
  for (size_t first = 0; first < loaded_.size(); ++first) {
    if (placed[first]) continue;
    placed[first] = true;
    std::vector<size_t> queue{first};
    for (size_t q = 0; q < queue.size(); ++q) {
      const size_t x = queue[q];
      // x's pairs in the order of x's ports.
      std::vector<std::pair<DWORD, std::pair<size_t, DWORD>>> mine;
      for (const Pair &p : pairs) {
        if (p.a == x) mine.push_back({p.port_a, {p.b, p.port_b}});
        if (p.b == x) mine.push_back({p.port_b, {p.a, p.port_a}});
      }
      std::sort(mine.begin(), mine.end());
      for (const auto &[port, other] : mine) {
        const auto [y, other_port] = other;
        if (placed[y]) continue;
        placed[y] = true;
        queue.push_back(y);
        const int r = loaded_[x].v->JoinDocked(loaded_[y].v->Handle(), port, other_port);
        if (r != 0) {
          w_.Log("scenario: " + loaded_[x].v->Name() + " could not dock " + loaded_[y].v->Name() +
                 " (JoinDocked answered " + std::to_string(r) + ")");
        }
      }
    }
  }
}

void ScenarioLoader::Attach() {
  for (Loaded &c : loaded_) {
    const auto &at = c.lists.attached;
    if (!at) continue;
    ::Vessel *p = w_.Find(at->parent);
    if (!p) continue;
    if (!p->AttachChild(c.v->Handle(), p->GetAttachmentHandle(false, at->parent_point),
                        c.v->GetAttachmentHandle(true, at->child_point), false)) {
      w_.Log("scenario: " + p->Name() + " could not take " + c.v->Name() + " as its child");
    }
  }
}

void ScenarioLoader::Load(const Scenario &sc) {
  if (sc.mjd) w_.SetStartDate(*sc.mjd - w_.simt_ / 86400.0);
  try {
    for (const ScenarioShip &ship : sc.ships) {
      ::Vessel *v = nullptr;
      try {
        v = &w_.Spawn(ship.name, ship.class_name);
      } catch (const Error &e) {
        throw Error(sc.label + ":" + std::to_string(ship.line) + ": " + e.what());
      }
      loaded_.push_back({v, {}});
      auto block = File::Block(ship.lines, sc.label);
      VESSELSTATUS2 vs2 = {};
      vs2.version = 2;
      vs2.flag = kScenarioStatusFlags;
      vs2.rbody = w_.Earth();
      vs2.port = -1;  // no pad unless a BASE line names one
      loaded_.back().lists = w_.LoadState(*v, *block, vs2);
    }
    const std::vector<Pair> pairs = CheckDocking();
    CheckAttachments(pairs);
    for (Loaded &l : loaded_) w_.Announce(*l.v);
    Dock(pairs);
    Attach();
  } catch (...) {
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) w_.Discard(*it->v);
    throw;
  }
  if (sc.has_description) w_.description_ = sc.description;
  if (!sc.script.empty()) w_.script_ = std::make_unique<MissionScript>(w_, sc.script, w_.config_.script);
  for (Loaded &l : loaded_) w_.Welcome(*l.v);

  if (!sc.focus.empty()) {
    ::Vessel *f = w_.Find(sc.focus);
    if (f) {
      w_.SetFocus(f->Handle());
    } else {
      w_.Log(sc.label + ":" + std::to_string(sc.focus_line) + ": focus vessel " + sc.focus + " is not in the scenario");
    }
  }
  if (!w_.Find(w_.focus_)) {
    for (Loaded &l : loaded_) {
      if (l.v->Physical().focusable && w_.SetFocus(l.v->Handle())) break;
    }
  }
}

// The vessel's block goes to its clbkLoadStateEx (plain vessels: every line to ParseScenarioLineEx), the
// status it fills to its clbkSetStateEx, then the engine settings of the legacy lines.
World::StatusLists World::LoadState(::Vessel &v, File &block, VESSELSTATUS2 &vs2) {
  scenario_block_ = &block;
  scenario_errors_.clear();
  BorrowFile(&block);
  VESSEL2 *v2 = v.Interface2();
  if (v2) {
    v2->clbkLoadStateEx(&block, &vs2);
  } else {
    while (char *line = block.NextLine()) v.ParseScenarioLineEx(line, &vs2);
  }
  CloseFile(&block);
  scenario_block_ = nullptr;
  StatusLists lists = std::move(ListsOf(&vs2));
  ForgetLists(&vs2);
  if (!scenario_errors_.empty()) throw Error(scenario_errors_.front());
  // In free flight the height would be taken for a spin about x, which no later load would take again.
  if (!lists.alt_where.empty() && vs2.status != 1) {
    const std::string line = lists.alt_where + ": " + v.Name() +
                             ": ALT needs a landed vessel (STATUS Landed); in free flight it would be a spin";
    Log(line);
    throw Error(line);
  }
  // The lists moved with their storage, so the status still points into them.
  if (v2) {
    v2->clbkSetStateEx(&vs2);
  } else {
    v.SetStatus2(vs2);
  }
  if (lists.has_eng_main) {
    const double level = std::clamp(lists.eng_main, -1.0, 1.0);
    v.SetThrusterGroupLevel(level >= 0 ? THGROUP_MAIN : THGROUP_RETRO, std::fabs(level));
  }
  if (lists.has_eng_hovr) v.SetThrusterGroupLevel(THGROUP_HOVER, std::clamp(lists.eng_hovr, 0.0, 1.0));
  return lists;
}

OBJHANDLE World::CreateVesselFromScenario(const std::string &name, const std::string &cls,
                                          const std::vector<std::string> &lines) {
  std::string text = "BEGIN_SHIPS\n" + name + ":" + cls + "\n";
  for (const std::string &line : lines) text += line + "\n";
  text += "END\nEND_SHIPS\n";
  LoadScenarioText(text, "<" + name + ">");
  return Find(name);
}

void World::LoadScenario(const std::filesystem::path &scn) {
  auto f = File::Read(scn, FILE_IN);
  if (!f->found()) throw Error("cannot read scenario " + scn.string());
  ScenarioLoader(*this).Load(ParseScenario(*f));
}

void World::LoadScenarioText(const std::string &text, const std::string &label) {
  ScenarioLoader(*this).Load(ParseScenario(*File::FromText(text, label)));
}

std::string World::ScenarioPosition() const {
  if (!scenario_block_) return "";
  return scenario_block_->label() + ":" + std::to_string(scenario_block_->line_number());
}

void World::ReportScenarioError(const std::string &message) {
  const std::string where = ScenarioPosition();
  const std::string line = where.empty() ? message : where + ": " + message;
  Log(line);
  if (scenario_block_) scenario_errors_.push_back(line);
}

}  // namespace sim
